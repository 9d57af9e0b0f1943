#!/usr/bin/python3
"""Writes the drawings the table conversion tests read. Run from this folder
with Debian's python3-ezdxf; the files are committed, so the tests do not
need it."""
import math
import ezdxf


def new():
    doc = ezdxf.new("R2000")
    doc.header["$MEASUREMENT"] = 1
    return doc, doc.modelspace()


# One line in model space.
doc, msp = new()
msp.add_line((0, 0), (10, 5))
doc.saveas("one_line.dxf")

# Every entity kind the table knows, a layer that is off, a block inserted
# twice (0 and 90 degrees) and once on the off layer.
doc, msp = new()
doc.layers.add("WALLS", color=1)
doc.layers.add("HIDDEN", color=3).off()
msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "WALLS", "linetype": "DASHED"})
msp.add_line((0, 10), (100, 60), dxfattribs={"layer": "HIDDEN"})
msp.add_lwpolyline([(10, 10, 0), (30, 10, 1), (30, 30, 0), (10, 30, 0)], format="xyb", close=True)
msp.add_lwpolyline([(50, 50), (60, 55), (70, 50), (80, 55)])
msp.add_arc((50, 20), 5, 0, 135)
msp.add_circle((80, 20), 4, dxfattribs={"color": 5})
msp.add_ellipse((20, 70), major_axis=(8, 0), ratio=0.5)
msp.add_ellipse((40, 70), major_axis=(0, 6), ratio=0.5, start_param=0.2, end_param=2.5)
msp.add_text("Plan", dxfattribs={"height": 2.5, "rotation": 30}).set_placement((5, 90))
msp.add_point((95, 95))
dim = msp.add_linear_dim(base=(0, -10), p1=(0, 0), p2=(100, 0))
dim.render()
door = doc.blocks.new("DOOR")
door.add_line((0, 0), (1, 0))
door.add_arc((0, 0), 1, 0, 90)
door.add_lwpolyline([(0, 0), (0, 1), (0.2, 1)])
msp.add_blockref("DOOR", (60, 80))
msp.add_blockref("DOOR", (70, 80), dxfattribs={"rotation": 90})
msp.add_blockref("DOOR", (200, 200), dxfattribs={"layer": "HIDDEN"})
doc.saveas("mixed.dxf")

# Three blocks of 4, 3 and 2 rows and inserts of each: a small block row
# limit makes the later blocks absolute.
doc, msp = new()
for name, count in (("A", 4), ("B", 3), ("C", 2)):
    block = doc.blocks.new(name)
    for k in range(count):
        block.add_line((0, k), (k + 1, k))
for i, name in enumerate(("A", "B", "C")):
    msp.add_blockref(name, (10 * i, 0))
msp.add_line((0, 0), (50, 50))
doc.saveas("blocks.dxf")

# Forty short lines spread over the drawing and a long polyline, for a
# split with a small split size.
doc, msp = new()
for k in range(40):
    x = (k * 37) % 100
    y = (k * 53) % 100
    msp.add_line((x, y), (x + 1, y + 1))
msp.add_lwpolyline([(1 + k, 1 + (k % 2)) for k in range(30)])
doc.saveas("many.dxf")

# A drawing whose entities all lie on one vertical line.
doc, msp = new()
msp.add_line((5, 0), (5, 10))
msp.add_line((5, 20), (5, 40))
doc.saveas("vertical.dxf")

# Coordinates far beyond what 32-bit table units hold.
doc, msp = new()
msp.add_line((0, 0), (3e9, 1))
doc.saveas("too_wide.dxf")

# Shapes that recur at other places: ellipses whole and partial, arcs, bulge
# arcs and texts of a few turns, inserts that share turns and scales, and one
# ellipse on a layer that is off. The box's edges come from shapes met later.
doc, msp = new()
doc.layers.add("OFF").off()
sym = doc.blocks.new("SYM")
sym.add_ellipse((0, 0), major_axis=(2, 1), ratio=0.4, start_param=0.3, end_param=4)
sym.add_arc((1, 1), 1.5, 10, 200)
for i in range(4):
    x = 30 * i
    msp.add_ellipse((x, 40), major_axis=(8, 0), ratio=0.5)
    msp.add_ellipse((x, 20), major_axis=(3, 4), ratio=0.3, start_param=1, end_param=5)
    msp.add_ellipse((x, -30), major_axis=(0, -6), ratio=0.7, start_param=5, end_param=2)
    msp.add_arc((x, 60), 5, 0, 135)
    msp.add_arc((x + 100, 70), 12, 300, 45)
    msp.add_lwpolyline([(x, 80, 0.5), (x + 10, 80, -1), (x + 10, 90, 0)], format="xyb")
    msp.add_text("T%d" % i, dxfattribs={"height": 2, "rotation": 30 * (i % 2)}).set_placement((x, 100))
    msp.add_mtext("First\\PSecond", dxfattribs={"insert": (x, 110), "char_height": 1.5})
    msp.add_blockref("SYM", (x, 130), dxfattribs={"rotation": 90 * (i % 2), "xscale": 1 + i // 2})
msp.add_ellipse((500, 500), major_axis=(8, 0), ratio=0.5, dxfattribs={"layer": "OFF"})
doc.saveas("recurring.dxf")
