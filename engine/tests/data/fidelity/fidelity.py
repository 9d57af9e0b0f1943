#!/usr/bin/python3
"""Drawings for the fidelity test, and the comparison of two drawings.

  fidelity.py make KIND PLACEMENT OUT.dxf
      Writes a drawing holding entities of KIND (see KINDS) placed as
      PLACEMENT says (see PLACEMENTS).
  fidelity.py compare SOURCE.dxf BACK.dxf
      Explodes both drawings (inserts expanded, curves flattened) and prints
      one line: how much of each side's geometry lies within 0.5 % of the
      source drawing's size of the other side (or the 32-bit step at the
      drawing's coordinates, when that is larger), how many texts came back
      at their place with their content, and what is missing, named by the
      kind of the entity it came from.

A new case is a function in KINDS, PLACEMENTS or DRAWINGS (whole drawings,
made with the kind "drawing") and a word in the lists of fidelity_test.cpp.
"""
import math
import sys

import ezdxf
from ezdxf import disassemble
from ezdxf.math import Matrix44, Vec3

# ---------------------------------------------------------------------------
# Entity kinds. Each draws into a layout (model space or a block) inside the
# box (0, 0)-(100, 60) moved by (ox, oy).


def kind_line(doc, lay, ox, oy):
    lay.add_line((ox + 5, oy + 5), (ox + 95, oy + 40))
    lay.add_line((ox + 10, oy + 55), (ox + 60, oy + 20))


def kind_arc(doc, lay, ox, oy):
    lay.add_arc((ox + 30, oy + 30), 20, 10, 160)
    lay.add_arc((ox + 75, oy + 30), 15, 300, 60)  # crosses 0°


def kind_circle(doc, lay, ox, oy):
    lay.add_circle((ox + 30, oy + 30), 20)
    lay.add_circle((ox + 80, oy + 20), 8)


def kind_ellipse(doc, lay, ox, oy):
    lay.add_ellipse((ox + 30, oy + 30), major_axis=(25, 0), ratio=0.5)
    lay.add_ellipse((ox + 75, oy + 30), major_axis=(12, 12), ratio=0.4)


def kind_elliptic_arc(doc, lay, ox, oy):
    # From the major axis, off it, and one crossing the zero parameter.
    lay.add_ellipse((ox + 25, oy + 30), major_axis=(20, 0), ratio=0.5,
                    start_param=0, end_param=math.pi)
    lay.add_ellipse((ox + 70, oy + 20), major_axis=(0, 15), ratio=0.6,
                    start_param=math.pi / 4, end_param=3 * math.pi / 2)
    lay.add_ellipse((ox + 70, oy + 45), major_axis=(18, 6), ratio=0.3,
                    start_param=math.pi / 2, end_param=0)


def kind_lwpolyline(doc, lay, ox, oy):
    lay.add_lwpolyline([(ox + 5, oy + 5, 0), (ox + 45, oy + 5, 0.5), (ox + 45, oy + 45, 0),
                        (ox + 5, oy + 45, -0.4)], format="xyb", close=True)
    lay.add_lwpolyline([(ox + 55, oy + 10, 0), (ox + 95, oy + 10, 1), (ox + 95, oy + 50, 0)],
                       format="xyb")


def kind_polyline(doc, lay, ox, oy):
    p = lay.add_polyline2d([(ox + 5, oy + 5), (ox + 45, oy + 5), (ox + 45, oy + 45)],
                           close=True)
    p.vertices[0].dxf.bulge = 0.3
    q = lay.add_polyline2d([(ox + 55, oy + 10), (ox + 95, oy + 10), (ox + 95, oy + 50),
                            (ox + 60, oy + 55)])
    q.vertices[1].dxf.bulge = -0.7


def kind_solid(doc, lay, ox, oy):
    lay.add_solid([(ox + 5, oy + 5), (ox + 45, oy + 5), (ox + 5, oy + 40), (ox + 45, oy + 50)])


def kind_face(doc, lay, ox, oy):
    lay.add_3dface([(ox + 55, oy + 5, 0), (ox + 95, oy + 5, 0), (ox + 95, oy + 50, 0),
                    (ox + 60, oy + 45, 0)])


