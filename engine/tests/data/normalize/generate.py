#!/usr/bin/python3
"""Writes nested_blocks.dxf with ezdxf (python3-ezdxf from Debian).

Run once from this folder; the file is committed. The drawing holds:

  OUTER   defined first: MIDDLE at (100, 0), turned 90 degrees, scale 2
  MIDDLE  INNER at (10, 0)
  INNER   a line (0, 0)-(1, 0)
  LOOP_A  a line (0, 0)-(2, 0) and LOOP_B at (0, 10)
  LOOP_B  a line (0, 0)-(3, 0) and LOOP_A at (0, 20)
  SELF    a line (0, 0)-(4, 0) and itself at (5, 0)

and model space inserts OUTER at (0, 0), LOOP_A at (1000, 0), SELF at
(2000, 0) and GHOST, a block the drawing does not define, at (3000, 0).
"""
import ezdxf

doc = ezdxf.new("R2000")
outer = doc.blocks.new("OUTER")
middle = doc.blocks.new("MIDDLE")
inner = doc.blocks.new("INNER")
loop_a = doc.blocks.new("LOOP_A")
loop_b = doc.blocks.new("LOOP_B")
self_block = doc.blocks.new("SELF")

outer.add_blockref("MIDDLE", (100, 0), dxfattribs={"rotation": 90, "xscale": 2, "yscale": 2})
middle.add_blockref("INNER", (10, 0))
inner.add_line((0, 0), (1, 0))
loop_a.add_line((0, 0), (2, 0))
loop_a.add_blockref("LOOP_B", (0, 10))
loop_b.add_line((0, 0), (3, 0))
loop_b.add_blockref("LOOP_A", (0, 20))
self_block.add_line((0, 0), (4, 0))
self_block.add_blockref("SELF", (5, 0))

msp = doc.modelspace()
msp.add_blockref("OUTER", (0, 0))
msp.add_blockref("LOOP_A", (1000, 0))
msp.add_blockref("SELF", (2000, 0))
msp.add_blockref("GHOST", (3000, 0))
doc.saveas("nested_blocks.dxf")
