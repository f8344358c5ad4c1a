/* VelmoJobs: the set sequences a user means by "connect", "read", "write",
 * "back up", "restore", "compare", "apply the defaults", "save" and "load",
 * built once on top of Velmo's exports for every caller (the velmo tool, the
 * Python package, scripts). It works on the same library state as Velmo:
 * open the link with Velmo (UsePort, UsePort2, UsePort3) or with
 * VelmoJobs_Connect, then call the jobs.
 *
 * Every call returns a status code: 1 on success, otherwise the code of the
 * Velmo step that failed (ErrorMessage_Velmo gives its text) or one of the
 * VELMO_JOBS_E_ codes below. After any call, VelmoJobs_LastError describes
 * the last failure in one line (what, at which variable, on which line of
 * which file), and VelmoJobs_Warning lists what the call noticed without
 * failing (a file that gives a variable two values).
 *
 * Sets: VELMO_JOBS_USER or VELMO_JOBS_MFG. Drive stores: VELMO_JOBS_LIVE (the
 * live registers) or VELMO_JOBS_EEPROM. Text areas are the caller's, with
 * their sizes in bytes; text is cut to fit and always ends in a zero byte.
 * Node 0 is the drive on the link; nodes 1 to 6 are offline images. Jobs on
 * the drive use node 0 and the scratch nodes (6 and 5 unless set otherwise).
 * A job that names a node leaves that node current, the others node 0.
 * Jobs on the drive refresh first (VelmoJobs_Refresh). */
#ifndef VELMO_JOBS_H
#define VELMO_JOBS_H

#include "velmo_export.h"

#if defined(VELMO_JOBS_BUILDING)
#  define VELMO_JOBS_API VELMO_EXTERN_C VELMO_EXPORT_ATTR
#else
#  define VELMO_JOBS_API VELMO_EXTERN_C VELMO_IMPORT_ATTR
#endif

/* The two sets. */
#define VELMO_JOBS_USER 0
#define VELMO_JOBS_MFG 1
/* Where a set is held: a drive's live registers or EEPROM, a node's image, a
 * parameter file. */
#define VELMO_JOBS_LIVE 0
#define VELMO_JOBS_EEPROM 1
#define VELMO_JOBS_IMAGE 2
#define VELMO_JOBS_FILE 3
/* The set of a diff side that is a file: the one its header names. */
#define VELMO_JOBS_SET_OF_FILE (-1)

/* The jobs' own failures (Velmo's codes are all positive). */
#define VELMO_JOBS_E_ARGUMENT (-1)   /* a set, store, node or text that is not one */
#define VELMO_JOBS_E_NO_FILE (-2)    /* a file that cannot be opened or read */
#define VELMO_JOBS_E_FILE_SET (-3)   /* a file of the other set than the one asked for */
#define VELMO_JOBS_E_WRITE_FILE (-4) /* a file that cannot be written */
#define VELMO_JOBS_E_NO_DRIVE (-5)   /* a job on the drive without an open link */
#define VELMO_JOBS_E_RANGE (-6)      /* an index past the rows or warnings held */

/* Optional progress: called at each step of a job (step 1 to steps, with its
 * label such as "reading EEPROM") and once with step == steps and an empty
 * label at its end. user is handed back as given. Null removes it. */
typedef void (*VelmoJobsProgressFn)(void* user, int32_t step, int32_t steps, const char* label);
VELMO_JOBS_API void VelmoJobs_SetProgress(VelmoJobsProgressFn fn, void* user);

/* The offline nodes the jobs use for files and drive sets they compare or
 * pass through (1 to 6, different). 1 or VELMO_JOBS_E_ARGUMENT. */
VELMO_JOBS_API int32_t VelmoJobs_SetScratchNodes(int32_t first, int32_t second);

/* --- the link --- */

/* Opens the serial port (type 1) at baud and refreshes (below). 1 or the
 * failure; UsePort's own codes 2, 3 and 29 are failures here. */
VELMO_JOBS_API int32_t VelmoJobs_Connect(int32_t port, int32_t baud);
/* After a link was opened: reads the drive's model, control mode and firmware
 * text, which node 0's conversions and the version rules of its sets need. */
