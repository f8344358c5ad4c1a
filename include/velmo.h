/* Velmo: the parameter database of the drive family. Variable catalogue,
 * value scaling, offline parameter image of up to seven drives (nodes 0 to 6),
 * online access, bulk transfers, parameter files, motor data, programming and
 * status messages.
 *
 * Operations return a status code (1 = success) unless noted. Truth values
 * are bytes of 0 or 1. Text areas are the caller's; each comment gives the
 * size they need.
 *
 * One caller at a time: a call made from a second thread while another call
 * runs waits until that call has returned (a library-wide lock, recursive, so
 * a window message handler on the calling thread may call in again). Calls
 * from different threads never interleave inside one operation; a sequence of
 * calls (select a node, then read its values) is the callers' to keep together. */
#ifndef VELMO_H
#define VELMO_H

#include "velmo_export.h"

#if defined(VELMO_BUILDING)
#  define VELMO_API VELMO_EXTERN_C VELMO_EXPORT_ATTR
#else
#  define VELMO_API VELMO_EXTERN_C VELMO_IMPORT_ATTR
#endif

/* --- variable catalogue --- */

/* Number of variables in the catalogue (159). */
VELMO_API int32_t GetVarNum_Velmo(void);
/* Name of variable number 1 to 159; name: 24 bytes. Untouched on false. */
VELMO_API uint8_t GetVarName_Velmo(int32_t number, char* name);
/* Standard spelling of a name given in any case; stdName: 24 bytes. */
VELMO_API uint8_t GetStdVarName_Velmo(const char* name, char* stdName);
/* Whether a status variable; value: 1 byte. False for an unknown name. */
VELMO_API uint8_t StatVar_Velmo(const char* name, uint8_t* value);
/* Whether the drive may take it from the feedback device; value: 1 byte. */
VELMO_API uint8_t TQKSelect_Velmo(const char* name, uint8_t* value);
/* Whether unchangeable while the drive is enabled; value: 1 byte. */
VELMO_API uint8_t EnabledUnchange_Velmo(const char* name, uint8_t* value);

/* --- status messages --- */

/* The English message of any status code; text: 120 bytes. */
VELMO_API void ErrorMessage_Velmo(int32_t code, char* text);

/* --- node state, model and mode --- */

/* Gives node 0 to 6 logic version 3 (23 for another node). No output area. */
VELMO_API int32_t SetupOfflineNode_Velmo(int32_t node);
/* Sets the current node's model code (not validated). No output area. */
VELMO_API int32_t SetModel_Velmo(int32_t model);
/* model: one 32-bit word; the current node's model code. */
VELMO_API int32_t GetModel_Velmo(int32_t* model);
/* value: one 32-bit word; the current node's switch S2-1, 0 or 1. */
VELMO_API int32_t GetSetupS21_Velmo(int32_t* value);
/* type: one 32-bit word; the current node's drive type, 1 analog or 2 fieldbus. */
VELMO_API int32_t GetDriveType_Velmo(int32_t* type);
/* Sets the current node's drive type to 1 or 2 (23 otherwise). No output area. */
VELMO_API int32_t SetDriveType_Velmo(int32_t type);
/* Whether the file last read for the current node held BiQuad coefficients. No output area. */
VELMO_API uint8_t IsFileBiqCoef_Velmo(void);
/* model: one 32-bit word; the drive's Model, also stored as node 0's and the online model. */
VELMO_API int32_t GetModelOnline_Velmo(int32_t* model);
/* Reads the drive's model: 1 when it equals the current node's, 9 when not. No output area. */
VELMO_API int32_t CKModel_Velmo(void);
/* mode: one 32-bit word; the drive's control mode, 0 torque or 1 velocity/position. */
VELMO_API int32_t GetModeOnline_Velmo(int32_t* mode);
/* mode: one 32-bit word; as GetModeOnline_Velmo but 2 for position. */
VELMO_API int32_t GetModeOnline_GUI_Velmo(int32_t* mode);
/* Writes OpMode to the drive and refreshes the online control mode (23 above 3). No output area. */
VELMO_API int32_t SetOpModeOnline_Velmo(int32_t opMode);

