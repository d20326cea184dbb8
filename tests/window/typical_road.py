#!/usr/bin/python3
"""A vocational school enters its table 31: the installed program, in a real window, with real key presses.

usage: xvfb-run -a typical_road.py BUILD-FOLDER
"""
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from dbfread import DBF

PATIENCE = 60  # seconds


def until(what, holds):
    deadline = time.monotonic() + PATIENCE
    while not holds():
        if time.monotonic() > deadline:
            sys.exit(f"still waiting for {what}; the windows: {windows()}")
        time.sleep(0.1)


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True).stdout.rstrip("\n")


def press(*keys):
    # Popups take the keyboard a moment after they open.
    for key in keys:
        xdotool("key", key)
        time.sleep(0.4)


def title():
    return xdotool("getactivewindow", "getwindowname")


def windows():
    return xdotool("search", "--name", ".", "getwindowname", "%@").splitlines()


def start_form():
    until("the start form", lambda: "全国Morvel系统" in windows())
    # A window manager that is still starting up maps a window without giving it the keyboard: the user clicks on it.
    time.sleep(1)
    if title() != "全国Morvel系统":
        xdotool("search", "--name", "^全国Morvel系统$", "windowactivate", "--sync")
    until("the start form to have the keyboard", lambda: title() == "全国Morvel系统")


def walk(root, program):
    def records(table):
        return list(DBF(root / "data" / f"{table}.dbf", encoding="gbk"))

    start_form()
    press("Tab", "Tab", "space")
    until("the kind", lambda: records("xx/xxlocal/flag1")[0]["SCHOOLTYPE"] == "z")
    press("alt+f", "alt+y")
    until("the school menu", lambda: title() == "全国Morvel系统  [职业中学 学校基表]   ")

    press("alt+b", "Down", "Right", "Return")
    until("the pick list", lambda: records("xx/xxlocal/combtemp"))
    press("Down", "Return")
    until("the school", lambda: records("xx/xxlocal/xxflag1")[0]["XXDM"])

    press("Tab", "4", "2", "Return", "KP_1", "KP_9", "F7")
    until("the save", lambda: records("zz/zzdata/zxj31"))
    total = records("zz/zzdata/zxj31")[0]
    assert (total["BH"], total["BHNAME"], total["X1"], total["X2"]) == ("01", "总计", 42, 19), total

    press("F8")
    until("the findings", lambda: any("条警示信息" in line["XX"] for line in records("xx/xxlocal/xxerr1")))
    press("alt+x", "F6", "F7")
    until("the next table", lambda: records("zz/zzdata/zxj33"))

    press("F9", "alt+r")
    until("the level form", lambda: title() == "全国Morvel系统")
    press("alt+x", "shift+Tab", "space", "alt+y")
    assert program.wait(PATIENCE) == 0


def run(build, walk, path=None, prepare=None):
    """Installs the program, lays out a root with one vocational school, and walks the program's windows. The
    program looks for other programs on `path`, if given; `prepare`, if given, is handed the root before the
    program starts."""
    with tempfile.TemporaryDirectory() as folder:
        prefix, root = Path(folder, "installed"), Path(folder, "Morvel")
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True)

        # One registered school, which has typed nothing yet.
        os.environ.update(MORVEL_ROOT=str(root), QT_QPA_PLATFORM="offscreen")
        subprocess.run([Path(build, "bin/morvel-sample"), "zz", "1"], check=True)
        clear = r'["open", "delalli", "zxj", "职业中学学校", "zz\\zzdata\\"]' + '\n["click", "确定"]\n'
        cleared = subprocess.run(Path(build, "bin/morvel-drive"), input=clear, text=True, check=True,
                                 capture_output=True)
        errors = [answer["error"] for answer in map(json.loads, cleared.stdout.splitlines()) if answer["error"]]
        assert not errors, errors

        if prepare:
            prepare(root)
        os.environ["QT_QPA_PLATFORM"] = "xcb"
        manager = subprocess.Popen("openbox")
        until("the window manager", lambda: xdotool("get_num_desktops"))
        program = subprocess.Popen(prefix / "bin/morvel", cwd=folder,
                                   env=dict(os.environ, PATH=path) if path else None)
        try:
            walk(root, program)
        finally:
            program.kill()
            manager.terminate()


if __name__ == "__main__":
    run(sys.argv[1], walk)
