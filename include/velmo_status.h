/* Status codes of Velmo and CommVelmo, for callers in C and C++.
 *
 * A status code is 10000 x context + 100 x item + base:
 *   base     what happened (VELMO_SUCCESS, VELMO_OUT_OF_RANGE, ...);
 *   item     the number of the item a loop was at (a file's parameter line,
 *            a variable of a set), 0 when there is none;
 *   context  the bulk operation that stopped (VELMO_CONTEXT_...), 0 when
 *            the call is not one.
 * 1 (VELMO_SUCCESS) means success. For example, a user file that cannot be
 * written returns VELMO_STATUS(VELMO_CONTEXT_WRITE_FILE, 0,
 * VELMO_CANNOT_OPEN_FILE), that is 60031. ErrorMessage_Velmo gives the text
 * of any code. */
#ifndef VELMO_STATUS_H
#define VELMO_STATUS_H

/* --- base codes --- */
#define VELMO_NO_RESPONSE                0
#define VELMO_SUCCESS                    1
#define VELMO_NO_SUCH_PORT               2
#define VELMO_OUTPUT_ERROR               3
#define VELMO_WRONG_ADDRESS              4
#define VELMO_WRONG_DATA_TO_FPGA         5
#define VELMO_FPGA_ERROR                 6
#define VELMO_ADDRESS_MISMATCH           7
#define VELMO_INVALID_PARAMETER          8
#define VELMO_WRONG_MODEL                9
#define VELMO_TRANSFER_ERROR             10
#define VELMO_WRONG_LOGIC_VERSION        11
#define VELMO_LIMIT_EXCEEDED             12
#define VELMO_MOTOR_DATA_VERIFY_MISMATCH 13
#define VELMO_FIELDBUS_READ_FAILED       15
#define VELMO_FIELDBUS_WRITE_FAILED      16
#define VELMO_FLUSH_NO_PORT              17
#define VELMO_FLUSH_NOTHING_RECEIVED     18
#define VELMO_FLUSH_FAILED               20
#define VELMO_WRONG_DATA_TYPE            21
#define VELMO_WRONG_OP_MODE              22
#define VELMO_OUT_OF_RANGE               23
#define VELMO_BAD_LINK_TYPE              25
#define VELMO_SHUTDOWN_CHECK_NODE        27
#define VELMO_SHUTDOWN_CHECK_CONTROLLER  28
#define VELMO_NO_FIELDBUS_ADAPTOR        29
#define VELMO_SHUTDOWN_OTHER             30
#define VELMO_CANNOT_OPEN_FILE           31
#define VELMO_WRONG_FILE_FORMAT          32
#define VELMO_WRONG_FILE_VERSION         33
#define VELMO_WRONG_TQK_DATA             40
#define VELMO_WRONG_TQK_CHECKSUM         41
#define VELMO_TQK_READ_BACK_MISMATCH     42
#define VELMO_TQK_NOT_READY              49
#define VELMO_TQK_DIAG_ENABLE_FAILED     50
#define VELMO_TQK_DIAG_DISABLE_FAILED    51
#define VELMO_TQK_EEPROM_NOT_READY       52
#define VELMO_UNHANDLED_CASE             99

/* The same bases under the names the programming sequences give them. */
#define VELMO_PROGRAM_IMAGE_OVERFLOW 43
#define VELMO_PROGRAM_BLOCK_REFUSED  4  /* a block not acknowledged, or no finished answer */
#define VELMO_PROGRAM_NO_ANSWER      16  /* no ready or finished answer in time */
#define VELMO_PROGRAM_ERASE_REFUSED  25  /* the erase answer was not "finished" */
#define VELMO_PROGRAM_FILE_CHECKSUM  41  /* ISC file checksum wrong */
#define VELMO_PROGRAM_DATA_CHECKSUM  42  /* ISC data checksum wrong; I00 not finished in time */

/* --- contexts of the bulk operations --- */
#define VELMO_CONTEXT_LOAD_FROM_FPGA   1
#define VELMO_CONTEXT_SEND_TO_FPGA     2
#define VELMO_CONTEXT_LOAD_FROM_EEPROM 3
#define VELMO_CONTEXT_SEND_TO_EEPROM   4
#define VELMO_CONTEXT_READ_FILE        5
#define VELMO_CONTEXT_WRITE_FILE       6
#define VELMO_CONTEXT_ERASE_EEPROM     7
#define VELMO_CONTEXT_MODE_OR_MODEL    8
#define VELMO_CONTEXT_LOGIC_VERSION    9
#define VELMO_CONTEXT_LOAD_DEFAULT     10

/* --- composing and taking apart (integer division truncating toward zero) --- */
#define VELMO_STATUS(context, item, base) (10000 * (context) + 100 * (item) + (base))
#define VELMO_STATUS_BASE(code) ((code) % 100)
#define VELMO_STATUS_ITEM(code) (((code) / 100) % 100)
#define VELMO_STATUS_CONTEXT(code) ((code) / 10000)

#endif /* VELMO_STATUS_H */
