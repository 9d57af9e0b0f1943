#!/usr/bin/python3
"""Drawings made by ezdxf for the tests of texts of recent releases, names
outside Windows-1252, points and multilines, and ezdxf's own view of a DXF
file as the independent side of the comparison.

    ezdxf_drawings.py make <kind> <drawing.dxf> <expected.txt>
    ezdxf_drawings.py describe <drawing.dxf> <report.txt>

Both text files hold one item a line, fields separated by tabs: what the
drawing holds as ezdxf sees it (make), or what ezdxf reads from a file and
the errors its audit finds (describe)."""
import sys

import ezdxf
from ezdxf.addons import MTextExplode

# Cyrillic, Chinese and Polish names: none of them fits Windows-1252.
WALLS = "\u0421\u0442\u0435\u043d\u044b"
DOORS = "\u0414\u0432\u0435\u0440\u0438"
WALL = "\u5899"
DOOR = "\u95e8"
POLISH = "\u015aciana"
WINDOW = "\u041e\u043a\u043d\u043e"


def lines_of(rows):
    return "".join("\t".join(str(f) for f in row) + "\n" for row in rows)


def make_mtext_columns(path):
    """Static columns of release 2018: each column's x, as ezdxf lays it out."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    msp.add_mtext_static_columns(
        ["Column one", "Column two", "Column three"], width=10, gutter_width=1, height=20,
        dxfattribs={"insert": (100, 200), "char_height": 2.5})
    msp.add_mtext("Plain note", dxfattribs={"insert": (5, 5), "char_height": 1})
    doc.saveas(path)
    # The layout ezdxf itself makes of the columns: the first word of each.
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    with MTextExplode(msp) as explode:
        for mtext in msp.query("MTEXT"):
            explode.explode(mtext)
    rows = []
    for text in msp.query("TEXT"):
        if text.dxf.text in ("Column", "Plain"):
            rows.append(("first", round(text.dxf.insert.x, 6)))
    return rows


def make_names(path, release):
    """Layers and blocks whose names Windows-1252 cannot hold: a line on each
    layer, an insert of each block."""
    doc = ezdxf.new(release)
    msp = doc.modelspace()
    layers = [WALLS, DOORS, WALL, DOOR, POLISH]
    for k, name in enumerate(layers):
        doc.layers.add(name, color=k + 1)
        msp.add_line((0, 10 * k), (100, 10 * k), dxfattribs={"layer": name})
    for k, name in enumerate([WINDOW, DOOR]):
        block = doc.blocks.new(name)
        block.add_line((0, 0), (5 + 5 * k, 0), dxfattribs={"layer": "0"})
        msp.add_blockref(name, (20 + 40 * k, 60), dxfattribs={"layer": WALL})
    doc.saveas(path)
    return [("layers", len(layers)), ("blocks", 2)]


def make_points_and_multilines(path):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    rows = []
    for p in [(5, 5), (50, 20), (90, 70)]:
        msp.add_point(p)
        rows.append(("POINT", p[0], p[1]))
    for points, closed in [([(0, 0), (40, 0), (40, 30)], False),
                           ([(50, 40), (80, 40), (80, 60), (50, 60)], True)]:
        mline = msp.add_mline(points, close=closed)
        # Its rows follow the centre line: midway between the outermost
        # elements, which ezdxf places along each vertex's miter.
        order = mline.style.ordered_indices()
        v = []
        for x in mline.vertices:
            low, high = (x.location + x.miter_direction * x.line_params[i][0]
                         for i in (order[0], order[-1]))
            v.append(tuple(low.lerp(high, 0.5))[:2])
        pairs = list(zip(v, v[1:])) + ([(v[-1], v[0])] if mline.is_closed else [])
        for a, b in pairs:
            rows.append(("LINE", a[0], a[1], b[0], b[1]))
    doc.saveas(path)
    return rows


def describe(path):
    rows = []
    try:
        doc = ezdxf.readfile(path)
    except Exception as e:  # what the reader refused, as the test's finding
        return [("unreadable", type(e).__name__, str(e).replace("\n", " "))]
    audit = doc.audit()
    for e in audit.errors:
        rows.append(("error", e.code, e.message))
    for layer in doc.layers:
        rows.append(("LAYER", layer.dxf.name))
    for e in doc.modelspace():
        kind = e.dxftype()
        layer = e.dxf.layer
        if kind == "LINE":
            rows.append((kind, layer, e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))
        elif kind == "POINT":
            rows.append((kind, layer, e.dxf.location.x, e.dxf.location.y))
        elif kind == "INSERT":
            rows.append((kind, layer, e.dxf.name, e.dxf.insert.x, e.dxf.insert.y))
        elif kind in ("TEXT", "MTEXT"):
            rows.append((kind, layer, e.dxf.insert.x, e.dxf.insert.y))
        else:
            rows.append((kind, layer))
    return rows


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "make":
        kind, path = sys.argv[2], sys.argv[3]
        makers = {
            "mtext_columns": lambda: make_mtext_columns(path),
            "names_2013": lambda: make_names(path, "R2013"),
            "names_2000": lambda: make_names(path, "R2000"),
            "points_multilines": lambda: make_points_and_multilines(path),
        }
        rows = makers[kind]()
        out = sys.argv[4]
    elif len(sys.argv) == 4 and sys.argv[1] == "describe":
        rows = describe(sys.argv[2])
        out = sys.argv[3]
    else:
        sys.exit(__doc__)
    with open(out, "w", encoding="utf-8") as f:
        f.write(lines_of(rows))


main()
