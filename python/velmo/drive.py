"""A drive on the link, and offline nodes."""
from __future__ import annotations

import ctypes
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path
from types import TracebackType
from typing import Dict, List, Optional, Tuple, Type, Union

from . import lib
from .errors import VelmoError, check
from .params import Parameters, _b, _fs

SERIAL = 1
FIELDBUS = 2
SIM_START_SECONDS = 10.0  # how long velmo-sim may take to print its device
REGISTERS = 128     # the drive's FPGA register file
EEPROM_CELLS = 256  # the drive's EEPROM


class Drive(Parameters):
    """The drive on the open link: node 0, read and written live.

    Open it with :meth:`open`, :meth:`fieldbus` or :meth:`sim`; each is a
    context manager that closes the link when the block ends, also when it
    raises::

        with Drive.open(port=3) as drive:
            drive["KVP"] = 0.08
    """

    _node = 0

    def __init__(self) -> None:
        self._open = False
        self._sim: Optional[VirtualDrive] = None

    # --- connecting ---
    @classmethod
    def open(cls, port: int, baud: int = 19200) -> "Drive":
        """Opens serial port ``port`` (1, 2, ...) at ``baud`` (19200 or 115200)."""
        drive = cls()
        drive._connect(lambda: lib.UsePort(port, baud, SERIAL, 0, 0, None))
        return drive

    @classmethod
    def fieldbus(cls, node: int, controller: int = 0) -> "Drive":
        """Connects fieldbus node ``node`` of ``controller`` through the motion library."""
        drive = cls()
        version = ctypes.c_int32(0)
        drive._connect(lambda: lib.UsePort(0, 19200, FIELDBUS, node, controller,
                                           ctypes.byref(version)))
        return drive

    @classmethod
    def sim(cls, baud: int = 19200, **options: Union[str, int, bool]) -> "Drive":
        """Starts a virtual drive (``velmo-sim``) and opens it.

        Options become velmo-sim options: ``model=26`` gives ``--model=26``,
        ``wire_timing=True`` gives ``--wire-timing``. The virtual drive stops
        when the link is closed.
        """
        virtual = VirtualDrive(**options)
        drive = cls()
        drive._sim = virtual
        try:
            drive._connect(lambda: lib.UsePort(virtual.port, baud, SERIAL, 0, 0, None))
        except BaseException:
            drive._stop_sim()
            raise
        return drive

    def _connect(self, use_port) -> None:
        check(use_port(), "UsePort")
        self._open = True
        check(lib.SetNode_Velmo(0), "SetNode_Velmo")

    def close(self) -> None:
        """Closes the link (and stops a virtual drive this object started)."""
        try:
            if self._open:
                self._open = False
                check(lib.ClosePort(), "ClosePort")
        finally:
            self._stop_sim()

    def _stop_sim(self) -> None:
        if self._sim is not None:
            virtual, self._sim = self._sim, None
            virtual.stop()

    @property
    def is_open(self) -> bool:
        """Whether this object's link is open."""
        return self._open

    def __enter__(self) -> "Drive":
        return self

    def __exit__(self, exc_type: Optional[Type[BaseException]],
                 exc: Optional[BaseException], tb: Optional[TracebackType]) -> None:
        self.close()

    # --- live values ---
    def _read(self, name: str) -> float:
        value = ctypes.c_double()
        check(lib.GetVariableOnline_Velmo(_b(name), ctypes.byref(value)),
              "GetVariableOnline_Velmo")
        return value.value

    def _write(self, name: str, value: float) -> None:
        check(lib.PutVariableOnline_Velmo(_b(name), value), "PutVariableOnline_Velmo")

    def string(self, name: str) -> str:
        """A text value of the drive: "SerialNum" or "VerLW"."""
        buf = ctypes.create_string_buffer(25)
        check(lib.GetStringOnline_Velmo(_b(name), b"", buf), "GetStringOnline_Velmo")
        return buf.value.decode("latin-1")

    # --- raw memory ---
    def registers(self) -> List[int]:
        """The drive's 128 FPGA registers as read, in address order."""
        value = ctypes.c_int32()
        out = []
        for address in range(REGISTERS):
            check(lib.ReadUnitFPGA_Velmo(address, ctypes.byref(value)), "ReadUnitFPGA_Velmo")
            out.append(value.value)
        return out

    def eeprom(self) -> List[Tuple[int, int]]:
        """The drive's 256 EEPROM cells as (register tag, data byte), in cell order."""
        tag, value = ctypes.c_int32(), ctypes.c_int32()
        out = []
        for cell in range(EEPROM_CELLS):
            check(lib.ReadUnitEEPROM_Velmo(cell, ctypes.byref(tag), ctypes.byref(value)),
                  "ReadUnitEEPROM_Velmo")
            out.append((tag.value, value.value))
        return out

    # --- sets ---
    def read_user_set(self) -> Dict[str, float]:
        """Reads the drive's parameters into node 0's image and gives the user set.

        The dict holds the variables shown to the user on this link, in
        engineering units.
        """
        self._select()
        check(lib.RDFromDriveUser_Velmo(), "RDFromDriveUser_Velmo")
        return self.image_values()

    def write_user_set(self, values: Dict[str, Union[float, int, str]]) -> None:
        """Stores the values in node 0's image, then writes the user set to the drive."""
        self._select()
        check(lib.RDFromDriveUser_Velmo(), "RDFromDriveUser_Velmo")
        for name, value in values.items():
            self.set_image(name, value)
        check(lib.WRToDriveUser_Velmo(), "WRToDriveUser_Velmo")

    def backup(self, path: str) -> None:
        """Reads the drive's EEPROM into node 0's image and writes its user set to a file.

        The file is a user parameter file, so :meth:`restore` and
        :meth:`load` read it back.
        """
        self._select()
        check(lib.RDFromNVUser_Velmo(), "RDFromNVUser_Velmo")
        check(lib.WRToFileUser_Velmo(_fs(path)), "WRToFileUser_Velmo")

    def restore(self, path: str) -> None:
        """Writes a user parameter file into the drive's EEPROM and live registers."""
        self._select()
        check(lib.SetUserParamsNV_VelmoT(_fs(path)), "SetUserParamsNV_VelmoT")
        check(lib.SetNode_Velmo(0), "SetNode_Velmo")
        check(lib.WRToDriveUser_Velmo(), "WRToDriveUser_Velmo")