/* --- enumerated values --- */
/* Names are matched exactly as written. The node is the current node. */

/* Display text of a value; text: 226 bytes (the combined AuxFBMitFlt text;
 * 60 bytes hold any single text). False and untouched when there is none. */
VELMO_API uint8_t GetValStr_Velmo(const char* name, int32_t value, char* text);
/* Display text of a list index; text: 60 bytes. False and untouched when none. */
VELMO_API uint8_t GetIdxStr_Velmo(const char* name, int32_t index, char* text);
/* Index of the first entry with the value; -1 no enumeration, -2 no such
 * value. index: one 32-bit word, receives the same number. */
VELMO_API int32_t GetValIdx_Velmo(const char* name, int32_t value, int32_t* index);
/* Value of the entry with the index; -1 no enumeration, 2 no such index.
 * value: one 32-bit word, receives the same number. */
VELMO_API int32_t GetIdxVal_Velmo(const char* name, int32_t index, int32_t* value);

/* --- version support --- */

/* Whether the firmware (version text, logic version) has the variable (name
 * compared exactly); node 0 to 6, or negative for none. supported: 1 byte.
 * Returns 0. */
VELMO_API int32_t ParamSupportedByVersion_Velmo(const char* name, const char* version,
                                                int32_t logicVersion, int32_t node,
                                                uint8_t* supported);

/* --- link- and drive-dependent catalogue queries --- */

/* Whether the user cannot set it (Command follows the link type); value: 1
 * byte, untouched on false. False for an unknown name. */
VELMO_API uint8_t ReadOnly_Velmo(const char* name, uint8_t* value);
/* Whether shown to the user on the present link; value: 1 byte (0 when the
 * name is unknown, which returns false). */
VELMO_API uint8_t ForUser_Velmo(const char* name, uint8_t* value);
/* Whether a user NV parameter of the connected drive; value: 1 byte (0 when
 * the name is unknown, which returns false, or LogicVer cannot be read). */
VELMO_API uint8_t UserNVPara_Velmo(const char* name, uint8_t* value);
/* Whether a manufacturing NV parameter of the connected drive; value: 1 byte,
 * untouched on false (unknown name, LogicVer cannot be read). */
VELMO_API uint8_t MfgNVPara_Velmo(const char* name, uint8_t* value);

/* --- offline parameter image --- */
/* The current node's values; node 0's image is the copy of the drive on the link. */

/* Engineering value of a variable; value: one double, untouched on failure. */
VELMO_API int32_t GetVariable_Velmo(const char* name, double* value);
/* Converts, range-tests and stores a value. No output area. */
VELMO_API int32_t PutVariable_Velmo(const char* name, double value);
/* Data type to use, minimum, maximum and default (one 32-bit word and three
 * doubles) and unit text (unit: 16 bytes). On 99 (no unit text) the numbers
 * are written and unit is untouched. */
VELMO_API int32_t GetProp_Velmo(const char* name, int32_t* datatype, double* minimum,
                                double* maximum, double* defaultValue, char* unit);
/* Makes node 0 to 6 current (23 above 6). No output area. */
VELMO_API int32_t SetNode_Velmo(uint32_t node);
/* Control mode (0 torque, 1 other) of the current node from its image OpMode;
 * mode: one 32-bit word. */
VELMO_API int32_t GetMode_Velmo(int32_t* mode);
/* Stores OpMode in the current node's image and derives its control mode. No output area. */
VELMO_API int32_t SetOpMode_Velmo(int32_t opMode);
/* Sets the current node's switch S2-1 (0 or 1). No output area. */
VELMO_API int32_t SetSetupS21_Velmo(int32_t value);

/* --- model defaults and parameter files --- */
/* The current node's image; file names are C strings. */

