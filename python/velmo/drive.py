"""A drive on the link, and offline nodes."""
from __future__ import annotations

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path
from types import TracebackType
from typing import Dict, List, Optional, Tuple, Type, Union

from . import jobs, lib
from .errors import check
from .params import Parameters, _b, _fs

SERIAL = 1
FIELDBUS = 2
SIM_START_SECONDS = 10.0  # how long velmo-sim may take to print its device
REGISTERS = 128     # the drive's FPGA register file
EEPROM_CELLS = 256  # the drive's EEPROM
JOURNAL_COMMAND = b"python"  # what the journal names the package's changes

# journal=: None or False (not kept), True (the user's state folder) or a folder.
Journal = Union[None, bool, str, "os.PathLike[str]"]


class Drive(Parameters):
    """The drive on the open link: node 0, read and written live.

    Open it with :meth:`open`, :meth:`fieldbus` or :meth:`sim`; each is a
    context manager that closes the link when the block ends, also when it
    raises::

        with Drive.open(port=3) as drive:
            drive["KVP"] = 0.08

    With ``journal=True`` (the user's state folder: ``$XDG_STATE_HOME/velmo``,
    else ``~/.local/state/velmo``) or ``journal="FOLDER"`` every change made
    through this object is appended to the drive's change journal, the one
    ``velmo history`` reads: live writes with the value the drive held
    before, the set jobs (:meth:`restore`, :meth:`write_file`,
    :meth:`write_set`, :meth:`defaults`) variable by variable. Closing the
    link stops it.
    """

    _node = 0

    def __init__(self) -> None:
        self._open = False
        self._sim: Optional[VirtualDrive] = None
        self._journal = False

    # --- connecting ---
    @classmethod
    def open(cls, port: int, baud: int = 19200, journal: Journal = None) -> "Drive":
        """Opens serial port ``port`` (1, 2, ...) at ``baud`` (19200 or 115200)."""
        drive = cls()
        drive._connect(lambda: lib.UsePort(port, baud, SERIAL, 0, 0, None), journal)
        return drive

    @classmethod
    def fieldbus(cls, node: int, controller: int = 0, journal: Journal = None) -> "Drive":
        """Connects fieldbus node ``node`` of ``controller`` through the motion library."""
        drive = cls()
        version = ctypes.c_int32(0)
        drive._connect(lambda: lib.UsePort(0, 19200, FIELDBUS, node, controller,
                                           ctypes.byref(version)), journal)
        return drive

    @classmethod
    def sim(cls, baud: int = 19200, journal: Journal = None,
            **options: Union[str, int, bool]) -> "Drive":
        """Starts a virtual drive (``velmo-sim``) and opens it.

        Options become velmo-sim options: ``model=26`` gives ``--model=26``,
        ``wire_timing=True`` gives ``--wire-timing``. The virtual drive stops
        when the link is closed.
        """
        virtual = VirtualDrive(**options)
        drive = cls()
        drive._sim = virtual
        try:
            drive._connect(lambda: lib.UsePort(virtual.port, baud, SERIAL, 0, 0, None), journal)
        except BaseException:
            drive._stop_sim()
            raise
        return drive

    def _connect(self, use_port, journal: Journal = None) -> None:
        check(use_port(), "UsePort")
        self._open = True
        try:
            check(lib.SetNode_Velmo(0), "SetNode_Velmo")
            # The refresh also tells the jobs which drive this is: the journal
            # is the one of its serial number, not of an earlier link's drive.
            self.refresh()
            if journal is not None and journal is not False:
                folder = None if journal is True else _fs(journal)
                jobs.run("VelmoJobs_SetJournal", 1, folder, JOURNAL_COMMAND)
                self._journal = True
        except BaseException:
            self._open = False
            lib.VelmoJobs_Disconnect()
            raise

    def refresh(self) -> None:
        """Reads the drive's model, control mode and firmware text again.

        Node 0's conversions use the model and mode, the version rules of its
        sets the firmware; connecting reads them, and so does writing
        ``OpMode``. Call it after changing the drive by other means.
        """
        jobs.run("VelmoJobs_Refresh")

    @property
    def model(self) -> int:
        """The drive's model code, as last read."""
        return jobs.drive_info()[0]

    @property
    def mode(self) -> int:
        """The drive's control mode (0 torque), as last read."""
        return jobs.drive_info()[1]

    @property
    def firmware(self) -> str:
        """The drive's firmware text (VerLW; empty below logic version 3), as last read."""
        return jobs.drive_info()[2]

    def close(self) -> None:
        """Closes the link (and stops a virtual drive this object started)."""
        try:
            if self._journal:
                self._journal = False
                lib.VelmoJobs_SetJournal(0, None, None)
            if self._open:
                self._open = False
                jobs.run("VelmoJobs_Disconnect")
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

    @property
    def journaled(self) -> bool:
        """Whether this object's changes go into the drive's change journal."""
        return self._journal

    def _write(self, name: str, value: float) -> None:
        if self._journal:
            check(lib.VelmoJobs_SetLive(_b(name), value, None), "VelmoJobs_SetLive")
        else:
            check(lib.PutVariableOnline_Velmo(_b(name), value), "PutVariableOnline_Velmo")
        if name.upper() == "OPMODE":  # the control mode follows it
            self.refresh()

    def string(self, name: str) -> str:
        """A text value of the drive: "SerialNum" or "VerLW"."""
        buf = ctypes.create_string_buffer(25)
        check(lib.GetStringOnline_Velmo(_b(name), b"", buf), "GetStringOnline_Velmo")
        return buf.value.decode("latin-1")

    # --- raw memory ---
    def registers(self) -> List[int]:
        """The drive's 128 FPGA registers as read, in address order."""
        return read_registers()

    def eeprom(self) -> List[Tuple[int, int]]:
        """The drive's 256 EEPROM cells as (register tag, data byte), in cell order."""
        return read_eeprom()

    # --- sets ---
    def read_set(self, mfg: bool = False, nv: bool = False) -> Dict[str, float]:
        """Reads the drive's user (or manufacturing) set, from its live
        registers (or EEPROM), into node 0's image and gives its values in
        engineering units."""
        jobs.run("VelmoJobs_ReadSet", jobs.set_code(mfg), jobs.store_code(nv), 0)
        return self.image_values(self.set_names(mfg))

    def read_user_set(self) -> Dict[str, float]:
        """The drive's live user set (the variables shown to the user on this link)."""
        return self.read_set()

    def write_set(self, values: Dict[str, Union[float, int, str]], mfg: bool = False,
                  nv: bool = False) -> None:
        """Sets ``values`` in the drive's user (or manufacturing) set, live
        (or in its EEPROM); the rest of the set keeps the drive's values."""
        set_, store = jobs.set_code(mfg), jobs.store_code(nv)
        jobs.run("VelmoJobs_ReadSet", set_, store, 0)
        for name, value in values.items():
            self.set_image(name, value)
        if not self._journal:
            jobs.run("VelmoJobs_WriteSet", set_, store, 0)
            return
        # Journaled: the image as a file, written by the file job, which reads
        # the drive first and journals each variable it changes.
        with tempfile.TemporaryDirectory(prefix="velmo-") as scratch:
            path = os.path.join(scratch, "set.txt")
            jobs.run("VelmoJobs_Save", set_, 0, _fs(path))
            jobs.run("VelmoJobs_WriteFile", set_, store, _fs(path))

    def write_user_set(self, values: Dict[str, Union[float, int, str]]) -> None:
        """Sets ``values`` in the drive's live user set."""
        self.write_set(values)

    def write_file(self, path: str, mfg: bool = False, nv: bool = False) -> None:
        """Writes a user (or manufacturing) parameter file into the drive's
        live registers (or EEPROM): what the file does not carry keeps the
        drive's value."""
        jobs.run("VelmoJobs_WriteFile", jobs.set_code(mfg), jobs.store_code(nv), _fs(path))

    def backup(self, path: str, mfg: bool = False) -> None:
        """Writes the drive's EEPROM user (or manufacturing) set to a file,
        each variable once; :meth:`restore` and :meth:`load` read it back."""
        jobs.run("VelmoJobs_Backup", jobs.set_code(mfg), _fs(path))

    def restore(self, path: str, mfg: bool = False) -> None:
        """Writes a user (or manufacturing) parameter file into the drive's
        EEPROM and live registers. What the file does not carry keeps the
        drive's value, so a backup restored changes nothing."""
        jobs.run("VelmoJobs_Restore", jobs.set_code(mfg), _fs(path))

    def diff(self, path: str, nv: bool = False) -> List[jobs.DiffRow]:
        """The variables of a parameter file whose values differ from the
        drive's live registers (or EEPROM): ``a`` is the file's, ``b`` the
        drive's. The file passes through an offline node (6 or 5)."""
        return jobs.diff(lib.VELMO_JOBS_SET_OF_FILE, (lib.VELMO_JOBS_FILE, 0, path),
                         (jobs.store_code(nv), 0, None))

    def defaults(self, mfg: bool = False) -> None:
        """Stores the model's default user (or manufacturing) set in the
        drive's EEPROM; the other set keeps the drive's values."""
        jobs.run("VelmoJobs_Defaults", jobs.set_code(mfg), 0)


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

    def defaults(self, mfg: Optional[bool] = None) -> None:
        """Sets the node's image to its model's default user and manufacturing
        sets, or with ``mfg`` False or True to one of them, the other kept."""
        if mfg is None:
            self._select()
            check(lib.SetParamsArray_Velmo(), "SetParamsArray_Velmo")
        else:
            jobs.run("VelmoJobs_Defaults", jobs.set_code(mfg), self._node)

    def diff(self, path: str) -> List[jobs.DiffRow]:
        """The variables of a parameter file whose values differ from the
        node's image: ``a`` is the file's, ``b`` the node's."""
        return jobs.diff(lib.VELMO_JOBS_SET_OF_FILE, (lib.VELMO_JOBS_FILE, 0, path),
                         (lib.VELMO_JOBS_IMAGE, self._node, None))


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


def read_registers() -> List[int]:
    """The 128 FPGA registers of the drive on the open link, in address order."""
    value = ctypes.c_int32()
    out = []
    for address in range(REGISTERS):
        check(lib.ReadUnitFPGA_Velmo(address, ctypes.byref(value)), "ReadUnitFPGA_Velmo")
        out.append(value.value)
    return out


def read_eeprom() -> List[Tuple[int, int]]:
    """The 256 EEPROM cells of the drive on the open link as (register tag,
    data byte), in cell order."""
    tag, value = ctypes.c_int32(), ctypes.c_int32()
    out = []
    for cell in range(EEPROM_CELLS):
        check(lib.ReadUnitEEPROM_Velmo(cell, ctypes.byref(tag), ctypes.byref(value)),
              "ReadUnitEEPROM_Velmo")
        out.append((tag.value, value.value))
    return out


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
