#!/usr/bin/python3
"""Drawings made by ezdxf for the tests of texts of recent releases, names
outside Windows-1252, points and multilines, meshes, and ezdxf's own view of a DXF
file as the independent side of the comparison.

    ezdxf_drawings.py make <kind> <drawing.dxf> <expected.txt>
    ezdxf_drawings.py describe <drawing.dxf> <report.txt>
    ezdxf_drawings.py segments <drawing.dxf> <report.txt>

Both text files hold one item a line, fields separated by tabs: what the
drawing holds as ezdxf sees it (make), or what ezdxf reads from a file and
the errors its audit finds (describe), or every straight piece it draws
(segments)."""
import math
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


def plan_edges(faces):
    """The edges of 3DFACEs seen from above: the visible ones, each once,
    none seen end-on. Rounded to a millionth, as pairs of points."""
    edges = set()
    for face in faces:
        corners = [face.dxf.get(name) for name in ("vtx0", "vtx1", "vtx2", "vtx3")]
        for i in range(4):
            if face.is_invisible_edge(i):
                continue
            a, b = ((round(corners[k].x, 6), round(corners[k].y, 6)) for k in (i, (i + 1) % 4))
            if a != b:
                edges.add((min(a, b), max(a, b)))
    return edges


def ring(centre, radius, angle):
    return (centre[0] + radius * math.cos(angle), centre[1] + radius * math.sin(angle))


def make_meshes(path):
    """Polyface and polygon meshes: a box, faces with hidden edges, meshes
    open and closed in M and N. The rows are each mesh's edges as ezdxf's own
    faces show them from above."""
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    meshes = []

    # A box of side 10 at (100, 100).
    box = msp.add_polyface()
    p = [(100 + 10 * (k in (1, 2)), 100 + 10 * (k in (2, 3)), 10 * (k > 3)) for k in range(4)]
    p += [(x, y, 10) for x, y, _ in p]
    box.append_faces([[p[0], p[1], p[2], p[3]], [p[4], p[5], p[6], p[7]],
                      [p[0], p[1], p[5], p[4]], [p[1], p[2], p[6], p[5]],
                      [p[2], p[3], p[7], p[6]], [p[3], p[0], p[4], p[7]]])
    meshes.append(box)

    # Two quads whose shared edge both hide, and a pentagon of three
    # triangles whose inner diagonals are hidden. ezdxf's 3DFACE of a
    # triangle puts a hidden third edge on its repeated corner, so the
    # triangles here hide only edges that start at their first two corners.
    hidden = msp.add_polyface()
    q = [(130, 100), (140, 100), (150, 100), (150, 110), (140, 110), (130, 110)]
    hidden.append_faces([[q[0], q[1], q[4], q[5]], [q[1], q[2], q[3], q[4]]])
    c = [ring((180, 105), 8, math.radians(90 + 72 * k)) for k in range(5)]
    hidden.append_faces([[c[2], c[0], c[1]], [c[3], c[0], c[2]], [c[0], c[3], c[4]]])
    hide = [(0, 1), (1, 3), (2, 0), (3, 0), (3, 1), (4, 0)]  # (face, corner)
    records = [v for v in hidden.vertices if v.is_face_record]
    for face, corner in hide:
        name = ("vtx0", "vtx1", "vtx2", "vtx3")[corner]
        records[face].dxf.set(name, -abs(records[face].dxf.get(name)))
    meshes.append(hidden)

    # The polygon mesh of 3 by 4 beside them, not flat.
    mesh = msp.add_polymesh((3, 4))
    for m in range(3):
        for n in range(4):
            mesh.set_mesh_vertex((m, n), (200 + 10 * n, 100 + 8 * m + n, m * n))
    meshes.append(mesh)

    # Closed in N: rings; closed in M: spokes round; closed in both: a torus,
    # whose rows at its top and bottom coincide from above.
    def polymesh(size, closed_m, closed_n, location):
        mesh = msp.add_polymesh(size)
        for m in range(size[0]):
            for n in range(size[1]):
                mesh.set_mesh_vertex((m, n), location(m, n))
        mesh.close(closed_m, closed_n)
        meshes.append(mesh)

    polymesh((3, 6), False, True, lambda m, n: ring((250, 105), 4 + 3 * m, n * math.pi / 3) + (m,))
    polymesh((5, 2), True, False, lambda m, n: ring((290, 105), 4 + 5 * n, m * 1.2) + (n,))
    lift = [(1, 0), (0, 1), (-1, 0), (0, -1)]
    polymesh((4, 8), True, True,
             lambda m, n: ring((340, 105), 12 + 4 * lift[m][0], n * math.pi / 4) + (lift[m][1],))
    doc.saveas(path)

    doc = ezdxf.readfile(path)
    rows = []
    for polyline in doc.modelspace().query("POLYLINE"):
        for a, b in sorted(plan_edges(polyline.virtual_entities())):
            rows.append(("EDGE",) + a + b)
    return rows


def make_mtext_paragraphs(path):
    """MTEXT with the paragraph codes and the other inline codes of current
    releases; the rows are each text's lines as ezdxf's plain text has them."""
    contents = [
        "\\pxqc;Centred paragraph",
        "\\pi-3,l3;Bullet",
        "\\pxi-3,l3,t4,qj;Justified\\P\\pxqr;Right",
        "{\\fArial|b1|i0|c0|p34;\\pxsm1.5;Spaced}",
        "\\c16711680;True colour",
        "\\A1;\\Q15;\\T1.1;\\W0.8;\\H2x;Sized",
        "\\LUnder\\l, \\Oover\\o, \\Kstruck\\k",
    ]
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    rows = []
    for k, text in enumerate(contents):
        mtext = msp.add_mtext(text, dxfattribs={"insert": (0, -10 * k), "char_height": 1})
        for line in mtext.plain_text(split=True):
            rows.append(("TEXT", line))
    doc.saveas(path)
    return rows


def segments(path):
    """Every straight piece of what a file draws, as ezdxf reads it."""
    doc = ezdxf.readfile(path)
    rows = []
    for e in doc.modelspace():
        pieces = [e] if e.dxftype() == "LINE" else []
        if e.dxftype() in ("LWPOLYLINE", "POLYLINE"):
            pieces = [v for v in e.virtual_entities() if v.dxftype() == "LINE"]
        for line in pieces:
            rows.append(("SEGMENT", line.dxf.start.x, line.dxf.start.y,
                         line.dxf.end.x, line.dxf.end.y))
        if e.dxftype() not in ("LINE", "LWPOLYLINE", "POLYLINE"):
            rows.append((e.dxftype(),))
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
        elif kind == "TEXT":
            rows.append((kind, layer, e.dxf.insert.x, e.dxf.insert.y, e.dxf.text))
        elif kind == "MTEXT":
            rows.append((kind, layer, e.dxf.insert.x, e.dxf.insert.y, e.plain_text()))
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
            "meshes": lambda: make_meshes(path),
            "mtext_paragraphs": lambda: make_mtext_paragraphs(path),
        }
        rows = makers[kind]()
        out = sys.argv[4]
    elif len(sys.argv) == 4 and sys.argv[1] in ("describe", "segments"):
        rows = (describe if sys.argv[1] == "describe" else segments)(sys.argv[2])
        out = sys.argv[3]
    else:
        sys.exit(__doc__)
    with open(out, "w", encoding="utf-8") as f:
        f.write(lines_of(rows))


main()
