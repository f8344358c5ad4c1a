"""Status names on the errors the package raises."""
import pytest

import velmo
from velmo import Context, Status, VelmoError, lib


@pytest.mark.parametrize("code, status, context, item", [
    (23, Status.OUT_OF_RANGE, None, 0),
    (60031, Status.CANNOT_OPEN_FILE, Context.WRITE_FILE, 0),
    (20505, Status.WRONG_DATA_TO_FPGA, Context.SEND_TO_FPGA, 5),
    (101523, Status.OUT_OF_RANGE, Context.LOAD_DEFAULT, 15),
    (0, Status.NO_RESPONSE, None, 0),
    (14, None, None, 0),      # a base without a name
    (110023, Status.OUT_OF_RANGE, None, 0),  # a context without a name
    (-5, None, None, 0),      # truncated toward zero, as the libraries divide
])
def test_errors_carry_the_parts_of_their_code(code, status, context, item):
    e = VelmoError(code, "f")
    assert (e.code, e.status, e.context, e.item) == (code, status, context, item)
    assert e.message == velmo.message(code)


def test_a_failed_call_raises_its_status():
    with pytest.raises(VelmoError) as raised:
        velmo.check(lib.SetNode_Velmo(7), "SetNode_Velmo")
    assert raised.value.status is Status.OUT_OF_RANGE
    assert raised.value.status == 23 and raised.value.code == 23
    velmo.check(Status.SUCCESS)  # success passes, by name or number


def test_aliases_name_the_same_base():
    assert Status.PROGRAM_BLOCK_REFUSED is Status.WRONG_ADDRESS
    assert Status(4) is Status.WRONG_ADDRESS
