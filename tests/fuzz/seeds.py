"""Writes the fuzzer's first inputs: seeds.py TABLE-FOLDER CORPUS-FOLDER."""
import json
import pathlib
import sys
import zipfile
import zlib

source, corpus = map(pathlib.Path, sys.argv[1:])
tables = {name: (source / f"{name}.dbf").read_bytes() for name in ("gxj11", "gxj2", "gxj99")}
manifest = {
    "format": 1, "kind": "gd", "family": "school", "sender": "370102001001", "senderName": "工读学校",
    "area": "370102", "year": "2005", "made": "2005-10-08T08:00:00.000Z",
    "tables": [{"name": name, "records": int.from_bytes(data[4:8], "little"), "crc32": zlib.crc32(data)}
               for name, data in tables.items()],
}
entries = {"manifest.json": json.dumps(manifest).encode()} | {f"{name}.dbf": data for name, data in tables.items()}
with zipfile.ZipFile(corpus / "package.zip", "w", zipfile.ZIP_DEFLATED) as package:
    for name, data in entries.items():
        package.writestr(name, data)
        (corpus / name).write_bytes(data)
