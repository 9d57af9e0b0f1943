// Shared state of one DXF read: the pair stream, the current pair and the
// entity globals that every entity reader uses. Internal to engine/dxf.
#pragma once

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/dxf/dxf_groups.h"
#include "engine/dxf/dxf_names.h"
#include "engine/dxf/dxf_pairs.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/model/model.h"

namespace tvx::dxf {

// Thrown inside one entity or entry; caught where the reader drops that
// entity (or entry) and goes on with the next. Never leaves the reader.
struct EntityFailure {};
// A failure outside the entity readers: reading stops with status 8.
struct SectionFailure {};

struct BasePoint {
  long double X = 0, Y = 0, Z = 0;
};

// Per-entity flags of the shared rules.
struct EntityFlags {
  bool Visible = true;
  bool SpaceMarker = false;
  uint8_t LineType = 0;
};

// One entity being read: the fields its group table fills and the flags of
// the shared rules.
template <std::size_t N>
struct EntityFields : GroupFields<long double, N> {
  EntityFields() = default;
  // The fields whose value, when no group gives one, is not 0.
  EntityFields(std::initializer_list<std::pair<uint8_t, long double>> Defaults) {
    for (const auto& [field, value] : Defaults)
      (*this)[field] = value;
  }
  EntityFlags Flags;
};

// For an entity table without hooks.
struct NoHooks {
  GroupStep operator()(const GroupRule&) const { return GroupStep::Next; }
};

enum class TextMode { SingleLine, MultiLine };

// Column layout of an MTEXT (release 2018's embedded object): type 0 is
// none; a column break moves on by the column width and the gutter.
struct MTextColumns {
  int32_t Type = 0;
  long double Width = 0, Gutter = 0;
};

// Sine and cosine of an angle in degrees, worked out again only when the
// angle changes: the texts of a drawing mostly share a few turns.
class TurnMemo {
 public:
  void Of(float Degrees, long double& Sin, long double& Cos);

 private:
  bool Set_ = false;
  uint32_t Bits_ = 0;
  long double Sin_ = 0, Cos_ = 1;
};

class Reader {
 public:
  Reader(DrawingModel& Model, std::string_view Bytes, const DxfReadOptions& Options,
         const DxfPump* Pump);
  DxfReadStatus Run();

  // ---- pairs ----
  // Next pair inside an entity: false at a code-0 pair (left current) or the
  // end of the file.
  bool NextInEntity();
  int32_t Code() const { return Pairs_.Code(); }
  std::string_view Value() const { return Pairs_.Value(); }
  bool AtEof() const { return Eof_; }

  // ---- conversions (throw EntityFailure) ----
  long double Length(std::string_view V) const;
  long double Angle(std::string_view V) const;
  long double Rotation(std::string_view V) const;
  long double Number(std::string_view V) const;
  int32_t Integer(std::string_view V) const;
  std::string Text(std::string_view V) const;
  // The current group's value as its rule says (0 for text).
  long double Convert(const GroupRule& Rule, const BasePoint& Base) const;

  // Reads the groups of one entity up to the next entity (or the end of the
  // file) by its table: fields are filled, hooks called, and the groups the
  // table does not name go to the shared rules (to none when Flags is null).
  template <std::size_t N, typename Hook>
  void ReadGroups(const GroupTable& Table, GroupFields<long double, N>& Fields, EntityFlags* Flags,
                  const BasePoint& Base, Hook&& OnHook);
  // Starts an entity (coloured by its layer) and reads its groups; true when
  // every field in Needed was given and the shared rules let it be drawn.
  template <std::size_t N, typename Hook = NoHooks>
  bool ReadEntity(const GroupTable& Table, EntityFields<N>& Fields, const BasePoint& Base,
                  std::initializer_list<uint8_t> Needed, Hook&& OnHook = {}) {
    EntityColour = 256;
    ReadGroups(Table, Fields, &Fields.Flags, Base, OnHook);
    return Fields.HasAll(Needed) && Accepted(Fields.Flags);
  }

  // ---- shared entity rules ----
  bool TakeCommon(EntityFlags& Flags);  // codes 6, 8, 60, 62, 67
  bool Accepted(const EntityFlags& Flags);
  int32_t LayerOfEntity();
  bool LayerIsThawed(const std::string& Name);

  // ---- entity readers (return whether the entity was added) ----
  bool ReadLine(int32_t Block, const BasePoint& Base);
  bool ReadPoint(int32_t Block, const BasePoint& Base);
  bool ReadArc(int32_t Block, const BasePoint& Base, bool Circle);
  bool ReadEllipse(int32_t Block, const BasePoint& Base);
  bool ReadFace(int32_t Block, const BasePoint& Base, bool Solid);
  bool ReadLwPolyline(int32_t Block, const BasePoint& Base);
  bool ReadPolyline(int32_t Block, const BasePoint& Base);
  void AddMeshEdges(const std::vector<PolylineVertex>& Vertices,
                    const std::vector<std::pair<std::size_t, std::size_t>>& Edges, uint8_t LineType,
                    int32_t Block);
  bool PolylineShown(std::vector<PolylineVertex>& Vertices, long double Elevation,
                     bool SeenFromBelow, const BasePoint& Base) const;
  bool ReadMLine(int32_t Block, const BasePoint& Base);
  bool ReadInsert(int32_t Block, const BasePoint& Base);
  bool ReadText(int32_t Block, TextMode Mode, const std::string* OwnerLayer, const BasePoint& Base);
  bool ReadDimension(int32_t Block, const BasePoint& Base);
  void TakeColumnGroup(MTextColumns& Columns) const;
  void TakeTextStyle(const std::string& Name, bool Multi, InlineFont& Font,
                     long double& Height) const;
  void ReadDimStyleOverrides(long double& TextHeight, long double& ArrowSize,
                             int32_t& ZeroSuppression, int32_t& Decimals, int32_t& TextColour,
                             int32_t& ExtLineColour, int32_t& DimLineColour);

