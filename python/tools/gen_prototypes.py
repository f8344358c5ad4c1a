#!/usr/bin/env python3
"""Writes velmo/_prototypes.py from the exported C headers.

    python3 python/tools/gen_prototypes.py            # rewrite the module
    python3 python/tools/gen_prototypes.py --check    # exit 1 when it is stale

Every declaration marked VELMO_API or COMMVELMO_API becomes one row: the
function's name, its result type and its parameter types as ctypes names.
"""
from __future__ import annotations

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
HEADERS = {
    "Velmo": (ROOT / "include" / "velmo.h", "VELMO_API"),
    "CommVelmo": (ROOT / "include" / "commvelmo.h", "COMMVELMO_API"),
}
MODULE = ROOT / "python" / "velmo" / "_prototypes.py"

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


def parse_header(path: Path, macro: str) -> list[tuple[str, str, list[str]]]:
    """(name, result C type, [parameter C types]) of every exported function."""
    text = _COMMENT.sub(" ", path.read_text())
    text = "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("#"))
    rows = []
    for m in re.finditer(rf"\b{macro}\s+([^;(]*?)\b([A-Za-z_]\w*)\s*\(([^)]*)\)\s*;", text):
        result = _norm_type(m.group(1))
        params = [p for p in (s.strip() for s in m.group(3).split(",")) if p]
        types = [_split_param(p) for p in params]
        if types == ["void"]:
            types = []
        rows.append((m.group(2), result, types))
    return rows


def to_ctypes(ctype: str) -> str:
    try:
        return C_TO_CTYPES[ctype]
    except KeyError:
        raise ValueError(f"no ctypes mapping for C type {ctype!r}") from None


def render() -> str:
    out = [
        '"""ctypes prototypes of the exported functions, one row per declaration.',
        "",
        "Generated from include/velmo.h and include/commvelmo.h by",
        "python/tools/gen_prototypes.py; do not edit.",
        '"""',
        "from ctypes import (POINTER, c_char, c_char_p, c_double, c_float, c_int16, c_int32, c_int64,",
        "                    c_size_t, c_ssize_t, c_uint8, c_uint16, c_uint32, c_uint64, c_void_p)",
        "",
        "# library -> [(function, result type, [parameter types])]",
        "PROTOTYPES = {",
    ]
    for lib, (path, macro) in HEADERS.items():
        out.append(f"    {lib!r}: [")
        for name, result, params in parse_header(path, macro):
            args = ", ".join(to_ctypes(p) for p in params)
            out.append(f"        ({name!r}, {to_ctypes(result)}, [{args}]),")
        out.append("    ],")
    out.append("}")
    return "\n".join(out) + "\n"


def main(argv: list[str]) -> int:
    text = render()
    if "--check" in argv:
        if not MODULE.exists() or MODULE.read_text() != text:
            print(f"{MODULE} is out of date: run {Path(__file__).name}", file=sys.stderr)
            return 1
        return 0
    MODULE.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