/* Applies the model's default user set, then its manufacturing set, offline. Returns 1. No output area. */
VELMO_API int32_t SetParamsArray_Velmo(void);
/* Reads a user set file: 1, 33 (version not 2 to 4, values applied) or 50000 + code. No output area. */
VELMO_API int32_t RDFromFileUser_Velmo(const char* fileName);
/* Reads a manufacturing set file: 1 or 50000 + code. No output area. */
VELMO_API int32_t RDFromFileMfg_Velmo(const char* fileName);
/* Writes the user set: 1, 60000 + code, or 80000 + code (OpMode or CmdSrc). No output area. */
VELMO_API int32_t WRToFileUser_Velmo(const char* fileName);
/* Writes the manufacturing set: 1, 60000 + code, or 80000 + code. No output area. */
VELMO_API int32_t WRToFileMfg_Velmo(const char* fileName);

/* --- online variable access --- */
/* The drive on the link (node 0), converted with the online control mode and
 * model. Names are found in any case; the special names are exact. */
/* Engineering value read from the drive; value: one double, untouched on
 * failure. 8 for "SerialNum" and "VerLW" (texts). */
VELMO_API int32_t GetVariableOnline_Velmo(const char* name, double* value);
/* Converts, range-tests and writes a value to the drive; "OpMode" also
 * refreshes the online control mode. No output area. */
VELMO_API int32_t PutVariableOnline_Velmo(const char* name, double value);
/* "SerialNum" or "VerLW" read from the drive (another name: empty text);
 * unused is ignored; text: 25 bytes. 11 below logic version 3. */
VELMO_API int32_t GetStringOnline_Velmo(const char* name, const char* unused, char* text);
/* Writes the "SerialNum" text, at most 24 characters (12 for more; another
 * name writes nothing). 11 below logic version 3. No output area. */
VELMO_API int32_t PutStringOnline_Velmo(const char* name, const char* text);
/* Whether the drive's logic version is 2 or more; yesno: 1 byte (0 on failure). */
VELMO_API int32_t CKLogicVersion_Velmo(uint8_t* yesno);

/* --- applicability --- */
/* Names are compared exactly (byte for byte, case-sensitive). */

/* isEnabled: one 32-bit word; 1 enabled, 0 disabled, -1 not applicable for node 0 to 6 (23 above 6). */
VELMO_API int32_t GetParamEnabled_Velmo(const char* name, int32_t node, int32_t* isEnabled);
/* type: one 32-bit word; 0 static, 1 dynamic (live value) on the present link (25 for no link type). */
VELMO_API int32_t GetParamStaticOrDynamic_Velmo(const char* name, int32_t* type);

/* --- diagnostics and raw access --- */

/* fault: 1 byte; byte index of fault history entry (0 when it cannot be read). Returns 1. */
VELMO_API int32_t GetFaultHistory_Velmo(int32_t historyEntry, int32_t index, uint8_t* fault);
/* mval, rval: one double each (mean, spread, 6 decimals); unit: 16 bytes. 23 for ct below 1; 99 when the unit is unknown (numbers written, unit empty). */
VELMO_API int32_t GetParmMeanRMS_Velmo(const char* varname, int32_t ct, double* mval,
                                       double* rval, char* unit);
/* mval, rval: one double each (mean, spread, 3 decimals). 23 for ct below 1. */
VELMO_API int32_t GetParmMeanRMS_VelmoT(const char* varname, int32_t ct, double* mval,
                                        double* rval);
/* val: one int32; register value (written on 1 only). */
VELMO_API int32_t ReadUnitFPGA_Velmo(int32_t addr, int32_t* val);
/* Register addr := val. No output area. */
VELMO_API int32_t WriteUnitFPGA_Velmo(int32_t addr, int32_t val);
/* addrFPGA, val: one int32 each; the cell's register tag and data byte (written on 1 only). */
VELMO_API int32_t ReadUnitEEPROM_Velmo(int32_t addr, int32_t* addrFPGA, int32_t* val);
/* Cell addr := tag addrFPGA, data val. No output area. */
VELMO_API int32_t WriteUnitEEPROM_Velmo(int32_t addr, int32_t addrFPGA, int32_t val);
/* Returns 1 and sends nothing to the drive. No output area. */
VELMO_API int32_t Reset_Drive(void);

