#!/usr/bin/python3
"""The program fits the screen at every scale: each button of the level form, an entry form and the school
register editor can be read and reached, in a real window on the screen that xvfb-run gives.

usage: xvfb-run -a -s "-screen 0 WIDTHxHEIGHTx24" fits.py BUILD-FOLDER PICTURE-FOLDER
"""
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SCALES = ["1", "1.25", "1.5", "2"]
FORMS = {
    "level": [["open", "morvelhq1"]],
    "entry": [["click", "县级"], ["click", "学校基表"], ["click", "确定"],
              ["open", "zxj31a"], ["key", "Down"], ["key", "Enter"], ["key", "Tab"]],
    "register": [["open", "zxj11a"], ["key", "Down"], ["key", "Enter"]],
}
EXPECTED = {"level": "morvelhq1", "entry": "zxj31b", "register": "zxj11a"}


def walk(build, scale, pictures):
    """The answers to the commands that open each form, and a picture of each."""
    commands = []
    for name, steps in FORMS.items():
        commands += steps + [["shot", str(pictures / f"{name}-{scale}.png")]]
    drive = subprocess.run(
        Path(build, "bin/morvel-drive"),
        input="".join(json.dumps(command) + "\n" for command in commands),
        env={**os.environ, "QT_QPA_PLATFORM": "xcb", "QT_SCALE_FACTOR": scale},
        capture_output=True, text=True, check=True)
    answers = [json.loads(line) for line in drive.stdout.splitlines()]
    shots = [answer for command, answer in zip(commands, answers) if command[0] == "shot"]
    return dict(zip(FORMS, shots))


def main(build, pictures):
    pictures = Path(pictures)
    pictures.mkdir(parents=True, exist_ok=True)
    faults = []
    with tempfile.TemporaryDirectory() as root:
        os.environ["MORVEL_ROOT"] = root
        subprocess.run([Path(build, "bin/morvel-sample"), "zz", "3"], check=True, env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
        manager = subprocess.Popen("openbox")
        time.sleep(1)
        try:
            for scale in SCALES:
                for name, answer in walk(build, scale, pictures).items():
                    if answer["error"] or answer["form"] != EXPECTED[name]:
                        faults.append(f"{name} at {scale}: {answer['form']}, {answer['error']}")
                    elif answer["cut"]:
                        faults.append(f"{name} at {scale}: cut {answer['cut']}")
        finally:
            manager.terminate()
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main(*sys.argv[1:3])
