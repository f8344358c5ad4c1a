"""The change journal from Python: live writes, restore and write_user_set
journaled by the jobs layer into the drive's journal, the one `velmo
history` reads; nothing once the link is closed or without journal=."""
from pathlib import Path

import pytest

import velmo

FIELDS = ("tag", "id", "time", "serial", "command", "name", "where", "old", "old_raw",
          "new", "new_raw", "unit", "status", "undoes", "detail")


def entries(folder):
    """Every journal line under folder, as dicts, in the order written."""
    rows = []
    for path in sorted(Path(folder).glob("*.journal")):
        for line in path.read_text().splitlines():
            rows.append(dict(zip(FIELDS, line.split("\t"))))
    return rows


def test_live_writes_are_journaled_with_the_value_held_before(tmp_path):
    folder = tmp_path / "journal"
    with velmo.Drive.sim(model=28, serial="SN-PY", journal=str(folder)) as drive:
        assert drive.journaled
        old = drive["KVP"]
        drive["KVP"] = 0.08
        written = drive["KVP"]
        with pytest.raises(velmo.VelmoError) as refused:
            drive["KVP"] = 1e12
        assert refused.value.code == 23
    (done, refusal) = entries(folder)
    assert (done["serial"], done["command"], done["name"], done["where"]) == \
        ("SN-PY", "python", "KVP", "live")
    assert float(done["old"]) == old and float(done["new"]) == written
    assert done["status"] == "1" and done["unit"] == "Arms/rad/sec"
    assert refusal["status"] == "23" and refusal["detail"] == "refused"
    assert float(refusal["old"]) == written
    assert (folder / "SN-PY.journal").is_file()


def test_restore_and_write_user_set_are_journaled_variable_by_variable(tmp_path):
    folder = tmp_path / "journal"
    backup = tmp_path / "backup.txt"
    with velmo.Drive.sim(model=28, journal=str(folder)) as drive:
        before = drive["KVI"]
        drive.backup(str(backup))
        drive.write_user_set({"KVI": before * 2})
        changed = drive["KVI"]
        drive.restore(str(backup))
        assert drive["KVI"] == pytest.approx(before)
    rows = entries(folder)
    written = [r for r in rows if r["where"] == "live" and r["name"] == "KVI"]
    assert [float(r["old"]) for r in written] == [before, changed]
    assert [float(r["new"]) for r in written] == [changed, before]
    restored = [r for r in rows if r["detail"] == str(backup)]
    assert {(r["name"], r["where"]) for r in restored} == {("KVI", "live")}
    assert {r["name"] for r in rows} == {"KVI"}  # nothing else changed


def test_true_is_the_state_folder_and_closing_stops_it(tmp_path, monkeypatch):
    monkeypatch.setenv("XDG_STATE_HOME", str(tmp_path))
    folder = tmp_path / "velmo"
    drive = velmo.Drive.sim(model=28, journal=True)
    drive["KVP"] = 0.08
    drive.close()
    assert [r["name"] for r in entries(folder)] == ["KVP"]
    # Without journal=, and after the journaled link closed, nothing more.
    with velmo.Drive.sim(model=28) as drive:
        assert not drive.journaled
        drive["KVP"] = 0.07
    assert len(entries(folder)) == 1


def test_a_folder_that_cannot_be_made_refuses_the_link(tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("")
    with pytest.raises(velmo.VelmoError) as failed:
        velmo.Drive.sim(model=28, journal=str(blocker / "journal"))
    assert "VelmoJobs_SetJournal" in str(failed.value)
    assert lib_is_closed()


def lib_is_closed():
    """No link is open: a live read fails."""
    import ctypes
    value = ctypes.c_double()
    return velmo.lib.GetVariableOnline_Velmo(b"KVP", ctypes.byref(value)) != 1