VELMO_JOBS_API int32_t VelmoJobs_Refresh(void);
/* What the last refresh read. firmware: firmwareSize bytes (32 hold any).
 * Each pointer may be null. 1, or VELMO_JOBS_E_NO_DRIVE before any refresh. */
VELMO_JOBS_API int32_t VelmoJobs_DriveInfo(int32_t* model, int32_t* mode, char* firmware,
                                           int32_t firmwareSize);
/* Closes the link (ClosePort). */
VELMO_JOBS_API int32_t VelmoJobs_Disconnect(void);

/* --- sets between the drive and a node --- */

/* The drive's set from store (LIVE or EEPROM) into node's image. */
VELMO_JOBS_API int32_t VelmoJobs_ReadSet(int32_t set, int32_t store, int32_t node);
/* Node's image of the set into the drive's store, as it stands. */
VELMO_JOBS_API int32_t VelmoJobs_WriteSet(int32_t set, int32_t store, int32_t node);
/* A parameter file into the drive's store: the drive's own set first, the file
 * over it, so what the file does not carry keeps the drive's value. */
VELMO_JOBS_API int32_t VelmoJobs_WriteFile(int32_t set, int32_t store, const char* fileName);

/* --- backup and restore --- */

/* The drive's EEPROM set into a parameter file, each variable once. */
VELMO_JOBS_API int32_t VelmoJobs_Backup(int32_t set, const char* fileName);
/* A parameter file into the drive's EEPROM and its live registers, each over
 * the drive's own set there: a file changes exactly what it carries. */
VELMO_JOBS_API int32_t VelmoJobs_Restore(int32_t set, const char* fileName);

/* --- the offline image --- */

/* The model's default set into node's image; for node 0 with a link also into
 * the drive's EEPROM. The other set is left as it was. */
VELMO_JOBS_API int32_t VelmoJobs_Defaults(int32_t set, int32_t node);
/* Node's set into a parameter file, each variable once. */
VELMO_JOBS_API int32_t VelmoJobs_Save(int32_t set, int32_t node, const char* fileName);
/* A parameter file into node's image. */
VELMO_JOBS_API int32_t VelmoJobs_Load(int32_t set, int32_t node, const char* fileName);

/* --- diff --- */

/* Compares two sides, each where its kind says: LIVE or EEPROM (the drive),
 * IMAGE (node's image) or FILE (fileName). Exactly the variables both sides
 * hold are compared, each read from its own side; set is USER, MFG or
 * SET_OF_FILE (the set a file side's header names; USER without a file side).
 * The rows that differ are held until the next diff; *rows gets their count
 * (may be null). */
VELMO_JOBS_API int32_t VelmoJobs_Diff(int32_t set, int32_t kindA, int32_t nodeA,
                                      const char* fileA, int32_t kindB, int32_t nodeB,
                                      const char* fileB, int32_t* rows);
/* Row index (0 to rows - 1) of the last diff: the variable's name, both
 * values as shown (a choice by its text; "-" where a side cannot give one)
 * and the unit. Each area has its size; any may be null with size 0. */
VELMO_JOBS_API int32_t VelmoJobs_DiffRow(int32_t index, char* name, int32_t nameSize, char* a,
                                         int32_t aSize, char* b, int32_t bSize, char* unit,
                                         int32_t unitSize);
/* The same row's values as numbers; has*: 1 where the side gave a value. */
VELMO_JOBS_API int32_t VelmoJobs_DiffValues(int32_t index, double* a, int32_t* hasA, double* b,
                                            int32_t* hasB);

/* --- what the last call left --- */

/* The last failure in one line; empty after a success. */
VELMO_JOBS_API int32_t VelmoJobs_LastError(char* text, int32_t size);
/* Where the last failure stopped: the parameter file and its parameter line
 * (1 = the first after the header, 0 when none), and the variable. Each may
 * be null. */
VELMO_JOBS_API int32_t VelmoJobs_LastFailure(int32_t* status, int32_t* line, char* variable,
                                             int32_t variableSize);
/* The number of warnings of the last call, and warning index's text. */
VELMO_JOBS_API int32_t VelmoJobs_WarningCount(void);
VELMO_JOBS_API int32_t VelmoJobs_Warning(int32_t index, char* text, int32_t size);

#endif
