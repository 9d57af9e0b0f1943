#!/usr/bin/python3
"""Writes the generated DXF test drawings, one per release, with ezdxf.

Run once from this folder (python3-ezdxf from Debian); the files are
committed. Each drawing holds every entity kind the reader handles, and a
few it drops on purpose, listed here with what the reader makes of them:

  LINE, POINT, ARC, CIRCLE            one record each
  ELLIPSE full, an arc from the       ellipses
    major axis and one off it
  LWPOLYLINE open 3 / closed 4 /      polylines; the two-vertex one becomes
    closed 2 with bulges                two arcs
  POLYLINE 2D closed, 3D open         polylines
  SOLID, 3DFACE                       four lines each (3DFACE: hidden edge left out)
  MLINE                               one multiline
  INSERT of DOOR with ATTRIBs         one insert, the visible attribute as text
  TEXT, MTEXT (long, with codes)      texts, one per line
  DIMENSION linear, aligned, one      dimensions (the measurement computed
    without a measurement               where none is written)
  DIMENSION angular, radius,          dropped: only linear dimensions are drawn
    diameter, ordinate
  a LINE on a frozen layer, one in    dropped
    paper space
Releases before 2000 lack ELLIPSE, LWPOLYLINE, MTEXT and MLINE.
"""
import math

import ezdxf

RELEASES = ["R12", "R2000", "R2004", "R2010", "R2018"]


def attempt(fn):
    try:
        fn()
    except ezdxf.DXFVersionError:
        pass  # not in this release


def drawing(release):
    doc = ezdxf.new(release)
    doc.header["$MEASUREMENT"] = 1
    doc.layers.add("WALLS", color=1)
    doc.layers.add("EIXOS", color=5)
    doc.layers.add("OFF", color=3).off()
    doc.layers.add("FROZEN", color=4).freeze()
    doc.layers.add("Caf\u00e9", color=6)
    doc.styles.add("ROMANS", font="romans.shx")
    msp = doc.modelspace()

    door = doc.blocks.new("DOOR", base_point=(1, 1))
    door.add_line((1, 1), (2, 3))
    door.add_arc((1, 1), 1, 0, 90)
    door.add_attdef("TAG", insert=(1, 1), dxfattribs={"height": 0.5})
    door.add_attdef("HIDDEN", insert=(1, 2), dxfattribs={"height": 0.5, "flags": 1})

    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "WALLS"})
    msp.add_line((0, 1), (10, 1), dxfattribs={"layer": "FROZEN"})
    msp.add_line((0, 3), (10, 3), dxfattribs={"layer": "OFF", "linetype": "DASHED"}
                 if "DASHED" in doc.linetypes else {"layer": "OFF"})
    msp.add_point((3, 3))
    msp.add_arc((5, 5), 2, 30, 120)
    msp.add_circle((20, 0), 3, dxfattribs={"color": 2})
    attempt(lambda: msp.add_ellipse((30, 0), major_axis=(4, 0), ratio=0.5))
    attempt(lambda: msp.add_ellipse((30, 10), major_axis=(0, 4), ratio=0.5,
                                    start_param=0, end_param=math.pi))
    attempt(lambda: msp.add_ellipse((30, 20), major_axis=(4, 0), ratio=0.5,
                                    start_param=1, end_param=2))
    attempt(lambda: msp.add_lwpolyline([(0, 10), (5, 10), (5, 15)]))
    attempt(lambda: msp.add_lwpolyline([(10, 10, 0), (15, 10, 0.5), (15, 15, 0), (10, 15, 0)],
                                       format="xyb", close=True))
    attempt(lambda: msp.add_lwpolyline([(20, 10, 1), (24, 10, 1)], format="xyb", close=True))
    msp.add_polyline2d([(0, 20), (5, 20), (5, 25)], close=True)
    msp.add_polyline3d([(10, 20, 0), (15, 20, 1), (15, 25, 2)])
    msp.add_solid([(0, 30), (4, 30), (0, 34), (4, 34)])
    msp.add_3dface([(10, 30, 0), (14, 30, 0), (14, 34, 0), (10, 34, 0)],
                   dxfattribs={"invisible": 2})
    attempt(lambda: msp.add_mline([(20, 30), (25, 30), (25, 35)]))

    ref = msp.add_blockref("DOOR", (40, 0), dxfattribs={"layer": "WALLS", "rotation": 90,
                                                        "xscale": 2, "yscale": 2})
    ref.add_attrib("TAG", "D1", insert=(40, 0), dxfattribs={"height": 0.5})
    ref.add_attrib("HIDDEN", "secret", insert=(40, 1), dxfattribs={"height": 0.5, "flags": 1})
    msp.add_blockref("DOOR", (50, 0))

    msp.add_text("Hello %%c12", dxfattribs={"insert": (0, 40), "height": 2.5,
                                             "style": "ROMANS"})
    msp.add_text("Caf\u00e9 \u20ac", dxfattribs={"insert": (0, 45), "height": 1,
                                                   "layer": "Caf\u00e9"})

    def mtexts():
        msp.add_mtext("First line\\PSecond {\\C1;red} line", dxfattribs={
            "insert": (20, 40), "char_height": 1})
        msp.add_mtext("long " * 80, dxfattribs={"insert": (20, 50), "char_height": 1})
    attempt(mtexts)

    dim = msp.add_linear_dim(base=(0, 65), p1=(0, 60), p2=(10, 60))
    dim.render()
    dim = msp.add_aligned_dim(p1=(20, 60), p2=(25, 65), distance=2)
    dim.render()
    # Left without a rendered block and so without a written measurement (42).
    msp.add_linear_dim(base=(35, 60), p1=(30, 60), p2=(30, 70), angle=90)
    for make in (
        lambda: msp.add_radius_dim(center=(50, 60), radius=3, angle=45),
        lambda: msp.add_diameter_dim(center=(60, 60), radius=3, angle=45),
        lambda: msp.add_angular_dim_2l(base=(70, 65), line1=((70, 60), (75, 60)),
                                       line2=((70, 60), (70, 65))),
        lambda: msp.add_ordinate_x_dim(feature_location=(80, 60), offset=(2, 2)),
    ):
        try:
            make()
        except (ezdxf.DXFVersionError, AttributeError, TypeError):
            pass

    psp = doc.layout("Layout1")
    psp.add_line((0, 0), (1, 1))
    return doc


def main():
    for release in RELEASES:
        drawing(release).saveas(f"generated_{release}.dxf")


if __name__ == "__main__":
    main()
