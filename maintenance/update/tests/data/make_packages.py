#!/usr/bin/env python3
"""Writes the update packages the updater tests serve, good and hostile, into this folder."""
import stat
import struct
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
DATE = (2026, 1, 2, 3, 4, 6)


def entry(name, mode=0o644, kind=stat.S_IFREG):
    info = zipfile.ZipInfo(name, DATE)
    info.create_system = 3  # Unix, so the mode below is read
    info.external_attr = (kind | mode) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def folder(name):
    info = entry(name, 0o755, stat.S_IFDIR)
    info.external_attr |= 0x10  # the MS-DOS folder flag
    info.compress_type = zipfile.ZIP_STORED
    return info


def write(name, entries):
    with zipfile.ZipFile(HERE / name, "w") as z:
        for info, data in entries:
            z.writestr(info, data)


GOOD = [
    (entry("a.txt"), b"new a\n"),
    (folder("Language/"), b""),
    (entry("Language/English.lce"), b"new lce\n"),
    (entry("Help/new/guide.txt"), b"guide\n"),
    (entry("bin/tool", 0o755), b"#!/bin/sh\nexit 0\n"),
]
write("good.zip", GOOD)
write("setuid.zip", [(entry("a.txt", 0o4755), b"setuid a\n"), (entry("b.txt", 0o2644 | 0o1000), b"b\n")])
write("dotdot.zip", [(entry("a.txt"), b"x"), (entry("../evil.txt"), b"evil")])
write("absolute.zip", [(entry("a.txt"), b"x"), (entry("/tvx-update-test-evil.txt"), b"evil")])
write("backslash.zip", [(entry("a.txt"), b"x"), (entry("..\\evil.txt"), b"evil")])
write("link.zip", [(entry("lnk", 0o777, stat.S_IFLNK), b".."), (entry("lnk/evil.txt"), b"evil")])
write("clash.zip", [(entry("Help\\x.txt"), b"1"), (entry("Help/x.txt"), b"2")])
write("equals.zip", [(entry("a=b.txt"), b"1")])
write("empty.zip", [])

# A deflated entry whose headers say 100 bytes while it holds 200 000.
big = b"\0" * 200000
write("understated.zip", [(entry("a.txt"), b"x"), (entry("big.bin"), big)])
data = bytearray((HERE / "understated.zip").read_bytes())
for sig, offset in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
    start = 0
    while (at := data.find(sig, start)) >= 0:
        name_len = struct.unpack_from("<H", data, at + (26 if sig == b"PK\x03\x04" else 28))[0]
        name_at = at + (30 if sig == b"PK\x03\x04" else 46)
        if data[name_at:name_at + name_len] == b"big.bin":
            struct.pack_into("<I", data, at + offset, 100)
        start = at + 4
(HERE / "understated.zip").write_bytes(bytes(data))
