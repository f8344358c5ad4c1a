"""velmo-sim and `velmo serve` as child processes, for the page's tests.

VELMO_TOOL and VELMO_SIM name the built programs (ctest sets them). Every wait
is bounded; the processes are stopped (SIGTERM, then SIGKILL) at the end.
"""

import http.client
import json
import os
import re
import signal
import subprocess
import tempfile
import time
import urllib.parse

TOOL = os.environ.get("VELMO_TOOL", "velmo")
SIM = os.environ.get("VELMO_SIM", "velmo-sim")
PORT_NUMBER = 9  # the tool's port number pointed at the virtual drive


def _wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise TimeoutError("timed out waiting for " + what)


def _stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=10)


class Served:
    """A virtual drive (with its exchanges traced to a file) and the page's
    server on it."""

    def __init__(self, folder, sim_args=(), serve_args=(), tool_args=()):
        self.folder = folder
        self.trace_path = os.path.join(folder, "sim-trace.txt")
        link = os.path.join(folder, "link")
        self._trace = open(self.trace_path, "w")
        self.sim = subprocess.Popen([SIM, "--trace", "--link-file", link, *sim_args],
                                    stdout=subprocess.DEVNULL, stderr=self._trace)
        device = _wait_for(lambda: _read_line(link), 10, "velmo-sim")
        # The page journals every change: into the test's folder, never the
        # user's own state folder.
        env = dict(os.environ, **{"VELMO_COM%d" % PORT_NUMBER: device,
                                  "XDG_STATE_HOME": os.path.join(folder, "state")})
        self._err = open(os.path.join(folder, "serve-stderr.txt"), "w")
        self.server = subprocess.Popen([TOOL, *tool_args, "--port", str(PORT_NUMBER), "serve",
                                        *serve_args],
                                       stdout=subprocess.PIPE, stderr=self._err, env=env, text=True)
        self.url = self.server.stdout.readline().strip()
        if not self.url.startswith("http://"):
            self.close()
            raise RuntimeError("velmo serve printed no address: " + self.stderr())
        parts = urllib.parse.urlsplit(self.url)
        self.host, self.port = parts.hostname, parts.port
        self.token = urllib.parse.parse_qs(parts.query)["token"][0]

    def stderr(self):
        self._err.flush()
        with open(self._err.name) as f:
            return f.read()

    def exchanges(self):
        """How many exchanges the virtual drive has answered so far."""
        self._trace.flush()
        with open(self.trace_path) as f:
            return sum(1 for _ in f)

    def request(self, method, path, body=None, headers=None, auth=True, change_header=True,
                host=None, timeout=60):
        """(status, headers, body bytes) of one request on a fresh connection."""
        h = {}
        if auth:
            h["Authorization"] = "Bearer " + self.token
        if change_header and method not in ("GET", "HEAD"):
            h["X-Velmo-Request"] = "1"
        h["Host"] = host or "%s:%d" % (self.host, self.port)
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
            h["Content-Type"] = "application/json"
        elif isinstance(body, str):
            body = body.encode()
        h.update(headers or {})
        h = {k: v for k, v in h.items() if v is not None}
        connection = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        try:
            connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            for k, v in h.items():
                connection.putheader(k, v)
            if body is not None and "Transfer-Encoding" not in h:
                connection.putheader("Content-Length", str(len(body)))
            connection.endheaders()
            if body is not None:
                connection.send(body)
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def json(self, method, path, body=None, **kw):
        status, _, data = self.request(method, path, body, **kw)
        return status, json.loads(data) if data else None

    def close(self):
        _stop(self.server)
        _stop(self.sim)
        self._trace.close()
        self._err.close()


def _read_line(path):
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return None
    return text.strip() if text.endswith("\n") else None


def read_events(served, names, count, timeout=20):
    """The first `count` sample events of the stream, with their ids and the
    time each arrived."""
    connection = http.client.HTTPConnection(served.host, served.port, timeout=timeout)
    connection.putrequest("GET", "/api/stream?names=" + names, skip_host=True)
    connection.putheader("Host", "%s:%d" % (served.host, served.port))
    connection.putheader("Authorization", "Bearer " + served.token)
    connection.endheaders()
    response = connection.getresponse()
    events, current = [], {}
    deadline = time.monotonic() + timeout
    try:
        while len(events) < count and time.monotonic() < deadline:
            line = response.readline().decode().rstrip("\n")
            if line.startswith("id: "):
                current["id"] = int(line[4:])
            elif line.startswith("data: "):
                current["data"] = json.loads(line[6:])
            elif line == "" and "id" in current:
                current["arrived"] = time.monotonic()
                events.append(current)
                current = {}
            elif line == "":
                current = {}
    finally:
        connection.close()
    return response, events


PARAM_LINE = re.compile(r"^\s*([A-Za-z][A-Za-z0-9_]*)[ \t=]")
