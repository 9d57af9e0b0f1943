// What an ellipse or an arc adds to an extents box, apart from where it
// stands: the offsets from its centre depend on its shape and angles alone.
// Drawings repeat a few shapes many times (copies of a symbol, door swings),
// so BlockExtents remembers the last ones it worked out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/model/model.h"

namespace tvx {

// Offsets from an ellipse's centre, in the order the box takes them: the two
// ends of the arc, the walk's extremes (when it had samples), then the axis
// points inside the arc.
struct EllipseExtentOffsets {
  long double EndDx[2] = {0, 0};
  long double EndDy[2] = {0, 0};
  bool WalkX = false;
  bool WalkY = false;
  long double LoX = 0, HiX = 0, LoY = 0, HiY = 0;
  int32_t Quarters = 0;
  long double QuarterDx[4] = {0, 0, 0, 0};
  long double QuarterDy[4] = {0, 0, 0, 0};
};
EllipseExtentOffsets EllipseOffsets(const EllipseEntity& El);

// An arc's ends on the unit circle and which axis points its angles take in.
struct ArcEndAngles {
  long double CosStart = 1, SinStart = 0, CosEnd = 1, SinEnd = 0;
  bool Top = false, Bottom = false, Right = false, Left = false;
};
ArcEndAngles ArcAngles(float Start, float End);

// A few values remembered by the exact bits of what they were computed from;
// a slot is simply taken over by the next key that lands on it.
template <std::size_t Words, typename Value>
class ShapeMemo {
 public:
  using Key = std::array<uint64_t, Words>;

  template <typename Make>
  const Value& Get(const Key& K, Make&& Compute) {
    if (Slots_.empty())
      Slots_.resize(kSlots);
    uint64_t H = 0;
    for (const uint64_t W : K)
      H = (H ^ W) * 0x9E3779B97F4A7C15ull;
    Slot& S = Slots_[static_cast<std::size_t>(H >> 58)];
    if (!S.Used || S.Bits != K) {
      S.Result = Compute();
      S.Bits = K;
      S.Used = true;
    }
    return S.Result;
  }

 private:
  static constexpr std::size_t kSlots = 64;
  struct Slot {
    bool Used = false;
    Key Bits{};
    Value Result;
  };
  std::vector<Slot> Slots_;
};

// The significant bits of an 80-bit value (its padding bytes left out).
static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double expected");
inline void PutBits(long double V, uint64_t& Mantissa, uint64_t& Exponent) {
  unsigned char Raw[sizeof(long double)];
  std::memcpy(Raw, &V, sizeof V);
  std::memcpy(&Mantissa, Raw, 8);
  uint16_t High;
  std::memcpy(&High, Raw + 8, 2);
  Exponent = High;
}

}  // namespace tvx
