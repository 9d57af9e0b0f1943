#!/usr/bin/python3
"""Multilines for the centre line test.

  multiline.py JUSTIFICATION SCALE STYLE CLOSED BARE SOURCE.dxf ORACLE.dxf
      JUSTIFICATION: top, zero or bottom; SCALE: the multiline's scale;
      STYLE: standard (elements at +0.5 and -0.5) or uneven (elements at
      2.5, 0.5 and -1.5); CLOSED: open or closed; BARE: full, or bare for a
      file whose vertices keep neither directions nor element distances (as
      some writers leave them), to be read from the standard style.
      Writes the drawing to convert to SOURCE and the same drawing, whole,
      for ezdxf to compare with to ORACLE; fidelity.py compares.
"""
import sys

import ezdxf

JUSTIFICATIONS = {"top": 0, "zero": 1, "bottom": 2}


def make(justification, scale, style, closed, bare, source, oracle):
    doc = ezdxf.new("R2018")
    doc.header["$INSUNITS"] = 4
    doc.header["$MEASUREMENT"] = 1
    attribs = {"scale_factor": float(scale), "justification": JUSTIFICATIONS[justification]}
    if style == "uneven":
        s = doc.mline_styles.new("UNEVEN")
        for offset in (2.5, 0.5, -1.5):
            s.elements.append(offset)
        attribs["style_name"] = "UNEVEN"
    msp = doc.modelspace()
    # A sharp turn and a slanted one: the miters lean.
    msp.add_mline([(0, 0), (40, 0), (40, 30), (10, 38)], close=closed == "closed",
                  dxfattribs=attribs)
    doc.saveas(oracle)
    with open(oracle, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if bare == "bare":
        lines = strip_vertex_details(lines)
    with open(source, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def strip_vertex_details(lines):
    """The MLINE without its vertices' directions and element distances."""
    out = []
    in_mline = False
    drop = {"12", "22", "32", "13", "23", "33", "74", "41", "75", "42"}
    for code, value in zip(lines[0::2], lines[1::2]):
        if code.strip() == "0":
            in_mline = value.strip() == "MLINE"
        if in_mline and code.strip() in drop:
            continue
        out += [code, value]
    return out + ([lines[-1]] if len(lines) % 2 else [])


if __name__ == "__main__":
    if len(sys.argv) != 8:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    make(*sys.argv[1:])
