"""The page's JSON interface and its access rules, over a real socket, on
the virtual drive over a pseudo-terminal."""

import json
import os
import signal
import subprocess
import threading
import time

import pytest

from serve_support import PARAM_LINE, TOOL, Served, read_events


def kvp(served):
    status, body = served.json("GET", "/api/vars/KVP")
    assert status == 200
    return body["value"]


# --- the endpoints ----------------------------------------------------------

def test_address_is_loopback_with_a_fresh_token(served):
    assert served.url.startswith("http://127.0.0.1:")
    assert len(served.token) == 32


def test_drive_header(served):
    status, d = served.json("GET", "/api/drive")
    assert status == 200
    assert d["link"] is True
    assert d["model"] == 28 and d["modelText"]
    assert d["firmware"] == "3.2B" and d["serial"]
    assert d["logic"] == 3
    assert d["opModeText"] and d["controlMode"] in ("torque", "velocity", "position")
    assert d["faultText"] == "No Fault"


def test_catalogue_with_units_limits_and_kinds(served):
    status, rows = served.json("GET", "/api/vars")
    assert status == 200
    assert len(rows) == 159
    by_name = {r["name"]: r for r in rows}
    for r in rows:
        assert set(r) >= {"name", "value", "unit", "text", "choices", "min", "max", "default",
                          "readOnly", "enabled", "dynamic"}
    k = by_name["KVP"]
    assert k["unit"] == "Arms/rad/sec" and k["group"] == "user"
    assert k["min"] < k["default"] < k["max"]
    op = by_name["OpMode"]
    # The choices are those valid for the drive; its present value may be
    # another one (set by its switches), shown by its text.
    assert op["text"] and {c["text"] for c in op["choices"]} >= {"Velocity"}
    assert by_name["VBus"]["dynamic"] is True
    assert by_name["VerLW"]["value"] == "3.2B"


def test_write_reads_back_and_refusal_is_422(served):
    status, v = served.json("PUT", "/api/vars/KVP", {"value": 0.08})
    assert status == 200 and v["value"] == pytest.approx(0.08, rel=1e-3)
    status, v = served.json("PUT", "/api/vars/kvp", {"value": 1e9})
    assert status == 422
    assert v["code"] == 23 and v["message"] == "Data is out of range"
    assert kvp(served) == pytest.approx(0.08, rel=1e-3)
    status, v = served.json("PUT", "/api/vars/KVP", {"value": 0.064})
    assert status == 200


def test_choice_by_text(served):
    _, op = served.json("GET", "/api/vars/OpMode")
    other = next(c for c in op["choices"] if c["value"] != op["value"])
    status, v = served.json("PUT", "/api/vars/OpMode", {"text": other["text"]})
    assert status == 200 and v["value"] == other["value"] and v["text"] == other["text"]
    status, v = served.json("PUT", "/api/vars/OpMode", {"text": "no such mode"})
    assert status == 422
    status, v = served.json("PUT", "/api/vars/OpMode", {"value": op["value"]})
    assert status == 200 and v["value"] == op["value"]


@pytest.mark.parametrize("path,status", [
    ("/api/vars/NoSuchVariable", 404),
    ("/api/stream?names=VBus,NoSuch", 400),
    ("/api/stream?names=SerialNum", 400),
    ("/api/stream?names=", 400),
])
def test_unknown_names(served, path, status):
    assert served.request("GET", path)[0] == status


def test_stream_sends_numbered_samples_in_batches(served):
    response, events = read_events(served, "VBus,IFB,VelFB,HSTemp", 40)
    assert response.status == 200
    assert response.getheader("Content-Type").startswith("text/event-stream")
    assert len(events) == 40
    ids = [e["id"] for e in events]
    assert ids == sorted(ids) and len(set(ids)) == len(ids)
    for e in events:
        assert set(e["data"]["values"]) == {"VBus", "IFB", "VelFB", "HSTemp"}
    times = [e["data"]["t"] for e in events]
    assert times == sorted(times) and times[-1] > times[0]
    # Several samples arrive together: the server batches them.
    arrivals = [e["arrived"] for e in events]
    assert sum(1 for a, b in zip(arrivals, arrivals[1:]) if b - a < 0.005) >= 10


def test_faults_newest_first(served):
    status, faults = served.json("GET", "/api/faults")
    assert status == 200 and isinstance(faults, list)
    for f in faults:
        assert f["text"] and f["code"] > 0


def _file_lines(text):
    return [l for l in text.splitlines() if PARAM_LINE.match(l)]


