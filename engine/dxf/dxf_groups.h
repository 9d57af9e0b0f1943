// Group-code tables of the DXF entity readers: per entity kind, which group
// code fills which field of the entity being read and what its value is. The
// engine's reader and the converter library's release writer read an entity
// with one loop over such a table each; the groups both read for the same
// entity are declared here once.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace tvx::dxf {

// What a group's value is. Each reader converts it in its own way (the
// engine scales lengths and angles to its units and takes the block's base
// point off points; the release writer keeps every number as written).
enum class GroupValue : uint8_t {
  PointX,  // a point's X, Y or Z
  PointY,
  PointZ,
  Length,    // a length (or a point not moved with the block's base)
  Angle,     // an angle in degrees
  Rotation,  // a turn, in the unit of rotations
  Number,    // a plain number
  Integer,   // a whole number
  Text,      // text: only ever handed to a hook
};

// What the reader does with a group of the table.
enum class GroupUse : uint8_t {
  Field,  // the value is converted into the field (the last one given counts)
  Hook,   // the entity's own handling gets the group (vertex lists, names, ...)
  Check,  // the value is converted and dropped: a bad one loses the entity
};

struct GroupRule {
  int16_t Code;
  GroupValue Value;
  GroupUse Use;
  uint8_t Field;  // index among the entity's fields; for a hook, which one it is
};

constexpr GroupRule FieldGroup(int16_t Code, GroupValue Value, uint8_t Field) {
  return {Code, Value, GroupUse::Field, Field};
}
constexpr GroupRule HookGroup(int16_t Code, GroupValue Value, uint8_t Hook) {
  return {Code, Value, GroupUse::Hook, Hook};
}
constexpr GroupRule CheckGroup(int16_t Code, GroupValue Value) {
  return {Code, Value, GroupUse::Check, 0};
}

// What a hook asks of the loop after it handled its group.
enum class GroupStep : uint8_t {
  Next,      // go on with the next group
  SkipRest,  // pass over the rest of the entity's groups
  Stop,      // stop here: the current group stays current
  Fail,      // the entity cannot be read
};

// Group codes from this on are never in a table (extended data and beyond).
inline constexpr int32_t kTableCodes = 1072;

// The rules of one entity kind, found by their code in one step.
class GroupTable {
 public:
  static constexpr std::size_t kMaxRules = 40;

  constexpr GroupTable(std::initializer_list<std::span<const GroupRule>> Parts) {
    for (std::span<const GroupRule> part : Parts)
      for (const GroupRule& r : part) {
        // A code given twice, out of range or one rule too many stops the build.
        if (r.Code < 0 || r.Code >= kTableCodes || Index_[r.Code] != 0 || Count_ == kMaxRules)
          throw "bad group table";
        Rules_[Count_++] = r;
        Index_[r.Code] = static_cast<uint8_t>(Count_);
      }
  }

  // The rule of `Code`, or null when the table has none.
  constexpr const GroupRule* Find(int32_t Code) const {
    if (static_cast<uint32_t>(Code) >= static_cast<uint32_t>(kTableCodes))
      return nullptr;
    const uint8_t i = Index_[static_cast<std::size_t>(Code)];
    return i == 0 ? nullptr : &Rules_[i - 1];
  }

 private:
  std::array<GroupRule, kMaxRules> Rules_{};
  std::array<uint8_t, kTableCodes> Index_{};
  std::size_t Count_ = 0;
};

constexpr uint32_t FieldBit(uint8_t Field) {
  return uint32_t{1} << Field;
}

// The fields of one entity being read, and which of them its groups gave.
template <typename Number, std::size_t Count>
struct GroupFields {
  static_assert(Count <= 32, "one bit a field");
  std::array<Number, Count> Value{};
  uint32_t Seen = 0;

  Number& operator[](uint8_t Field) { return Value[Field]; }
  Number operator[](uint8_t Field) const { return Value[Field]; }
  bool Has(uint8_t Field) const { return (Seen & FieldBit(Field)) != 0; }
  bool HasAll(std::initializer_list<uint8_t> Fields) const {
    for (uint8_t f : Fields)
      if (!Has(f))
        return false;
    return true;
  }
};

// ---- the groups both readers take ----

