import pytest

import velmo
from velmo import VelmoError, lib


def test_offline_item_access_both_ways(node):
    node["KVP"] = 0.08
    assert node["KVP"] == pytest.approx(0.08, abs=0.001)
    assert node.image("KVP") == node["KVP"]
    prop = node.prop("KVP")
    assert prop.minimum <= node["KVP"] <= prop.maximum and prop.unit.strip()


def test_nodes_keep_their_own_images():
    one, two = velmo.Node(1, model=28), velmo.Node(2, model=28)
    one["KVP"], two["KVP"] = 0.05, 0.1
    assert one["KVP"] != two["KVP"]


def test_online_item_access_both_ways(drive):
    drive["KVP"] = 0.08
    assert drive["KVP"] == pytest.approx(0.08, abs=0.001)
    assert drive.string("SerialNum")


@pytest.mark.parametrize("text", ["Velocity", "velocity", "Torque/Current"])
def test_enumerations_by_text(node, text):
    node["OpMode"] = text
    assert node.text("OpMode").casefold() == text.casefold()
    assert node["OpMode"] == node.choices("OpMode")[node.text("OpMode")]


def test_enumerations_by_text_online(drive):
    drive["OpMode"] = "Velocity"
    assert drive.text("OpMode") == "Velocity"
    drive["OpMode"] = 0
    assert drive.text("OpMode") == "Torque/Current"


def test_unknown_texts_are_refused(node):
    with pytest.raises(ValueError, match="not a choice of OpMode"):
        node["OpMode"] = "Sideways"
    with pytest.raises(ValueError, match="takes no texts"):
        node["KVP"] = "fast"


@pytest.mark.parametrize("name, value, code", [
    ("KVP", 1e9, 23),        # out of range
    ("OpMode", 17, 23),      # no such choice
])
def test_errors_carry_code_and_message(node, name, value, code):
    with pytest.raises(VelmoError) as err:
        node[name] = value
    assert err.value.code == code
    assert err.value.message == velmo.message(code)
    assert str(code) in str(err.value) and err.value.message in str(err.value)


def test_online_failure_without_a_link_raises():
    with pytest.raises(VelmoError) as err:
        velmo.Drive()._read("KVP")
    assert err.value.code != 1 and err.value.message


def test_context_manager_closes_the_link_when_the_block_raises():
    with pytest.raises(RuntimeError, match="boom"):
        with velmo.Drive.sim() as drive:
            assert lib.GetComport() != 0
            sim = drive._sim
            raise RuntimeError("boom")
    assert lib.GetComport() == 0
    assert not sim.running  # the virtual drive was stopped
    assert not drive.is_open


def test_a_failed_open_raises_and_leaves_nothing_open():
    with pytest.raises(VelmoError) as err:
        velmo.Drive.open(port=31)
    assert err.value.code == 2
    assert not velmo.Drive().is_open


def test_save_load_round_trip(tmp_path):
    first = velmo.Node(1, model=28)
    first["KVP"] = 0.08
    first["OpMode"] = "Velocity"
    path = tmp_path / "node1.txt"
    first.save(path)
    second = velmo.Node(2, model=28)
    second.load(path)
    assert second["KVP"] == first["KVP"]
    assert second.text("OpMode") == "Velocity"
    again = tmp_path / "node2.txt"
    second.save(again)
    assert again.read_bytes() == path.read_bytes()


def test_user_set_read_and_write(drive):
    values = drive.read_user_set()
    assert "KVP" in values
    drive.write_user_set({"KVP": 0.08})
    assert drive["KVP"] == pytest.approx(0.08, abs=0.001)
    assert drive.read_user_set()["KVP"] == pytest.approx(0.08, abs=0.001)


def test_backup_and_restore(drive, tmp_path):
    path = tmp_path / "backup.txt"
    before = drive["KVP"]
    drive.backup(path)
    drive["KVP"] = 0.1
    drive.restore(path)
    assert drive["KVP"] == pytest.approx(before, abs=0.001)


def test_defaults_put_back_the_models_values(node):
    node.defaults()
    default = node["KVP"]
    assert default == pytest.approx(node.prop("KVP").default)
    node["KVP"] = default * 2
    node.defaults()
    assert node["KVP"] == default
