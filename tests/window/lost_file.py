#!/usr/bin/python3
"""Another program cuts short a table that the installed program has mapped: the program says which table it could not
read, and goes on.

usage: xvfb-run -a lost_file.py BUILD-FOLDER
"""
import os
import sys
from pathlib import Path

from typical_road import PATIENCE, press, run, start_form, title, until


def mapped_tables(pid):
    lines = Path(f"/proc/{pid}/maps").read_text().splitlines()
    return {line.split(maxsplit=5)[-1] for line in lines if line.endswith(".dbf")}


def arguments(pid):
    return Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")


def walk(root, program):
    start_form()
    press("Tab", "Tab", "space", "alt+f", "alt+y")
    until("the school menu", lambda: title() == "全国Morvel系统  [职业中学 学校基表]   ")
    # The chooser's list of schools shows the records of the pick list where its file is mapped.
    press("alt+b", "Down", "Right", "Return")
    pick_list = root / "data/xx/xxlocal/combtemp.dbf"
    until("the pick list", lambda: str(pick_list) in mapped_tables(program.pid))
    os.truncate(pick_list, 0)
    press("Down")
    until("the message", lambda: title() == "信息窗口")
    assert b"--after-lost-file" not in arguments(program.pid), "the program goes on, not afresh"
    press("Return")
    until("the school menu again", lambda: title() == "全国Morvel系统  [职业中学 学校基表]   ")
    assert program.poll() is None


if __name__ == "__main__":
    run(sys.argv[1], walk)
