"""What a drive holds, read raw, to tell exactly what a job changed.

A snapshot is the drive's setting registers and its whole EEPROM, read
through the raw register and cell access (no variable conversion in
between). Registers the drive moves by itself, and those through which the
host talks to the EEPROM, the feedback device, the motor and coefficient
memories, the fault history and the programming port, hold whatever the last
exchange left and are not settings: they stay out.
"""
from __future__ import annotations

from typing import Dict, List, NamedTuple, Set, Tuple

# Refreshed by the drive: temperatures, feedback, bus voltage, inputs, faults,
# status (logic version with the turn count in 30, fault pointer in 54).
LIVE = {0, 20, 28, 29, 30, 31, 38, 45, 46, 47, 49, 51, 54, 55, 56, 57, 63, 67,
        68, 69, 70, 71, 72, 73, 86, 87, 119, 120}
# Exchange registers: EEPROM command and result (17-19, 26, 27, 58), feedback
# device (22-24), motor memory and coefficient select (42-44, 108), fault
# history data (62), fault clear (75), programming port (77).
EXCHANGE = {17, 18, 19, 22, 23, 24, 26, 27, 42, 43, 44, 58, 62, 75, 77, 108}
SETTINGS = [r for r in range(128) if r not in LIVE | EXCHANGE]

# Registers that hold one variable alone, for the cases that change one.
REGISTER_OF = {"KVP": 16, "KVFF": 21, "KVI": 52, "KPP": 61, "HstSet": 39}


class Snapshot(NamedTuple):
    registers: Dict[int, int]          # setting register -> value
    eeprom: List[Tuple[int, int]]      # cell -> (tag, data)


def snapshot(drive=None) -> Snapshot:
    """The setting registers and EEPROM of the drive on the open link (of
    ``drive``, or whichever link this process has open)."""
    import velmo.drive

    regs = velmo.drive.read_registers()
    return Snapshot({r: regs[r] for r in SETTINGS}, velmo.drive.read_eeprom())


class Changes(NamedTuple):
    registers: Set[int]   # setting registers whose value changed
    cells: Set[int]       # EEPROM cells whose tag or data changed
    tags: Set[int]        # the register tags those cells carry, before or after


def changes(before: Snapshot, after: Snapshot) -> Changes:
    regs = {r for r in SETTINGS if before.registers[r] != after.registers[r]}
    cells = {c for c in range(len(before.eeprom)) if before.eeprom[c] != after.eeprom[c]}
    tags = {before.eeprom[c][0] for c in cells} | {after.eeprom[c][0] for c in cells}
    return Changes(regs, cells, tags)


def parameter_lines(path) -> List[Tuple[str, str]]:
    """(name, value text) of a parameter file's lines after its four header lines."""
    out = []
    lines = [ln for ln in open(path, encoding="latin-1").read().splitlines()
             if ln.strip() and not ln.lstrip().startswith("#")]
    for line in lines[4:]:
        name, _, rest = line.partition("=")
        out.append((name.strip(), rest.strip().split()[0] if rest.strip() else ""))
    return out


def rewrite(path, target, values: Dict[str, str], only: bool = False) -> None:
    """Copies parameter file ``path`` to ``target`` with ``values`` in place of
    the lines of those names; with ``only``, the header and those lines alone."""
    lines = open(path, encoding="latin-1").read().splitlines()
    out, header, seen = [], 0, set()
    for line in lines:
        if header < 4:
            out.append(line)
            if line.strip() and not line.lstrip().startswith("#"):
                header += 1
            continue
        name = line.partition("=")[0].strip()
        if name in values:
            if name not in seen:
                out.append(f"{name:<16} = {values[name]}")
                seen.add(name)
        elif not only:
            out.append(line)
    missing = set(values) - seen
    assert not missing, f"{path} has no line for {sorted(missing)}"
    with open(target, "w", encoding="latin-1") as f:
        f.write("\n".join(out) + "\n")
