#!/usr/bin/python3
"""A root that a newer release has used: the installed program says so at its start, and ends when the box is closed.

usage: xvfb-run -a newer_root.py BUILD-FOLDER [PICTURE]
"""
import subprocess
import sys

from typical_road import PATIENCE, press, run, title, until, windows, xdotool


def newer_layout(root):
    """What a newer release records of the layout of the root's tables, written in place as another program would."""
    settings = root / "data/xx/xxlocal/settings.dbf"
    table = bytearray(settings.read_bytes())
    ours = b"layout" + b" " * 24 + b"2"
    at = table.index(ours)
    table[at + len(ours) - 1 : at + len(ours)] = b"9"
    settings.write_bytes(table)
    (root / "上年数据").rmdir()


def walk(root, program):
    until("the box", lambda: "信息窗口" in windows())
    # No main window stands behind it to hand it the keyboard: the user clicks on it.
    xdotool("search", "--name", "^信息窗口$", "windowactivate", "--sync")
    until("the box to have the keyboard", lambda: title() == "信息窗口")
    if len(sys.argv) > 2:
        subprocess.run(["import", "-window", "root", sys.argv[2]], check=False)
    press("Return")
    assert program.wait(PATIENCE) == 1
    assert not (root / "上年数据").exists(), "the root is left as it was"


if __name__ == "__main__":
    run(sys.argv[1], walk, prepare=newer_layout)
