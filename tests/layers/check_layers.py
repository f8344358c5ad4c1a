#!/usr/bin/env python3
"""The include ladder of the sources: each folder includes only what lies beneath it.

Reads every #include line of the sources under platform/, commvelmo/, velmo/,
sim/ and tools/ and prints one line per offending include (file:line: why).
Exits 1 when there is any, and also when a source folder has no rank yet, so
a new folder cannot slip past: give it a rank in RANKS first.

Usage: check_layers.py <source root>
"""

import os
import re
import sys

# Rank of each folder (longest matching prefix wins). A file may include
# headers of its own rank or lower ones; the public headers in include/ are
# open to everyone.
RANKS = [
    ("platform/", 0),
    ("commvelmo/", 1),
    ("velmo/status/", 2),
    ("velmo/catalogue/", 2),
    ("velmo/state/", 3),
    ("velmo/online/", 4),
    ("velmo/image/", 5),
    ("velmo/defaults/", 6),
    ("velmo/files/", 6),
    ("velmo/bulk/", 6),
    ("velmo/diagnostics/", 6),
    ("velmo/motordata/", 6),
    ("velmo/programming/", 6),
    ("velmo/connection/", 6),
    ("velmo/api/", 7),
    ("velmo/library.", 7),
    ("velmo/module/", 7),
    ("velmo/CMakeLists.txt", 7),
    # The set sequences above the exports, in a library of their own.
    ("velmo/jobs/", 8),
]

# The jobs layer runs on libVelmo's exports: of the library it includes only
# the public headers, its own folder and the operating-system seam.
JOBS = "velmo/jobs/"

# The subsystems above the image stay independent of each other, except that a
# later one of this chain may use an earlier one.
SUBSYSTEM_CHAIN = ["velmo/defaults/", "velmo/files/", "velmo/bulk/"]

# The virtual drive knows nothing of the libraries.
SIM_MAY_INCLUDE = ("sim/", "platform/")

# The tool works through the public headers and the jobs layer; these internal
# headers are what it still reaches beneath them. Shrink this list, do not grow it.
TOOL_ALLOWED = {
    "commvelmo/fieldbus_seam.h",
    "commvelmo/serial_seam.h",
    "commvelmo/trace.h",
    "platform/environment.h",
    "platform/messages.h",  # the receiver of the flash progress messages
    "platform/process.h",   # a worker process per serial port for the bus commands
    "platform/pty.h",       # Ctrl-C during the bus commands; serve waits for the termination signal
    "platform/random.h",    # serve's access token and browser start
    "platform/run_program.h",  # the browser that prints a report
    "platform/terminal.h",
    "sim/bus_layout.h",
    "sim/drive.h",
    "sim/inprocess_seam.h",
    "sim/pty_server.h",
    "velmo/bulk/progress.h",
    "velmo/catalogue/catalogue.h",
    "velmo/image/enum_rules.h",
    "velmo/image/link_queries.h",
    "velmo/motordata/progress.h",
    "velmo/online/raw_access.h",
    "velmo/state/offline_node.h",
}

# The automation server is Windows-only by nature and sits on top of Velmo:
# it includes the system's COM headers, its own files, the header widl
# generates from its IDL, and of Velmo only the public header.
VELMOCOM_GENERATED = {"VelmoCom.h"}

# Operating-system headers: only platform/ (and velmocom/) include them.
OS_HEADER = re.compile(
    r"^(windows\.h|unistd\.h|termios\.h|fcntl\.h|sys/.*|poll\.h|dlfcn\.h|pthread\.h)$",
    re.IGNORECASE)

SCANNED = ("platform", "commvelmo", "velmo", "velmocom", "sim", "tools")
SOURCE_EXT = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def rank_of(path):
    best = None
    for prefix, rank in RANKS:
        if path == prefix or path.startswith(prefix):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, rank)
    return best


def chain_position(path):
    for i, prefix in enumerate(SUBSYSTEM_CHAIN):
        if path.startswith(prefix):
            return i
    return None


def resolve(root, name):
    """The project path of a quoted include, or None when it is not the project's."""
    if os.path.isfile(os.path.join(root, "include", name)):
        return "include/" + name
    if os.path.isfile(os.path.join(root, name)):
        return name
    return None


def check_velmo_include(src, target):
    """Why a library file may not include target, or None."""
    if target.startswith("include/"):
        return None
    if target.startswith(("sim/", "tools/", "tests/")):
        return "the libraries never include " + target.split("/")[0] + "/"
    if src.startswith(JOBS) and not target.startswith((JOBS, "platform/")):
        return "the jobs layer uses the public headers, its own folder and platform/ only"
    own = rank_of(src)
    other = rank_of(target)
    if other is None:
        return "'%s' lies in a folder without a rank" % target
    if other[1] > own[1]:
        return "'%s' (rank %d) sits above '%s' (rank %d)" % (
            target, other[1], own[0], own[1])
    if other[1] == own[1] == 6 and own[0] != other[0]:
        a, b = chain_position(src), chain_position(target)
        if a is None or b is None or b > a:
            return "'%s' and '%s' are independent subsystems" % (own[0], other[0])
    return None


def check_file(root, path, problems):
    top = path.split("/")[0]
    in_library = top in ("platform", "commvelmo", "velmo")
    if in_library and rank_of(path) is None:
        problems.append("%s:1: folder has no rank; add it to RANKS in "
                        "tests/layers/check_layers.py" % path)
        return
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quote, name = m.groups()
            where = "%s:%d: #include %s%s%s: " % (
                path, number, quote, name, '"' if quote == '"' else ">")
            if top == "velmocom":
                if quote == '"' and name not in VELMOCOM_GENERATED:
                    target = resolve(root, "velmocom/" + name) and "velmocom/" + name
                    target = target or resolve(root, name)
                    if target is None or not target.startswith(("velmocom/", "include/")):
                        problems.append(where + "the automation server uses its own files and "
                                        "the public headers only")
                continue
            if quote == "<":
                if top != "platform" and OS_HEADER.match(name):
                    problems.append(where + "operating-system header outside platform/")
                continue
            target = resolve(root, name)
            if target is None:
                problems.append(where + "not found under the source root or include/")
                continue
            if top == "sim":
                if not target.startswith(SIM_MAY_INCLUDE):
                    problems.append(where + "the virtual drive uses only sim/ and platform/")
            elif top == "tools":
                if not (target.startswith(("tools/", "include/", JOBS)) or target in TOOL_ALLOWED):
                    problems.append(where + "the tool uses the public headers "
                                    "(internal ones only from TOOL_ALLOWED)")
            else:
                why = check_velmo_include(path, target)
                if why:
                    problems.append(where + why)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    problems = []
    for top in SCANNED:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_EXT):
                    rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                    check_file(root, rel, problems)
    for p in problems:
        print(p)
    if problems:
        print("%d include(s) break the ladder" % len(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
