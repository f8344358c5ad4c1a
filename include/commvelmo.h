/* CommVelmo: the drive link. Register, EEPROM, erase and programming-byte
 * access to the drive over a serial port or the fieldbus.
 *
 * Every operation returns a status code (1 = success) unless noted.
 * Output areas are the caller's; each comment gives the size they need. */
#ifndef COMMVELMO_H
#define COMMVELMO_H

#include "velmo_export.h"

#if defined(COMMVELMO_BUILDING)
#  define COMMVELMO_API VELMO_EXTERN_C VELMO_EXPORT_ATTR
#else
#  define COMMVELMO_API VELMO_EXTERN_C VELMO_IMPORT_ATTR
#endif

/* --- serial link and register primitives --- */

/* --- fieldbus transport --- */

#endif
