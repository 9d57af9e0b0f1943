#!/usr/bin/python3
"""Writes the DXF files the DWG step makes from the sample drawings, so the
tests hold without Node.js. Run from this folder with the samples' folder as
argument (and the DWG reader installed in the worktree):

    ./make_fixtures.py /path/to/samples

What the engine never reads is dropped to keep the files small: the
CLASSES, OBJECTS and THUMBNAILIMAGE sections and the solid-modelling data
of 3DSOLID, REGION and BODY entities (nothing of which reaches a table)."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "..", ".."))
SCRIPT = os.path.join(ROOT, "platform", "cadconverter", "dwg2dxf.mjs")
NODE_MODULES = os.path.join(ROOT, "platform", "cadconverter", "node", "node_modules")
DROPPED_SECTIONS = {"CLASSES", "OBJECTS", "THUMBNAILIMAGE"}
DROPPED_ENTITIES = {"3DSOLID", "REGION", "BODY"}


def pairs(lines):
    for i in range(0, len(lines) - 1, 2):
        yield lines[i], lines[i + 1]


def strip(text):
    lines = text.split("\n")
    out = []
    section = None
    expect_name = False
    skipping_entity = False
    for code, value in pairs(lines):
        c, v = code.strip(), value.strip()
        if c == "0":
            skipping_entity = section in ("ENTITIES", "BLOCKS") and v in DROPPED_ENTITIES
        if c == "0" and v == "SECTION":
            expect_name = True
            pending = [code, value]
            continue
        if expect_name:
            expect_name = False
            section = v
            if section not in DROPPED_SECTIONS:
                out += pending + [code, value]
            continue
        if section in DROPPED_SECTIONS:
            if c == "0" and v == "ENDSEC":
                section = None
            continue
        if skipping_entity:
            continue
        if c == "0" and v == "ENDSEC":
            section = None
        out += [code, value]
    if len(lines) % 2:
        out.append(lines[-1])
    return "\n".join(out)


def main():
    samples = sys.argv[1]
    work = os.path.join(HERE, "work")
    os.makedirs(work, exist_ok=True)
    # The script looks for the reader beside itself.
    script = os.path.join(work, "dwg2dxf.mjs")
    with open(SCRIPT, "rb") as src, open(script, "wb") as dst:
        dst.write(src.read())
    link = os.path.join(work, "node_modules")
    if not os.path.exists(link):
        os.symlink(NODE_MODULES, link)
    for name in sorted(os.listdir(samples)):
        if not name.lower().endswith(".dwg"):
            continue
        raw = os.path.join(work, name[:-4] + ".dxf")
        subprocess.run(["node", "--liftoff-only", script, os.path.join(samples, name), raw],
                       check=True)
        with open(raw, "r", encoding="latin-1", newline="") as f:
            text = f.read()
        with open(os.path.join(HERE, name[:-4] + ".dxf"), "w", encoding="latin-1",
                  newline="") as f:
            f.write(strip(text))
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    os.rmdir(work)


if __name__ == "__main__":
    main()
