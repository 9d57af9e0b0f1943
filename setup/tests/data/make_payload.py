#!/usr/bin/env python3
# Appends a ZIP to a copy of a program file, as the package build does for the installer.
# usage: make_payload.py OUT PROGRAM [NAME=FILE | NAME->LINKTARGET]...
import shutil
import stat
import sys
import zipfile

out, program = sys.argv[1], sys.argv[2]
shutil.copyfile(program, out)
shutil.copymode(program, out)
with zipfile.ZipFile(out, "a", zipfile.ZIP_DEFLATED) as z:
    for spec in sys.argv[3:]:
        if "->" in spec:
            name, target = spec.split("->", 1)
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
            z.writestr(info, target)
        else:
            name, source = spec.split("=", 1)
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 2, 3, 4, 6))
            info.create_system = 3
            info.external_attr = (stat.S_IFREG | 0o644) << 16
            with open(source, "rb") as f:
                z.writestr(info, f.read(), zipfile.ZIP_DEFLATED)
