"""Whole-bus operations: every drive on a row of fieldbus nodes or serial
ports scanned, backed up into one folder, compared with it or restored from
it, each drive matched by its serial number.

    from velmo import bus

    found = bus.scan(ports=[1, 2, 3])
    for drive in found.drives:
        print(drive.address, drive.serial, drive.model_text)
    result = bus.backup("machine-backup", ports=[1, 2, 3])
    if not result.ok:
        for drive in result.failed:
            print(drive.where, drive.message)

The work is libVelmoJobs's whole-bus job, the one the ``velmo bus`` command
runs, so the folder (one parameter file per drive and ``manifest.json`` with
each file's SHA-256) is the same. The drives are worked one after another in
this process; the link of each is opened and closed in turn.

On the fieldbus the motion library is the one ``ZEK_INSTALL_DIR`` or
``ZEK_MDK_DIR`` names when the libraries load. With ``ZEK_MDK_DIR`` naming our
own (``build/default/motion/gen4``) and ``VELMO_SIM_BUS`` a virtual bus such as
``1:28,3:30`` (``VELMO_SIM_BUS_STATE`` a folder keeping its EEPROMs), nodes 1
and 3 answer as drives of their own.
"""
from __future__ import annotations

import ctypes
import json
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Dict, List, Optional, Sequence

from . import lib

__all__ = ["BusResult", "Difference", "DriveResult", "backup", "diff", "restore", "scan"]

def _library() -> ctypes.CDLL:
    """libVelmoJobs, loaded after libVelmo (the jobs run on its state)."""
    return lib.load()["VelmoJobs"]


@dataclass
class Difference:
    """One variable whose value in the backup differs from the drive's."""

    set: str
    name: str
    file: str
    drive: str
    unit: str


@dataclass
class DriveResult:
    """One drive: where it is, who it is, and what the job did with it."""

    link: str
    address: int
    answered: bool
    serial: str
    model: int
    model_text: str
    edition: str
    firmware: str
    logic: int
    fault: int
    fault_text: str
    time: str
    file: str
    sha256: str
    mfg_file: str
    mfg_sha256: str
    status: int
    message: str
    result: str
    differences: List[Difference] = field(default_factory=list)

    @property
    def ok(self) -> bool:
        return self.status == 1

    @property
    def where(self) -> str:
        return f"{self.link} {self.address}"

    @classmethod
    def from_json(cls, item: Dict[str, Any]) -> "DriveResult":
        link = "node" if "node" in item else "port"
        return cls(
            link=link, address=int(item[link]), answered=bool(item.get("answered", False)),
            serial=item.get("serial", ""), model=int(item.get("model", 0)),
            model_text=item.get("model_text", ""), edition=item.get("edition", ""),
            firmware=item.get("firmware", ""), logic=int(item.get("logic", 0)),
            fault=int(item.get("fault", 0)), fault_text=item.get("fault_text", ""),
            time=item.get("time", ""), file=item.get("file", ""), sha256=item.get("sha256", ""),
            mfg_file=item.get("mfg_file", ""), mfg_sha256=item.get("mfg_sha256", ""),
            status=int(item.get("status", -1)), message=item.get("message", ""),
            result=item.get("result", ""),
            differences=[Difference(**d) for d in item.get("differences", [])])


@dataclass
class BusResult:
    """The summary: every drive that answered, the addresses that did not,
    and the backup's drives that were not found (diff, restore)."""

    ok: bool
    drives: List[DriveResult]
    no_answer: List[int]
    missing: List[str]

    @property
    def failed(self) -> List[DriveResult]:
        return [d for d in self.drives if not d.ok]

    def by_serial(self, serial: str) -> Optional[DriveResult]:
        return next((d for d in self.drives if d.serial == serial), None)


def _run(op: str, nodes: Optional[Sequence[int]], ports: Optional[Sequence[int]],
         folder: Optional[str], **options: Any) -> BusResult:
    if (nodes is None) == (ports is None):
        raise ValueError("give either nodes (the fieldbus) or ports (serial), not both")
    request = {"op": op, "link": "node" if nodes is not None else "port",
               "addresses": [int(a) for a in (nodes if nodes is not None else ports or [])]}
    if folder is not None:
        request["dir"] = str(Path(folder))
    request.update(options)
    jobs = _library()
    status = jobs.VelmoJobs_Bus(json.dumps(request).encode())
    size = jobs.VelmoJobs_BusResult(None, 0) + 1
    text = ctypes.create_string_buffer(size)
    jobs.VelmoJobs_BusResult(text, size)
    summary = json.loads(text.value.decode("utf-8", "replace"))
    if status < 0:
        raise ValueError(summary.get("error", "the bus job could not start"))
    return BusResult(ok=bool(summary["ok"]),
                     drives=[DriveResult.from_json(d) for d in summary["drives"]],
                     no_answer=list(summary["no_answer"]), missing=list(summary["missing"]))


def scan(nodes: Optional[Sequence[int]] = None, ports: Optional[Sequence[int]] = None, *,
         baud: int = 19200, controller: int = 0) -> BusResult:
    """Model, firmware, logic version, serial number and fault of each drive."""
    return _run("scan", nodes, ports, None, baud=baud, controller=controller)


def backup(folder: str, nodes: Optional[Sequence[int]] = None,
           ports: Optional[Sequence[int]] = None, *, mfg: bool = False, baud: int = 19200,
           controller: int = 0) -> BusResult:
    """Each drive's EEPROM user set (with ``mfg`` its manufacturing set too)
    into ``folder``, which must be missing or empty."""
    return _run("backup", nodes, ports, folder, mfg=mfg, baud=baud, controller=controller)


def diff(folder: str, nodes: Optional[Sequence[int]] = None,
         ports: Optional[Sequence[int]] = None, *, mfg: bool = False, baud: int = 19200,
         controller: int = 0) -> BusResult:
    """Each drive's EEPROM against its file in ``folder``: the differences
    are in each drive's ``differences``."""
    return _run("diff", nodes, ports, folder, mfg=mfg, baud=baud, controller=controller)


def restore(folder: str, nodes: Optional[Sequence[int]] = None,
            ports: Optional[Sequence[int]] = None, *, mfg: bool = False,
            dry_run: bool = False, baud: int = 19200, controller: int = 0) -> BusResult:
    """Each file of ``folder`` into the drive with its serial number (EEPROM
    and live registers); ``dry_run`` only lists what would be written."""
    return _run("restore", nodes, ports, folder, mfg=mfg, dry_run=dry_run, baud=baud,
                controller=controller)
