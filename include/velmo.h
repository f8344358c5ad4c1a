/* Velmo: the parameter database of the drive family. Variable catalogue,
 * value scaling, offline parameter image of up to seven drives (nodes 0 to 6),
 * online access, bulk transfers, parameter files, motor data, programming and
 * status messages.
 *
 * Operations return a status code (1 = success) unless noted. Truth values
 * are bytes of 0 or 1. Text areas are the caller's; each comment gives the
 * size they need. */
#ifndef VELMO_H
#define VELMO_H

#include "velmo_export.h"

#if defined(VELMO_BUILDING)
#  define VELMO_API VELMO_EXTERN_C VELMO_EXPORT_ATTR
#else
#  define VELMO_API VELMO_EXTERN_C VELMO_IMPORT_ATTR
#endif

/* --- variable catalogue --- */

/* --- status messages --- */

/* --- node state, model and mode --- */

/* --- enumerated values --- */

/* --- version support --- */

/* --- link- and drive-dependent catalogue queries --- */

/* --- offline parameter image --- */

/* --- online variable access --- */

/* --- connection and library information --- */

#endif
