/* Export and calling conventions shared by the libraries' C interfaces. */
#ifndef VELMO_EXPORT_H
#define VELMO_EXPORT_H

#include <stdint.h>

/* Imports need no attribute: the import libraries supply the thunks, and the
 * same declarations serve code linked with the libraries' static archives. */
#if defined(_WIN32)
#  define VELMO_EXPORT_ATTR __declspec(dllexport)
#else
#  define VELMO_EXPORT_ATTR __attribute__((visibility("default")))
#endif
#define VELMO_IMPORT_ATTR

#ifdef __cplusplus
#  define VELMO_EXTERN_C extern "C"
#else
#  define VELMO_EXTERN_C
#endif

#endif