def test_backup_diff_restore_only_ticked(served):
    status, headers, file = served.request("GET", "/api/backup")
    assert status == 200
    name = headers["Content-Disposition"]
    assert "attachment" in name and "VS060-000001_" in name
    text = file.decode()
    assert any(l.startswith("KVP") for l in text.splitlines())
    status, rows = served.json("POST", "/api/diff", text, headers={"Content-Type": "text/plain"})
    assert status == 200 and rows == []

    _, held = served.json("PUT", "/api/vars/KVP", {"value": 0.1})
    served.json("PUT", "/api/vars/KVI", {"value": 0.3})
    status, rows = served.json("POST", "/api/diff", text)
    names = {r["name"]: r for r in rows}
    assert status == 200 and set(names) >= {"KVP", "KVI"}
    assert float(names["KVP"]["drive"]) == pytest.approx(held["value"], rel=1e-4)
    assert names["KVP"]["unit"] == "Arms/rad/sec"

    status, report = served.json("POST", "/api/restore?only=KVP", text)
    assert status == 200 and [c["name"] for c in report["changed"]] == ["KVP"]
    status, rows = served.json("POST", "/api/diff", text)
    assert status == 200 and "KVP" not in {r["name"] for r in rows}
    assert "KVI" in {r["name"] for r in rows}

    status, report = served.json("POST", "/api/restore", text)
    assert status == 200
    status, rows = served.json("POST", "/api/diff", text)
    assert status == 200 and rows == []


def _file_values(text):
    values = {}
    for line in text.splitlines():
        m = PARAM_LINE.match(line)
        if m and "=" in line:
            values[m.group(1)] = line.split("=", 1)[1].split()[0]
    return values


def test_store_puts_the_live_set_into_the_eeprom_unchanged_otherwise(served):
    status, _, before = served.request("GET", "/api/backup")
    assert status == 200
    _, held = served.json("PUT", "/api/vars/KVP", {"value": 0.08})
    status, body = served.json("POST", "/api/store", "")
    assert status == 200 and body["stored"] is True
    status, _, after = served.request("GET", "/api/backup")
    a, b = _file_values(before.decode()), _file_values(after.decode())
    assert float(b["KVP"]) == pytest.approx(held["value"], rel=1e-4)
    assert {k for k in a if a[k] != b.get(k)} == {"KVP"}
    served.json("PUT", "/api/vars/KVP", {"value": float(a["KVP"])})
    assert served.json("POST", "/api/store", "")[0] == 200


# --- the change journal -----------------------------------------------------

