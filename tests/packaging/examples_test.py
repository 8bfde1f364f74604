#!/usr/bin/env python3
"""The script examples of the README and the manual page: each is the file in
doc/examples word for word, and each runs on the simulated board as the
documentation says.
  examples_test.py PPITERM SOURCE_DIR"""
import os
import subprocess
import sys
import tempfile

ppiterm, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
failures = []


def roff(text):
    lines = []
    for line in text.rstrip("\n").split("\n"):
        line = line.replace("\\", "\\e").replace("-", "\\-")
        lines.append("\\&" + line if line.startswith((".", "'")) else line)
    return "\n".join(lines)


readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
page = open(os.path.join(source, "doc", "ppiterm.1"), encoding="utf-8").read()

# Each example and what its output must hold.
examples = {
    "test-rig.sh": ["1"],
    "watch-vcd.sh": ["0,0,0,0,0,0,0,0", "1,1,1,1,0,0,0,0"],
    "session.py": ["0 0", "85 85", "255 255"],
    "board.py": ["0 0", "85 85", "255 255", "Status 5"],
}
for name, expected in examples.items():
    path = os.path.join(source, "doc", "examples", name)
    text = open(path, encoding="utf-8").read()
    if text.rstrip("\n") not in readme:
        failures.append(f"{name}: not in the README word for word")
    if roff(text) not in page:
        failures.append(f"{name}: not in the manual page word for word")
    with tempfile.TemporaryDirectory() as directory:
        environment = dict(os.environ)
        board = os.path.join(directory, "board")
        environment["PPITERM"] = f"{ppiterm} --simulate --sim-state {board}"
        # The Python module from the sources, as the package installs it.
        environment["PYTHONPATH"] = os.path.join(source, "python")
        interpreter = "python3" if name.endswith(".py") else "sh"
        run = subprocess.run([interpreter, path], cwd=directory, env=environment,
                             capture_output=True, text=True, timeout=60)
        lines = run.stdout.splitlines()
        if run.returncode != 0:
            failures.append(f"{name}: status {run.returncode}: {run.stderr}")
        for line in expected:
            if line not in lines:
                failures.append(f"{name}: no line {line!r} in {lines}")

for failure in failures:
    print("examples:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
