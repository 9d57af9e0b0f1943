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
write("fifo.zip", [(entry("a.txt"), b"x"), (entry("pipe", 0o644, stat.S_IFIFO), b"")])

# A NUL in a name (zipfile cuts names there, so the byte is put in afterwards).
write("nul.zip", [(entry("a.txt"), b"x"), (entry("ok#.txt"), b"cut")])
(HERE / "nul.zip").write_bytes((HERE / "nul.zip").read_bytes().replace(b"ok#.txt", b"ok\0.txt"))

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

# Packages that reach for the updater's own work folder, its journal and the install log, each
# with a clash (a file where the product has a folder) that makes the update fail.
HOSTILE_JOURNAL = (b"tvxupdate journal 1\nfolder 0 0\nto 2.0.5.0\n"
                   b"file ../../../canary.txt\nfile %2e%2e/%2e%2e/%2e%2e/canary.txt\n"
                   b"dir ../../../outside\nfile /tmp/canary.txt\n")
CLASH = (entry("Language"), b"a file where a folder stands")
write("journal.zip", [(entry("a.txt"), b"x"), (entry(".tvxupdate/journal"), HOSTILE_JOURNAL), CLASH])
write("journal_case.zip", [(entry("a.txt"), b"x"), (entry(".TvxUpdate/journal"), HOSTILE_JOURNAL), CLASH])
write("journal_old.zip", [(entry("a.txt"), b"x"),
                          (entry(".tvxupdate/journal"), b"to=2.0.5.0\nfile ../../../canary.txt\n"),
                          CLASH])
write("work_backup.zip", [(entry("a.txt"), b"x"), (entry(".tvxupdate/backup/a.txt"), b"y"), CLASH])
write("install_log.zip", [(entry("a.txt"), b"x"),
                          (entry("Tarvix CAD.ini"), b"[Files]\n/etc/passwd=1\n[Dir]\nInst=/\n")])

# Hundreds of new files in a few folders, and one replaced: a long replacement to stop halfway.
write("many.zip", [(entry("a.txt"), b"many a\n")] +
      [(entry("many/%d/file%03d.txt" % (i // 100, i)), b"file %d\n" % i) for i in range(400)])

# The updater's journal first, then hundreds of files: long enough to be stopped while unpacked.
write("journal_many.zip", [(entry(".tvxupdate/journal"), HOSTILE_JOURNAL)] +
      [(entry("many/%d/file%03d.txt" % (i // 100, i)), b"file %d\n" % i) for i in range(400)])

# Names the install log cannot tell apart, as it compares them without regard to case: two in
# the package, and one beside a file the product already holds ("a.txt").
write("case_pair.zip", [(entry("new.txt"), b"x"), (entry("bin/TOOL"), b"1"), (entry("bin/tool"), b"2")])
write("case_installed.zip", [(entry("new.txt"), b"x"), (entry("A.TXT"), b"beside a.txt")])
