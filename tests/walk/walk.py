#!/usr/bin/python3
"""A short walk through the program's windows with morvel-drive, offscreen: the start and level forms, the menu, the
school register editor, an entry form, the folder picker, the receiving form, a print preview and the report viewer. Every
command must be carried out and the program must end well; built with the sanitizers, a fault in a window's code ends
it otherwise.

usage: walk.py BUILD-FOLDER
"""
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

KIND = "zz"
# Each step: a command, and the form that is then on top, where it matters.
WALK = [
    (["click", "职业初中"], "morvelhq1"),
    (["click", "县级"], None),
    (["click", "学校基表"], None),
    (["click", "确定"], ""),
    (["menu", "代码管理", "学校基表代码管理", "学校基表代码编辑"], None),
    (["key", "Down"], None),
    (["key", "Enter"], None),
    (["click", "进入编辑"], "zxj11b"),
    (["key", "Tab"], None),
    (["click", "作废"], None),
    (["click", "退出"], ""),
    (["menu", "数据编辑", "职基6X 办学条件", "职基611 办学条件（1-1）"], None),
    (["key", "Down"], None),
    (["key", "Enter"], None),
    (["key", "Tab"], "zxj611b"),
    (["type", "12"], None),
    (["key", "Tab"], None),
    (["key", "F7"], None),
    (["click", "退出"], None),
    (["menu", "数据管理", "数据查看", "查看A盘上表的内容"], None),
    (["key", "Tab"], None),
    (["key", "Down"], None),
    (["key", "Escape"], ""),
    (["menu", "数据管理", "学校基表数据接收", "全部学校基表数据接收"], "recexxj"),
    (["click", "退出"], ""),
    (["menu", "预览打印报表", "基表打印", "职基611 办学条件（1-1）"], "pzxj611"),
    (["click", "退出"], ""),
    (["menu", "数据校验", "全部数据校验"], None),
    (["click", "确定"], "xxerr1"),
    (["key", "Down"], None),
    (["click", "退出"], ""),
]


def main(build):
    faults = []
    here = Path(__file__).resolve().parent
    with tempfile.TemporaryDirectory() as root:
        env = {**os.environ, "MORVEL_ROOT": root, "QT_QPA_PLATFORM": "offscreen",
               "LSAN_OPTIONS": f"suppressions={here / 'leaks.supp'}"}
        subprocess.run([Path(build, "bin/morvel-sample"), KIND, "3"], check=True, env=env)
        drive = subprocess.Popen(Path(build, "bin/morvel-drive"), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 text=True, env=env)
        for command, form in WALK:
            drive.stdin.write(json.dumps(command) + "\n")
            drive.stdin.flush()
            line = drive.stdout.readline()
            if not line:
                faults.append(f"{command}: the program ended")
                break
            answer = json.loads(line)
            if answer["error"]:
                faults.append(f"{command}: {answer['error']}")
            elif form is not None and (answer["form"] or "") != form:
                faults.append(f"{command}: {answer['form']} on top, not {form or 'the menu'}, box {answer['box']}")
        drive.stdin.close()
        if drive.wait() != 0:
            faults.append(f"the program ended with {drive.returncode}")
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main(sys.argv[1])
