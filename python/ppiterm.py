"""The I/O board of ppiterm for test rigs written in Python.

A Board runs one `ppiterm --json session` and sends it one request line per
call, reading back exactly the one answer line that each request gets:

    from ppiterm import Board, BoardError

    with Board("ppiterm --simulate") as board:
        board.init(outputs=[1])
        board.write(1, 0x5A)
        assert board.read(4) == 0x5A

The command that starts ppiterm is the first argument, a list of words or a
string split as a shell splits it; its options (the port, --simulate, ...)
come with it, and the module adds "--json session". A rig on another machine
is reached the same way, for example Board("ssh rig ppiterm"). There is no
daemon and no network of the module's own.

A request that fails raises BoardError, which carries the request's exit
status (as the manual page's EXIT-STATUS lists them: 3 no answer from the
board, 5 a wait that timed out, 6 a self-test that found a fault, 2 a value
refused, ...), ppiterm's German message, the results the request had so far
and the commands of it that did not run.
"""

import json
import shlex
import subprocess

__all__ = ["Board", "BoardError"]


class BoardError(Exception):
    """A request that ended with a status other than 0."""

    def __init__(self, status, message, results=(), not_run=()):
        super().__init__(message)
        self.status = status
        self.message = message
        self.results = list(results)
        self.not_run = list(not_run)

    def __str__(self):
        return f"Status {self.status}: {self.message}"


def _number(value, name):
    # Only whole numbers go into a request line: nothing else can add words.
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    return str(value)


def _faults(results):
    # A self-test's fault has no message of its own in JSON: its report.
    faulty = [r for r in results if r.get("command") == "selftest" and not r["ok"]]
    parts = []
    for r in faulty:
        faults = ", ".join(f"Bit {f['bit']} {f['fault']}" for f in r["faults"])
        parts.append(f"Port {r['from']} → Port {r['to']}: {faults}")
    return "Selbsttest nicht bestanden: " + "; ".join(parts) if parts else ""


class Board:
    """One session of ppiterm, started by `command`."""

    def __init__(self, command="ppiterm"):
        words = shlex.split(command) if isinstance(command, str) else list(command)
        self._process = subprocess.Popen(
            words + ["--json", "session"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
            encoding="utf-8",
        )

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        """Ends the session; returns ppiterm's exit status (that of its worst request)."""
        if self._process.stdin and not self._process.stdin.closed:
            try:
                self._process.stdin.close()
            except BrokenPipeError:
                pass
        status = self._process.wait()
        if self._process.stdout:
            self._process.stdout.close()
        return status

    def request(self, *words):
        """Sends one request of `words`; returns its results, or raises BoardError."""
        line = " ".join(words)
        if "\n" in line or "\r" in line:
            raise ValueError("a request is one line")
        try:
            self._process.stdin.write(line + "\n")
            self._process.stdin.flush()
            answer = self._process.stdout.readline()
        except (BrokenPipeError, ValueError):
            answer = ""
        if not answer:
            status = self._process.wait()
            raise BoardError(status, f"Die Sitzung von ppiterm ist beendet (Status {status}).")
        answer = json.loads(answer)
        if answer["status"] != 0:
            message = "\n".join(answer["errors"]) or _faults(answer["results"])
            raise BoardError(answer["status"], message, answer["results"], answer["not_run"])
        return answer["results"]

    def init(self, outputs=()):
        """Resets the board and programs both 8255: ports in `outputs` are outputs."""
        words = [_number(pn, "port") + "=out" for pn in outputs]
        result = self.request("init", *words)[0]
        return result["ic01"], result["ic02"]

    def read(self, *ports):
        """The value of one port, or a list of the values of several."""
        if not ports:
            raise ValueError("read needs a port")
        values = [r["value"] for r in self.request("read", *(_number(p, "port") for p in ports))]
        return values[0] if len(ports) == 1 else values

    def write(self, port, value, mask=None):
        """Writes `value` to `port` (only the bits of `mask`, where given); returns the new value."""
        words = ["write", _number(port, "port"), _number(value, "value")]
        if mask is not None:
            words += ["--mask", _number(mask, "mask")]
        return self.request(*words)[0]["value"]

    def _bits(self, name, port, bits):
        if not bits:
            raise ValueError(f"{name} needs a bit")
        words = [name, _number(port, "port")] + [_number(bit, "bit") for bit in bits]
        return self.request(*words)[0]["value"]

    def set(self, port, *bits):
        """Sets bits of `port` to 1; returns the new value."""
        return self._bits("set", port, bits)

    def clear(self, port, *bits):
        """Sets bits of `port` to 0; returns the new value."""
        return self._bits("clear", port, bits)

    def toggle(self, port, *bits):
        """Inverts bits of `port`; returns the new value."""
        return self._bits("toggle", port, bits)

    def pulse(self, port, bit, ms):
        """Sets `bit` of `port`, holds it `ms` milliseconds, clears it; returns both values."""
        results = self.request("pulse", _number(port, "port"), _number(bit, "bit"), _number(ms, "ms"))
        return tuple(r["value"] for r in results)

    def sleep(self, ms):
        """Waits `ms` milliseconds inside the session."""
        self.request("sleep", _number(ms, "ms"))

    def wait(self, port, value, mask=None, timeout=None, interval=None):
        """Reads `port` until (value AND mask) is `value`; returns the value read.

        After the time-out (ppiterm's default 10000 ms) BoardError with status 5."""
        words = ["wait", _number(port, "port"), _number(value, "value")]
        for option, given in (("--mask", mask), ("--timeout", timeout), ("--interval", interval)):
            if given is not None:
                words += [option, _number(given, option[2:])]
        return self.request(*words)[0]["value"]

    def watch(self, *ports, duration=None, count=None, interval=None):
        """Reads `ports` for `duration` ms or until `count` changes; returns the lines.

        Each is a dict with "port", "value", "previous" (None in a port's first
        line), "changed", "time" and "seconds"."""
        if not ports:
            raise ValueError("watch needs a port")
        if duration is None and count is None:
            raise ValueError("watch in a session needs duration or count, or it would not end")
        words = ["watch"] + [_number(p, "port") for p in ports]
        for option, given in (("--for", duration), ("--count", count), ("--interval", interval)):
            if given is not None:
                words += [option, _number(given, option[2:])]
        return self.request(*words)

    def selftest(self):
        """Tests the board and its loopback cable; returns one dict per port pair and direction.

        A fault raises BoardError with status 6, the report in its results."""
        return self.request("selftest")
