"""The drive's data through every face of the set jobs: the velmo tool, the
Python package and the VelmoJobs C interface, each on a virtual drive over a
pseudo-terminal, for each drive configuration.

- backup, restore, backup gives the same file and leaves the setting
  registers and the whole EEPROM as they were (user and manufacturing set);
- a file with one changed variable changes exactly that variable's register
  and EEPROM cells; a file with only a few variables changes only those;
- the defaults of one set, then of the other, in either order, leave the
  other set as it was (on an offline node, and on the drive where the face
  stores defaults there);
- the three faces read the same values.

The default run takes a covering sample of the configurations, in which
every model, logic version, edition and firmware appears; VELMO_INTEGRITY_FULL=1
runs all of them, VELMO_INTEGRITY_SHARD=K/N only every Nth from the Kth.
"""
import ctypes
import itertools
import os
import shutil
import subprocess
from pathlib import Path
from typing import Dict, NamedTuple, Optional, Tuple

import pytest

import velmo
from drivestate import REGISTER_OF, changes, parameter_lines, rewrite, snapshot
from velmo import lib

MODELS = (14, 15, 26, 27, 28, 29, 30, 31)
LOGICS = (2, 3, 4)
EDITIONS = ("analog", "fieldbus")
FIRMWARES = ("3.2B", "3.2N", "S1.0C")
TOOL_SECONDS = 120  # one tool run, a whole-set transfer included


class Config(NamedTuple):
    model: int
    logic: int
    edition: str
    firmware: str

    def __str__(self) -> str:
        return f"m{self.model}-lv{self.logic}-{self.edition}-{self.firmware}"


