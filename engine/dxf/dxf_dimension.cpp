// DIMENSION entities: the points of a linear dimension, its measurement text
// and the style values, with the entity's own overrides (DSTYLE data).
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/dxf/dxf_internal.h"
#include "engine/dxf/dxf_numbers.h"
#include "engine/model/geometry.h"
#include "engine/model/text_routines.h"

namespace tvx {

// Finds P3, where the dimension line through P0 at angle Rotation meets the line through P1
// parallel to P0–P2. Each line is given as its point plus a second point 1000 units along its
// angle. E.g. P1 (0, 0), P2 (10, 0), P0 (10, 5) and Rotation 0 give P3 (0, 5).
void DimensionLineEnd(long double P0X, long double P0Y, long double P1X, long double P1Y,
                      long double P2X, long double P2Y, long double Rotation, long double& P3X,
                      long double& P3Y) {
  const long double h = LineAngle(P0X, P0Y, P2X, P2Y);
  // Extension lines at angle 0 skip the intersection: P3 keeps P0's X, and its Y moves by P1's
  // offset from P2.
  if (h == 0) {
    P3X = P0X;
    P3Y = P0Y - P2Y + P1Y;
    return;
  }
  const long double ax = P1X + 1000 * std::cos(h), ay = P1Y + 1000 * std::sin(h);
  const long double bx = P0X + 1000 * std::cos(Rotation), by = P0Y + 1000 * std::sin(Rotation);
  // A dimension line along the extension lines meets them nowhere: take the
  // aligned form instead.
  float m1, b1, m2, b2;
  LineCoefficients(m1, b1, P1X, P1Y, ax, ay);
  LineCoefficients(m2, b2, P0X, P0Y, bx, by);
  // A float slope beyond 1e30 counts as upright, so two upright lines are parallel whatever their
  // slopes.
  const bool v1 = std::fabs(m1) > 1e30f, v2 = std::fabs(m2) > 1e30f;
  if ((v1 && v2) || (!v1 && !v2 && m1 == m2)) {
    P3X = P0X - P2X + P1X;
    P3Y = P0Y - P2Y + P1Y;
    return;
  }
  LineIntersection(P3X, P3Y, P1X, P1Y, ax, ay, P0X, P0Y, bx, by);
}

namespace dxf {

namespace {

// "<>" in a dimension's own text stands for its measurement: what is kept is
// the text the drawing shows, and none when that is the measurement alone.
std::string ShownOverride(std::string Override, const std::string& Measurement) {
  // Only the first "<>" is replaced. With measurement 12.5, "<> mm" stays as "12.5 mm", while "<>"
  // alone equals the measurement and is dropped.
  if (const std::size_t At = Override.find("<>"); At != std::string::npos)
    Override.replace(At, 2, Measurement);
  return Override == Measurement ? std::string() : Override;
}

}  // namespace

namespace {

bool IsAlignedMarker(std::string_view V) {
  constexpr std::string_view kAligned = "ACDBALIGNEDDIMENSION";
  return EqualsUpper(V, kAligned);
}

// Digits after the point that a measurement can show.
constexpr int32_t kMaxDecimals = 8;

// The definition point (10, 20) and the extension lines' origins (13, 23 and
// 14, 24); the text's middle point (11, 21) is worked out again.
namespace dimension {
enum Field : uint8_t { P0X, P0Y, P1X, P1Y, P2X, P2Y, OverrideText, StyleName, Measurement, Oblique,
                       Turn, Type, Subclass, StyleData, Count };
// Hook groups go to ReadDimension's callback and field groups straight into their slot; 11 and 21
// get no slot.
constexpr GroupRule kRules[] = {
    HookGroup(1, GroupValue::Text, OverrideText), HookGroup(3, GroupValue::Text, StyleName),
    CheckGroup(11, GroupValue::Length),           CheckGroup(21, GroupValue::Length),
    HookGroup(42, GroupValue::Text, Measurement), FieldGroup(52, GroupValue::Angle, Oblique),
    FieldGroup(50, GroupValue::Rotation, Turn),   FieldGroup(70, GroupValue::Integer, Type),
    HookGroup(100, GroupValue::Text, Subclass),   HookGroup(1000, GroupValue::Text, StyleData)};
constexpr GroupTable kGroups{PlanePointGroups(10, P0X), PlanePointGroups(13, P1X),
                             PlanePointGroups(14, P2X), kRules};
}  // namespace dimension

}  // namespace

// Reads the DSTYLE list: a 1070 names a variable and the next group is its value (1070 integer,
// 1040 real, 1005 handle). Variables not handled below are passed over.
void Reader::ReadDimStyleOverrides(long double& TextHeight, long double& ArrowSize,
                                   int32_t& ZeroSuppression, int32_t& Decimals, int32_t& TextColour,
                                   int32_t& ExtLineColour, int32_t& DimLineColour) {
  int32_t previous = -1, variable = -1;
  std::string handle;
  long double real = 0;
  // Once the list gives a text height, a text style named after it cannot replace it; a style
  // named before it is overwritten by it.
  bool heightSet = false;
  // The list ends at its closing brace; a list without one ends with the entity.
  while (NextInEntity()) {
    const int32_t code = Code();
    if (code == 1002 && Value() == "}")
      return;
    // A 1070 right after a 1070 is the value of the variable the earlier one named.
    if (previous == 1070 && code == 1070) {
      const int32_t v = Integer(Value());
      switch (variable) {
        case 78:
          ZeroSuppression = v;
          break;
        case 176:
          DimLineColour = v;
          break;
        case 177:
          ExtLineColour = v;
          break;
        case 178:
          TextColour = v;
          break;
        case 271:
          Decimals = v;
          break;
        default:
          break;
      }
    }
    int32_t target = -1;
    if (code == 1005) {
      handle.assign(Value());
      target = variable;
    } else if (code == 1040) {
      real = Number(Value());
      target = variable;
    } else if (code == 1070) {
      // Every 1070, value or not, becomes the variable that the next value is taken for.
      variable = Integer(Value());
    }
    previous = code;
    if (target == 41) {
      ArrowSize = real;
    } else if (target == 140) {
      TextHeight = real;
      heightSet = true;
    } else if (target == 340 && !handle.empty()) {
      // The style's height counts only for an index inside the list and a height above
      // kStyleHeightFloor.
      const int32_t s = M.TextStyleIndexByHandle(handle);
      if (s >= 0 && s < static_cast<int32_t>(M.Styles.TextStyles.size()) && !heightSet &&
          M.Styles.TextStyles[static_cast<std::size_t>(s)].Height > kStyleHeightFloor)
        TextHeight = M.Styles.TextStyles[static_cast<std::size_t>(s)].Height;
    }
  }
}

// Adds one linear DIMENSION to the model and returns false for any it does not draw. The style
// named in group 3 sets the defaults, DSTYLE data overrides them, and the measurement text is
// rebuilt when group 42 gives none.
bool Reader::ReadDimension(int32_t Block, const BasePoint& B) {
  using namespace dimension;
  EntityFields<Count> g;
  std::string measurement, overrideText;
  // These defaults hold when no style sets the values; a colour of -1 means not set.
  long double textHeight = 0.2L, arrow = DefaultArrowSize;
  int32_t decimals = 4, zeroSuppression = 0, dimColour = -1, extColour = -1, textColour = -1;
  bool aligned = true;
  const bool drawn =
      ReadEntity(kGroups, g, B, {P0X, P0Y, P1X, P1Y, P2X, P2Y}, [&](const GroupRule& r) {
        switch (r.Field) {
          case OverrideText:
            overrideText = Text(Value());
            break;
          case StyleName: {
            const std::string name = Text(Value());
            if (name.empty())
              break;
            const int32_t s = M.DimStyleIndex(name);
            if (s < 0 || s >= static_cast<int32_t>(M.Styles.DimStyles.size()))
              break;
            const DimensionStyle& st = M.Styles.DimStyles[static_cast<std::size_t>(s)];
            if (st.TextHeight > kStyleHeightFloor)
              textHeight = st.TextHeight;
            arrow = st.ArrowSize;
            dimColour = st.DimLineColour;
            extColour = st.ExtLineColour;
            textColour = st.TextColour;
            break;
          }
          case Measurement:
            measurement.assign(Value());
            break;
          case Subclass:
            // Each group 100 sets the flag anew, so the last subclass marker decides, unless a
            // type group overrides it later.
            aligned = IsAlignedMarker(Value());
            break;
          case StyleData:
            // Unset colours take the entity's colour only when DSTYLE data is present; otherwise
            // they reach AddDimension as -1.
            if (Value() == "DSTYLE") {
              if (dimColour == -1)
                dimColour = EntityColour;
              if (extColour == -1)
                extColour = EntityColour;
              if (textColour == -1)
                textColour = EntityColour;
              ReadDimStyleOverrides(textHeight, arrow, zeroSuppression, decimals, textColour,
                                    extColour, dimColour);
              // The list may have run to the next entity or to the end of the file; in that case
              // this entity's groups are done.
              if (Eof_ || Code() == 0)
                return GroupStep::Stop;
            }
            break;
          default:
            break;
        }
        return GroupStep::Next;
      });
  long double p0x = g[P0X], p0y = g[P0Y];
  const long double p1x = g[P1X], p1y = g[P1Y], p2x = g[P2X], p2y = g[P2Y];
  const long double rotation = g[Turn], oblique = g[Oblique];
  const bool rotationRead = g.Has(Turn);
  // The low three bits are the type. The value is -1 when group 70 is absent, and then the
  // subclass marker decides.
  const int32_t type = g.Has(Type) ? static_cast<int32_t>(g[Type]) & 7 : -1;
  if (!drawn)
    return false;
  // Only linear dimensions (rotated and aligned) can be drawn from these points.
  if (type > 1)
    return false;
  if (type >= 0)
    aligned = type == 1;
  if (!AllFinite({p0x, p0y, p1x, p1y, p2x, p2y, textHeight, arrow, rotation}))
    return false;

  // Decimals outside 0 to 8 are clamped. zeros holds that many padding zeros, or none when zero
  // suppression is exactly 8.
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  std::string zeros = zeroSuppression == 8 ? std::string() : PadRight("", '0', decimals);
  // The definition point may lie anywhere on the dimension line; the
  // dimension line's end is where the second extension line meets it.
  if (oblique == 0) {
    long double dx, dy;
    // The direction comes from the rotation, or, for an aligned dimension without one, from P1 to
    // P2. When P1 and P2 coincide there is no direction and P0 stays put.
    if (rotationRead || !aligned) {
      const long double a = DegreesToRadians(static_cast<float>(rotation));
      dx = std::cos(a);
      dy = std::sin(a);
    } else {
      const long double len = std::hypot(p2x - p1x, p2y - p1y);
      dx = len > 0 ? (p2x - p1x) / len : 0;
      dy = len > 0 ? (p2y - p1y) / len : 0;
    }
    // Moves P0 along the dimension line onto P2's extension line. E.g. P1 (0, 0), P2 (10, 0), P0
    // (4, 5) and rotation 0 give t 6 and P0 (10, 5).
    const long double t = (p2x - p0x) * dx + (p2y - p0y) * dy;
    if (!NearlyEqual(10000, t, 0)) {
      p0x += t * dx;
      p0y += t * dy;
    }
  }
  long double p3x, p3y;
  // For an aligned dimension without rotation, P3 is P0 moved by P1 minus P2. E.g. P1 (0, 0), P2
  // (3, 4) and P0 (-1, 7) give P3 (-4, 3), 5 away from P0.
  if (rotationRead || !aligned) {
    DimensionLineEnd(p0x, p0y, p1x, p1y, p2x, p2y, DegreesToRadians(static_cast<float>(rotation)),
                     p3x, p3y);
  } else {
    p3x = p0x - p2x + p1x;
    p3y = p0y - p2y + p1y;
  }
  if (!AllFinite({p3x, p3y}))
    return false;
  // A group 42 value that is missing or not above zero, NaN included, becomes the P0–P3 distance.
  if (measurement.empty() || !(Number(measurement) > 0)) {
    measurement = FloatToText(PointDistance(static_cast<float>(p0x), static_cast<float>(p0y),
                                            static_cast<float>(p3x), static_cast<float>(p3y)));
  }
  // Rounds to one digit beyond those shown; the shown digits are later cut off, not rounded again.
  // With 4 decimals, s is 100000 and 12.345678 becomes 12.34568.
  const long double s =
      std::nearbyint(static_cast<long double>(PowerOf(10, static_cast<float>(decimals + 1))));
  const long double value = Number(measurement);
  if (!(s > 0) || !AllFinite({value * s}))
    return false;
  measurement = FloatToText(std::nearbyint(value * s) / s);
  const std::size_t dot = measurement.find('.');
  if (dot != std::string::npos) {
    // The shown fraction digits go before the padding. With 4 decimals, 12.34568 gives zeros
    // 34560000 and leaves 12.
    zeros = measurement.substr(dot + 1, static_cast<std::size_t>(decimals)) + zeros;
    measurement.erase(dot);
  }
  const long double tx = (p0x + p3x) / 2, ty = (p0y + p3y) / 2;
  // No more than four fraction digits are ever shown, so the example ends as 12.3456. With 0
  // decimals no point is added.
  if (zeros.size() > 4)
    zeros.resize(4);
  if (!zeros.empty())
    measurement += "." + zeros;
  // The override is compared with the finished text, so "<>" alone leaves no override.
  overrideText = ShownOverride(std::move(overrideText), measurement);
  // Z is 0 throughout, and the text sits midway between P0 and P3.
  M.AddDimension(std::move(measurement), std::move(overrideText), tx, ty, p0x, p0y, 0, p1x, p1y, 0,
                 p2x, p2y, 0, p3x, p3y, 0, textHeight, arrow, dimColour, extColour, textColour,
                 EntityColour, LayerOfEntity(), Block);
  return true;
}

}  // namespace dxf

}  // namespace tvx
