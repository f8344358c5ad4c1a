"""A drive on the link, and offline nodes."""
from __future__ import annotations

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from types import TracebackType
from typing import Dict, List, Optional, Type, Union

from . import lib
from .errors import VelmoError, check
from .params import Parameters, _b, _fs

SERIAL = 1
FIELDBUS = 2
SIM_START_SECONDS = 10.0  # how long velmo-sim may take to print its device
JOBS_USER = 0  # the user set, for the jobs of libVelmoJobs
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
    before, :meth:`restore` and :meth:`write_user_set` variable by variable.
    Closing the link stops it.
    """

    _node = 0

    def __init__(self) -> None:
        self._open = False
        self._sim: Optional[subprocess.Popen] = None
        self._sim_env: Optional[str] = None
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
        args = [str(sim_program())]
        for key, value in options.items():
            flag = "--" + key.replace("_", "-")
            if value is True:
                args.append(flag)
            elif value is not False and value is not None:
                args.append(f"{flag}={value}")
        proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        drive = cls()
        drive._sim = proc
        try:
            device = _first_line(proc, SIM_START_SECONDS)
            port = _free_port_number()
            drive._sim_env = f"VELMO_COM{port}"
            os.environ[drive._sim_env] = device
            drive._connect(lambda: lib.UsePort(port, baud, SERIAL, 0, 0, None), journal)
        except BaseException:
            drive._stop_sim()
            raise
        return drive

    def _connect(self, use_port, journal: Journal = None) -> None:
        check(use_port(), "UsePort")
        self._open = True
        try:
            check(lib.SetNode_Velmo(0), "SetNode_Velmo")
            if journal is not None and journal is not False:
                folder = None if journal is True else _fs(journal)
                # The jobs name the journal by the drive they last identified:
                # this one, not one of an earlier link.
                _check_job(lib.VelmoJobs_Refresh(), "VelmoJobs_Refresh")
                _check_job(lib.VelmoJobs_SetJournal(1, folder, JOURNAL_COMMAND),
                           "VelmoJobs_SetJournal")
                self._journal = True
        except BaseException:
            self._open = False
            lib.ClosePort()
            raise

    def close(self) -> None:
        """Closes the link (and stops a virtual drive this object started)."""
        try:
            if self._journal:
                self._journal = False
                lib.VelmoJobs_SetJournal(0, None, None)
            if self._open:
                self._open = False
                check(lib.ClosePort(), "ClosePort")
        finally:
            self._stop_sim()

    def _stop_sim(self) -> None:
        if self._sim_env:
            os.environ.pop(self._sim_env, None)
            self._sim_env = None
        if self._sim is not None:
            proc, self._sim = self._sim, None
            proc.terminate()
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            for stream in (proc.stdout, proc.stderr):
                if stream:
                    stream.close()

    @property
    def is_open(self) -> bool:
        """Whether this object's link is open."""
        return self._open

    @property
    def journaled(self) -> bool:
        """Whether this object's changes go into the drive's change journal."""
        return self._journal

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
        if self._journal:
            check(lib.VelmoJobs_SetLive(_b(name), value, None), "VelmoJobs_SetLive")
        else:
            check(lib.PutVariableOnline_Velmo(_b(name), value), "PutVariableOnline_Velmo")

    def string(self, name: str) -> str:
        """A text value of the drive: "SerialNum" or "VerLW"."""
        buf = ctypes.create_string_buffer(25)
        check(lib.GetStringOnline_Velmo(_b(name), b"", buf), "GetStringOnline_Velmo")
        return buf.value.decode("latin-1")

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
        if not self._journal:
            check(lib.WRToDriveUser_Velmo(), "WRToDriveUser_Velmo")
            return
        # Journaled: the image as a file, written by the jobs' file job, which
        # journals each variable it changes.
        with tempfile.TemporaryDirectory(prefix="velmo-") as scratch:
            path = os.path.join(scratch, "user-set.txt")
            check(lib.WRToFileUser_Velmo(_fs(path)), "WRToFileUser_Velmo")
            _check_job(lib.VelmoJobs_WriteFile(JOBS_USER, 0, _fs(path)), "VelmoJobs_WriteFile")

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
        if self._journal:
            # The jobs' restore journals each variable it changes.
            _check_job(lib.VelmoJobs_Restore(JOBS_USER, _fs(path)), "VelmoJobs_Restore")
            check(lib.SetNode_Velmo(0), "SetNode_Velmo")
            return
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


def _check_job(code: int, call: str) -> None:
    """Raises :class:`VelmoError` unless a job of libVelmoJobs succeeded,
    naming the step that failed."""
    if code != 1:
        text = ctypes.create_string_buffer(512)
        lib.VelmoJobs_LastError(text, len(text))
        why = text.value.decode("latin-1")
        raise VelmoError(code, f"{call} ({why})" if why else call)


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