def _configs():
    if os.environ.get("VELMO_INTEGRITY_FULL") == "1":
        chosen = [Config(*c) for c in itertools.product(MODELS, LOGICS, EDITIONS, FIRMWARES)]
    else:
        # One per model; logic version and firmware in different pairs.
        chosen = [Config(m, LOGICS[i % 3], EDITIONS[(i // 2) % 2], FIRMWARES[(i + i // 3) % 3])
                  for i, m in enumerate(MODELS)]
    shard = os.environ.get("VELMO_INTEGRITY_SHARD")
    if shard:
        k, n = (int(x) for x in shard.split("/"))
        chosen = chosen[k::n]
    return chosen


CONFIGS = _configs()


def test_the_default_sample_covers_every_value():
    sample = [Config(m, LOGICS[i % 3], EDITIONS[(i // 2) % 2], FIRMWARES[(i + i // 3) % 3])
              for i, m in enumerate(MODELS)]
    for values, column in zip((MODELS, LOGICS, EDITIONS, FIRMWARES), zip(*sample)):
        assert set(column) == set(values)


# --- the faces ---------------------------------------------------------------

class Face:
    """One way to run the jobs on the virtual drive."""

    name = ""
    stores_defaults = True  # whether it stores defaults in the drive's EEPROM

    def __init__(self, virtual: velmo.VirtualDrive, config: Config, folder: Path) -> None:
        self.virtual, self.config, self.folder = virtual, config, folder

    def close(self) -> None:
        pass

    def snapshot(self):
        return snapshot()

    def file(self, name: str) -> Path:
        return self.folder / f"{self.name}-{name}"

    @property
    def drive_type(self) -> int:
        return 2 if self.config.edition == "fieldbus" else 1


class ToolFace(Face):
    """The velmo binary, one run per job; the test looks at the drive between runs."""

    name = "tool"
    stores_defaults = False  # its defaults work on the offline image

    def run(self, *args: str, drive: bool = True) -> str:
        command = [os.environ["VELMO_TOOL"]] + (["--port", str(self.virtual.port)] if drive else [])
        done = subprocess.run(command + [str(a) for a in args], env=self.virtual.env(),
                              capture_output=True, text=True, timeout=TOOL_SECONDS)
        assert done.returncode == 0, f"velmo {' '.join(map(str, args))}: {done.stderr}"
        return done.stdout

    def snapshot(self):
        with velmo.Drive.open(self.virtual.port) as observer:
            return snapshot(observer)

    def backup(self, path, mfg=False):
        self.run("backup", path, *(["--mfg"] if mfg else []))

    def restore(self, path, mfg=False):
        self.run("restore", path, *(["--mfg"] if mfg else []))

    def read(self, path, mfg=False):
        carried = self.file("read.txt")
        self.run("--node", "1", "--file", carried, "read", "mfg" if mfg else "user")
        shutil.copy(f"{carried}.mfg" if mfg else carried, path)

    def node_defaults(self, user, mfg_file, which, out_user, out_mfg):
        carried = self.file("node.txt")
        shutil.copy(user, carried)
        shutil.copy(mfg_file, f"{carried}.mfg")
        node = ["--node", "1", "--model", str(self.config.model), "--drive-type",
                str(self.drive_type), "--logic", "3", "--file", carried]
        if which is None:  # the carried files as the node holds them, the mfg file last
            self.run(*node, "load", "mfg", mfg_file, drive=False)
        else:
            self.run(*node, "defaults", which, drive=False)
        shutil.copy(carried, out_user)
        shutil.copy(f"{carried}.mfg", out_mfg)


class PythonFace(Face):
    """The velmo package: one Drive for the whole test."""

    name = "python"

    def __init__(self, *args) -> None:
        super().__init__(*args)
        self.drive = velmo.Drive.open(self.virtual.port)

    def close(self) -> None:
        self.drive.close()

    def backup(self, path, mfg=False):
        self.drive.backup(path, mfg=mfg)

    def restore(self, path, mfg=False):
        self.drive.restore(path, mfg=mfg)

    def read(self, path, mfg=False):
        self.drive.read_set(mfg=mfg)
        self.drive.save(path, mfg=mfg)

    def drive_defaults(self, which) -> int:
        try:
            self.drive.defaults(mfg=which == "mfg")
        except velmo.VelmoError as e:
            return e.code
        return 1

    def node_defaults(self, user, mfg_file, which, out_user, out_mfg):
        node = velmo.Node(1, model=self.config.model, fieldbus=self.drive_type == 2)
        node.load(user)
        node.load(mfg_file, mfg=True)
        if which is not None:
            node.defaults(mfg=which == "mfg")
        node.save(out_user)
        node.save(out_mfg, mfg=True)


class JobsFace(Face):
    """The VelmoJobs C interface called straight through ctypes."""

    name = "jobs"

    def job(self, function: str, *args) -> None:
        code = getattr(lib, function)(*args)
        if code != 1:
            text = ctypes.create_string_buffer(512)
            lib.VelmoJobs_LastError(text, 512)
            pytest.fail(f"{function}: {code}: {text.value.decode('latin-1')}")

    def __init__(self, *args) -> None:
        super().__init__(*args)
        self.job("VelmoJobs_Connect", self.virtual.port, 19200)

    def close(self) -> None:
        lib.VelmoJobs_Disconnect()

    @staticmethod
    def set_of(mfg) -> int:
        return lib.VELMO_JOBS_MFG if mfg else lib.VELMO_JOBS_USER

    def backup(self, path, mfg=False):
        self.job("VelmoJobs_Backup", self.set_of(mfg), os.fsencode(path))

    def restore(self, path, mfg=False):
        self.job("VelmoJobs_Restore", self.set_of(mfg), os.fsencode(path))

    def read(self, path, mfg=False):
        self.job("VelmoJobs_ReadSet", self.set_of(mfg), lib.VELMO_JOBS_LIVE, 0)
        self.job("VelmoJobs_Save", self.set_of(mfg), 0, os.fsencode(path))

    def drive_defaults(self, which) -> int:
        return lib.VelmoJobs_Defaults(self.set_of(which == "mfg"), 0)

    def node_defaults(self, user, mfg_file, which, out_user, out_mfg):
        for call, *args in (("SetupOfflineNode_Velmo", 1), ("SetNode_Velmo", 1),
                            ("SetModel_Velmo", self.config.model),
                            ("SetDriveType_Velmo", self.drive_type)):
            assert getattr(lib, call)(*args) == 1, call
        self.job("VelmoJobs_Load", lib.VELMO_JOBS_USER, 1, os.fsencode(user))
        self.job("VelmoJobs_Load", lib.VELMO_JOBS_MFG, 1, os.fsencode(mfg_file))
        if which is not None:
            self.job("VelmoJobs_Defaults", self.set_of(which == "mfg"), 1)
        self.job("VelmoJobs_Save", lib.VELMO_JOBS_USER, 1, os.fsencode(out_user))
        self.job("VelmoJobs_Save", lib.VELMO_JOBS_MFG, 1, os.fsencode(out_mfg))


FACES = {face.name: face for face in (ToolFace, PythonFace, JobsFace)}


@pytest.fixture
def face(request, tmp_path):
    config, name = request.param
    with velmo.VirtualDrive(model=config.model, logic=config.logic, edition=config.edition,
                            firmware=config.firmware) as virtual:
        f = FACES[name](virtual, config, tmp_path)
        try:
            yield f
        finally:
            f.close()


CASES = [pytest.param((c, n), id=f"{n}-{c}") for c in CONFIGS for n in FACES]
faces = pytest.mark.parametrize("face", CASES, indirect=True)


def set_variables(which: str):
    """The catalogue's non-volatile variables of the user or the manufacturing set."""
    flag = ctypes.c_uint8()
    query = lib.MfgNVPara_Velmo if which == "mfg" else lib.UserNVPara_Velmo
    return {n for n in velmo.variable_names() if query(n.encode("latin-1"), ctypes.byref(flag))
            and flag.value}


def values(path, only: Optional[str] = None) -> Dict[str, str]:
    """A parameter file's values by name (the first line of a name); with
    ``only`` "user" or "mfg", of that set's variables alone (a manufacturing
    backup also carries the user set)."""
    out: Dict[str, str] = {}
    keep = None if only is None else set_variables(only)
    for name, value in parameter_lines(path):
        if keep is None or name in keep:
            out.setdefault(name, value)
    return out


def differing(a: Dict[str, str], b: Dict[str, str]) -> Dict[str, Tuple[str, str]]:
    return {n: (a.get(n, "-"), b.get(n, "-")) for n in sorted(set(a) | set(b))
            if a.get(n) != b.get(n)}


def scaled(path, name: str, factor: float) -> str:
    return f"{float(values(path)[name]) * factor:.6f}"


# --- the cases -----------------------------------------------------------------

def _changed(face, before, restore, *args):
    """What restoring changed: the restore runs between two snapshots."""
    restore(*args)
    after = face.snapshot()
    return changes(before, after), after


@faces
def test_restores_change_exactly_what_the_file_changes(face):
    # backup, restore, backup: the same file, and nothing changed
    start = face.snapshot()
    backups = {}
    for mfg in (False, True):
        first, second = face.file(f"first{mfg}.txt"), face.file(f"second{mfg}.txt")
        face.backup(first, mfg)
        face.restore(first, mfg)
        face.backup(second, mfg)
        assert second.read_bytes() == first.read_bytes(), "mfg" if mfg else "user"
        backups[mfg] = first
    now = face.snapshot()
    assert changes(start, now) == (set(), set(), set())
    # one variable changed in a whole backup: that variable alone changes
    for mfg, name, factor in ((False, "KVP", 2.0), (True, "HstSet", 0.9)):
        edited = face.file(f"edited{mfg}.txt")
        rewrite(backups[mfg], edited, {name: scaled(backups[mfg], name, factor)})
        changed, now = _changed(face, now, face.restore, edited, mfg)
        assert changed.registers == {REGISTER_OF[name]}, name
        assert changed.cells and changed.tags == {REGISTER_OF[name]}, name
    # a file of only a few variables: those alone change
    few = face.file("few.txt")
    rewrite(backups[False], few, {"KVI": scaled(backups[False], "KVI", 2.0),
                                  "KPP": scaled(backups[False], "KPP", 1.5)}, only=True)
    changed, now = _changed(face, now, face.restore, few)
    assert changed.registers == {REGISTER_OF["KVI"], REGISTER_OF["KPP"]}
    assert changed.tags == {REGISTER_OF["KVI"], REGISTER_OF["KPP"]}


def _edited_sets(face) -> Tuple[Path, Path]:
    """The drive's sets with values off their defaults: a user file with other
    gains and command gain, a manufacturing file with another heat sink set point."""
    user, mfg = face.file("user.txt"), face.file("mfg.txt")
    face.backup(user)
    face.backup(mfg, mfg=True)
    rewrite(user, user, {"KVP": scaled(user, "KVP", 2.0), "CmdGain": scaled(user, "CmdGain", 0.5)})
    rewrite(mfg, mfg, {"HstSet": scaled(mfg, "HstSet", 0.9)})
    return user, mfg


@faces
def test_defaults_of_one_set_leave_the_other_on_an_offline_node(face):
    user, mfg = _edited_sets(face)
    files = {}

    def step(label, source, which):
        out = (face.file(f"{label}.txt"), face.file(f"{label}.mfg.txt"))
        face.node_defaults(*files.get(source, (user, mfg)), which, *out)
        files[label] = out
        return [values(p) for p in out]

    start_u, start_m = step("start", None, None)
    u1, m1 = step("user-first", "start", "user")
    u2, m2 = step("then-mfg", "user-first", "mfg")
    assert u1 != start_u and m2 != m1, "the defaults changed nothing"
    assert differing(m1, start_m) == {}, "defaults user changed the mfg set"
    assert differing(u2, u1) == {}, "defaults mfg changed the user set"
    u3, m3 = step("mfg-first", "start", "mfg")
    u4, m4 = step("then-user", "mfg-first", "user")
    assert m3 != start_m, "the defaults changed nothing"
    assert differing(u3, start_u) == {}, "defaults mfg changed the user set"
    assert differing(m4, m3) == {}, "defaults user changed the mfg set"
    assert differing(u4, u1) == {} and differing(m3, m2) == {}, "defaults depend on the order"


REFUSED_DEFAULT = 100023  # a default the drive's register cannot hold (DeadBand's width)


def _defaults_taken(face, which, user, mfg) -> bool:
    """Stores the defaults of one set in the drive. A drive whose register
    cannot hold one of them refuses the whole set: then both sets must be
    as they were, and False says so."""
    before = {s: face.file(f"refused-{which}-{s}-0.txt") for s in ("user", "mfg")}
    for s, path in before.items():
        face.backup(path, mfg=s == "mfg")
    code = face.drive_defaults(which)
    if code == 1:
        return True
    assert code == REFUSED_DEFAULT, f"defaults {which}: status {code}"
    for s, path in before.items():
        after = face.file(f"refused-{which}-{s}-1.txt")
        face.backup(after, mfg=s == "mfg")
        assert differing(values(after, s), values(path, s)) == {}, \
            f"refused defaults {which} changed the {s} set"
    return False


@faces
def test_defaults_of_one_set_leave_the_other_on_the_drive(face):
    if not face.stores_defaults:
        pytest.skip(f"the {face.name} face applies defaults to offline images only")
    user, mfg = _edited_sets(face)
    face.restore(mfg, mfg=True)
    for first, second in (("user", "mfg"), ("mfg", "user")):
        # Each order starts with the user set off its defaults (the command
        # gain among them); the first also with the manufacturing set.
        face.restore(user)
        kept = face.file(f"{first}-{second}-0.txt")
        face.backup(kept, mfg=second == "mfg")
        if not _defaults_taken(face, first, user, mfg):
            continue
        after_first = face.file(f"{first}-{second}-1.txt")
        face.backup(after_first, mfg=second == "mfg")
        assert differing(values(after_first, second), values(kept, second)) == {}, \
            f"defaults {first} changed the {second} set"
        defaulted = face.file(f"{first}-{first}-1.txt")
        face.backup(defaulted, mfg=first == "mfg")
        if not _defaults_taken(face, second, user, mfg):
            continue
        after_second = face.file(f"{first}-{first}-2.txt")
        face.backup(after_second, mfg=first == "mfg")
        assert differing(values(after_second, first), values(defaulted, first)) == {}, \
            f"defaults {second} changed the {first} set"


@pytest.mark.parametrize("config", CONFIGS, ids=str)
def test_the_faces_read_the_same_values(config, tmp_path):
    read: Dict[str, Dict[str, Dict[str, str]]] = {}
    with velmo.VirtualDrive(model=config.model, logic=config.logic, edition=config.edition,
                            firmware=config.firmware) as virtual:
        for name, kind in FACES.items():
            face = kind(virtual, config, tmp_path)
            try:
                got = read[name] = {}
                for what, mfg in (("live user", False), ("live mfg", True)):
                    face.read(face.file(f"{what}.txt"), mfg)
                    got[what] = values(face.file(f"{what}.txt"))
                for what, mfg in (("EEPROM user", False), ("EEPROM mfg", True)):
                    face.backup(face.file(f"{what}.txt"), mfg)
                    got[what] = values(face.file(f"{what}.txt"))
            finally:
                face.close()
    # Each face reads at least what the jobs' own save holds (the tool's read
    # into an offline node also lists what the drive's firmware lacks).
    for what, theirs in read["jobs"].items():
        assert theirs, what
        for name in ("tool", "python"):
            mine = {n: v for n, v in read[name][what].items() if n in theirs}
            assert differing(mine, theirs) == {}, f"{what}: {name} and jobs differ"
