// The ellipse walk of the drawers: a curve drawn as connected segments, its
// pieces outside the drawing area skipped and the number of segments bounded
// so that deep zoom into a large curve stays fast.
#pragma once

#include <cstdint>

namespace tvx::sim {

class DisplayWindow;
class DrawSurface;

// The curve around pixel centre (Cx, Cy) of the ellipse with world semi-axes
// A (along direction Phi, world radians) and B, over the screen directions
// T1..T2 (radians, y down: the world directions -T2..-T1). A point is the
// centre plus the mapped lengths r cos t and r sin t, r being the ellipse's
// radius in direction t. Nothing is drawn for a radius of 0.
void WalkEllipse(const DisplayWindow& G, DrawSurface& Surface, long double Cx, long double Cy,
                 long double A, long double B, long double Phi, long double T1, long double T2);

// True when the box (in unrounded pixels) meets the surface.
bool BoxMeetsSurface(const DrawSurface& Surface, long double Left, long double Top,
                     long double Right, long double Bottom);

}  // namespace tvx::sim