def kind_point(doc, lay, ox, oy):
    for x, y in ((5, 5), (95, 55), (50, 30), (20, 50)):
        lay.add_point((ox + x, oy + y))


def kind_mline(doc, lay, ox, oy):
    lay.add_mline([(ox + 5, oy + 5), (ox + 95, oy + 5), (ox + 95, oy + 55)])


def kind_text(doc, lay, ox, oy):
    lay.add_text("NORTH WALL", dxfattribs={"height": 4, "insert": (ox + 5, oy + 10)})
    lay.add_text("DOOR", dxfattribs={"height": 3, "rotation": 30, "insert": (ox + 60, oy + 40)})
    lay.add_line((ox, oy), (ox + 100, oy + 60))


def kind_mtext(doc, lay, ox, oy):
    # Anchored at the bottom, the middle and the top of their left side, one turned.
    lay.add_mtext("ROOM 12", dxfattribs={"char_height": 4, "insert": (ox + 10, oy + 50),
                                         "attachment_point": 7})
    lay.add_mtext("HALL", dxfattribs={"char_height": 3, "insert": (ox + 60, oy + 10),
                                      "attachment_point": 4})
    lay.add_mtext("STAIRS", dxfattribs={"char_height": 2.5, "insert": (ox + 85, oy + 20),
                                        "attachment_point": 1, "text_direction": (0, 1, 0)})
    lay.add_mtext("LIFT", dxfattribs={"char_height": 2, "insert": (ox + 40, oy + 35),
                                      "attachment_point": 7, "text_direction": (1, 1, 0)})
    lay.add_line((ox, oy), (ox + 100, oy + 60))


def kind_attrib(doc, lay, ox, oy):
    tag = doc.blocks.get("TAGGED") or doc.blocks.new("TAGGED")
    if not len(tag):
        tag.add_circle((0, 0), 5)
        tag.add_attdef("ROOM", insert=(6, 0), dxfattribs={"height": 2.5})
    ins = lay.add_blockref("TAGGED", (ox + 40, oy + 30))
    ins.add_auto_attribs({"ROOM": "R12"})
    lay.add_line((ox, oy), (ox + 100, oy + 60))


def kind_dimension(doc, lay, ox, oy):
    dim = lay.add_linear_dim(base=(ox + 50, oy + 50), p1=(ox + 10, oy + 20),
                             p2=(ox + 90, oy + 20))
    dim.render()


def kind_nested(doc, lay, ox, oy):
    # Inserts two deep: a block that inserts a block, turned and mirrored.
    if "LEAF" not in doc.blocks:
        leaf = doc.blocks.new("LEAF", base_point=(2, 1))
        leaf.add_line((2, 1), (22, 1))
        leaf.add_arc((12, 1), 10, 0, 180)
        branch = doc.blocks.new("BRANCH")
        branch.add_blockref("LEAF", (0, 0))
        branch.add_blockref("LEAF", (30, 0), dxfattribs={"rotation": 90, "xscale": -1})
        branch.add_line((0, -5), (30, -5))
    lay.add_blockref("BRANCH", (ox + 20, oy + 20))
    lay.add_blockref("BRANCH", (ox + 60, oy + 40), dxfattribs={"rotation": 30,
                                                              "xscale": 0.5, "yscale": 0.5})


KINDS = {
    "line": kind_line,
    "arc": kind_arc,
    "circle": kind_circle,
    "ellipse": kind_ellipse,
    "elliptic_arc": kind_elliptic_arc,
    "lwpolyline": kind_lwpolyline,
    "polyline": kind_polyline,
    "solid": kind_solid,
    "3dface": kind_face,
    "point": kind_point,
    "mline": kind_mline,
    "text": kind_text,
    "mtext": kind_mtext,
    "attrib": kind_attrib,
    "dimension": kind_dimension,
    "nested": kind_nested,
}

# ---------------------------------------------------------------------------
# Placements: where and how a kind's entities stand in the drawing.

MIRROR_X = Matrix44.scale(-1, 1, 1)


def place_plain(doc, kind):
    kind(doc, doc.modelspace(), 10, 20)


