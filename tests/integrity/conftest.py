"""The package of this tree and the raw-state helpers of its tests; the
libraries come from VELMO_LIB_DIR, the virtual drive from VELMO_SIM and the
tool from VELMO_TOOL (the build sets all three)."""
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
for folder in (ROOT / "python", ROOT / "python" / "tests"):
    if str(folder) not in sys.path:
        sys.path.insert(0, str(folder))
