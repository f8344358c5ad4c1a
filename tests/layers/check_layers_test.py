#!/usr/bin/env python3
"""The ladder check on small source trees: what it lets pass and what it names."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# Headers every case tree holds, so that includes of them resolve.
HEADERS = [
    "include/velmo.h",
    "velmocom/a.h",
    "platform/serial.h",
    "commvelmo/state.h",
    "commvelmo/trace.h",
    "velmo/status/status_codes.h",
    "velmo/status/message.h",
    "velmo/catalogue/catalogue.h",
    "velmo/state/node_state.h",
    "velmo/online/register_map.h",
    "velmo/image/offline_image.h",
    "velmo/defaults/defaults.h",
    "velmo/files/param_file.h",
    "velmo/bulk/transfer.h",
    "velmo/diagnostics/diagnostics.h",
    "velmo/library.h",
    "velmo/jobs/jobs.h",
    "sim/drive.h",
]


def run(files):
    """Runs the check on a tree of the given files; (exit code, output)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in list(zip(HEADERS, [""] * len(HEADERS))) + list(files.items()):
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True,
                              check=False)
        return done.returncode, done.stdout


class LadderCheckTest(unittest.TestCase):
    def test_includes_that_keep_to_the_ladder_pass(self):
        cases = [
            ("velmo/online/a.cpp", '#include "velmo/state/node_state.h"\n#include <vector>\n'),
            ("velmo/image/a.cpp", '#include "velmo/online/register_map.h"\n'),
            ("velmo/catalogue/a.cpp", '#include "velmo/status/message.h"\n'),  # same rank
            ("velmo/status/a.cpp", '#include "velmo/catalogue/catalogue.h"\n'),
            ("commvelmo/a.cpp", '#include "velmo/status/status_codes.h"\n#include "velmo.h"\n'),
            ("velmo/files/a.cpp", '#include "velmo/defaults/defaults.h"\n'),
            ("velmo/bulk/a.cpp", '#include "velmo/files/param_file.h"\n'),
            ("velmo/api/a.cpp", '#include "velmo/library.h"\n#include "velmo/bulk/transfer.h"\n'),
            ("sim/a.cpp", '#include "platform/serial.h"\n#include "sim/drive.h"\n'),
            ("tools/velmo/a.cpp", '#include "velmo.h"\n#include "commvelmo/trace.h"\n'),
            ("tools/velmo/b.cpp", '#include "velmo/jobs/jobs.h"\n'),
            ("velmo/jobs/a.cpp", '#include "velmo/jobs/jobs.h"\n#include "velmo.h"\n'),
            ("platform/posix/a.cpp", "#include <unistd.h>\n#include <sys/ioctl.h>\n"),
            ("velmocom/a.cpp", '#include <windows.h>\n#include <ole2.h>\n#include "velmo.h"\n'
                               '#include "VelmoCom.h"\n#include "a.h"\n'),
        ]
        for path, text in cases:
            with self.subTest(path=path):
                code, out = run({path: text})
                self.assertEqual(out, "")
                self.assertEqual(code, 0)

    def test_each_climbing_include_is_named_by_file_and_line(self):
        cases = [
            ("velmo/catalogue/a.cpp", '\n#include "velmo/online/register_map.h"\n', 2,
             "sits above"),
            ("velmo/state/a.cpp", '#include "velmo/library.h"\n', 1, "sits above"),
            ("velmo/online/a.cpp", '#include "velmo/image/offline_image.h"\n', 1, "sits above"),
            ("velmo/bulk/a.cpp", '#include "velmo/library.h"\n', 1, "sits above"),
            ("commvelmo/a.cpp", '#include "velmo/status/message.h"\n', 1, "sits above"),
            ("velmo/status/status_codes.h", '#include "velmo/catalogue/catalogue.h"\n', 1,
             "sits above"),  # the shared table stays at the drive link's rank
            ("velmo/defaults/a.cpp", '#include "velmo/files/param_file.h"\n', 1, "independent"),
            ("velmo/diagnostics/a.cpp", '#include "velmo/defaults/defaults.h"\n', 1,
             "independent"),
            ("velmo/online/a.cpp", '#include "sim/drive.h"\n', 1, "never include sim/"),
            ("velmo/api/a.cpp", '#include "velmo/jobs/jobs.h"\n', 1, "sits above"),
            ("velmo/jobs/a.cpp", '#include "velmo/library.h"\n', 1, "public headers"),
            ("velmo/jobs/a.cpp", '#include "velmo/bulk/transfer.h"\n', 1, "public headers"),
            ("sim/a.cpp", '#include "commvelmo/state.h"\n', 1, "only sim/ and platform/"),
            ("tools/velmo/a.cpp", '#include "velmo/image/offline_image.h"\n', 1,
             "public headers"),
            ("tools/velmo/a.cpp", '#include "commvelmo/state.h"\n', 1, "public headers"),
            ("velmo/online/a.cpp", "#include <termios.h>\n", 1, "operating-system header"),
            ("sim/a.cpp", "#  include <Windows.h>\n", 1, "operating-system header"),
            ("tools/velmo/a.cpp", "#include <sys/wait.h>\n", 1, "operating-system header"),
            ("velmo/state/a.cpp", '#include "velmo/state/gone.h"\n', 1, "not found"),
            ("velmocom/a.cpp", '#include <windows.h>\n#include "velmo/library.h"\n', 2,
             "public headers only"),
            ("velmocom/a.cpp", '#include "sim/drive.h"\n', 1, "public headers only"),
        ]
        for path, text, line, why in cases:
            with self.subTest(path=path, text=text):
                code, out = run({path: text})
                self.assertEqual(code, 1)
                self.assertIn("%s:%d:" % (path, line), out)
                self.assertIn(why, out)

    def test_a_folder_without_a_rank_fails_until_ranked(self):
        code, out = run({"velmo/newthing/a.cpp": '#include "velmo.h"\n'})
        self.assertEqual(code, 1)
        self.assertIn("velmo/newthing/a.cpp:1: folder has no rank", out)


if __name__ == "__main__":
    unittest.main()
