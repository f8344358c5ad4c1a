"""Status codes as exceptions."""
from __future__ import annotations

import ctypes

SUCCESS = 1
MESSAGE_SIZE = 120  # the message area ErrorMessage_Velmo needs


def message(code: int) -> str:
    """The library's message text of a status code."""
    from . import lib

    buf = ctypes.create_string_buffer(MESSAGE_SIZE)
    lib.ErrorMessage_Velmo(code, buf)
    return buf.value.decode("latin-1")


class VelmoError(Exception):
    """A call that did not return success.

    ``code`` is the status code the library returned, ``message`` its text
    from ``ErrorMessage_Velmo`` and ``call`` the function that returned it.
    """

    def __init__(self, code: int, call: str = "") -> None:
        self.code = int(code)
        self.call = call
        self.message = message(self.code)
        where = f"{call}: " if call else ""
        super().__init__(f"{where}status {self.code}: {self.message}")


def check(code: int, call: str = "") -> None:
    """Raises :class:`VelmoError` unless ``code`` is success (1)."""
    if code != SUCCESS:
        raise VelmoError(code, call)
