"""The flat C functions of Velmo, CommVelmo and VelmoJobs, one to one.

Each function of include/velmo.h, include/commvelmo.h and include/velmo_jobs.h
is an attribute of this module with its exact ctypes prototype, for example
``lib.GetVarNum_Velmo()``, ``lib.InitComPort(3, 19200)`` or
``lib.VelmoJobs_Backup(lib.VELMO_JOBS_USER, b"drive.txt")``; so are the
headers' integer constants and function pointer types. Text output areas
take a buffer from :func:`ctypes.create_string_buffer` of the size the header
states; text inputs take bytes.

The libraries are looked up in the folders of ``VELMO_LIB_DIR`` (separated by
``os.pathsep``), then beside this package, then in the installed prefix's
library folders.
"""
from __future__ import annotations

import ctypes
import os
import sys
import sysconfig
from pathlib import Path
from typing import Any, Dict, List

from ._prototypes import CALLBACKS, CONSTANTS, PROTOTYPES

__all__ = ["library_dirs", "find_library", "load", "names"]

if sys.platform == "win32":
    _FILES = {"CommVelmo": "CommVelmo.dll", "Velmo": "Velmo.dll", "VelmoJobs": "VelmoJobs.dll"}
else:
    _FILES = {"CommVelmo": "libCommVelmo.so", "Velmo": "libVelmo.so",
              "VelmoJobs": "libVelmoJobs.so"}
# Each library after the ones it links.
_ORDER = ("CommVelmo", "Velmo", "VelmoJobs")
_CONSTANTS = {name: value for rows in CONSTANTS.values() for name, value in rows.items()}

_loaded: Dict[str, ctypes.CDLL] = {}
_functions: Dict[str, Any] = {}


def library_dirs() -> List[Path]:
    """The folders searched for the libraries, in order."""
    dirs: List[Path] = []
    for entry in os.environ.get("VELMO_LIB_DIR", "").split(os.pathsep):
        if entry:
            dirs.append(Path(entry))
    dirs.append(Path(__file__).resolve().parent)
    for var in ("LIBDIR", "libdir"):
        value = sysconfig.get_config_var(var)
        if value:
            dirs.append(Path(value))
    for prefix in {sys.prefix, sys.base_prefix, "/usr/local", "/usr"}:
        dirs.append(Path(prefix) / "lib")
        dirs.append(Path(prefix) / "lib" / "x86_64-linux-gnu")
        dirs.append(Path(prefix) / "bin")
    seen: List[Path] = []
    for d in dirs:
        if d not in seen:
            seen.append(d)
    return seen


def find_library(name: str) -> Path:
    """The path of library ``name`` ("Velmo", "CommVelmo" or "VelmoJobs")."""
    file = _FILES[name]
    for d in library_dirs():
        candidate = d / file
        if candidate.is_file():
            return candidate
    raise OSError(f"{file} not found; set VELMO_LIB_DIR to the folder that holds it "
                  f"(searched: {', '.join(str(d) for d in library_dirs())})")


def load() -> Dict[str, ctypes.CDLL]:
    """Loads the libraries (each after those it links) and sets the prototypes."""
    if _loaded:
        return _loaded
    mode = getattr(ctypes, "RTLD_GLOBAL", 0)
    for name in _ORDER:
        path = find_library(name)
        if sys.platform == "win32" and hasattr(os, "add_dll_directory"):
            os.add_dll_directory(str(path.parent))
        _loaded[name] = ctypes.CDLL(str(path), mode=mode)
    for name, rows in PROTOTYPES.items():
        for function, restype, argtypes in rows:
            f = getattr(_loaded[name], function)
            f.restype = restype
            f.argtypes = argtypes
            _functions[function] = f
    return _loaded


def names() -> List[str]:
    """Every function name, in header order (Velmo, CommVelmo, VelmoJobs)."""
    return [row[0] for rows in PROTOTYPES.values() for row in rows]


def __getattr__(attr: str) -> Any:
    if attr.startswith("__"):
        raise AttributeError(attr)
    if attr in _CONSTANTS:
        return _CONSTANTS[attr]
    if attr in CALLBACKS:
        return CALLBACKS[attr]
    if not _functions:
        load()
    try:
        return _functions[attr]
    except KeyError:
        raise AttributeError(f"velmo.lib has no function {attr!r}") from None
