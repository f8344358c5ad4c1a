#!/usr/bin/env python3
"""Writes velmo/_prototypes.py and velmo/_status.py from the public C headers.

    python3 python/tools/gen_prototypes.py            # rewrite the modules
    python3 python/tools/gen_prototypes.py --check    # exit 1 when one is stale

Every declaration marked VELMO_API, COMMVELMO_API or VELMO_JOBS_API becomes
one row: the function's name, its result type and its parameter types as
ctypes names. A header's function pointer types become CFUNCTYPE types, and
its integer constants (#define NAME 1, #define NAME (-1)) become CONSTANTS.
Every status name of velmo_status.h becomes a member of ``Status`` (base
codes) or ``Context`` (VELMO_CONTEXT_..., the bulk operations).
"""
from __future__ import annotations

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
HEADERS = {
    "Velmo": (ROOT / "include" / "velmo.h", "VELMO_API"),
    "CommVelmo": (ROOT / "include" / "commvelmo.h", "COMMVELMO_API"),
    "VelmoJobs": (ROOT / "include" / "velmo_jobs.h", "VELMO_JOBS_API"),
}
MODULE = ROOT / "python" / "velmo" / "_prototypes.py"
STATUS_HEADER = ROOT / "include" / "velmo_status.h"
STATUS_MODULE = ROOT / "python" / "velmo" / "_status.py"

# C type as written (spaces folded) -> ctypes expression. Output areas of
# characters are char pointers that take a ctypes buffer; input texts are
# c_char_p, which takes bytes or None.
C_TO_CTYPES = {
    "void": "None",
    "int32_t": "c_int32",
    "uint32_t": "c_uint32",
    "uint8_t": "c_uint8",
    "int16_t": "c_int16",
    "int64_t": "c_int64",
    "uint64_t": "c_uint64",
    "uint16_t": "c_uint16",
    "double": "c_double",
    "float": "c_float",
    "char*": "POINTER(c_char)",
    "const char*": "c_char_p",
    "int32_t*": "POINTER(c_int32)",
    "const int32_t*": "POINTER(c_int32)",
    "uint32_t*": "POINTER(c_uint32)",
    "uint8_t*": "POINTER(c_uint8)",
    "const uint8_t*": "POINTER(c_uint8)",
    "int16_t*": "POINTER(c_int16)",
    "uint16_t*": "POINTER(c_uint16)",
    "double*": "POINTER(c_double)",
    "float*": "POINTER(c_float)",
    "void*": "c_void_p",
    "const void*": "c_void_p",
    "intptr_t": "c_ssize_t",
    "uintptr_t": "c_size_t",
}

_COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)
_CALLBACK = re.compile(r"\btypedef\s+([^;(]*?)\(\s*\*\s*([A-Za-z_]\w*)\s*\)\s*\(([^)]*)\)\s*;")
_CONSTANT = re.compile(r"^\s*#\s*define\s+([A-Z_][A-Z0-9_]*)\s+\(?\s*(-?\d+)\s*\)?\s*$", re.M)


def _norm_type(text: str) -> str:
    text = re.sub(r"\s*\*\s*", "*", text.strip())
    return re.sub(r"\s+", " ", text)


def _split_param(param: str) -> str:
    """The type of one parameter declaration ("const char* name" -> "const char*")."""
    param = _norm_type(param)
    if param == "void":
        return "void"
    m = re.match(r"^(.*?)([A-Za-z_]\w*)(\[\d*\])?$", param)
    if not m or not m.group(1).strip():
        raise ValueError(f"cannot read parameter {param!r}")
    ctype = _norm_type(m.group(1))
    if m.group(3):  # an array parameter is a pointer
        ctype += "*"
    return ctype


def _code(path: Path) -> str:
    """The header without comments and preprocessor lines."""
    text = _COMMENT.sub(" ", path.read_text())
    return "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("#"))


def _signature(result: str, params: str) -> tuple[str, list[str]]:
    types = [_split_param(p) for p in (s.strip() for s in params.split(",")) if p]
    return _norm_type(result), [] if types == ["void"] else types


def parse_header(path: Path, macro: str) -> list[tuple[str, str, list[str]]]:
    """(name, result C type, [parameter C types]) of every exported function."""
    rows = []
    for m in re.finditer(rf"\b{macro}\s+([^;(]*?)\b([A-Za-z_]\w*)\s*\(([^)]*)\)\s*;",
                         _code(path)):
        result, types = _signature(m.group(1), m.group(3))
        rows.append((m.group(2), result, types))
    return rows


