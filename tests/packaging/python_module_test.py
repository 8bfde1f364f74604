#!/usr/bin/env python3
"""The Python module as a test rig uses it: installed with `cmake --install`
into an empty prefix, imported from the directory the package puts it in,
driving the installed program on the simulated board.
  python_module_test.py BUILD_DIR"""
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

build = os.path.abspath(sys.argv.pop(1))
prefix = tempfile.mkdtemp(prefix="ppiterm-python.")
subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
               stdout=subprocess.DEVNULL)
sys.path.insert(0, os.path.join(prefix, "lib", "python3", "dist-packages"))
import ppiterm  # noqa: E402  (from the installed layout)

program = os.path.join(prefix, "bin", "ppiterm")


class BoardTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.state = os.path.join(self.directory.name, "board")

    def tearDown(self):
        self.directory.cleanup()

    def board(self, *options):
        return ppiterm.Board([program, "--simulate", "--sim-state", self.state, *options])

    def test_the_module_comes_from_the_installed_layout(self):
        self.assertTrue(ppiterm.__file__.startswith(prefix), ppiterm.__file__)

    def test_values_go_through_the_cable(self):
        with self.board() as board:
            self.assertEqual(board.init(outputs=[1, 2]), (0x89, 0x9B))
            self.assertEqual(board.write(1, 0x5A), 0x5A)
            self.assertEqual(board.read(4), 0x5A)
            self.assertEqual(board.read(1, 4, 7), [0x5A, 0x5A, 0x38])
            self.assertEqual(board.set(1, 0, 7), 0xDB)
            self.assertEqual(board.clear(1, 1), 0xD9)
            self.assertEqual(board.toggle(1, 7), 0x59)
            self.assertEqual(board.write(2, 0x0C, mask=0x0C), 0x0C)
            self.assertEqual(board.pulse(1, 2, 5), (0x5D, 0x59))
            board.sleep(1)
            self.assertEqual(board.wait(4, 0x01, mask=0x01, timeout=100), 0x59)
            self.assertEqual(board.close(), 0)

    # Each failure raises BoardError with its status and the German message,
    # and the session stays in step: the next request gets its own answer.
    def test_a_failed_request_raises_its_status_and_message(self):
        with self.board("--sim-fault", "4.3=0") as board:
            board.init(outputs=[1])
            cases = [
                (lambda: board.write(1, 300), 2, "write: Wert 300 ungültig"),
                (lambda: board.read(9), 2, "read: Portnummer 9 ungültig"),
                (lambda: board.wait(4, 0x80, timeout=20), 5, "hat den Wert 0x80 in 20 ms nicht erreicht"),
                (lambda: board.selftest(), 6, "Selbsttest nicht bestanden: Port 1 → Port 4: Bit 3"),
            ]
            for call, status, message in cases:
                with self.subTest(message=message):
                    with self.assertRaises(ppiterm.BoardError) as raised:
                        call()
                    self.assertEqual(raised.exception.status, status)
                    self.assertIn(message, raised.exception.message)
                    self.assertEqual(board.write(1, 0x21), 0x21)
            self.assertEqual(len(raised.exception.results), 6)
            self.assertRaises(TypeError, board.write, 1, "5 read 4")
            self.assertRaises(TypeError, board.read, True)
            self.assertEqual(board.close(), 2)  # the worst request: a refused value

    def test_a_board_that_does_not_answer(self):
        with ppiterm.Board([program, "--simulate", "--sim-board", "none"]) as board:
            with self.assertRaises(ppiterm.BoardError) as raised:
                board.read(4)
            self.assertEqual(raised.exception.status, 3)
            self.assertIn("keine Antwort beim Lesen", raised.exception.message)

    def test_a_watch_sees_what_another_rig_writes(self):
        with self.board() as board, self.board() as other:
            board.init(outputs=[1])
            changes = []
            watching = threading.Thread(
                target=lambda: changes.extend(board.watch(4, duration=1500, interval=5)))
            watching.start()
            time.sleep(0.5)
            other.write(1, 0x33)
            watching.join()
            self.assertEqual([(c["value"], c["previous"]) for c in changes],
                             [(0, None), (0x33, 0)])
            self.assertEqual(board.selftest()[0]["ok"], True)

    # The command to start is any command line: a string is split as a
    # shell splits it (as "ssh rig ppiterm" would be).
    def test_the_command_is_a_parameter(self):
        with ppiterm.Board(f"sh -c 'exec \"$0\" \"$@\"' {program} --simulate") as board:
            self.assertEqual(board.read(7), 0x38)

    def test_a_session_that_ended_raises(self):
        board = ppiterm.Board([program, "--no-such-option"])
        with self.assertRaises(ppiterm.BoardError) as raised:
            board.read(4)
        self.assertEqual(raised.exception.status, 2)
        self.assertIn("Die Sitzung von ppiterm ist beendet", raised.exception.message)
        board.close()


if __name__ == "__main__":
    try:
        unittest.main(verbosity=1)
    finally:
        subprocess.run(["rm", "-rf", prefix])
