"""Python access to the Velmo drive parameter database.

    from velmo import Drive, Node, VelmoError

    with Drive.sim(model=28) as drive:
        drive["KVP"] = 0.08
        print(drive.text("OpMode"))

:mod:`velmo.lib` holds the flat C functions one to one.
"""
from ._status import Context, Status
from .drive import Drive, Node, VirtualDrive, sim_program
from .errors import UnknownVariable, VelmoError, check, message
from .jobs import DiffRow, ParameterFileWarning
from .params import Prop, is_variable, variable_names

__all__ = ["Context", "DiffRow", "Drive", "Node", "ParameterFileWarning", "Prop", "Status",
           "UnknownVariable", "VelmoError", "VirtualDrive", "check", "is_variable", "message",
           "sim_program", "variable_names"]
__version__ = "2.10.2.0"