def turned_over(doc, kind, ox, oy):
    """Drawn, then mirrored about the Y axis as a CAD program's MIRROR
    command does: arcs, circles, polylines and texts get the extrusion
    (0, 0, -1)."""
    msp = doc.modelspace()
    before = set(e.dxf.handle for e in msp)
    kind(doc, msp, ox, oy)
    for e in msp:
        if e.dxf.handle not in before:
            e.transform(MIRROR_X)


def place_turned_over(doc, kind):
    turned_over(doc, kind, 10, 20)


def in_block(doc, kind, base=(0, 0), ox=0, oy=0):
    blk = doc.blocks.new("SHAPE", base_point=(base[0], base[1]))
    kind(doc, blk, ox, oy)
    return blk


def inserted(**attribs):
    def place(doc, kind):
        in_block(doc, kind)
        doc.modelspace().add_blockref("SHAPE", (200, 100), dxfattribs=attribs)
    return place


def place_base_point(doc, kind):
    in_block(doc, kind, base=(50, 30))
    msp = doc.modelspace()
    msp.add_blockref("SHAPE", (200, 100))
    msp.add_blockref("SHAPE", (350, 100), dxfattribs={"rotation": 90})


def place_nested(doc, kind):
    in_block(doc, kind, base=(10, 5))
    outer = doc.blocks.new("OUTER", base_point=(-20, 0))
    outer.add_blockref("SHAPE", (0, 0), dxfattribs={"rotation": 45})
    outer.add_blockref("SHAPE", (150, 0), dxfattribs={"xscale": -1})
    doc.modelspace().add_blockref("OUTER", (100, 100), dxfattribs={"rotation": -30,
                                                                   "xscale": 0.5,
                                                                   "yscale": 0.5})


def place_survey(doc, kind):
    kind(doc, doc.modelspace(), 5234567.25, 3456789.5)


def place_survey_turned_over(doc, kind):
    turned_over(doc, kind, 5234567.25, 3456789.5)


def place_survey_insert(doc, kind):
    # Survey drawings in millimetres: the block holds its geometry far away
    # from its base point and is inserted at half scale, once mirrored.
    in_block(doc, kind, ox=9500000, oy=1200000)
    msp = doc.modelspace()
    msp.add_blockref("SHAPE", (6000000, 3000000), dxfattribs={"xscale": 0.5, "yscale": 0.5})
    # The mirrored copy lands just beside the first.
    msp.add_blockref("SHAPE", (15500200, 3000000), dxfattribs={"xscale": -0.5,
                                                               "yscale": 0.5})


PLACEMENTS = {
    "plain": place_plain,
    "turned_over": place_turned_over,
    "mirrored_x": inserted(xscale=-1),
    "mirrored_y": inserted(yscale=-1),
    "turned_45_half": inserted(rotation=45, xscale=0.5, yscale=0.5),
    "turned_m135_half": inserted(rotation=-135, xscale=0.5, yscale=0.5),
    "turned_360_half": inserted(rotation=360, xscale=0.5, yscale=0.5),
    "uneven": inserted(xscale=2, yscale=0.5),
    "turned_over_insert": inserted(extrusion=(0, 0, -1)),
    "base_point": place_base_point,
    "nested": place_nested,
    "survey": place_survey,
    "survey_turned_over": place_survey_turned_over,
    "survey_insert": place_survey_insert,
}

# ---------------------------------------------------------------------------
# Drawings of one class each, whole.


def drawing_layer_colour_zero(doc):
    # Several CAD programs write colour 0 for a layer that is on; ezdxf
    # will not, so the written file is mended after.
    doc.layers.add("SITE", color=7)
    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 50), dxfattribs={"layer": "SITE"})
    msp.add_circle((50, 25), 20, dxfattribs={"layer": "SITE"})
    return [("SITE\n 70\n0\n 62\n7\n", "SITE\n 70\n0\n 62\n0\n")]


def drawing_nearly_full_arc(doc):
    msp = doc.modelspace()
    msp.add_arc((50, 50), 40, 270, 269.99999)
    msp.add_arc((150, 50), 30, 0.000001, 0)
    msp.add_line((0, 0), (200, 100))


