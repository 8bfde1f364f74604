#!/usr/bin/env python3
import os

from ppiterm import Board, BoardError

with Board(os.environ.get("PPITERM", "ppiterm")) as board:
    board.init(outputs=[1])
    for value in (0x00, 0x55, 0xFF):
        board.write(1, value)
        print(value, board.read(4))
    board.pulse(1, 7, 10)
    try:
        board.wait(4, 0x80, mask=0x80, timeout=100)
    except BoardError as error:
        print("Status", error.status)