class Node(Parameters):
    """An offline node (1 to 6): values held in the library's image only.

    ``Node(1, model=28)`` prepares node 1 for a drive of model 28. Item
    access reads and writes the node's image; :meth:`save` and :meth:`load`
    move it to and from parameter files.
    """

    def __init__(self, node: int, model: Optional[int] = None, logic: int = 3,
                 fieldbus: bool = False) -> None:
        if not 1 <= node <= 6:
            raise ValueError("offline nodes are 1 to 6; node 0 is the drive on the link")
        if logic != 3:
            raise ValueError("the library prepares offline nodes for logic version 3")
        self._node = node
        check(lib.SetupOfflineNode_Velmo(node), "SetupOfflineNode_Velmo")
        self._select()
        if model is not None:
            check(lib.SetModel_Velmo(model), "SetModel_Velmo")
        check(lib.SetDriveType_Velmo(FIELDBUS if fieldbus else SERIAL), "SetDriveType_Velmo")

    @property
    def node(self) -> int:
        return self._node

    @property
    def model(self) -> int:
        self._select()
        value = ctypes.c_int32()
        check(lib.GetModel_Velmo(ctypes.byref(value)), "GetModel_Velmo")
        return value.value

    def _read(self, name: str) -> float:
        return self.image(name)

    def _write(self, name: str, value: float) -> None:
        self.set_image(name, value)

    def defaults(self) -> None:
        """Sets the node's image to its model's default user and manufacturing sets."""
        self._select()
        check(lib.SetParamsArray_Velmo(), "SetParamsArray_Velmo")


class VirtualDrive:
    """A virtual drive (``velmo-sim``) on a pseudo-terminal, named as a serial port.

    Options become velmo-sim options as for :meth:`Drive.sim`. While it runs,
    ``VELMO_COM<port>`` in this process's environment names its device, so
    ``Drive.open(virtual.port)`` reaches it, and :meth:`env` gives the same
    for a program started from here (the velmo tool's ``--port``). Stop it
    with :meth:`stop` or by leaving a ``with`` block.
    """

    def __init__(self, **options: Union[str, int, bool]) -> None:
        args = [str(sim_program())]
        for key, value in options.items():
            flag = "--" + key.replace("_", "-")
            if value is True:
                args.append(flag)
            elif value is not False and value is not None:
                args.append(f"{flag}={value}")
        self._proc: Optional[subprocess.Popen] = subprocess.Popen(
            args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True)
        self._variable: Optional[str] = None
        try:
            self.device = _first_line(self._proc, SIM_START_SECONDS)
            self.port = _free_port_number()
            self._variable = f"VELMO_COM{self.port}"
            os.environ[self._variable] = self.device
        except BaseException:
            self.stop()
            raise

    def env(self) -> Dict[str, str]:
        """This process's environment, which names the virtual drive's port."""
        return dict(os.environ)

    @property
    def running(self) -> bool:
        return self._proc is not None and self._proc.poll() is None

    def stop(self) -> None:
        """Ends the virtual drive (it saves a --state file then) and frees its port number."""
        if self._variable:
            os.environ.pop(self._variable, None)
            self._variable = None
        if self._proc is not None:
            proc, self._proc = self._proc, None
            if proc.poll() is None:
                proc.terminate()
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(timeout=5)
            for stream in (proc.stdout, proc.stderr):
                if stream:
                    stream.close()

    def __enter__(self) -> "VirtualDrive":
        return self

    def __exit__(self, exc_type: Optional[Type[BaseException]],
                 exc: Optional[BaseException], tb: Optional[TracebackType]) -> None:
        self.stop()


def sim_program() -> Path:
    """The velmo-sim executable: VELMO_SIM, then PATH, then beside the libraries."""
    exe = "velmo-sim.exe" if sys.platform == "win32" else "velmo-sim"
    env = os.environ.get("VELMO_SIM")
    if env:
        return Path(env)
    found = shutil.which(exe)
    if found:
        return Path(found)
    for d in lib.library_dirs():
        for candidate in (d / exe, d.parent / "bin" / exe, d.parent / "sim" / exe):
            if candidate.is_file():
                return candidate
    raise FileNotFoundError(f"{exe} not found; set VELMO_SIM or put it on PATH")


def _first_line(proc: subprocess.Popen, seconds: float) -> str:
    """The device path velmo-sim prints first, waiting at most ``seconds``."""
    import threading

    assert proc.stdout is not None
    line: List[str] = []
    reader = threading.Thread(target=lambda: line.append(proc.stdout.readline()), daemon=True)
    reader.start()
    reader.join(seconds)
    if line and line[0].strip():
        return line[0].strip()
    if proc.poll() is None:
        proc.kill()
    proc.wait()
    err = proc.stderr.read().strip() if proc.stderr else ""
    raise RuntimeError(f"velmo-sim did not start{': ' + err if err else ''}")


def _free_port_number() -> int:
    for n in range(32, 0, -1):
        if f"VELMO_COM{n}" not in os.environ:
            return n
    raise RuntimeError("every serial port number 1 to 32 is named in the environment")
