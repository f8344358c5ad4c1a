"""Item access to variables, shared by a drive on the link and an offline node."""
from __future__ import annotations

import ctypes
from typing import Dict, Iterator, List, NamedTuple, Optional, Union

from . import jobs, lib
from .errors import UnknownVariable, VelmoError, check

NAME_SIZE = 24    # a variable name's area
TEXT_SIZE = 226   # a value text's area (the longest combined text)
UNIT_SIZE = 16    # a unit text's area

Value = Union[float, int, str]


class Prop(NamedTuple):
    """What GetProp_Velmo tells of a variable in the node's present context."""

    type: int
    minimum: float
    maximum: float
    default: float
    unit: Optional[str]  # None when the unit cannot be determined


def _b(name: str) -> bytes:
    return name.encode("latin-1")


_names: List[str] = []  # the catalogue is fixed: read once


def variable_names() -> List[str]:
    """The catalogue's variable names, in catalogue order."""
    if not _names:
        buf = ctypes.create_string_buffer(NAME_SIZE)
        for number in range(1, lib.GetVarNum_Velmo() + 1):
            if lib.GetVarName_Velmo(number, buf):
                _names.append(buf.value.decode("latin-1"))
    return list(_names)


def is_variable(name: str) -> bool:
    """Whether the catalogue has the variable, in any letter case."""
    buf = ctypes.create_string_buffer(NAME_SIZE)
    return bool(lib.GetStdVarName_Velmo(_b(name), buf))


def _known(name: str) -> str:
    """The name as given; :class:`UnknownVariable` when the catalogue lacks it."""
    if not is_variable(name):
        raise UnknownVariable(name)
    return name


