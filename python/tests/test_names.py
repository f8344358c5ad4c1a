import os
import subprocess

import pytest

from velmo import UnknownVariable, VelmoError

# typed -> the names the tool suggests for it, nearest first
SUGGESTIONS = [
    ("KVPP", ["KPP", "KVP", "KIP"]),    # one deletion each
    ("kpv", ["KPP", "KVP"]),            # a neighbour swap is one edit; case ignored
    ("opmod", ["OpMode"]),
    ("HstSt", ["HstSet", "HSOT"]),
    ("ILmtPlu", ["ILmtPlus"]),
    ("NOPE", []),
    ("X", []),
]


def _text(typed, names):
    return f"unknown variable '{typed}'" + (f" (did you mean {', '.join(names)}?)" if names else "")


@pytest.mark.parametrize("typed, names", SUGGESTIONS)
def test_an_unknown_name_is_a_key_error_with_the_closest_names(node, typed, names):
    for access in (lambda: node[typed], lambda: node.__setitem__(typed, 1.0),
                   lambda: node.image(typed), lambda: node.prop(typed)):
        with pytest.raises(KeyError) as err:
            access()
        assert isinstance(err.value, UnknownVariable) and isinstance(err.value, VelmoError)
        assert err.value.suggestions == names and err.value.name == typed
        assert str(err.value) == _text(typed, names)
        assert err.value.code == 8
    assert typed not in node and node.get(typed) is None


def test_an_unknown_name_online_and_known_names_in_any_case(drive):
    with pytest.raises(KeyError, match=r"^unknown variable 'KVPP' \(did you mean KPP, KVP, KIP\?\)$"):
        drive["KVPP"]
    with pytest.raises(KeyError, match="unknown variable 'KVPP'"):
        drive["KVPP"] = 0.08
    assert "kvp" in drive and drive["kvp"] == drive["KVP"]


@pytest.mark.skipif(not os.environ.get("VELMO_TOOL"), reason="VELMO_TOOL names no velmo tool")
@pytest.mark.parametrize("typed, names", SUGGESTIONS)
def test_the_tool_suggests_the_same_names(typed, names):
    run = subprocess.run([os.environ["VELMO_TOOL"], "var", typed], capture_output=True,
                         text=True, timeout=30)
    assert run.returncode == 1
    tail = " (see velmo vars)" if not names else ""
    assert run.stderr == f"velmo: {_text(typed, names)}{tail}\n"
