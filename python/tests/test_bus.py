"""velmo.bus over five virtual drives on serial ports (one velmo-sim --bus)."""
import hashlib
import json
import os
import shutil
import subprocess
import time
from pathlib import Path

import pytest

from velmo import bus

PORTS = [1, 2, 3, 5, 7]
SPEC = "1:28,2:26:3.2N,3:30,5:28,7:29"


@pytest.fixture
def serial_bus(tmp_path):
    link = tmp_path / "link"
    process = subprocess.Popen([os.environ["VELMO_SIM"], "--bus", SPEC, "--link-file", str(link)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(200):
            if link.is_file() and link.read_text().endswith("\n"):
                break
            time.sleep(0.05)
        saved = {}
        for line in link.read_text().splitlines():
            name, path = line.split("=", 1)
            saved[name] = os.environ.get(name)
            os.environ[name] = path
        yield tmp_path
    finally:
        process.terminate()
        process.wait(timeout=10)
        for name, value in locals().get("saved", {}).items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value


def _changed_copy(source: Path, target: Path, file: str, name: str, value: str) -> None:
    """A copy of a backup with one value of one file changed, its hash renewed."""
    shutil.copytree(source, target)
    lines = [f"{name} = {value}" if line.startswith(name + " ") else line
             for line in (target / file).read_text().splitlines()]
    (target / file).write_text("\n".join(lines) + "\n")
    manifest = json.loads((target / "manifest.json").read_text())
    for entry in manifest["drives"]:
        if entry["file"] == file:
            entry["sha256"] = hashlib.sha256((target / file).read_bytes()).hexdigest()
    (target / "manifest.json").write_text(json.dumps(manifest))


def test_scan_backup_change_diff_restore(serial_bus):
    found = bus.scan(ports=PORTS + [9])
    assert [d.address for d in found.drives] == PORTS
    assert found.no_answer == [9]
    assert found.by_serial("VS060-P00002").model_text.startswith("RM-480")

    folder = serial_bus / "backup"
    saved = bus.backup(str(folder), ports=PORTS)
    assert saved.ok, [d.message for d in saved.failed]
    manifest = json.loads((folder / "manifest.json").read_text())
    for entry in manifest["drives"]:
        # The manifest's hash is the file's SHA-256.
        assert entry["sha256"] == hashlib.sha256((folder / entry["file"]).read_bytes()).hexdigest()
    assert not any(d.differences for d in bus.diff(str(folder), ports=PORTS).drives)

    _changed_copy(folder, serial_bus / "changed", "port-2_VS060-P00002.txt", "ARF0", "388.608 Hz")
    assert bus.restore(str(serial_bus / "changed"), ports=[2]).ok
    compared = bus.diff(str(folder), ports=PORTS)
    assert compared.ok
    changed = compared.by_serial("VS060-P00002")
    assert changed.result == "differs"
    assert [(d.name, d.file, d.drive) for d in changed.differences] == [("ARF0", "194.304", "388.608")]

    assert bus.restore(str(folder), ports=PORTS, dry_run=True).by_serial("VS060-P00002").differences
    assert bus.restore(str(folder), ports=PORTS).ok
    assert not any(d.differences for d in bus.diff(str(folder), ports=PORTS).drives)


def test_refusals(serial_bus):
    folder = serial_bus / "backup"
    folder.mkdir()
    (folder / "notes.txt").write_text("mine")
    with pytest.raises(ValueError, match="not an empty folder"):
        bus.backup(str(folder), ports=PORTS)
    with pytest.raises(ValueError, match="a bus backup"):
        bus.diff(str(serial_bus / "nothing"), ports=PORTS)
    with pytest.raises(ValueError):
        bus.scan(nodes=[1], ports=[1])
