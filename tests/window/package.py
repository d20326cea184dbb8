#!/usr/bin/python3
"""The Debian package holds a program, its desktop entry, its icon and its manual page, passes lintian without an
error, and the program starts on an empty root far from the source and build trees, with its tables, pictures and
manual built in.

usage: xvfb-run -a package.py BUILD-FOLDER
"""
import configparser
import os
import subprocess
import sys
import tempfile
from pathlib import Path

from typical_road import title, until, xdotool


def build_package(build, folder):
    subprocess.run(["cpack", "--config", Path(build, "CPackConfig.cmake"), "-B", folder],
                   check=True, capture_output=True)
    (package,) = Path(folder).glob("morvel_*.deb")
    lint = subprocess.run(["lintian", "--fail-on", "error", package], capture_output=True, text=True)
    assert lint.returncode == 0, lint.stdout + lint.stderr
    unpacked = Path(folder, "unpacked")
    subprocess.run(["dpkg-deb", "-x", package, unpacked], check=True)
    return unpacked


def check_entry(unpacked):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(unpacked / "usr/share/applications/morvel.desktop", encoding="utf-8")
    desktop = entry["Desktop Entry"]
    assert desktop["Type"] == "Application", dict(desktop)
    assert (unpacked / "usr/bin" / desktop["Exec"]).is_file(), desktop["Exec"]
    icon = unpacked / "usr/share/icons/hicolor/scalable/apps" / (desktop["Icon"] + ".svg")
    assert icon.read_text().startswith("<svg"), icon
    assert (unpacked / "usr/share/man/man1/morvel.1.gz").is_file()


def main(build):
    with tempfile.TemporaryDirectory() as folder:
        unpacked = build_package(build, folder)
        check_entry(unpacked)

        root = Path(folder, "Morvel")
        os.environ.update(MORVEL_ROOT=str(root), QT_QPA_PLATFORM="xcb")
        manager = subprocess.Popen("openbox")
        until("the window manager", lambda: xdotool("get_num_desktops"))
        program = subprocess.Popen(unpacked / "usr/bin/morvel", cwd=folder)
        try:
            until("the start form", lambda: title() == "全国Morvel系统")
            for laid_out in ["data/xx/xxlocal/bhxxj.dbf", "data/zz/zzdata/zxj31.dbf", "graphics/aaaa.svg",
                             "help/zunda.html", "help/Excel表头/jbqkxx.xls"]:
                assert (root / laid_out).is_file(), laid_out
            assert program.poll() is None, program.returncode
        finally:
            program.kill()
            manager.terminate()


if __name__ == "__main__":
    main(sys.argv[1])
