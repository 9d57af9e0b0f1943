# Makes the small drawings of the desktop run tests (run once; outputs are committed).
import ezdxf

def house(path):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    doc.layers.add("WALLS", color=1)
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 8), (0, 8)], close=True, dxfattribs={"layer": "WALLS"})
    msp.add_line((0, 8), (5, 12))
    msp.add_line((5, 12), (10, 8))
    msp.add_circle((5, 4), 1.5)
    msp.add_text("HOUSE", dxfattribs={"height": 0.8, "insert": (1, 1)})
    doc.saveas(path)

def plate(path):
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    msp.add_line((0, 0), (20, 0))
    msp.add_line((20, 0), (20, 5))
    msp.add_arc((10, 5), 3, 0, 180)
    doc.saveas(path)

house("house.dxf")
plate("plate.dxf")
with open("broken.dxf", "w") as f:
    f.write("this is not a drawing\n0\nSECTION\n2\n")