def drawing_names_outside_cp1252(doc):
    # Cyrillic, Chinese and Polish layer and block names: each layer keeps
    # its own state (one is off), each insert its own block.
    msp = doc.modelspace()
    for k, name in enumerate(["\u0421\u0442\u0435\u043d\u044b", "\u0414\u0432\u0435\u0440\u0438",
                              "\u5899", "\u95e8", "\u015aciana"]):
        layer = doc.layers.add(name, color=k + 1)
        if k == 1:
            layer.off()
        msp.add_line((0, 10 * k), (100, 10 * k + 5), dxfattribs={"layer": name})
    for k, name in enumerate(["\u041e\u043a\u043d\u043e", "\u7a97"]):
        block = doc.blocks.new(name)
        block.add_circle((0, 0), 3 + 2 * k)
        msp.add_blockref(name, (20 + 40 * k, 70))


def drawing_mtext_embedded_object(doc):
    # Release 2018 writes a text laid out in columns with an embedded object
    # whose groups 10, 11 and 40 mean other things than the text's own.
    msp = doc.modelspace()
    msp.add_mtext_static_columns(["Column text"], width=30, gutter_width=2, height=20,
                                 dxfattribs={"insert": (10, 50), "char_height": 4})
    msp.add_line((0, 0), (100, 60))


DRAWINGS = {
    "layer_colour_zero": drawing_layer_colour_zero,
    "nearly_full_arc": drawing_nearly_full_arc,
    "names_outside_cp1252": drawing_names_outside_cp1252,
    "mtext_embedded_object": drawing_mtext_embedded_object,
}


def make(kind, placement, out):
    doc = ezdxf.new("R2018")
    doc.header["$INSUNITS"] = 4
    doc.header["$MEASUREMENT"] = 1
    patches = []
    if kind == "drawing":
        patches = DRAWINGS[placement](doc) or []
    else:
        PLACEMENTS[placement](doc, KINDS[kind])
    doc.saveas(out)
    # Texts of the written file replaced, for what ezdxf does not write.
    if patches:
        with open(out, encoding="utf-8") as f:
            text = f.read()
        for old, new in patches:
            if old not in text:
                raise SystemExit(f"cannot mend {out}: {old!r} not found")
            text = text.replace(old, new)
        with open(out, "w", encoding="utf-8") as f:
            f.write(text)


# ---------------------------------------------------------------------------
# Comparison.

TEXTS = {"TEXT", "MTEXT", "ATTRIB"}
# Kinds with no geometry of their own that a table could hold.
SKIPPED = TEXTS | {"ATTDEF", "HATCH", "VIEWPORT"}


def text_point(e):
    """Where a text's first line starts on its baseline, in world
    coordinates: a multi-line text hangs from its attachment point."""
    if e.dxftype() == "MTEXT":
        p = Vec3(e.dxf.insert)
        if e.dxf.hasattr("text_direction"):
            direction = Vec3(e.dxf.text_direction)
        else:
            direction = e.ocs().to_wcs(Vec3.from_deg_angle(e.dxf.get("rotation", 0)))
        # Up is turned from the direction about the text's own normal: a
        # text turned over (extrusion 0, 0, -1) has it on the other side.
        up = Vec3(e.dxf.get("extrusion", (0, 0, 1))).cross(direction).normalize()
        row = (e.dxf.get("attachment_point", 1) - 1) // 3
        drop = (1.0, 0.5, 0.0)[row] * e.dxf.get("char_height", 1)
        return p - up * drop
    if (e.dxf.get("halign", 0) or e.dxf.get("valign", 0)) and e.dxf.hasattr("align_point"):
        return e.ocs().to_wcs(Vec3(e.dxf.align_point))
    return e.ocs().to_wcs(Vec3(e.dxf.insert))


def text_anchor(e):
    """Where a dimension places its text: the point the text is aligned on,
    in world coordinates."""
    if e.dxftype() == "MTEXT":
        return Vec3(e.dxf.insert)
    if (e.dxf.get("halign", 0) or e.dxf.get("valign", 0)) and e.dxf.hasattr("align_point"):
        return e.ocs().to_wcs(Vec3(e.dxf.align_point))
    return e.ocs().to_wcs(Vec3(e.dxf.insert))


