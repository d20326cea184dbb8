#!/usr/bin/python3
"""The program fits the screen at every scale: from the start form through the level form and the menus to the school
register editor, the widest entry forms, the receiving form, the print preview and the report viewer, each button can
be read and reached, and a message box shows the whole of its text over the middle of its window, in a real window on
the screen that xvfb-run gives. A pad that the menu bar has no room for is
reached through its "››", as a clerk would.

usage: xvfb-run -a -s "-screen 0 WIDTHxHEIGHTx24" fits.py BUILD-FOLDER PICTURE-FOLDER
"""
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

from typical_road import title, until, windows, xdotool

SCALES = ["1", "1.25", "1.5", "2"]
KIND = "职业初中"
EXTENSION = "››"
# Each visit from the menu: its name, the bar's prompts, the steps to the form, the form then on top, and the steps back.
VISITS = [
    ("register", ["代码管理", "学校基表代码管理", "学校基表代码编辑"],
     [["key", "Down"], ["key", "Enter"], ["click", "进入编辑"]], "zxj11b", [["click", "作废"], ["click", "退出"]]),
    ("entry-611", ["数据编辑", "职基6X 办学条件", "职基611 办学条件（1-1）"],
     [["key", "Down"], ["key", "Enter"], ["key", "Tab"]], "zxj611b", [["click", "退出"]]),
    ("entry-43", ["数据编辑", "职基4X 教职工情况", "职基43 专任教师分课程、分学历"],
     [["key", "Down"], ["key", "Enter"], ["key", "Tab"]], "zxj43b", [["click", "退出"]]),
    ("receiving", ["数据管理", "学校基表数据接收", "全部学校基表数据接收"], [], "recexxj", [["click", "退出"]]),
    ("preview", ["预览打印报表", "基表打印", "职基611 办学条件（1-1）"], [], "pzxj611", [["click", "退出"]]),
    ("report", ["数据校验", "全部数据校验"], [["click", "确定"]], "xxerr1", [["click", "退出"]]),
]
# Files in the receiving folder that cannot be viewed, whose boxes need one line, two and several, and one whose
# name has no break and is wider than a box.
UNREADABLE = ["备份.dbf", "county-backup-2004.dbf", "二〇〇四年县级职业初中上报文件备份.dbf", "上年" * 30 + ".dbf",
              "a" * 84 + ".dbf"]


def place(window):
    """Where the window lies on the X screen, without its frame: left, top, width, height."""
    shown = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    return [int(shown[name]) for name in ("X", "Y", "WIDTH", "HEIGHT")]


