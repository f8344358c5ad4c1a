"""Status codes as exceptions."""
from __future__ import annotations

import ctypes
from typing import Optional

from ._status import Context, Status

SUCCESS = Status.SUCCESS
INVALID_PARAMETER = Status.INVALID_PARAMETER  # what the library answers for a name it does not know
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
    (from ``ErrorMessage_Velmo``, or the set job's own) and ``call`` the
    function that returned it. ``status`` is the code's base as a
    :class:`Status` (``Status.OUT_OF_RANGE`` for 23 and for 60023),
    ``context`` the bulk operation as a :class:`Context`
    (``Context.WRITE_FILE`` for 60031) and ``item`` the item number;
    ``status`` and ``context`` are None where the code has no name (a set
    job's own negative codes). A failed set job also says what it was doing
    and where it stopped: ``detail`` is its one-line description, ``line``
    the parameter line it refused (1 = the first after the header, 0 for
    none) and ``variable`` the variable it stopped at ("" when none).
    """

    status: Optional[Status]
    context: Optional[Context]

    def __init__(self, code: int, call: str = "", detail: str = "", line: int = 0,
                 variable: str = "") -> None:
        self.code = int(code)
        self.call = call
        self.detail = detail
        self.line = line
        self.variable = variable
        context, self.item, base = parts(self.code)
        self.status = _member(Status, base) if self.code >= 0 else None
        self.context = _member(Context, context) if context > 0 else None
        own = f"status {self.code}: "
        if self.code < 0 and own in detail:  # a job's own code, which the library has no text for
            self.message = detail.split(own, 1)[1]
        else:
            self.message = message(self.code)
        where = f"{call}: " if call else ""
        super().__init__(f"{where}{detail}" if detail else f"{where}status {self.code}: {self.message}")


class UnknownVariable(VelmoError, KeyError):
    """A variable name the catalogue does not know.

    A :class:`KeyError` (``drive["KVPP"]``) and a :class:`VelmoError` with
    the library's code for it (8). ``name`` is the name as given,
    ``suggestions`` the closest catalogue names, nearest first; the text is
    the velmo tool's: "unknown variable 'KVPP' (did you mean KPP, KVP, KIP?)".
    """

    def __init__(self, name: str, call: str = "") -> None:
        from .names import similar_names, unknown_variable_text
        from .params import variable_names

        known = variable_names()
        self.name = name
        self.suggestions = similar_names(name, known)
        super().__init__(INVALID_PARAMETER, call)
        self.text = unknown_variable_text(name, known)
        self.args = (self.text,)

    def __str__(self) -> str:
        return self.text


def check(code: int, call: str = "") -> None:
    """Raises :class:`VelmoError` unless ``code`` is success (1)."""
    if code != SUCCESS:
        raise VelmoError(code, call)