def _history(folder, *names):
    done = subprocess.run([TOOL, "--journal", folder, "history", "--json", *names],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def test_every_write_from_the_page_is_journaled(tmp_path):
    folder = str(tmp_path / "journal")
    s = Served(str(tmp_path), tool_args=["--journal", folder])
    try:
        old = kvp(s)
        status, v = s.json("PUT", "/api/vars/KVP", {"value": 0.09})
        assert status == 200
        (entry,) = _history(folder, "KVP")
        assert entry["command"] == "serve set" and entry["where"] == "live"
        assert float(entry["old"]) == pytest.approx(old) and entry["oldRaw"]
        assert float(entry["new"]) == v["value"] and entry["status"] == 1
        assert entry["serial"] == "VS060-000001" and entry["unit"] == "Arms/rad/sec"

        # A refused write is journaled as refused; the value stays.
        assert s.json("PUT", "/api/vars/KVP", {"value": 1e9})[0] == 422
        refused = _history(folder, "KVP")[0]
        assert refused["status"] == 23 and refused["detail"] == "refused"
        assert float(refused["old"]) == v["value"]

        # The store journals what it changed in the EEPROM, variable by variable.
        assert s.json("POST", "/api/store", "")[0] == 200
        stored = [e for e in _history(folder) if e["command"] == "serve store"]
        assert [(e["name"], e["where"]) for e in stored] == [("KVP", "eeprom")]
        assert float(stored[0]["old"]) == pytest.approx(old)

        # A restore of ticked rows journals only those, old value first.
        _, _, backup = s.request("GET", "/api/backup")
        s.json("PUT", "/api/vars/KVI", {"value": 0.31})
        _, held = s.json("PUT", "/api/vars/KVP", {"value": 0.07})
        assert s.json("POST", "/api/restore?only=KVP", backup.decode())[0] == 200
        restored = [e for e in _history(folder) if e["command"] == "serve restore"]
        assert {e["name"] for e in restored} == {"KVP"}
        assert {e["where"] for e in restored} == {"live"}
        assert float(restored[0]["old"]) == held["value"]
        assert "from the page" in restored[0]["detail"]
    finally:
        s.close()
    # Nothing went into the state folder while --journal named another.
    assert not (tmp_path / "state").exists()


def test_no_journal_keeps_nothing(tmp_path):
    s = Served(str(tmp_path), tool_args=["--no-journal"])
    try:
        assert s.json("PUT", "/api/vars/KVP", {"value": 0.09})[0] == 200
        assert s.json("POST", "/api/store", "")[0] == 200
    finally:
        s.close()
    assert not (tmp_path / "state").exists()
    assert _history(str(tmp_path / "state" / "velmo")) == []


def test_a_journal_that_cannot_be_written_stops_the_change(tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("")
    s = Served(str(tmp_path), tool_args=["--journal", str(blocker / "journal")])
    try:
        old = kvp(s)
        status, body = s.json("PUT", "/api/vars/KVP", {"value": old * 2})
        assert status == 500 and "journal" in body["message"]
        assert s.json("POST", "/api/store", "")[0] == 500
        assert kvp(s) == old
    finally:
        s.close()


def test_the_state_folder_is_the_default_journal(tmp_path):
    s = Served(str(tmp_path))
    try:
        assert s.json("PUT", "/api/vars/KVP", {"value": 0.085})[0] == 200
    finally:
        s.close()
    (entry,) = _history(str(tmp_path / "state" / "velmo"))
    assert entry["name"] == "KVP" and entry["command"] == "serve set"


@pytest.mark.parametrize("body,status", [
    ("", 400),
    ("not\0a file", 400),
    ("Drive--Orvex_Base_Unit--User\nnot a header\n", 422),
])
def test_bad_parameter_files(served, body, status):
    assert served.request("POST", "/api/diff", body)[0] == status


# --- the access rules: each refusal, its status, and nothing sent to the drive

def _chunked(size):
    chunk = b"x" * 4096
    body = b""
    for _ in range(size // len(chunk)):
        body += b"1000\r\n" + chunk + b"\r\n"
    return body + b"0\r\n\r\n"


REFUSALS = [
    # (what, method, path, body, request keywords, status)
    ("no token", "GET", "/api/vars/KVP", None, dict(auth=False), 401),
    ("no token on a write", "PUT", "/api/vars/KVP", {"value": 0.2}, dict(auth=False), 401),
    ("wrong token", "PUT", "/api/vars/KVP", {"value": 0.2},
     dict(auth=False, headers={"Authorization": "Bearer " + "0" * 32}), 401),
    ("token in the query of a call", "PUT", "/api/vars/KVP?token=TOKEN", {"value": 0.2},
     dict(auth=False), 401),
    ("wrong token in the page address", "GET", "/?token=" + "1" * 32, None, dict(auth=False), 401),
    ("cookie of another name", "GET", "/api/drive", None,
     dict(auth=False, headers={"Cookie": "velmo_token=TOKEN"}), 401),
    ("foreign Host", "PUT", "/api/vars/KVP", {"value": 0.2}, dict(host="evil.example:PORT"), 403),
    ("Host of another port", "GET", "/api/drive", None, dict(host="127.0.0.1:1"), 403),
    ("no Host", "GET", "/api/drive", None, dict(host=""), 403),
    ("foreign Origin", "PUT", "/api/vars/KVP", {"value": 0.2},
     dict(headers={"Origin": "http://evil.example"}), 403),
    ("Origin of another port", "POST", "/api/restore", "x",
     dict(headers={"Origin": "http://127.0.0.1:1"}), 403),
    ("no custom header on a write", "PUT", "/api/vars/KVP", {"value": 0.2},
     dict(change_header=False), 403),
    ("no custom header on a restore", "POST", "/api/restore", "x", dict(change_header=False), 403),
    ("no custom header on a store", "POST", "/api/store", None, dict(change_header=False), 403),
    ("custom header of another value", "POST", "/api/reset", None,
     dict(change_header=False, headers={"X-Velmo-Request": "yes"}), 403),
    ("a preflight", "OPTIONS", "/api/vars/KVP", None, dict(change_header=False), 403),
    ("oversized write", "PUT", "/api/vars/KVP", '{"value": 0.2, "pad": "' + "x" * 5000 + '"}', {}, 413),
    ("oversized restore", "POST", "/api/restore", "KVP 0.2\n" * 9000, {}, 413),
    ("chunked restore", "POST", "/api/restore", _chunked(80 * 1024),
     dict(headers={"Transfer-Encoding": "chunked"}), 411),
    ("malformed JSON", "PUT", "/api/vars/KVP", '{"value": 0.2', {}, 400),
    ("value not a number", "PUT", "/api/vars/KVP", {"value": "0.2"}, {}, 400),
    ("value and text", "PUT", "/api/vars/KVP", {"value": 0.2, "text": "x"}, {}, 400),
    ("restore of nothing", "POST", "/api/restore", "", {}, 400),
    ("restore of a binary", "POST", "/api/restore", b"\x00\x01KVP 0.2\n", {}, 400),
    ("restore of no name", "POST", "/api/restore?only=,", "KVP 0.2\n", {}, 400),
    ("restore of an unknown name", "POST", "/api/restore?only=NoSuch", "KVP 0.2\n", {}, 400),
]


@pytest.mark.parametrize("what,method,path,body,kw,status", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_refusals_reach_nothing(served, what, method, path, body, kw, status):
    before_value = kvp(served)
    kw = dict(kw)
    path = path.replace("TOKEN", served.token)
    if "host" in kw:
        kw["host"] = kw["host"].replace("PORT", str(served.port)) or None
        if kw["host"] is None:
            kw["headers"] = {"Host": None}
    if "headers" in kw:
        kw["headers"] = {k: (v.replace("TOKEN", served.token) if isinstance(v, str) else v)
                         for k, v in kw["headers"].items()}
    exchanges = served.exchanges()
    got, headers, data = served.request(method, path, body, **kw)
    time.sleep(0.05)
    assert got == status, data
    assert served.exchanges() == exchanges, "the refused request reached the drive"
    assert not any(k.lower().startswith("access-control-") for k in headers)
    assert kvp(served) == before_value


def test_page_load_trades_the_token_for_a_strict_cookie(served):
    status, headers, _ = served.request("GET", "/?token=" + served.token, auth=False)
    assert status == 303 and headers["Location"] == "/"
    cookie = headers["Set-Cookie"]
    assert "HttpOnly" in cookie and "SameSite=Strict" in cookie
    pair = cookie.split(";")[0]
    status, headers, page = served.request("GET", "/", auth=False, headers={"Cookie": pair})
    assert status == 200 and b"<title>" in page
    policy = headers["Content-Security-Policy"]
    assert "frame-ancestors 'none'" in policy and "unsafe-inline" not in policy
    assert b"<script>" not in page and b"onclick" not in page
    status, _, _ = served.request("GET", "/uplot.js", auth=False, headers={"Cookie": pair})
    assert status == 200
    # localhost names the loopback address too.
    assert served.request("GET", "/api/drive", host="localhost:%d" % served.port)[0] == 200


def test_second_transfer_is_409(tmp_path):
    # A slow drive, so that the first transfer is still running.
    s = Served(str(tmp_path), sim_args=["--reply-delay", "4"])
    try:
        result = {}
        first = threading.Thread(target=lambda: result.update(
            backup=s.request("GET", "/api/backup", timeout=120)[0]))
        first.start()
        time.sleep(0.5)
        status, body = s.json("POST", "/api/diff", "Drive--Orvex_Base_Unit--User\n")
        assert status == 409 and body["message"]
        # The stream reports the running transfer's progress.
        connection, response = _open_stream(s)
        progress = []
        deadline = time.monotonic() + 10
        try:
            while time.monotonic() < deadline and len(progress) < 3:
                line = response.readline().decode()
                if line.startswith("event: progress"):
                    progress.append(json.loads(response.readline().decode()[6:]))
        finally:
            connection.close()
        assert any(p["job"] == "backup" and p["total"] > 0 for p in progress), progress
        first.join(timeout=150)
        assert result["backup"] == 200
    finally:
        s.close()


def test_other_address_warns(tmp_path):
    s = Served(str(tmp_path), serve_args=["--http", "0.0.0.0:0"])
    try:
        assert "warning" in s.stderr()
        status, _, _ = s.request("GET", "/api/drive", host="127.0.0.1:%d" % s.port)
        assert status == 200
        status, _, _ = s.request("GET", "/api/drive", host="rebound.example:%d" % s.port)
        assert status == 403
    finally:
        s.close()


def test_link_lost_and_back(tmp_path):
    s = Served(str(tmp_path))
    try:
        assert s.json("GET", "/api/drive")[0] == 200
        os.kill(s.sim.pid, signal.SIGSTOP)  # the drive stops answering
        try:
            status, body = s.json("GET", "/api/drive")
            assert status == 503 and body["link"] is False
            response, events = read_events(s, "VBus", 1, timeout=5)
            assert events == []
        finally:
            os.kill(s.sim.pid, signal.SIGCONT)
        status, body = s.json("GET", "/api/drive")
        assert status == 200 and body["link"] is True
        assert s.json("GET", "/api/vars/KVP")[0] == 200
    finally:
        s.close()


def _open_stream(served):
    import http.client
    c = http.client.HTTPConnection(served.host, served.port, timeout=10)
    c.putrequest("GET", "/api/stream?names=VBus", skip_host=True)
    c.putheader("Host", "%s:%d" % (served.host, served.port))
    c.putheader("Authorization", "Bearer " + served.token)
    c.endheaders()
    r = c.getresponse()
    return c, r


def test_open_streams_are_limited_and_freed(served):
    held = [_open_stream(served) for _ in range(3)]
    try:
        assert all(r.status == 200 for _, r in held)
        _, extra = _open_stream(served)
        assert extra.status == 503
        # Other requests still find a worker.
        assert served.json("GET", "/api/vars/KVP")[0] == 200
    finally:
        for c, _ in held:
            c.close()
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        c, r = _open_stream(served)
        c.close()
        if r.status == 200:
            break
        time.sleep(0.2)
    assert r.status == 200


def test_motor_data(tmp_path):
    s = Served(str(tmp_path), sim_args=["--feedback", "gen2"])
    try:
        status, fields = s.json("GET", "/api/motor")
        assert status == 200
        by_name = {f["name"]: f for f in fields}
        assert len(by_name) == 20 and by_name["MPoles"]["value"]
    finally:
        s.close()


def test_programming_once_at_a_time(tmp_path):
    image = tmp_path / "image.bin"
    image.write_bytes(bytes(range(256)) * 16)
    isc = tmp_path / "a.isc"
    import subprocess
    from serve_support import TOOL
    subprocess.run([TOOL, "flash", "make", "isc", str(image), str(isc)], check=True,
                   stdout=subprocess.DEVNULL, timeout=60)
    text = isc.read_text()
    s = Served(str(tmp_path), sim_args=["--isp-block-delay", "20"])
    try:
        result = {}
        first = threading.Thread(target=lambda: result.update(
            program=s.json("POST", "/api/program?kind=isc", text, timeout=120)))
        first.start()
        time.sleep(1.0)
        status, body = s.json("POST", "/api/program?kind=isc", text)
        assert status == 409
        first.join(timeout=150)
        assert result["program"] == (200, {"programmed": True})
        assert s.json("POST", "/api/program?kind=isc&mode=verify", text) == (200, {"verified": True})
        assert s.json("POST", "/api/program?kind=hex", text)[0] == 400
        status, body = s.json("POST", "/api/program?kind=isc", "not an isc file\n")
        assert status == 422 and body["code"] == 32
    finally:
        s.close()


@pytest.mark.parametrize("sim_args, state", [
    # A silent engine on a drive left as it was: nothing to warn of.
    (["--isp-fail", "block:never"], []),
    # The same on a drive that reads as enabled throughout.
    (["--isp-fail", "block:never", "--script", "20:seq:8"],
     ["the drive is enabled; switch it off and power-cycle it before use"]),
])
def test_failed_programming_says_what_state_the_drive_is_in(tmp_path, sim_args, state):
    image = tmp_path / "image.bin"
    image.write_bytes(bytes(range(256)) * 16)
    isc = tmp_path / "a.isc"
    import subprocess
    from serve_support import TOOL
    subprocess.run([TOOL, "flash", "make", "isc", str(image), str(isc)], check=True,
                   stdout=subprocess.DEVNULL, timeout=60)
    folder = str(tmp_path / "journal")
    s = Served(str(tmp_path), sim_args=sim_args, tool_args=["--journal", folder])
    try:
        status, body = s.json("POST", "/api/program?kind=isc", isc.read_text(), timeout=60)
        assert status == 422 and body["code"] == 16
        assert body["driveState"] == state
        # The run is journaled with the file's checksum, its result and the state.
        (entry,) = _history(folder)
        assert entry["command"] == "serve program" and entry["where"] == "flash"
        assert entry["status"] == 16 and entry["new"] == "a file from the page (.isc)"
        assert entry["detail"].startswith("sha256 ") and all(w in entry["detail"] for w in state)
    finally:
        s.close()