/* --- bulk transfers --- */
/* Whole sets between the current node's image and the drive on the link. 1,
 * or the failing step's code plus the context: 10000 live read, 20000 live
 * write, 30000 EEPROM read, 40000 EEPROM write, 50000 file read, 60000 file
 * write, 70000 erase, 80000 model or mode, 100000 defaults. No output areas. */

/* Live registers into the image: all drive parameters, or the manufacturing ones. */
VELMO_API int32_t RDFromDriveUser_Velmo(void);
VELMO_API int32_t RDFromDriveMfg_Velmo(void);
/* Image into the live registers: the user set (fieldbus variant on the fieldbus) or the mfg set. */
VELMO_API int32_t WRToDriveUser_Velmo(void);
VELMO_API int32_t WRToDriveMfg_Velmo(void);
/* Drive's EEPROM into the image, as the live reads. */
VELMO_API int32_t RDFromNVUser_Velmo(void);
VELMO_API int32_t RDFromNVMfg_Velmo(void);
/* Image into the drive's EEPROM, as the live writes. */
VELMO_API int32_t WRToNVUser_Velmo(void);
VELMO_API int32_t WRToNVMfg_Velmo(void);
/* A user file, through node 1, into the drive's EEPROM; node 0 current again on success. No output area. */
VELMO_API int32_t SetUserParamsNV_VelmoT(const char* fileName);
/* A manufacturing file into the drive's EEPROM, unused cells erased. No output area. */
VELMO_API int32_t SetMfgParamsNV_VelmoT(const char* fileName);
/* The drive's EEPROM saved as a user or a manufacturing file. No output area. */
VELMO_API int32_t GetUserParamsNV_VelmoT(const char* fileName);
VELMO_API int32_t GetMfgParamsNV_VelmoT(const char* fileName);
/* Model defaults into the current node; for node 0 also into the EEPROM, unused cells erased. No output area. */
VELMO_API int32_t SetDefaultUser_Velmo(void);
VELMO_API int32_t SetDefaultMfg_Velmo(void);

/* --- connection and library information --- */

/* Opens type 1 serial port at baud or type 2 fieldbus node; quorixVersion: one int32, in-out, may be null. 1, 2, 3 or 29. */
VELMO_API int32_t UsePort(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber,
                          int32_t controller, int32_t* quorixVersion);
/* As UsePort; fieldbus controller at ipAddress:ipPort when useIp's low byte is non-zero. No output area. */
VELMO_API int32_t UsePort2(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber,
                           int32_t controller, int32_t useIp, const char* ipAddress,
                           int32_t ipPort);
/* As UsePort2; quorixVersion, errorCode: one int32 each, ErrorMessage: 120 bytes, all may be null, handed down. */
VELMO_API int32_t UsePort3(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber,
                           int32_t controller, int32_t useIp, const char* ipAddress,
                           int32_t ipPort, int32_t* quorixVersion, int32_t* errorCode,
                           char* ErrorMessage);
/* Closes the open link. 1 or the fieldbus shut-down code. */
VELMO_API int32_t ClosePort(void);
/* Serial reply sleep (1 ms unless ms > 0). Returns ms. */
VELMO_API int32_t ChangeGetSleepTime_Velmo(int32_t ms);
/* text: 64 bytes; "<CommVelmo version> and <Velmo version>". */
VELMO_API void DLLVersion_Velmo(char* text);
/* text: 64 bytes; the build time "Mmm d yyyy hh:mm:ss". */
VELMO_API void DLLCompileTime_Velmo(char* text);
/* text: 64 bytes; the fieldbus adaptor generation "V3", "V4" or "None". */
VELMO_API void BreloVersion_Velmo(char* text);
/* maxnodes: one int32; 32, 64 or 0. Returns 1. */
VELMO_API int32_t GetMaxNumQuorixAxes_Velmo(int32_t* maxnodes);

/* --- firmware and FPGA programming --- */
/* The drive's configuration flash through its in-system programming engine.
 * operation 0 programs, any other value verifies; window's low 32 bits name
 * the window that gets the progress messages (0x40E, step, total). */

