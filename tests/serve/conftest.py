import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

from serve_support import Served  # noqa: E402


@pytest.fixture(scope="module")
def served(tmp_path_factory):
    s = Served(str(tmp_path_factory.mktemp("serve")))
    yield s
    s.close()
