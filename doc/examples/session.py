#!/usr/bin/env python3
import json
import os
import shlex
import subprocess

command = shlex.split(os.environ.get("PPITERM", "ppiterm"))
command += ["--json", "session"]
pipes = {"stdin": subprocess.PIPE, "stdout": subprocess.PIPE}
with subprocess.Popen(command, text=True, **pipes) as board:

    def ask(line):
        board.stdin.write(line + "\n")
        board.stdin.flush()
        answer = json.loads(board.stdout.readline())
        if answer["status"] != 0:
            raise RuntimeError(answer["status"], answer["errors"])
        return answer["results"]

    ask("init 1=out")
    for value in (0x00, 0x55, 0xFF):
        ask(f"write 1 {value}")
        print(value, ask("read 4")[0]["value"])
    board.stdin.close()