/* Checks an ISC file, then programs or verifies the flash with it. No output area. */
VELMO_API int32_t HandleISCFile_Velmo(const char* fileName, int32_t operation, int64_t window);
/* Checks an I00 file against the drive's logic version, then programs or verifies. No output area. */
VELMO_API int32_t HandleI00File_Velmo(const char* fileName, int32_t operation, int64_t window);
/* Erases the flash. No output area. */
VELMO_API int32_t EraseFlash_Velmo(void);
/* Makes the drive reload its FPGA from the flash; the serial link is left at 115200 baud. No output area. */
VELMO_API int32_t ConfigFlash_Velmo(void);

/* --- motor data of the feedback device --- */
/* A block is 384 int32 of 0 to 255 whose sum modulo 256 is 255. */

/* Reads the named motor data fields from the drive into the field cache. No output area. */
VELMO_API int32_t LoadShowData_TQKMDB(void);
/* Text of a field (name in any case) from the cache; text: 47 bytes. 8 unknown name. */
VELMO_API int32_t GetMotorData_TQKMDB(const char* name, char* text);
/* Unit text of a field; text: 13 bytes. 8 unknown name. */
VELMO_API int32_t GetDataUnit_TQKMDB(const char* name, char* text);
/* 1 when the block copy in the flash image meets the checksum rule, else 0. No output area. */
VELMO_API int32_t check_check_sum_all(void);
/* Sets the block copy's checksum byte in the flash image. Returns 1. No output area. */
VELMO_API int32_t compute_check_sum_all(void);
/* block: 384 int32, the drive's copy of the block. 40, 41 or a link code. */
VELMO_API int32_t Read_TQKMDB(int32_t* block);
/* Compares the drive's block with block (384 int32); retries, index, readBack, expected: one int32 each. 1 or 40, 41, 42. */
VELMO_API int32_t Check_TQKMDB(const int32_t* block, int32_t* retries, int32_t* index, int32_t* readBack,
                               int32_t* expected);
/* Writes block (384 int32) to the device's EEPROM and verifies it through the drive. No output area. */
VELMO_API int32_t Write_TQKMDB(const int32_t* block);
/* Writes the changed words of block (384 int32), verifying each; retries, index, readBack, expected: one int32 each. */
VELMO_API int32_t Write_Verify_TQKMDB(const int32_t* block, int32_t* retries, int32_t* index, int32_t* readBack,
                                      int32_t* expected);
/* Block (384 int32) and the calibration byte and sine offset (one int32 each) by device generation. No output area. */
VELMO_API int32_t Write_Verify_TQKMDB_v2(const int32_t* block, const int32_t* calibByte, const int32_t* offset);
/* "RDSINOffset" or "SINGain" (any case) from the device's EEPROM; value: one double. */
VELMO_API int32_t Read_TQK(const char* name, double* value);
/* Writes and verifies a calibration parameter (23 out of range). No output area. */
VELMO_API int32_t Write_TQK(const char* name, double value);
/* bytes: 3 int32, motor memory bytes 509 to 511. */
VELMO_API int32_t Read_TQKFPGA(int32_t* bytes);
/* generation (1, 2 or 255), baudCode (115 or 19), supported (0 or 1): one int32 each. */
VELMO_API int32_t Check_gen_of_TQK(int32_t* generation, int32_t* baudCode, int32_t* supported);
/* image: 17152 int32, the flash data area. 41 when its block copy's checksum is wrong. */
VELMO_API int32_t Read_TQK_2_Memory(int32_t* image);
/* Writes block (384 int32) and two bytes (one int32 each) into the flash and verifies. No output area. */
VELMO_API int32_t Write_Verify_TQK_2_MDB(const int32_t* block, const int32_t* calibByte,
                                         const int32_t* offsetByte);
/* Rewrites the flash block copy with a corrected checksum byte; value is not read. No output area. */
VELMO_API int32_t Correct_chs(int32_t value);

#endif
