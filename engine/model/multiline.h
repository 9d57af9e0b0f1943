// A multiline's centre line: the line midway between its outermost elements.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/model/model.h"

namespace tvx {

// Where the elements sit about the reference line (the line through the
// vertices), as a multiline stores it.
enum class MultilineJustification : int32_t { Top = 0, Zero = 1, Bottom = 2 };

// One vertex of a multiline as read: its place on the reference line, the
// directions stored with it (zero when absent) and, per element, how far along
// the miter from the vertex the element passes. Those distances already hold
// the style's offsets, the scale and the justification.
struct MultilineVertex {
  long double X = 0, Y = 0, Z = 0;
  long double DirectionX = 0, DirectionY = 0, DirectionZ = 0;
  long double MiterX = 0, MiterY = 0, MiterZ = 0;
  std::vector<long double> ElementOffsets;
};

// The centre line's vertices, one per vertex. A vertex without element
// distances (or without directions) takes them from the reference line's
// shape and the standard style (elements at +0.5 and -0.5 of the scale).
std::vector<MultilinePoint> MultilineCentreLine(const std::vector<MultilineVertex>& Vertices,
                                              long double Scale,
                                              MultilineJustification Justification,
                                              bool Closed);

}  // namespace tvx