class Parameters:
    """Engineering values by name: ``p["KVP"]`` and ``p["KVP"] = 0.08``.

    Enumerated variables also take their texts: ``p["OpMode"] = "Velocity"``,
    and :meth:`text` gives the text of the present value. A name the
    catalogue does not know raises :class:`UnknownVariable` (a
    :class:`KeyError` naming the closest names); every other failure raises
    :class:`VelmoError` with the library's status code.
    """

    _node = 0

    # --- what a subclass provides ---
    def _read(self, name: str) -> float:
        raise NotImplementedError

    def _write(self, name: str, value: float) -> None:
        raise NotImplementedError

    def _select(self) -> None:
        """Makes this object's node the library's current node."""
        check(lib.SetNode_Velmo(self._node), "SetNode_Velmo")

    # --- item access ---
    def __getitem__(self, name: str) -> float:
        _known(name)
        self._select()
        return self._read(name)

    def __setitem__(self, name: str, value: Value) -> None:
        _known(name)
        self._select()
        if isinstance(value, str):
            value = self.value_of(name, value)
        self._write(name, float(value))

    def get(self, name: str, default: Optional[float] = None) -> Optional[float]:
        """The value, or ``default`` when the library refuses to give one."""
        try:
            return self[name]
        except VelmoError:
            return default

    def __iter__(self) -> Iterator[str]:
        return iter(variable_names())

    def __contains__(self, name: object) -> bool:
        return isinstance(name, str) and is_variable(name)

    # --- enumerations ---
    def choices(self, name: str) -> Dict[str, int]:
        """The texts of an enumerated variable and their values, in list order.

        Names are exact (``"OpMode"``), as the enumeration tables are keyed.
        """
        _known(name)
        self._select()
        buf = ctypes.create_string_buffer(TEXT_SIZE)
        value = ctypes.c_int32()
        out: Dict[str, int] = {}
        index = 0
        while lib.GetIdxStr_Velmo(_b(name), index, buf):
            if lib.GetIdxVal_Velmo(_b(name), index, ctypes.byref(value)) in (-1, 2):
                break
            out.setdefault(buf.value.decode("latin-1"), value.value)
            index += 1
        return out

    def value_of(self, name: str, text: str) -> int:
        """The value of a choice's text: the exact text, else the same in any case."""
        choices = self.choices(name)
        if not choices:
            raise ValueError(f"{name} takes no texts")
        if text in choices:
            return choices[text]
        folded = {t.casefold(): v for t, v in choices.items()}
        if text.casefold() in folded:
            return folded[text.casefold()]
        raise ValueError(f"{text!r} is not a choice of {name}: {', '.join(choices)}")

    def text(self, name: str) -> str:
        """The display text of the variable's present value."""
        value = self[name]
        buf = ctypes.create_string_buffer(TEXT_SIZE)
        if not lib.GetValStr_Velmo(_b(name), int(value), buf):
            raise ValueError(f"{name} has no text for the value {value:g}")
        return buf.value.decode("latin-1")

    # --- description ---
    def prop(self, name: str) -> Prop:
        """Type, minimum, maximum, default and unit in the node's context."""
        _known(name)
        self._select()
        datatype = ctypes.c_int32()
        lo, hi, default = ctypes.c_double(), ctypes.c_double(), ctypes.c_double()
        unit = ctypes.create_string_buffer(UNIT_SIZE)
        status = lib.GetProp_Velmo(_b(name), ctypes.byref(datatype), ctypes.byref(lo),
                                   ctypes.byref(hi), ctypes.byref(default), unit)
        if status == 99:  # numbers set, no unit text
            return Prop(datatype.value, lo.value, hi.value, default.value, None)
        check(status, "GetProp_Velmo")
        return Prop(datatype.value, lo.value, hi.value, default.value,
                    unit.value.decode("latin-1"))

    # --- the image and files of the node ---
    def image(self, name: str) -> float:
        """The value held in the node's offline image."""
        _known(name)
        self._select()
        value = ctypes.c_double()
        check(lib.GetVariable_Velmo(_b(name), ctypes.byref(value)), "GetVariable_Velmo")
        return value.value

    def set_image(self, name: str, value: Value) -> None:
        """Stores a value (or a choice's text) in the node's offline image."""
        _known(name)
        self._select()
        if isinstance(value, str):
            value = self.value_of(name, value)
        check(lib.PutVariable_Velmo(_b(name), float(value)), "PutVariable_Velmo")

    def user_names(self) -> List[str]:
        """The variables shown to the user on the present link."""
        flag = ctypes.c_uint8()
        return [n for n in variable_names() if lib.ForUser_Velmo(_b(n), ctypes.byref(flag))
                and flag.value]

    def image_values(self, names: Optional[List[str]] = None) -> Dict[str, float]:
        """The image's values of ``names`` (by default the user's), skipping refusals."""
        self._select()
        value = ctypes.c_double()
        out: Dict[str, float] = {}
        for n in names if names is not None else self.user_names():
            if lib.GetVariable_Velmo(_b(n), ctypes.byref(value)) == 1:
                out[n] = value.value
        return out

    def set_names(self, mfg: bool = False) -> List[str]:
        """The user set's variables shown on the present link, or the
        manufacturing set's (its non-volatile variables)."""
        if not mfg:
            return self.user_names()
        flag = ctypes.c_uint8()
        return [n for n in variable_names() if lib.MfgNVPara_Velmo(_b(n), ctypes.byref(flag))
                and flag.value]

    def save(self, path: str, mfg: bool = False) -> None:
        """Writes the node's user (or manufacturing) set from the image to a
        file, each variable once."""
        jobs.run("VelmoJobs_Save", jobs.set_code(mfg), self._node, _fs(path))

    def load(self, path: str, mfg: bool = False) -> None:
        """Reads a user (or manufacturing) set file into the node's image.
        A file that gives a variable two values warns (the later line wins)."""
        jobs.run("VelmoJobs_Load", jobs.set_code(mfg), self._node, _fs(path))


def _fs(path: str) -> bytes:
    import os

    return os.fsencode(os.fspath(path))