def text_content(e):
    return e.plain_text() if e.dxftype() == "MTEXT" else e.dxf.text


def decompose(entities, measured=False):
    """Entities with inserts and other composites taken apart, each with
    whether it belongs to what a dimension shows."""
    for e in entities:
        if isinstance(e, disassemble.Insert):
            if e.mcount > 1:
                yield from decompose(e.multi_insert(), measured)
            else:
                for a in e.attribs:
                    yield a, measured
                yield from decompose(disassemble.virtual_entities(e), measured)
        elif isinstance(e, disassemble.SupportsVirtualEntities):
            yield from decompose(disassemble.virtual_entities(e),
                                 measured or e.dxftype() == "DIMENSION")
        else:
            yield e, measured


def measured_box(e):
    """The box a dimension's text covers: centred on its anchor, 0.7 of a
    height wide for each character (generously) and a height above and
    below."""
    p = text_anchor(e)
    h = e.dxf.get("char_height" if e.dxftype() == "MTEXT" else "height", 1)
    return p.x, p.y, len(text_content(e)) * h * 0.35, h


def mline_centre(mline):
    """Where ezdxf's explode puts a multiline's outermost element lines at
    each vertex, and the points midway between them."""
    order = mline.style.ordered_indices()
    points = []
    for v in mline.vertices:
        def at(index):
            params = v.line_params[index] if index < len(v.line_params) else ()
            return v.location + v.miter_direction * (params[0] if params else 0)
        points.append(at(order[0]).lerp(at(order[-1]), 0.5))
    if mline.is_closed and points:
        points.append(points[0])
    return points


def centre_lines_for_mlines(doc):
    """A multiline is held as its centre line: each multiline gives way to
    that line, drawn where it stands, before inserts are expanded. ezdxf
    rebuilds a multiline's elements when it moves one, which turns a
    mirrored block's multilines back the other way; a line moves as the
    block does."""
    for layout in list(doc.layouts) + list(doc.blocks):
        for m in list(layout.query("MLINE")):
            points = mline_centre(m)
            attribs = {"layer": m.dxf.layer, "color": m.dxf.get("color", 256)}
            for a, b in zip(points, points[1:]):
                layout.add_line(a, b, dxfattribs=attribs)
            layout.delete_entity(m)


def explode(path):
    """The drawing's geometry as (x, y, kind) samples, its texts as
    (x, y, text, measured) and the boxes its dimensions' texts cover;
    inserts expanded, curves flattened. A dimension's text is placed by its
    anchor: the table keeps no place of its own for it, only the middle of
    the dimension line."""
    doc = ezdxf.readfile(path)
    centre_lines_for_mlines(doc)
    flat = list(decompose(doc.modelspace()))
    layers = doc.layers
    visible = []
    for e, measured in flat:
        layer = layers.get(e.dxf.get("layer", "0")) if e.dxf.hasattr("layer") else None
        if layer is not None and (layer.dxf.color < 0 or layer.is_frozen()):
            continue
        visible.append((e, measured))
    texts = [((text_anchor(e) if m else text_point(e)), text_content(e).strip(), m)
             for e, m in visible if e.dxftype() in TEXTS]
    texts = [(p.x, p.y, t, m) for p, t, m in texts if t]
    boxes = [measured_box(e) for e, m in visible if m and e.dxftype() in TEXTS]
    visible = [e for e, _ in visible]
    segments = []
    for e in visible:
        if e.dxftype() in SKIPPED:
            continue
        if e.dxftype() == "POINT":
            segments.append(("POINT", [Vec3(e.dxf.location)]))
            continue
        prim = disassemble.make_primitive(e)
        if prim.path is not None:
            for sub in prim.path.sub_paths():
                segments.append((e.dxftype(), list(sub.flattening(0.001, segments=16))))
        elif prim.mesh is not None:
            m = prim.mesh
            for face in m.faces:
                pts = [m.vertices[i] for i in face]
                segments.append((e.dxftype(), pts + pts[:1]))
        else:
            pts = list(prim.vertices())
            if pts:
                segments.append((e.dxftype(), pts))
    return segments, texts, boxes