class Drive:
    """morvel-drive at one scale, one command at a time; what went wrong is gathered in `faults`."""

    def __init__(self, build, scale, pictures):
        self.scale = scale
        self.pictures = pictures
        self.faults = []
        self.behind = []  # the pads reached through the extension
        self.process = subprocess.Popen(
            Path(build, "bin/morvel-drive"), stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
            env={**os.environ, "QT_QPA_PLATFORM": "xcb", "QT_SCALE_FACTOR": scale})

    def send(self, command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def steps(self, name, commands):
        """Carries out the commands while none fails."""
        for command in commands:
            answer = self.send(command)
            if answer["error"]:
                self.faults.append(f"{name} at {self.scale}: {command}: {answer['error']}")
                return False
        return True

    def menu(self, name, prompts):
        answer = self.send(["menu", *prompts])
        if answer["error"] and answer["error"].endswith(f"lies behind the menu bar's {EXTENSION}"):
            self.behind.append(prompts[0])
            answer = self.send(["menu", EXTENSION, *prompts])
        if answer["error"]:
            self.faults.append(f"{name} at {self.scale}: {prompts}: {answer['error']}")
        return not answer["error"]

    def look(self, name, form):
        """A picture of the screen, where `form` is to be on top with nothing cut."""
        answer = self.send(["shot", str(self.pictures / f"{name}-{self.scale}.png")])
        if answer["error"] or answer["form"] != form or answer["box"]:
            self.faults.append(f"{name} at {self.scale}: {answer['form']}, {answer['error'] or answer['box']}")
        elif answer["cut"]:
            self.faults.append(f"{name} at {self.scale}: cut {answer['cut']}")

    def look_at_box(self, name):
        """A picture of the screen, where a message box is to be up with nothing cut, over the middle of its
        window as the window manager shows them."""
        answer = self.send(["shot", str(self.pictures / f"{name}-{self.scale}.png")])
        if answer["error"] or not answer["box"]:
            self.faults.append(f"{name} at {self.scale}: no box, {answer['error']}")
        elif answer["cut"]:
            self.faults.append(f"{name} at {self.scale}: cut {answer['cut']}")
        elif apart := self.box_apart():
            self.faults.append(f"{name} at {self.scale}: the box stands {apart} from the middle of its window")

    def box_apart(self):
        """How far, in pixels across and down, the middle of the box that is up stands from the middle of the
        window that it belongs to, on the X screen; None where it is within two pixels of the scale, which the
        rounding to whole pixels may take, or the screen's edge holds it off."""
        shown = xdotool("search", "--onlyvisible", "--pid", str(self.process.pid)).split()
        (box,) = [window for window in shown if xdotool("getwindowname", window) == "信息窗口"]
        parent = subprocess.run(["xprop", "-id", box, "WM_TRANSIENT_FOR"], capture_output=True, text=True,
                                check=True).stdout.split()[-1]
        box, parent = place(box), place(str(int(parent, 16)))
        screen = [0, 0, *map(int, xdotool("getdisplaygeometry").split())]
        apart = [abs((b + bs / 2) - (p + ps / 2)) for b, bs, p, ps in zip(box[:2], box[2:], parent[:2], parent[2:])]
        held = [b <= s or b + bs >= s + ss for b, bs, s, ss in zip(box[:2], box[2:], screen[:2], screen[2:])]
        return None if all(gap <= 2 * float(self.scale) or edge for gap, edge in zip(apart, held)) else apart

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def take_keyboard(drive):
    """A window manager that is still starting up maps a window without giving it the keyboard: the user clicks
    on it."""
    drive.send(["state"])
    until("the start form", lambda: "全国Morvel系统" in windows())
    if title() != "全国Morvel系统":
        xdotool("search", "--name", "^全国Morvel系统$", "windowactivate", "--sync")
    until("the start form to have the keyboard", lambda: title() == "全国Morvel系统")


def walk(drive):
    take_keyboard(drive)
    drive.look("start", "morvelhq")
    if not drive.steps("start", [["click", KIND]]):
        return
    drive.look("level", "morvelhq1")
    if not drive.steps("level", [["click", "县级"], ["click", "学校基表"], ["click", "确定"]]):
        return
    drive.look("menu", None)
    for name, prompts, steps, form, back in VISITS:
        if drive.menu(name, prompts) and drive.steps(name, steps):
            drive.look(name, form)
            drive.steps(name, back)
        if drive.send(["state"])["form"]:
            drive.faults.append(f"{name} at {drive.scale}: does not lead back to the menu")
            return
    if drive.menu("boxes", ["数据管理", "数据查看", "查看[接收]文件夹的内容"]):
        for number, file in enumerate(UNREADABLE, 1):
            if drive.steps("boxes", [["pick", file], ["click", "查看"]]):
                drive.look_at_box(f"box-{number}")
                drive.steps("boxes", [["click", "确定"]])
        drive.steps("boxes", [["click", "退出"]])


def main(build, pictures):
    pictures = Path(pictures)
    pictures.mkdir(parents=True, exist_ok=True)
    faults = []
    with tempfile.TemporaryDirectory() as root:
        os.environ["MORVEL_ROOT"] = root
        subprocess.run([Path(build, "bin/morvel-sample"), "zz", "3"], check=True,
                       env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
        for file in UNREADABLE:
            Path(root, "接收", file).write_bytes(b"not a table")
        manager = subprocess.Popen("openbox")
        until("the window manager", lambda: xdotool("get_num_desktops"))
        try:
            for scale in SCALES:
                drive = Drive(build, scale, pictures)
                try:
                    walk(drive)
                finally:
                    drive.close()
                faults += drive.faults
                if drive.behind:
                    print(f"at {scale}, through {EXTENSION}: {' '.join(drive.behind)}")
        finally:
            manager.terminate()
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main(*sys.argv[1:3])
