#!/usr/bin/python3
"""A box whose title is empty shows an empty title bar on a desktop, not the program's name.

usage: xvfb-run -a empty_title.py BUILD-FOLDER
"""
import subprocess
import sys
import tempfile

from typical_road import press, run, start_form, title, until, xdotool


def names(window):
    """The titles that the window and its window manager give it: _NET_WM_NAME, WM_NAME, _NET_WM_VISIBLE_NAME."""
    shown = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME", "WM_NAME", "_NET_WM_VISIBLE_NAME"],
                           capture_output=True, text=True, check=True).stdout
    return {line.split("(")[0].split(":")[0]: line.partition("=")[2].strip() for line in shown.splitlines()}


def walk(root, program):
    start_form()
    press("Tab", "Tab", "space", "alt+f", "alt+y")
    until("the school menu", lambda: title() == "全国Morvel系统  [职业中学 学校基表]   ")
    menu = xdotool("getactivewindow")
    # 数据管理 → 启动EXCEL, the third bar from the end; no spreadsheet program is to be found.
    press("alt+g", "Up", "Up", "Up", "Return")
    until("the box", lambda: xdotool("getactivewindow") not in ("", menu))
    box = xdotool("getactivewindow")
    until("the window manager to name the box", lambda: "_NET_WM_VISIBLE_NAME" in names(box))
    shown = names(box)
    if len(sys.argv) > 2:
        subprocess.run(["import", "-window", "root", sys.argv[2]], check=False)
    assert all(name in ('""', "") for name in shown.values()), shown
    press("Return")
    until("the box to go", lambda: xdotool("getactivewindow") == menu)


if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as nothing:
        # The program looks for the spreadsheet program on this path, and finds none.
        run(sys.argv[1], walk, path=nothing)