def size_of(segments, texts):
    xs = [p.x for _, pts in segments for p in pts] + [t[0] for t in texts]
    ys = [p.y for _, pts in segments for p in pts] + [t[1] for t in texts]
    if not xs:
        return 1.0
    return max(max(xs) - min(xs), max(ys) - min(ys), 1e-9)


def float32_step(segments):
    far = max((max(abs(p.x), abs(p.y)) for _, pts in segments for p in pts), default=0)
    return 2.0 ** (math.frexp(far)[1] - 24) if far > 0 else 0.0


def samples(segments, step):
    out = []
    for kind, pts in segments:
        if not pts:
            continue
        if len(pts) == 1:
            out.append((pts[0].x, pts[0].y, kind))
            continue
        for a, b in zip(pts, pts[1:]):
            n = max(1, int(math.ceil(a.distance(b) / step)))
            for i in range(n):
                t = i / n
                out.append((a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, kind))
        out.append((pts[-1].x, pts[-1].y, kind))
    return out


class Grid:
    def __init__(self, points, cell):
        self.cell = cell
        self.cells = {}
        for x, y, _ in points:
            self.cells.setdefault((math.floor(x / cell), math.floor(y / cell)), []).append((x, y))

    def near(self, x, y, tol):
        cx, cy = math.floor(x / self.cell), math.floor(y / self.cell)
        for i in (cx - 1, cx, cx + 1):
            for j in (cy - 1, cy, cy + 1):
                for px, py in self.cells.get((i, j), ()):
                    if (px - x) ** 2 + (py - y) ** 2 <= tol * tol:
                        return True
        return False


def under_box(x, y, boxes, tol):
    return any(abs(x - bx) <= w + tol and abs(y - by) <= h + tol for bx, by, w, h in boxes)


def share(points, other, tol, boxes=()):
    """Share of points near the other side, and the missing ones by kind.
    Points under one of the boxes count as near: the handheld draws a
    dimension's text on an opaque box, what lies under it does not show."""
    grid = Grid(other, tol)
    missing = {}
    total = {}
    for x, y, kind in points:
        total[kind] = total.get(kind, 0) + 1
        if not grid.near(x, y, tol) and not under_box(x, y, boxes, tol):
            missing[kind] = missing.get(kind, 0) + 1
    lost = sum(missing.values())
    text = ",".join(f"{k}:{missing[k]}/{total[k]}" for k in sorted(missing))
    return (1.0 if not points else 1 - lost / len(points)), text


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def same_text(t, u, measured):
    """Texts alike; a dimension's measurement comes back as a number with
    four decimals ("80.0000" for "80"), the form the table gives it."""
    if t == u:
        return True
    a, b = (number(t), number(u)) if measured else (None, None)
    return a is not None and b is not None and abs(a - b) <= 5e-5 * max(1.0, abs(a))


def compare(source, back):
    seg_a, texts_a, _ = explode(source)
    seg_b, texts_b, boxes_b = explode(back)
    size = size_of(seg_a, texts_a)
    # A table keeps coordinates in 32 bits: far from the origin its step
    # may pass 0.5 % of a small drawing.
    tol = max(0.005 * size, float32_step(seg_a))
    a = samples(seg_a, tol / 2)
    b = samples(seg_b, tol / 2)
    ab, lost_ab = share(a, b, tol)
    ba, lost_ba = share(b, a, tol, boxes_b)
    found = 0
    lost_texts = []
    for x, y, t, m in texts_a:
        if any(same_text(t, u, m and n) and math.hypot(x - p, y - q) <= tol
               for p, q, u, n in texts_b):
            found += 1
        else:
            lost_texts.append(t.replace(" ", "_"))
    print(f"size={size:.6g} tol={tol:.6g} samples={len(a)}/{len(b)} ab={ab:.4f} ba={ba:.4f} "
          f"texts={found}/{len(texts_a)} missing_ab={lost_ab or '-'} "
          f"missing_ba={lost_ba or '-'} lost_texts={'|'.join(lost_texts) or '-'}")


def main(argv):
    if len(argv) == 5 and argv[1] == "make":
        make(argv[2], argv[3], argv[4])
        return 0
    if len(argv) == 4 and argv[1] == "compare":
        compare(argv[2], argv[3])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
