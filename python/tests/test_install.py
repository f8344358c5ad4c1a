import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

PACKAGE = Path(__file__).resolve().parents[1]


@pytest.mark.skipif(subprocess.run([sys.executable, "-c", "import setuptools, pip"],
                                   capture_output=True).returncode != 0,
                    reason="pip and setuptools are not installed")
def test_pip_installs_the_package_and_it_loads_the_libraries(tmp_path):
    source = tmp_path / "source"
    shutil.copytree(PACKAGE, source, ignore=shutil.ignore_patterns("tests", "__pycache__"))
    target = tmp_path / "site"
    env = {**os.environ, "TMPDIR": str(tmp_path), "PIP_NO_INDEX": "1",
           "PIP_DISABLE_PIP_VERSION_CHECK": "1", "PIP_NO_CACHE_DIR": "1"}
    subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-build-isolation",
                    "--no-deps", "--target", str(target), str(source)],
                   check=True, env=env, cwd=tmp_path)
    out = subprocess.run([sys.executable, "-c",
                          "import velmo; print(velmo.__file__); print(velmo.lib.GetVarNum_Velmo())"],
                         check=True, capture_output=True, text=True,
                         env={**env, "PYTHONPATH": str(target)}, cwd=tmp_path).stdout.split()
    assert out[0].startswith(str(target)) and out[1] == "159"