// A point's groups (X at `Code`, Y and Z ten and twenty codes on) into
// three fields from `First` on.
constexpr std::array<GroupRule, 3> PointGroups(int16_t Code, uint8_t First,
                                               GroupUse Use = GroupUse::Field) {
  return {
      {{Code, GroupValue::PointX, Use, First},
       {static_cast<int16_t>(Code + 10), GroupValue::PointY, Use, static_cast<uint8_t>(First + 1)},
       {static_cast<int16_t>(Code + 20), GroupValue::PointZ, Use,
        static_cast<uint8_t>(First + 2)}}};
}

// The same for a point in the drawing plane: X and Y only.
constexpr std::array<GroupRule, 2> PlanePointGroups(int16_t Code, uint8_t First) {
  const std::array<GroupRule, 3> p = PointGroups(Code, First);
  return {{p[0], p[1]}};
}

// A direction's groups, laid out as a point's, as plain numbers.
constexpr std::array<GroupRule, 3> VectorGroups(int16_t Code, uint8_t First,
                                                GroupUse Use = GroupUse::Field) {
  std::array<GroupRule, 3> v = PointGroups(Code, First, Use);
  for (GroupRule& r : v)
    r.Value = GroupValue::Number;
  return v;
}

// An entity's extrusion direction (groups 210, 220, 230).
constexpr std::array<GroupRule, 3> ExtrusionGroups(uint8_t First) {
  return VectorGroups(210, First);
}

namespace ellipse {
enum Field : uint8_t { CentreX, CentreY, CentreZ, AxisX, AxisY, AxisZ, Ratio, Start, End, NormalX,
                       NormalY, NormalZ, Count };
// Centre and major axis end (relative to the centre) are plain points: the
// block's base is taken off the centre alone.
inline constexpr GroupRule kGroups[] = {
    FieldGroup(10, GroupValue::Length, CentreX), FieldGroup(20, GroupValue::Length, CentreY),
    FieldGroup(11, GroupValue::Length, AxisX),   FieldGroup(21, GroupValue::Length, AxisY),
    FieldGroup(40, GroupValue::Number, Ratio),   FieldGroup(41, GroupValue::Number, Start),
    FieldGroup(42, GroupValue::Number, End),
};
}  // namespace ellipse

namespace lwpolyline {
enum Field : uint8_t { VertexX, VertexY, Bulge, Elevation, Flags, NormalX, NormalY, NormalZ,
                       VertexCount, Thickness, Width, StartWidth, EndWidth, Count };
// Vertices come as a list: each 10 group starts one (or fills the one a 20
// group has not ended yet), its other groups follow it.
inline constexpr GroupRule kGroups[] = {
    HookGroup(10, GroupValue::PointX, VertexX), HookGroup(20, GroupValue::PointY, VertexY),
    HookGroup(42, GroupValue::Number, Bulge),   FieldGroup(38, GroupValue::Length, Elevation),
    FieldGroup(70, GroupValue::Integer, Flags),
};
inline constexpr auto kExtrusion = ExtrusionGroups(NormalX);
}  // namespace lwpolyline

namespace mtext {
enum Field : uint8_t { X, Y, Z, DirectionX, DirectionY, Height, Turn, Attachment, LineSpacing,
                       NormalX, NormalY, NormalZ, Contents, Chunk, Style, Embedded, Count };
// Release 2018 appends an embedded object (group 101) whose groups repeat
// the text's codes with other meanings: its hook ends the text's groups.
inline constexpr GroupRule kGroups[] = {
    HookGroup(1, GroupValue::Text, Contents),       HookGroup(3, GroupValue::Text, Chunk),
    HookGroup(7, GroupValue::Text, Style),          FieldGroup(10, GroupValue::PointX, X),
    FieldGroup(20, GroupValue::PointY, Y),          FieldGroup(11, GroupValue::Number, DirectionX),
    FieldGroup(21, GroupValue::Number, DirectionY), FieldGroup(40, GroupValue::Length, Height),
    FieldGroup(50, GroupValue::Rotation, Turn),     FieldGroup(71, GroupValue::Integer, Attachment),
    HookGroup(101, GroupValue::Text, Embedded),
};
}  // namespace mtext

}  // namespace tvx::dxf
