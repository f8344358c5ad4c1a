/* CommVelmo: the drive link. Register, EEPROM, erase and programming-byte
 * access to the drive over a serial port or the fieldbus.
 *
 * Every operation returns a status code (1 = success) unless noted.
 * Output areas are the caller's; each comment gives the size they need.
 *
 * One caller at a time: a call made from a second thread while another call
 * runs waits until that call has returned (a library-wide lock, recursive).
 * An EEPROM cell operation is one call, so its register sequence is never
 * broken up by another thread's register access; Velmo's operations hold
 * Velmo's lock around the CommVelmo calls they make. */
#ifndef COMMVELMO_H
#define COMMVELMO_H

#include "velmo_export.h"

#if defined(COMMVELMO_BUILDING)
#  define COMMVELMO_API VELMO_EXTERN_C VELMO_EXPORT_ATTR
#else
#  define COMMVELMO_API VELMO_EXTERN_C VELMO_IMPORT_ATTR
#endif

/* --- serial link and register primitives --- */

/* Serial port 1-32 at 19200 or 115200 baud becomes the link; 0 or another baud closes it. 1 or 2. */
COMMVELMO_API int32_t InitComPort(int32_t port, int32_t baud);
/* New baud rate on the open port; a refused rate closes it. 1 or 2. */
COMMVELMO_API int32_t ChangeBaudRate(int32_t baud);
/* Pause between reply-read attempts (1 ms unless ms > 0). Returns ms. */
COMMVELMO_API int32_t ChangeGetSleepTime(int32_t ms);
/* Flushes the port, discards pending input. 1, 17, 18 or 20. */
COMMVELMO_API int32_t FlushPort(void);
/* The selected serial port number, 0 when none. */
COMMVELMO_API int32_t GetComport(void);
/* The link type: 1 serial, 2 fieldbus. */
COMMVELMO_API int32_t GetCommType(void);
/* value, second: one int32 each (register byte; 0). 1, 0, 3, 15 or 29. */
COMMVELMO_API int32_t GetVarFromFPGA(int32_t address, int32_t* value, int32_t* second);
/* Register 0-127 := 0-255. 1, 0, 3, 4, 5, 16 or 29. */
COMMVELMO_API int32_t PutVarToFPGA(int32_t address, int32_t value);
/* addrFPGA, val: one int32 each (cell's register tag 0-127; data byte). 1, 4 or a register code. */
COMMVELMO_API int32_t GetVarFromEEPROM(int32_t addr, int32_t* addrFPGA, int32_t* val);
/* Cell 0-255 := tag 0-127, data 0-255, awaiting completion. 1, 4, 5, 6 or a register code. */
COMMVELMO_API int32_t PutVarToEEPROM(int32_t addr, int32_t addrFPGA, int32_t val);
/* Erases the whole EEPROM. 1, 6 or a register code. */
COMMVELMO_API int32_t NVErase(void);
/* Erases cell 0-255. 1, 4, 6 or a register code. */
COMMVELMO_API int32_t NVEraseUnit(int32_t unit);
/* Sends one programming byte; enable must be non-zero. 1, 3, 5, 16 or 29. */
COMMVELMO_API int32_t SendISPByte(int32_t value, int32_t enable);
/* status: one int32 (status byte); timeout in ms (serial link). 1, 0, 15 or 29. */
COMMVELMO_API int32_t GetISPStatus(int32_t* status, int32_t timeout);
/* text: 64 bytes; the library's product version, unchanged when it has none. */
COMMVELMO_API void CommVelmoVersion(char* text);
/* text: 32 bytes; the build time "Mmm d yyyy hh:mm:ss". */
COMMVELMO_API void CommVelmoCompileTime(char* text);

/* --- fieldbus transport --- */

/* Connects node nodeNumber through the motion library the environment names
 * and makes the fieldbus the link. Returns 1 or 29. quorixVersion: one 32-bit
 * word, in-out (3 or 4), may be null; errorCode and errorMessage are not used. */
COMMVELMO_API int32_t InitQuorix(int32_t nodeNumber, int32_t controller, int32_t useIp,
                                 const char* ipAddress, int32_t ipPort,
                                 int32_t* quorixVersion, int32_t* errorCode,
                                 char* errorMessage);
/* Closes the fieldbus connection. Returns 1, 27, 10, 28, 11 or 30. */
COMMVELMO_API int32_t KillQuorix(void);
/* text: 64 bytes; receives "V3", "V4" or "None". */
COMMVELMO_API void CommBreloVersion(char* text);
/* first, second: one 32-bit word each; the drive's FPGA version words. */
COMMVELMO_API void CommQuorixFPGAVersion(int32_t* first, int32_t* second);
/* count: one 32-bit word; 32, 64 or 0. Returns 1. */
COMMVELMO_API int32_t GetMaxNumQuorixAxes(int32_t* count);

#endif
