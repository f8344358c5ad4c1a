import ctypes
import importlib
import sys
from pathlib import Path

import velmo
from velmo import lib
from velmo._prototypes import CALLBACKS, CONSTANTS, PROTOTYPES

ROOT = Path(__file__).resolve().parents[2]


def _generator():
    """The prototype generator of python/tools, imported from its folder."""
    tools = str(ROOT / "python" / "tools")
    if tools not in sys.path:
        sys.path.insert(0, tools)
    return importlib.import_module("gen_prototypes")


def test_prototypes_match_the_headers():
    gen = _generator()
    assert set(PROTOTYPES) == {"Velmo", "CommVelmo", "VelmoJobs"}
    for name, (header, macro) in gen.HEADERS.items():
        declared = [(f, _ctype(gen.to_ctypes(r)), [_ctype(gen.to_ctypes(p)) for p in ps])
                    for f, r, ps in gen.parse_header(header, macro)]
        assert PROTOTYPES[name] == declared, f"{name}: run python/tools/gen_prototypes.py"
        assert CONSTANTS.get(name, {}) == dict(gen.parse_constants(header)), name
        for callback, r, ps in gen.parse_callbacks(header):
            fn = CALLBACKS[callback]
            assert fn._restype_ == _ctype(gen.to_ctypes(r)), callback
            assert list(fn._argtypes_) == [_ctype(gen.to_ctypes(p)) for p in ps], callback
    assert (ROOT / "python" / "velmo" / "_prototypes.py").read_text() == gen.render(), \
        "run python/tools/gen_prototypes.py"


def test_the_parser_reads_known_declarations():
    gen = _generator()
    rows = {f: (r, ps) for f, r, ps in gen.parse_header(*gen.HEADERS["Velmo"])}
    assert rows["GetProp_Velmo"] == ("int32_t", ["const char*", "int32_t*", "double*",
                                                  "double*", "double*", "char*"])
    assert rows["GetVarNum_Velmo"] == ("int32_t", [])
    assert rows["ErrorMessage_Velmo"] == ("void", ["int32_t", "char*"])
    assert rows["SetNode_Velmo"] == ("int32_t", ["uint32_t"])
    jobs = gen.HEADERS["VelmoJobs"][0]
    rows = {f: (r, ps) for f, r, ps in gen.parse_header(*gen.HEADERS["VelmoJobs"])}
    assert rows["VelmoJobs_DiffValues"] == ("int32_t", ["int32_t", "double*", "int32_t*",
                                                         "double*", "int32_t*"])
    assert rows["VelmoJobs_SetProgress"] == ("void", ["VelmoJobsProgressFn", "void*"])
    assert gen.parse_callbacks(jobs) == [
        ("VelmoJobsProgressFn", "void", ["void*", "int32_t", "int32_t", "const char*"])]
    constants = dict(gen.parse_constants(jobs))
    assert constants["VELMO_JOBS_MFG"] == 1 and constants["VELMO_JOBS_E_NO_DRIVE"] == -5
    assert "VELMO_JOBS_H" not in constants and "VELMO_JOBS_API" not in constants


def test_every_function_is_bound_with_its_prototype():
    libs = lib.load()
    for name, rows in PROTOTYPES.items():
        for function, restype, argtypes in rows:
            f = getattr(libs[name], function)
            assert f.restype is restype and f.argtypes == argtypes, function
            assert getattr(lib, function) is f


def _ctype(expression: str):
    """The ctypes type a generated expression such as "POINTER(c_int32)" names."""
    return eval(expression, {"POINTER": ctypes.POINTER, "None": None, **vars(ctypes),
                             **CALLBACKS})


def test_flat_calls_through_the_prototypes():
    buf = ctypes.create_string_buffer(24)
    assert lib.GetVarNum_Velmo() == 159
    assert lib.GetVarName_Velmo(1, buf) == 1 and buf.value == b"AFBDivisorSrc"
    assert lib.GetStdVarName_Velmo(b"kvp", buf) == 1 and buf.value == b"KVP"
    assert velmo.message(20505).startswith("Sending wrong data to FPGA")
    assert lib.VELMO_JOBS_EEPROM == 1 and lib.VelmoJobsProgressFn is CALLBACKS["VelmoJobsProgressFn"]
    assert lib.VelmoJobs_SetScratchNodes(3, 3) == lib.VELMO_JOBS_E_ARGUMENT


def test_status_names_match_the_header():
    gen = _generator()
    codes, contexts = gen.parse_status(gen.STATUS_HEADER)
    assert [(n, int(m)) for n, m in velmo.Status.__members__.items()] == codes, \
        "run python/tools/gen_prototypes.py"
    assert [(n, int(m)) for n, m in velmo.Context.__members__.items()] == contexts, \
        "run python/tools/gen_prototypes.py"
    assert (ROOT / "python" / "velmo" / "_status.py").read_text() == gen.render_status()


def test_the_status_parser_reads_known_names():
    gen = _generator()
    codes, contexts = (dict(rows) for rows in gen.parse_status(gen.STATUS_HEADER))
    assert (codes["SUCCESS"], codes["OUT_OF_RANGE"], codes["CANNOT_OPEN_FILE"]) == (1, 23, 31)
    assert codes["PROGRAM_BLOCK_REFUSED"] == codes["WRONG_ADDRESS"] == 4
    assert "STATUS" not in codes and "STATUS_BASE" not in codes  # the macros are no names
    assert (contexts["LOAD_FROM_FPGA"], contexts["WRITE_FILE"], contexts["LOAD_DEFAULT"]) == (1, 6, 10)
