"""The drive's sets through the package: values scaled for the drive on the
link, backups that hold the set, restores that change what the file carries
and nothing else, live and in the EEPROM."""
import pytest

import velmo
from drivestate import REGISTER_OF, changes, parameter_lines, rewrite, snapshot

MODELS = (14, 15, 26, 27, 28, 29, 30, 31)


@pytest.fixture
def drive26():
    with velmo.Drive.sim(model=26) as d:
        yield d


@pytest.mark.parametrize("model", MODELS)
def test_values_are_scaled_for_the_model_of_the_drive(model):
    default = velmo.Node(1, model=model).prop("KVP").default
    with velmo.Drive.sim(model=model) as drive:
        assert drive.model == model
        # The virtual drive leaves the factory with the model's defaults.
        assert drive["KVP"] == pytest.approx(default, abs=1e-6)
        factory = drive.registers()[REGISTER_OF["KVP"]]
        drive["KVP"] = default
        assert drive.registers()[REGISTER_OF["KVP"]] == factory
        drive["KVP"] = 2 * default
        assert drive["KVP"] == pytest.approx(2 * default, rel=0.01)


def test_backup_writes_the_user_set_once_each(drive26, tmp_path):
    path = tmp_path / "backup.txt"
    drive26.backup(path)
    lines = parameter_lines(path)
    names = [n for n, _ in lines]
    assert len(names) == len(set(names)), "a variable twice"
    assert {"KVP", "KIP", "CmdGain", "OpMode", "ILmtPlus"} <= set(names)
    node = velmo.Node(1, model=26)
    node.load(path)
    for name in ("KVP", "KIP", "CmdGain"):
        assert node[name] == pytest.approx(drive26[name], rel=1e-6), name


def test_restoring_a_backup_changes_nothing(drive26, tmp_path):
    path = tmp_path / "backup.txt"
    drive26.backup(path)
    before = snapshot(drive26)
    drive26.restore(path)
    assert changes(before, snapshot(drive26)) == (set(), set(), set())
    again = tmp_path / "again.txt"
    drive26.backup(again)
    assert again.read_bytes() == path.read_bytes()


@pytest.mark.parametrize("only", [False, True], ids=["whole file", "only that line"])
def test_restore_writes_what_the_file_changes_live_and_into_the_eeprom(drive26, tmp_path, only):
    path = tmp_path / "backup.txt"
    drive26.backup(path)
    before = snapshot(drive26)
    kvp = drive26["KVP"]
    edited = tmp_path / "edited.txt"
    rewrite(path, edited, {"KVP": f"{kvp * 2:.6f}"}, only=only)
    drive26.restore(edited)
    assert drive26["KVP"] == pytest.approx(kvp * 2, rel=0.01)
    changed = changes(before, snapshot(drive26))
    assert changed.registers == {REGISTER_OF["KVP"]}
    assert changed.cells and changed.tags == {REGISTER_OF["KVP"]}
    # What the EEPROM holds now is what the drive runs with.
    drive26.backup(tmp_path / "after.txt")
    assert float(dict(parameter_lines(tmp_path / "after.txt"))["KVP"]) == pytest.approx(
        drive26["KVP"], abs=1e-6)


def test_write_file_and_diff_change_and_show_only_what_the_file_carries(drive26, tmp_path):
    path = tmp_path / "backup.txt"
    drive26.backup(path)
    assert drive26.diff(path) == [] and drive26.diff(path, nv=True) == []
    kvp = drive26["KVP"]
    partial = tmp_path / "kvp.txt"
    rewrite(path, partial, {"KVP": f"{kvp * 2:.6f}"}, only=True)
    before = snapshot(drive26)
    drive26.write_file(partial)  # live only
    changed = changes(before, snapshot(drive26))
    assert changed.registers == {REGISTER_OF["KVP"]} and not changed.cells
    assert [r.name for r in drive26.diff(path)] == ["KVP"]
    row, = drive26.diff(path)
    assert row.value_a == pytest.approx(kvp) and row.value_b == pytest.approx(drive26["KVP"])
    assert drive26.diff(path, nv=True) == []


def test_a_refused_line_is_named_and_a_variable_given_twice_warns(drive26, tmp_path):
    path = tmp_path / "backup.txt"
    drive26.backup(path)
    names = [n for n, _ in parameter_lines(path)]
    bad = tmp_path / "bad.txt"
    rewrite(path, bad, {"OpMode": "Sideways"})
    before = snapshot(drive26)
    with pytest.raises(velmo.VelmoError) as err:
        drive26.restore(bad)
    assert err.value.line == names.index("OpMode") + 1 and err.value.variable == "OpMode"
    assert f"line {err.value.line}, OpMode" in str(err.value)
    assert changes(before, snapshot(drive26)) == (set(), set(), set())
    twice = tmp_path / "twice.txt"
    text = path.read_text(encoding="latin-1")
    twice.write_text(text + "KVP = 0.5\n", encoding="latin-1")
    node = velmo.Node(1, model=26)
    with pytest.warns(velmo.ParameterFileWarning, match="KVP"):
        node.load(twice)
    assert node["KVP"] == pytest.approx(0.5, rel=0.03)  # the later line, as the drive can hold it


def test_the_control_mode_follows_opmode(drive):
    drive["OpMode"] = "Torque/Current"
    assert drive.mode == 0
    drive["OpMode"] = "Velocity"
    assert drive.mode != 0
    assert drive.firmware == "3.2B"


@pytest.mark.parametrize("job, code, text", [
    (lambda d, p: d.backup(p / "no" / "x.txt"), 60031, "Can't open file when writing file"),
    (lambda d, p: d.restore(p / "missing.txt"), 50031, "Can't open file when reading file"),
    (lambda d, p: d.diff(p / "missing.txt"), -2, "Can't read the parameter file"),  # the jobs' own
])
def test_a_failed_job_raises_its_code_and_what_it_was_doing(drive, tmp_path, job, code, text):
    with pytest.raises(velmo.VelmoError) as err:
        job(drive, tmp_path)
    assert err.value.code == code and err.value.message.startswith(text)
    assert f"status {code}: {text}" in str(err.value) and err.value.detail in str(err.value)
