"""The package under test is the one in this tree; the libraries come from
VELMO_LIB_DIR and the virtual drive from VELMO_SIM (the build sets both)."""
import os
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import velmo  # noqa: E402


@pytest.fixture
def drive():
    with velmo.Drive.sim(model=28, logic=3) as d:
        yield d


@pytest.fixture
def node():
    return velmo.Node(1, model=28)