def parse_callbacks(path: Path) -> list[tuple[str, str, list[str]]]:
    """(type name, result C type, [parameter C types]) of every function pointer typedef."""
    return [(m.group(2), *_signature(m.group(1), m.group(3)))
            for m in _CALLBACK.finditer(_code(path))]


def parse_constants(path: Path) -> list[tuple[str, int]]:
    """(name, value) of every integer constant the header defines."""
    text = _COMMENT.sub(" ", path.read_text())
    return [(m.group(1), int(m.group(2))) for m in _CONSTANT.finditer(text)]


def callback_names() -> set[str]:
    return {name for path, _ in HEADERS.values() for name, _, _ in parse_callbacks(path)}


def to_ctypes(ctype: str) -> str:
    if ctype in C_TO_CTYPES:
        return C_TO_CTYPES[ctype]
    if ctype in callback_names():
        return ctype
    raise ValueError(f"no ctypes mapping for C type {ctype!r}")


def render() -> str:
    out = [
        '"""ctypes prototypes of the exported functions, one row per declaration.',
        "",
        "Generated from include/velmo.h, include/commvelmo.h and include/velmo_jobs.h",
        "by python/tools/gen_prototypes.py; do not edit.",
        '"""',
        "from ctypes import (CFUNCTYPE, POINTER, c_char, c_char_p, c_double, c_float, c_int16,",
        "                    c_int32, c_int64, c_size_t, c_ssize_t, c_uint8, c_uint16, c_uint32,",
        "                    c_uint64, c_void_p)",
        "",
        "# function pointer types",
    ]
    callbacks = [row for path, _ in HEADERS.values() for row in parse_callbacks(path)]
    for name, result, params in callbacks:
        args = "".join(", " + to_ctypes(p) for p in params)
        out.append(f"{name} = CFUNCTYPE({to_ctypes(result)}{args})")
    out.append("CALLBACKS = {" + ", ".join(f"{n!r}: {n}" for n, _, _ in callbacks) + "}")
    out += ["", "# library -> {constant: value}", "CONSTANTS = {"]
    for lib, (path, _) in HEADERS.items():
        rows = parse_constants(path)
        if rows:
            out.append(f"    {lib!r}: {{")
            out += [f"        {name!r}: {value}," for name, value in rows]
            out.append("    },")
    out += ["}", "", "# library -> [(function, result type, [parameter types])]", "PROTOTYPES = {"]
    for lib, (path, macro) in HEADERS.items():
        out.append(f"    {lib!r}: [")
        for name, result, params in parse_header(path, macro):
            args = ", ".join(to_ctypes(p) for p in params)
            out.append(f"        ({name!r}, {to_ctypes(result)}, [{args}]),")
        out.append("    ],")
    out.append("}")
    return "\n".join(out) + "\n"


_STATUS_DEFINE = re.compile(r"^#define VELMO_(\w+)\s+(\d+)\b", re.M)


def parse_status(path: Path = STATUS_HEADER) -> tuple[list[tuple[str, int]], list[tuple[str, int]]]:
    """([(name, base code)], [(name, context)]) in the header's order, without
    the VELMO_ and VELMO_CONTEXT_ prefixes."""
    codes, contexts = [], []
    for name, value in _STATUS_DEFINE.findall(_COMMENT.sub(" ", path.read_text())):
        if name.startswith("CONTEXT_"):
            contexts.append((name[len("CONTEXT_"):], int(value)))
        else:
            codes.append((name, int(value)))
    return codes, contexts


def render_status() -> str:
    codes, contexts = parse_status()
    out = [
        '"""The status names of the libraries.',
        "",
        "Generated from include/velmo_status.h by python/tools/gen_prototypes.py;",
        "do not edit.",
        '"""',
        "from enum import IntEnum",
        "",
        "",
        "class Status(IntEnum):",
        '    """Base codes: what happened (a code\'s last two digits).',
        "",
        "    Names the programming sequences give to bases of other names are aliases.",
        '    """',
        "",
    ]
    out += [f"    {name} = {value}" for name, value in codes]
    out += [
        "",
        "",
        "class Context(IntEnum):",
        '    """The bulk operation a code names (10000 x context + 100 x item + base)."""',
        "",
    ]
    out += [f"    {name} = {value}" for name, value in contexts]
    return "\n".join(out) + "\n"


def main(argv: list[str]) -> int:
    outputs = {MODULE: render(), STATUS_MODULE: render_status()}
    if "--check" in argv:
        stale = [m for m, text in outputs.items() if not m.exists() or m.read_text() != text]
        for m in stale:
            print(f"{m} is out of date: run {Path(__file__).name}", file=sys.stderr)
        return 1 if stale else 0
    for m, text in outputs.items():
        m.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
