"""Status codes as exceptions."""
from __future__ import annotations

import ctypes
from typing import Optional

from ._status import Context, Status

SUCCESS = Status.SUCCESS
MESSAGE_SIZE = 120  # the message area ErrorMessage_Velmo needs


def message(code: int) -> str:
    """The library's message text of a status code."""
    from . import lib

    buf = ctypes.create_string_buffer(MESSAGE_SIZE)
    lib.ErrorMessage_Velmo(code, buf)
    return buf.value.decode("latin-1")


def parts(code: int) -> tuple[int, int, int]:
    """(context, item, base) of a status code, 10000 x context + 100 x item +
    base, with the libraries' division that truncates toward zero."""
    code = int(code)

    def div(a: int, b: int) -> int:
        q = abs(a) // b
        return q if a >= 0 else -q

    hundreds = div(code, 100)
    return div(code, 10000), hundreds - 100 * div(hundreds, 100), code - 100 * hundreds


def _member(enum, value: int):
    try:
        return enum(value)
    except ValueError:
        return None


class VelmoError(Exception):
    """A call that did not return success.

    ``code`` is the status code the library returned, ``message`` its text
    from ``ErrorMessage_Velmo`` and ``call`` the function that returned it.
    ``status`` is the code's base as a :class:`Status` (``Status.OUT_OF_RANGE``
    for 23 and for 60023), ``context`` the bulk operation as a
    :class:`Context` (``Context.WRITE_FILE`` for 60031) and ``item`` the item
    number; ``status`` and ``context`` are None where the code has no name.
    """

    status: Optional[Status]
    context: Optional[Context]

    def __init__(self, code: int, call: str = "") -> None:
        self.code = int(code)
        self.call = call
        context, self.item, base = parts(self.code)
        self.status = _member(Status, base)
        self.context = _member(Context, context) if context else None
        self.message = message(self.code)
        where = f"{call}: " if call else ""
        super().__init__(f"{where}status {self.code}: {self.message}")


def check(code: int, call: str = "") -> None:
    """Raises :class:`VelmoError` unless ``code`` is success (1)."""
    if code != SUCCESS:
        raise VelmoError(code, call)
