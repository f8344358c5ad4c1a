"""The status names of the libraries.

Generated from include/velmo_status.h by python/tools/gen_prototypes.py;
do not edit.
"""
from enum import IntEnum


class Status(IntEnum):
    """Base codes: what happened (a code's last two digits).

    Names the programming sequences give to bases of other names are aliases.
    """

    NO_RESPONSE = 0
    SUCCESS = 1
    NO_SUCH_PORT = 2
    OUTPUT_ERROR = 3
    WRONG_ADDRESS = 4
    WRONG_DATA_TO_FPGA = 5
    FPGA_ERROR = 6
    ADDRESS_MISMATCH = 7
    INVALID_PARAMETER = 8
    WRONG_MODEL = 9
    TRANSFER_ERROR = 10
    WRONG_LOGIC_VERSION = 11
    LIMIT_EXCEEDED = 12
    MOTOR_DATA_VERIFY_MISMATCH = 13
    FIELDBUS_READ_FAILED = 15
    FIELDBUS_WRITE_FAILED = 16
    FLUSH_NO_PORT = 17
    FLUSH_NOTHING_RECEIVED = 18
    FLUSH_FAILED = 20
    WRONG_DATA_TYPE = 21
    WRONG_OP_MODE = 22
    OUT_OF_RANGE = 23
    BAD_LINK_TYPE = 25
    SHUTDOWN_CHECK_NODE = 27
    SHUTDOWN_CHECK_CONTROLLER = 28
    NO_FIELDBUS_ADAPTOR = 29
    SHUTDOWN_OTHER = 30
    CANNOT_OPEN_FILE = 31
    WRONG_FILE_FORMAT = 32
    WRONG_FILE_VERSION = 33
    WRONG_TQK_DATA = 40
    WRONG_TQK_CHECKSUM = 41
    TQK_READ_BACK_MISMATCH = 42
    TQK_NOT_READY = 49
    TQK_DIAG_ENABLE_FAILED = 50
    TQK_DIAG_DISABLE_FAILED = 51
    TQK_EEPROM_NOT_READY = 52
    UNHANDLED_CASE = 99
    PROGRAM_IMAGE_OVERFLOW = 43
    PROGRAM_BLOCK_REFUSED = 4
    PROGRAM_NO_ANSWER = 16
    PROGRAM_ERASE_REFUSED = 25
    PROGRAM_FILE_CHECKSUM = 41
    PROGRAM_DATA_CHECKSUM = 42


class Context(IntEnum):
    """The bulk operation a code names (10000 x context + 100 x item + base)."""

    LOAD_FROM_FPGA = 1
    SEND_TO_FPGA = 2
    LOAD_FROM_EEPROM = 3
    SEND_TO_EEPROM = 4
    READ_FILE = 5
    WRITE_FILE = 6
    ERASE_EEPROM = 7
    MODE_OR_MODEL = 8
    LOGIC_VERSION = 9
    LOAD_DEFAULT = 10