  DrawingModel& M;
  int32_t CurrentCode = -1;
  int32_t EntityColour = 256;
  std::string EntityLayer;

 private:
  PairResult Read();
  void ReadSectionPair();
  DxfReadStatus ReadSections();
  void ReadHeader();
  void ReadEntities(bool BlockMode, std::string_view Stop);
  void MakeRoomAhead(double ShareRead);
  void ReadLayerTable();
  bool ReadLayerEntry();
  bool ReadTextStyleEntry();
  bool ReadDimStyleEntry();
  void FinishLayers();
  void ResolveForwardInserts();
  void Pump();
  void SetUnitFactors();

  DxfPairReader Pairs_;
  const DxfPump* Pump_ = nullptr;
  DxfReadProgress* Progress_ = nullptr;
  int32_t LengthUnitOverride_ = 0;
  UnitEntries OwnUnits_;
  UnitEntries& Units_;
  bool Eof_ = false;
  bool Utf8_ = false;
  // The table's names for the file's layer and block names.
  SymbolNameMap LayerNames_, BlockNames_;
  long double LengthFactor_ = 1, AngleFactor_ = 1, RotationFactor_ = 1;
  int32_t LocalCount_ = 0;
  std::chrono::steady_clock::time_point LastPump_;

  // LayerIndex and thawed state of the last entity layer looked up.
  std::string CachedLayer_;
  int32_t CachedIndex_ = -1;
  bool CachedThawed_ = true;

  // A text's turn and the step from one of its lines to the next.
  TurnMemo TextTurn_, LineStep_;

  // Inserts whose block was not defined yet when they were read.
  struct Forward {
    int32_t Block;
    std::size_t Insert;
    std::string Name;
  };
  std::vector<Forward> Forwards_;

  friend DxfReadStatus tvx::ReadDxfBytes(DrawingModel&, std::string_view, const DxfReadOptions&,
                                   const DxfPump&);
};

inline long double Reader::Convert(const GroupRule& Rule, const BasePoint& Base) const {
  switch (Rule.Value) {
    case GroupValue::PointX:
      return Length(Value()) - Base.X;
    case GroupValue::PointY:
      return Length(Value()) - Base.Y;
    case GroupValue::PointZ:
      return Length(Value()) - Base.Z;
    case GroupValue::Length:
      return Length(Value());
    case GroupValue::Angle:
      return Angle(Value());
    case GroupValue::Rotation:
      return Rotation(Value());
    case GroupValue::Number:
      return Number(Value());
    case GroupValue::Integer:
      return Integer(Value());
    case GroupValue::Text:
      break;
  }
  return 0;
}

template <std::size_t N, typename Hook>
void Reader::ReadGroups(const GroupTable& Table, GroupFields<long double, N>& Fields,
                        EntityFlags* Flags, const BasePoint& Base, Hook&& OnHook) {
  while (NextInEntity()) {
    const GroupRule* rule = Table.Find(Code());
    if (rule == nullptr) {
      if (Flags != nullptr)
        TakeCommon(*Flags);
      continue;
    }
    switch (rule->Use) {
      case GroupUse::Field:
        Fields[rule->Field] = Convert(*rule, Base);
        Fields.Seen |= FieldBit(rule->Field);
        break;
      case GroupUse::Check:
        Convert(*rule, Base);
        break;
      case GroupUse::Hook:
        Fields.Seen |= FieldBit(rule->Field);
        switch (OnHook(*rule)) {
          case GroupStep::Next:
            break;
          case GroupStep::SkipRest:
            while (NextInEntity()) {
            }
            return;
          case GroupStep::Stop:
            return;
          case GroupStep::Fail:
            throw EntityFailure{};
        }
        break;
    }
  }
}

// Entity sections from this size on have their model-space lists sized ahead.
inline constexpr std::size_t kRoomAheadFrom = std::size_t{1} << 22;

// Style heights up to this are "not set" (compared with the 64-bit value read).
inline constexpr long double kStyleHeightFloor = 0.01;

// The model's extents treat magnitudes from 1e17 on as "no value" and its
// 32-bit geometry overflows far below the 64-bit range: an entity whose
// numbers lie beyond this cannot be placed and is not added.
inline constexpr long double kMaxMagnitude = 1e17L;

inline bool AllFinite(std::initializer_list<long double> Values) {
  for (long double v : Values)
    if (!(std::fabs(v) < kMaxMagnitude))
      return false;
  return true;
}

// Keyword comparison without regard to ASCII case (the loop upper-cases).
bool EqualsUpper(std::string_view Value, std::string_view Keyword);

}  // namespace tvx::dxf
