#!/usr/bin/env python3
"""The program in real X terminals: xterm and rxvt-unicode under Xvfb.

Each terminal starts `ppiterm --simulate` itself (`-e`), answers the
program's start-up queries as it always does (xterm's device attributes take
35 bytes), and is then driven with xdotool like an operator's keyboard. What
it shows is read back from the terminal's own dump of its screen (xterm's
print action, rxvt-unicode's print pipe) and compared row by row with the
screen fixtures of the tests: the first screen must be the port-mode screen
with every port an input, nothing may have reached the board, and a typed key
must act as that key. In the byte entry, the cursor must look different in
insert and in overwrite mode (DECSCUSR: xterm's entry names it Ss,
rxvt-unicode's does not), compared on pictures of the window (ImageMagick's
import and compare).

Usage: real_terminals_test.py PPITERM FIXTURES_DIRECTORY
"""

import os
import subprocess
import sys
import tempfile
import time

TIMEOUT = 30  # seconds for anything to show; generous for a loaded machine


def fixture_rows(directory, name):
    with open(os.path.join(directory, name + ".screen"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    return [line.rstrip(" ") for line in lines[1:26]]


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as reader:
        while not number.endswith(b"\n"):
            byte = reader.read(1)
            if not byte:
                raise RuntimeError("Xvfb ended without a display")
            number += byte
    return server, ":" + number.decode().strip()


class Terminal:
    """One terminal window running the program, its screen dumped on request."""

    def __init__(self, kind, program, arguments, workdir, environment):
        self.kind = kind
        self.dump_path = os.path.join(workdir, kind + ".dump")
        self.environment = environment
        command = program + " " + " ".join(arguments)
        if kind == "xterm":
            argv = ["xterm", "-u8", "-geometry", "80x25",
                    "-xrm", "XTerm*printerCommand: cat > " + self.dump_path,
                    "-xrm", "XTerm*printAttributes: 0",
                    "-xrm", "XTerm*VT100.translations: #override <Key>F12: print()",
                    "-e"] + [program] + arguments
            self.dump_key = "F12"
            window_class = "xterm"
        else:
            argv = ["urxvt", "-geometry", "80x25", "-print-pipe", "cat > " + self.dump_path,
                    "-e"] + [program] + arguments
            self.dump_key = "Print"
            window_class = "urxvt"
        self.command = command
        self.process = subprocess.Popen(argv, env=environment, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class",
                                window_class], env=environment, capture_output=True, text=True,
                               timeout=TIMEOUT, check=True)
        self.window = found.stdout.split()[0]
        self.xdotool("windowfocus", "--sync", self.window)

    def xdotool(self, *arguments):
        subprocess.run(["xdotool"] + list(arguments), env=self.environment, check=True,
                       timeout=TIMEOUT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def press(self, key):
        self.xdotool("windowfocus", "--sync", self.window)
        self.xdotool("key", key)

    def screen(self):
        """The terminal's own dump of its 25 rows, trailing blanks cut."""
        if os.path.exists(self.dump_path):
            os.remove(self.dump_path)
        self.press(self.dump_key)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if os.path.exists(self.dump_path):
                with open(self.dump_path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                rows = text.split("\n")
                if len(rows) > 25:
                    return [row.rstrip(" ") for row in rows[:25]]
            time.sleep(0.05)
        raise AssertionError(self.kind + ": no dump of the screen")

    def wait_for(self, expected, what):
        deadline = time.monotonic() + TIMEOUT
        rows = []
        while time.monotonic() < deadline:
            rows = self.screen()
            if rows == expected:
                return
            time.sleep(0.2)
        raise AssertionError(self.kind + ": " + what + " not shown; the terminal shows:\n" +
                             "\n".join(rows))

    def wait_for_text(self, text, what):
        deadline = time.monotonic() + TIMEOUT
        rows = []
        while time.monotonic() < deadline:
            rows = self.screen()
            if any(text in row for row in rows):
                return
            time.sleep(0.2)
        raise AssertionError(self.kind + ": " + what + " not shown; the terminal shows:\n" +
                             "\n".join(rows))

    def picture(self, name):
        """A picture of the window once the terminal has shown what came."""
        self.screen()  # the dump comes after everything the program wrote before
        path = os.path.join(os.path.dirname(self.dump_path), self.kind + "-" + name + ".png")
        subprocess.run(["import", "-window", self.window, path], env=self.environment,
                       check=True, timeout=TIMEOUT, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return path

    def wait_for_end(self):
        try:
            self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise AssertionError(self.kind + ": the program did not end")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def differing_pixels(first, second, environment):
    result = subprocess.run(["compare", "-metric", "AE", first, second, "null:"],
                            env=environment, capture_output=True, text=True, timeout=TIMEOUT)
    if result.returncode > 1:
        raise AssertionError("compare failed: " + result.stderr)
    return int(float(result.stderr.split()[0]))


def check_entry_cursors(terminal):
    """Overwrite mode (underline) and insert mode (block) look different;
    back in overwrite mode the window is as before. Ends on the transfer
    screen, the byte written."""
    terminal.press("i")
    terminal.wait_for_text("Initialisierung wiederholen", "the initialisation")
    terminal.press("n")
    terminal.wait_for_text("Datenübertragung der Ports", "the transfer screen")
    terminal.press("3")
    terminal.wait_for_text("Datenbyte für den Port eingeben", "the byte entry")
    overwrite = terminal.picture("overwrite")
    terminal.press("Insert")
    insert = terminal.picture("insert")
    terminal.press("Insert")
    overwrite_again = terminal.picture("overwrite-again")
    environment = terminal.environment
    if differing_pixels(overwrite, insert, environment) == 0:
        raise AssertionError(terminal.kind + ": the cursor looks the same in insert and in "
                             "overwrite mode")
    if differing_pixels(overwrite, overwrite_again, environment) != 0:
        raise AssertionError(terminal.kind + ": overwrite mode looks different the second time")
    terminal.press("1")
    terminal.press("Return")
    terminal.wait_for_text("3 X IC01 Port C   Ausgabe  1", "the written byte")


def check_terminal(kind, program, fixtures, workdir, environment):
    trace = os.path.join(workdir, kind + ".trace")
    terminal = Terminal(kind, program, ["--simulate", "--trace", trace], workdir, environment)
    try:
        start = fixture_rows(fixtures, "port_mode_start")
        terminal.wait_for(start, "the port-mode screen with every port an input")
        # Whatever of the answers came late has been read by now: still the
        # same screen, and nothing reached the board.
        time.sleep(1)
        terminal.wait_for(start, "the port-mode screen, a second later,")
        with open(trace, encoding="utf-8") as f:
            accesses = f.read()
        if accesses:
            raise AssertionError(kind + ": the board was accessed:\n" + accesses)
        terminal.press("3")
        terminal.wait_for(fixture_rows(fixtures, "port_mode_after_3"), "port 3 as an output")
        check_entry_cursors(terminal)
        terminal.press("q")
        terminal.wait_for_end()
    finally:
        terminal.close()


def main():
    program, fixtures = sys.argv[1], sys.argv[2]
    server, display = start_xvfb()
    failures = []
    try:
        with tempfile.TemporaryDirectory() as workdir:
            environment = dict(os.environ, DISPLAY=display, LANG="C.UTF-8", LC_ALL="C.UTF-8")
            environment.pop("TERM", None)
            for kind in ("xterm", "rxvt-unicode"):
                try:
                    check_terminal(kind, program, fixtures, workdir, environment)
                    print(kind + ": ok")
                except (AssertionError, subprocess.SubprocessError) as error:
                    failures.append(str(error))
    finally:
        server.terminate()
        server.wait()
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
