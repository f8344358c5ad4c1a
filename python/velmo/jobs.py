"""The set jobs of VelmoJobs (include/velmo_jobs.h) as Python calls.

Connecting, reading and writing sets, backup, restore, diff, defaults, save
and load are VelmoJobs' sequences, the same the velmo tool runs; this module
only passes the arguments and turns what a job left into exceptions and
warnings.
"""
from __future__ import annotations

import ctypes
import warnings
from typing import List, NamedTuple, Optional, Tuple

from . import lib
from .errors import SUCCESS, VelmoError

TEXT_SIZE = 512      # a failure or warning line: a file name and a message
FIRMWARE_SIZE = 32   # VerLW
NAME_SIZE = 64
VALUE_SIZE = 240     # a value as shown: the longest choice text
UNIT_SIZE = 32


class ParameterFileWarning(UserWarning):
    """What a job noticed without failing, such as a file that gives one
    variable two values (the line that wins is named)."""


def set_code(mfg: bool) -> int:
    return lib.VELMO_JOBS_MFG if mfg else lib.VELMO_JOBS_USER


def store_code(nv: bool) -> int:
    return lib.VELMO_JOBS_EEPROM if nv else lib.VELMO_JOBS_LIVE


def _text(call, *args) -> str:
    buf = ctypes.create_string_buffer(TEXT_SIZE)
    call(*args, buf, TEXT_SIZE)
    return buf.value.decode("latin-1")


def run(name: str, *args) -> None:
    """Calls job ``name``; its warnings become :class:`ParameterFileWarning`,
    a failure :class:`VelmoError` carrying the job's own description."""
    code = getattr(lib, name)(*args)
    for index in range(lib.VelmoJobs_WarningCount()):
        warnings.warn(_text(lib.VelmoJobs_Warning, index), ParameterFileWarning, stacklevel=3)
    if code == SUCCESS:
        return
    status, line = ctypes.c_int32(), ctypes.c_int32()
    variable = ctypes.create_string_buffer(NAME_SIZE)
    lib.VelmoJobs_LastFailure(ctypes.byref(status), ctypes.byref(line), variable, NAME_SIZE)
    raise VelmoError(code, name, detail=_text(lib.VelmoJobs_LastError),
                     line=line.value, variable=variable.value.decode("latin-1"))


def drive_info() -> Tuple[int, int, str]:
    """(model, control mode, firmware text) the last refresh read."""
    model, mode = ctypes.c_int32(), ctypes.c_int32()
    firmware = ctypes.create_string_buffer(FIRMWARE_SIZE)
    code = lib.VelmoJobs_DriveInfo(ctypes.byref(model), ctypes.byref(mode), firmware,
                                   FIRMWARE_SIZE)
    if code != SUCCESS:
        raise VelmoError(code, "VelmoJobs_DriveInfo", detail="no drive refreshed on this link")
    return model.value, mode.value, firmware.value.decode("latin-1")


class DiffRow(NamedTuple):
    """A variable whose values differ: as shown (a choice by its text, "-"
    where a side has none), and as numbers (None where a side has none)."""

    name: str
    a: str
    b: str
    unit: str
    value_a: Optional[float]
    value_b: Optional[float]


def diff(set_: int, a: Tuple[int, int, Optional[str]], b: Tuple[int, int, Optional[str]]
         ) -> List[DiffRow]:
    """The rows of VelmoJobs_Diff; each side is (kind, node, file)."""
    rows = ctypes.c_int32()
    files = [None if f is None else _fs(f) for f in (a[2], b[2])]
    run("VelmoJobs_Diff", set_, a[0], a[1], files[0], b[0], b[1], files[1], ctypes.byref(rows))
    out = []
    name, va, vb, unit = (ctypes.create_string_buffer(n)
                          for n in (NAME_SIZE, VALUE_SIZE, VALUE_SIZE, UNIT_SIZE))
    xa, xb, ha, hb = ctypes.c_double(), ctypes.c_double(), ctypes.c_int32(), ctypes.c_int32()
    for index in range(rows.value):
        lib.VelmoJobs_DiffRow(index, name, NAME_SIZE, va, VALUE_SIZE, vb, VALUE_SIZE, unit,
                              UNIT_SIZE)
        lib.VelmoJobs_DiffValues(index, ctypes.byref(xa), ctypes.byref(ha), ctypes.byref(xb),
                                 ctypes.byref(hb))
        out.append(DiffRow(name.value.decode("latin-1"), va.value.decode("latin-1"),
                           vb.value.decode("latin-1"), unit.value.decode("latin-1"),
                           xa.value if ha.value else None, xb.value if hb.value else None))
    return out


def _fs(path) -> bytes:
    import os

    return os.fsencode(os.fspath(path))
