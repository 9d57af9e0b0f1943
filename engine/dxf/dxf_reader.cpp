// File level of the DXF reader: version scan, header, tables, the section
// loop and the entity loop that hands each entity to its reader.
#include "engine/dxf/dxf_reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>

#include "engine/dxf/dxf_internal.h"
#include "engine/dxf/dxf_numbers.h"
#include "engine/model/sorting.h"
#include "engine/model/units.h"

namespace tvx {

namespace dxf {

namespace {

constexpr auto kPumpInterval = std::chrono::milliseconds(30);

int32_t VersionOf(std::string_view V) {
  if (V == "AC1006")
    return 1006;
  if (V == "AC1009")
    return 1009;
  if (V == "AC1012")
    return 1012;
  if (V == "AC1014")
    return 1014;
  if (V == "AC1015")
    return 1500;
  if (V == "AC1018")
    return 1600;
  return 0;
}

// Releases 2007 (AC1021) and later store text as UTF-8.
bool IsUtf8Release(std::string_view V) {
  if (V.size() < 6 || V.substr(0, 2) != "AC")
    return false;
  int32_t n = 0;
  for (char c : V.substr(2, 4)) {
    if (c < '0' || c > '9')
      return false;
    n = n * 10 + (c - '0');
  }
  return n >= 1021;
}

int32_t MeasurementUnit(int32_t V) {
  switch (V) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 8;
    case 4:
      return 7;
    case 5:
      return 6;
    case 6:
      return 1;
    case 7:
      return 5;
    case 10:
      return 4;
    case 19:
      return 10;
    default:
      return 2;
  }
}

enum class Kind {
  None,
  Arc,
  Circle,
  Ellipse,
  Line,
  MLine,
  LwPolyline,
  Polyline,
  Point,
  Dimension,
  Face,
  Solid,
  Insert,
  MText,
  Text
};

Kind KindOf(std::string_view V) {
  switch (V.size()) {
    case 3:
      if (EqualsUpper(V, "ARC"))
        return Kind::Arc;
      break;
    case 4:
      if (EqualsUpper(V, "LINE"))
        return Kind::Line;
      if (EqualsUpper(V, "TEXT"))
        return Kind::Text;
      break;
    case 5:
      if (EqualsUpper(V, "POINT"))
        return Kind::Point;
      if (EqualsUpper(V, "SOLID"))
        return Kind::Solid;
      if (EqualsUpper(V, "MLINE"))
        return Kind::MLine;
      if (EqualsUpper(V, "MTEXT"))
        return Kind::MText;
      break;
    case 6:
      if (EqualsUpper(V, "CIRCLE"))
        return Kind::Circle;
      if (EqualsUpper(V, "3DFACE"))
        return Kind::Face;
      if (EqualsUpper(V, "INSERT"))
        return Kind::Insert;
      if (EqualsUpper(V, "ATTRIB"))
        return Kind::Text;
      break;
    case 7:
      if (EqualsUpper(V, "ELLIPSE"))
        return Kind::Ellipse;
      break;
    case 8:
      if (EqualsUpper(V, "POLYLINE"))
        return Kind::Polyline;
      break;
    case 9:
      if (EqualsUpper(V, "DIMENSION"))
        return Kind::Dimension;
      break;
    case 10:
      if (EqualsUpper(V, "LWPOLYLINE"))
        return Kind::LwPolyline;
      break;
    default:
      break;
  }
  return Kind::None;
}

}  // namespace

bool EqualsUpper(std::string_view Value, std::string_view Keyword) {
  if (Value.size() != Keyword.size())
    return false;
  for (std::size_t i = 0; i < Value.size(); ++i) {
    char c = Value[i];
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    if (c != Keyword[i])
      return false;
  }
  return true;
}

Reader::Reader(DrawingModel& Model, std::string_view Bytes, const DxfReadOptions& Options,
               const DxfPump* Pump)
    : M(Model),
      Pairs_(Bytes),
      Pump_(Pump && *Pump ? Pump : nullptr),
      Progress_(Options.Progress),
      LengthUnitOverride_(Options.LengthUnitOverride),
      Units_(Options.Units != nullptr ? *Options.Units : OwnUnits_) {
  LastPump_ = std::chrono::steady_clock::now();
}

void Reader::Pump() {
  if (Progress_ != nullptr)
    Progress_->Count.store(LocalCount_, std::memory_order_relaxed);
  if (Pump_ == nullptr)
    return;
  const auto now = std::chrono::steady_clock::now();
  if (now - LastPump_ < kPumpInterval)
    return;
  LastPump_ = now;
  (*Pump_)();
}

PairResult Reader::Read() {
  const PairResult r = Pairs_.Next();
  if (r == PairResult::End)
    Eof_ = true;
  // Counted here, where every pair passes: the entity readers take most pairs themselves.
  if (((++LocalCount_) & 1023) == 0)
    Pump();
  return r;
}

bool Reader::NextInEntity() {
  const PairResult r = Read();
  if (r == PairResult::End)
    return false;
  if (r == PairResult::BadCode)
    throw EntityFailure{};
  CurrentCode = Pairs_.Code();
  return CurrentCode != 0;
}

// A pair at section level: a bad code line stops the reading of the sections.
void Reader::ReadSectionPair() {
  if (Read() == PairResult::BadCode)
    throw SectionFailure{};
  if (!Eof_)
    CurrentCode = Pairs_.Code();
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

// The factors TextToBaseUnit applies for the three entries the reader uses.
void Reader::SetUnitFactors() {
  auto factor = [this](int entry) {
    const UnitEntry& e = Units_[static_cast<std::size_t>(entry)];
    return UnitFactor(e.Quantity, e.UnitIndex);
  };
  LengthFactor_ = factor(UnitEntryLength);
  AngleFactor_ = factor(UnitEntryAngleDegree);
  RotationFactor_ = factor(UnitEntryAngleRadian);
}

long double Reader::Length(std::string_view V) const {
  const auto v = ScaledNumber(V, LengthFactor_);
  if (!v)
    throw EntityFailure{};
  return *v;
}

long double Reader::Angle(std::string_view V) const {
  const auto v = ScaledNumber(V, AngleFactor_);
  if (!v)
    throw EntityFailure{};
  return *v;
}

long double Reader::Rotation(std::string_view V) const {
  const auto v = ScaledNumber(V, RotationFactor_);
  if (!v)
    throw EntityFailure{};
  return *v;
}

long double Reader::Number(std::string_view V) const {
  const auto v = FastTextToFloat(V);
  if (!v)
    throw EntityFailure{};
  return *v;
}

int32_t Reader::Integer(std::string_view V) const {
  const auto v = ParseInteger(V);
  if (!v)
    throw EntityFailure{};
  return *v;
}

std::string Reader::Text(std::string_view V) const {
  if (!Utf8_)
    return std::string(V);
  return Utf8ToWindows1252(V);
}

// ---------------------------------------------------------------------------
// Shared entity rules
// ---------------------------------------------------------------------------

bool Reader::TakeCommon(EntityFlags& Flags) {
  switch (Pairs_.Code()) {
    case 6:
      Flags.LineType = LineTypeOfName(Value());
      return true;
    case 8:
      EntityLayer = LayerNames_.Of(Value(), Utf8_);
      return true;
    case 60:
      Flags.Visible = Integer(Value()) == 0;
      return true;
    case 62:
      EntityColour = Integer(Value());
      return true;
    case 67:
      Flags.SpaceMarker = true;
      return true;
    default:
      return false;
  }
}

void RefreshLayerCache(const DrawingModel& M, const std::string& Name, std::string& Cached,
                       int32_t& Index, bool& Thawed) {
  if (Index >= 0 && Cached == Name)
    return;
  Cached = Name;
  Index = M.LayerIndex(Name);
  Thawed = Index < 0 || Index >= static_cast<int32_t>(M.Layers.size()) ||
           M.Layers[static_cast<std::size_t>(Index)].Thawed;
}

int32_t Reader::LayerOfEntity() {
  RefreshLayerCache(M, EntityLayer, CachedLayer_, CachedIndex_, CachedThawed_);
  return CachedIndex_;
}

// A name that names no layer is not frozen.
bool Reader::LayerIsThawed(const std::string& Name) {
  RefreshLayerCache(M, Name, CachedLayer_, CachedIndex_, CachedThawed_);
  return CachedThawed_;
}

bool Reader::Accepted(const EntityFlags& Flags) {
  return Flags.Visible && !Flags.SpaceMarker && LayerIsThawed(EntityLayer);
}

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

bool Reader::ReadLayerEntry() {
  std::string name, rawName;
  int32_t colour = 256;
  bool on = true, thawed = true;
  uint8_t lineType = 0;
  bool failed = false;
  while (true) {
    if (Read() == PairResult::BadCode)
      throw SectionFailure{};
    if (Eof_ || Pairs_.Code() == 0)
      break;
    if (failed)
      continue;
    try {
      switch (Pairs_.Code()) {
        case 2:
          rawName += Value();
          break;
        case 6:
          lineType = LineTypeOfName(Value());
          break;
        case 62: {
          const int32_t c = Integer(Value());
          // Only a negative colour means off: several programs write 0.
          on = on && c >= 0;
          colour = c == INT32_MIN ? INT32_MAX : std::abs(c);
          break;
        }
        case 70:
          thawed = (Integer(Value()) & 1) == 0;
          break;
        default:
          break;
      }
    } catch (const EntityFailure&) {
      failed = true;  // only this entry is lost
    }
    if (rawName == "EIXOS")
      colour = 1;
  }
  CurrentCode = Eof_ ? CurrentCode : 0;
  if (failed)
    return false;
  name = LayerNames_.Of(rawName, Utf8_);
  if (std::all_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
    return false;
  M.AddLayer(name, colour, on, thawed, lineType);
  return true;
}

void Reader::ReadLayerTable() {
  ReadSectionPair();
  while (!Eof_) {
    if (Pairs_.Code() == 0) {
      if (Value() == "ENDTAB")
        break;
      if (Value() == "LAYER") {
        ReadLayerEntry();
        continue;
      }
      // Anything but a layer entry or the table's end: step past it.
    }
    ReadSectionPair();
  }
  CachedIndex_ = -1;
}

void Reader::FinishLayers() {
  auto& layers = M.Layers;
  const int32_t n = static_cast<int32_t>(layers.size());
  // Duplicate names: layer j equal to an earlier layer i gets j - i appended,
  // in the order of a scan of every i against every later j.
  std::map<std::string, std::vector<int32_t>> byName;
  for (int32_t i = 0; i < n; ++i)
    byName[layers[static_cast<std::size_t>(i)].Name].push_back(i);
  for (int32_t i = 0; i < n; ++i) {
    const std::string name = layers[static_cast<std::size_t>(i)].Name;
    auto it = byName.find(name);
    if (it == byName.end() || it->second.size() < 2)
      continue;
    std::vector<int32_t> later;
    std::vector<int32_t> keep;
    for (int32_t j : it->second)
      (j > i ? later : keep).push_back(j);
    if (later.empty())
      continue;
    it->second = std::move(keep);
    for (int32_t j : later) {
      std::string renamed = name + std::to_string(j - i);
      layers[static_cast<std::size_t>(j)].Name = renamed;
      auto& list = byName[renamed];
      list.insert(std::lower_bound(list.begin(), list.end(), j), j);
    }
  }
  // The first layer stays first; the others follow by upper-cased name.
  std::vector<std::string> keys;
  std::vector<int32_t> order;
  keys.reserve(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    std::string k = layers[static_cast<std::size_t>(i)].Name;
    for (char& c : k)
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    keys.push_back(std::move(k));
    order.push_back(i);
  }
  if (n > 1)
    SortStringsFromSecond(keys, order);
  std::vector<LayerRecord> sorted;
  sorted.reserve(static_cast<std::size_t>(n));
  for (int32_t i : order)
    sorted.push_back(std::move(layers[static_cast<std::size_t>(i)]));
  layers = std::move(sorted);
  CachedIndex_ = -1;
}

// Skips the rest of an entry after a bad value: only the entry is lost.
#define TVX_ENTRY_PAIRS(failedFlag)    \
  while (true) {                       \
    if (Read() == PairResult::BadCode) \
      throw SectionFailure{};          \
    if (Eof_ || Pairs_.Code() == 0)    \
      break;                           \
    if (failedFlag)                    \
      continue;

bool Reader::ReadTextStyleEntry() {
  CurrentCode = -1;
  std::string name, font, handle;
  long double height = 0;
  bool s2 = false, s3 = false, s5 = false, s40 = false, failed = false;
  TVX_ENTRY_PAIRS(failed)
  try {
    switch (Pairs_.Code()) {
      case 2:
        name = Text(Value());
        s2 = true;
        break;
      case 3: {
        font = Text(Value());
        const auto dot = font.find('.');
        if (dot != std::string::npos)
          font.erase(dot, 5);
        s3 = true;
        break;
      }
      case 5:
        handle.assign(Value());
        s5 = true;
        break;
      case 40:
        height = Length(Value());
        if (height == 0)
          height = 0.18L;
        s40 = true;
        break;
      default:
        break;
    }
  } catch (const EntityFailure&) {
    failed = true;
  }
}
if (failed || !(s2 && s3 && s5 && s40))
  return false;
M.AddTextStyle(name, font, handle, height);
return true;
}

bool Reader::ReadDimStyleEntry() {
  CurrentCode = -1;
  std::string name;
  bool named = false, failed = false;
  long double arrow = DefaultArrowSize, textHeight = 0.2L;
  int32_t decimals = 4, dimColour = 0, extColour = 0, textColour = 0;
  TVX_ENTRY_PAIRS(failed)
  try {
    switch (Pairs_.Code()) {
      case 2:
        name = Text(Value());
        named = true;
        break;
      case 40:
        textHeight = Length(Value());
        if (textHeight == 0)
          textHeight = 0.18L;
        break;
      case 41:
        arrow = Number(Value());
        break;
      case 140:
        textHeight = Number(Value());
        break;
      case 176:
        dimColour = Integer(Value());
        break;
      case 177:
        extColour = Integer(Value());
        break;
      case 178:
        textColour = Integer(Value());
        break;
      case 271:
        decimals = Integer(Value());
        break;
      case 340:
        if (!Value().empty()) {
          const int32_t s = M.TextStyleIndexByHandle(std::string(Value()));
          if (s >= 0 && s < static_cast<int32_t>(M.Styles.TextStyles.size()) &&
              M.Styles.TextStyles[static_cast<std::size_t>(s)].Height > kStyleHeightFloor)
            textHeight = M.Styles.TextStyles[static_cast<std::size_t>(s)].Height;
        }
        break;
      default:
        break;
    }
  } catch (const EntityFailure&) {
    failed = true;
  }
}
if (failed || !named)
  return false;
M.AddDimStyle(name, dimColour, textHeight, arrow, extColour, textColour, decimals);
return true;
}

#undef TVX_ENTRY_PAIRS

// ---------------------------------------------------------------------------
// Entity loop
// ---------------------------------------------------------------------------

// Room for `Count` entities at once where the memory is to be had; where it
// is not, the list grows as needed instead.
template <typename Entity>
void ReserveAhead(std::vector<Entity>& List, std::size_t Count) {
  try {
    List.reserve(Count);
    AdviseHugePages(List.data(), List.capacity() * sizeof(Entity));
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
}

// Model-space lists get room at once for what the whole section will likely
// hold, judged by the share of it read: grown about once to their final size
// rather than doubled and copied again and again. Room never written costs
// no memory.
void Reader::MakeRoomAhead(double ShareRead) {
  if (M.Blocks.empty() || !(ShareRead > 0))
    return;
  ForEachEntityList(
      [ShareRead](auto& List) {
        if (List.size() < 256)
          return;
        const double expected = static_cast<double>(List.size()) / ShareRead * 1.05;
        if (expected <= static_cast<double>(List.capacity()) ||
            expected >= static_cast<double>(List.max_size()))
          return;
        ReserveAhead(List, static_cast<std::size_t>(expected));
      },
      M.Blocks[0].Entities);
}

void Reader::ReadEntities(bool BlockMode, std::string_view Stop) {
  int32_t block = BlockMode ? -1 : 0;
  BasePoint base;
  bool pending = false;
  if (!BlockMode && !M.Blocks.empty()) {
    // Most of a large drawing is lines in model space, each at least about
    // 100 bytes of file: room for them at once spares regrowing (and copying)
    // the list again and again. Pages never written cost nothing.
    std::vector<LineEntity>& lines = M.Blocks[0].Entities.Lines;
    const std::size_t estimate = Pairs_.Left() / 100;
    if (estimate > lines.capacity() && estimate >= 4096)
      ReserveAhead(lines, estimate);
  }
  // Where the other model-space lists are sized from the share read so far.
  const std::size_t sectionStart = Pairs_.Offset(), sectionBytes = Pairs_.Left();
  std::size_t roomCheck = !BlockMode && sectionBytes >= kRoomAheadFrom ? sectionBytes / 16 : 0;
  while (true) {
    if (!pending) {
      if (Eof_)
        return;
      const PairResult r = Read();
      if (r == PairResult::End)
        return;
      if (r == PairResult::BadCode)
        throw SectionFailure{};
    }
    pending = false;
    const int32_t code = Pairs_.Code();
    const std::string_view value = Value();
    CurrentCode = code;
    if (code == 0) {
      if (value == Stop) {
        CurrentCode = -1;  // consumed
        return;
      }
      // A missing end marker: what follows belongs to the sections.
      if (value == "EOF" || value == "SECTION" || value == "ENDSEC" ||
          (BlockMode && (value == "BLOCK" || value == "ENDBLK")))
        return;
    }
    if (block < 0) {
      if (code != 2)
        continue;
      std::string name = BlockNames_.Of(value, Utf8_);
      if (name.empty())
        name = std::to_string(M.Blocks.size() + 1);
      block = M.AddBlock(name);
      // Base point: the 10, 20, 30 pairs of the BLOCK entity.
      try {
        while (NextInEntity()) {
          switch (Pairs_.Code()) {
            case 10:
              base.X = Length(Value());
              break;
            case 20:
              base.Y = Length(Value());
              break;
            case 30:
              base.Z = Length(Value());
              break;
            default:
              break;
          }
        }
      } catch (const EntityFailure&) {
        base = BasePoint{};
      }
      pending = !Eof_ && Pairs_.Code() == 0;
      continue;
    }
    if (code != 0)
      continue;
    const Kind kind = KindOf(value);
    if (kind == Kind::None)
      continue;
    if (roomCheck != 0 && Pairs_.Offset() - sectionStart >= roomCheck) {
      const std::size_t read = Pairs_.Offset() - sectionStart;
      MakeRoomAhead(static_cast<double>(read) / static_cast<double>(sectionBytes));
      roomCheck = roomCheck <= sectionBytes / 8 ? roomCheck * 4 : 0;
    }
    CurrentCode = -1;
    try {
      switch (kind) {
        case Kind::Arc:
          ReadArc(block, base, false);
          break;
        case Kind::Circle:
          ReadArc(block, base, true);
          break;
        case Kind::Ellipse:
          ReadEllipse(block, base);
          break;
        case Kind::Line:
          ReadLine(block, base);
          break;
        case Kind::MLine:
          ReadMLine(block, base);
          break;
        case Kind::LwPolyline:
          ReadLwPolyline(block, base);
          break;
        case Kind::Polyline:
          ReadPolyline(block, base);
          break;
        case Kind::Point:
          ReadPoint(block, base);
          break;
        case Kind::Dimension:
          ReadDimension(block, base);
          break;
        case Kind::Face:
          ReadFace(block, base, false);
          break;
        case Kind::Solid:
          ReadFace(block, base, true);
          break;
        case Kind::Insert:
          ReadInsert(block, base);
          break;
        case Kind::MText:
          ReadText(block, TextMode::MultiLine, nullptr, base);
          break;
        case Kind::Text:
          ReadText(block, TextMode::SingleLine, nullptr, base);
          break;
        case Kind::None:
          break;
      }
    } catch (const EntityFailure&) {
      // The entity is lost; reading goes on with the pair that was current.
    }
    pending = !Eof_ && Pairs_.Code() == 0;
  }
}

// ---------------------------------------------------------------------------
// Header and sections
// ---------------------------------------------------------------------------

// Reads the header up to its ENDSEC. Returns true when it stopped on a pair
// the section loop must see (a first section that is not the header).
void Reader::ReadHeader() {
  bool afterSection = false;
  while (true) {
    ReadSectionPair();
    if (Eof_)
      return;
    const int32_t code = Pairs_.Code();
    const std::string_view value = Value();
    if (code == 0 && EqualsUpper(value, "ENDSEC"))
      return;
    if (code == 2 && afterSection && !EqualsUpper(value, "HEADER"))
      return;
    afterSection = code == 0 && EqualsUpper(value, "SECTION");
    if (code == 9 && EqualsUpper(value, "$MEASUREMENT")) {
      ReadSectionPair();
      if (Eof_)
        return;
      if (Pairs_.Code() == 70) {
        // A bad value leaves the unit as it is.
        if (const auto v = ParseInteger(Value()))
          Units_[UnitEntryLength].UnitIndex = static_cast<uint8_t>(MeasurementUnit(*v));
      }
    }
  }
}

DxfReadStatus Reader::ReadSections() {
  try {
    if (Units_.size() < static_cast<std::size_t>(UnitQuantityCount))
      InitUnitTable(Units_);
    Units_[UnitEntryLength].Decimals = 3;
    Units_[UnitEntryAngleRadian].Decimals = 3;
    Units_[UnitEntryAngleDegree].Decimals = 3;
    Units_[UnitEntryLength].UnitIndex = 3;
    Units_[UnitEntryAngleRadian].UnitIndex = 1;
    Units_[UnitEntryAngleDegree].UnitIndex = 2;
    M.AddBlock("");
    SetUnitFactors();
    ReadHeader();
    bool pending = !Eof_ && Pairs_.Code() == 2;  // a first section that is not the header
    bool afterSection = pending;
    if (LengthUnitOverride_ != 0)
      Units_[UnitEntryLength].UnitIndex = static_cast<uint8_t>(LengthUnitOverride_);
    SetUnitFactors();

    while (true) {
      if (!pending) {
        ReadSectionPair();
        if (Eof_)
          break;
      }
      pending = false;
      const int32_t code = Pairs_.Code();
      const std::string_view value = Value();
      const bool wasAfterSection = afterSection;
      afterSection = false;
      if (code == 0) {
        if (value == "EOF")
          break;  // whatever follows is not part of the drawing
        if (value == "SECTION") {
          afterSection = true;
        } else if (value == "STYLE" || value == "DIMSTYLE") {
          const bool style = value == "STYLE";
          do {
            if (style)
              ReadTextStyleEntry();
            else
              ReadDimStyleEntry();
          } while (!Eof_ && Pairs_.Code() == 0 && Value() == (style ? "STYLE" : "DIMSTYLE"));
          pending = !Eof_;
        } else if (value == "BLOCK") {
          ReadEntities(true, "ENDBLK");
          pending = !Eof_ && CurrentCode == 0;
        } else if (value == "TABLE") {
          ReadSectionPair();
          if (Eof_)
            break;
          if (Pairs_.Code() == 2 && Value() == "LAYER") {
            ReadLayerTable();
            FinishLayers();
          } else {
            pending = true;
          }
        }
      } else if (code == 2 && wasAfterSection && value == "ENTITIES") {
        ReadEntities(false, "ENDSEC");
        pending = !Eof_ && CurrentCode == 0;
      }
    }
    ResolveForwardInserts();
    return DxfReadStatus::Ok;
  } catch (const SectionFailure&) {
  } catch (const EntityFailure&) {
  }
  ResolveForwardInserts();
  return DxfReadStatus::Failed;
}

// Inserts read before their block was defined get their block now; those
// whose block never comes are dropped.
void Reader::ResolveForwardInserts() {
  if (Forwards_.empty())
    return;
  const auto blocks = static_cast<int32_t>(M.Blocks.size());
  std::vector<bool> touched(M.Blocks.size(), false);
  for (const Forward& f : Forwards_) {
    if (f.Block < 0 || f.Block >= blocks)
      continue;
    auto& inserts = M.Blocks[static_cast<std::size_t>(f.Block)].Entities.Inserts;
    if (f.Insert >= inserts.size())
      continue;
    const int32_t b = M.BlockIndexOf(f.Name);
    inserts[f.Insert].BlockIndex = b > 0 && b < blocks ? b : -1;
    touched[static_cast<std::size_t>(f.Block)] = true;
  }
  for (std::size_t b = 0; b < touched.size(); ++b) {
    if (!touched[b])
      continue;
    auto& inserts = M.Blocks[b].Entities.Inserts;
    inserts.erase(std::remove_if(inserts.begin(), inserts.end(),
                                 [](const InsertEntity& i) { return i.BlockIndex < 0; }),
                  inserts.end());
  }
  Forwards_.clear();
}

DxfReadStatus Reader::Run() {
  // Version scan: up to $ACADVER, or the end of the file and back to the start.
  DxfReadStatus status = DxfReadStatus::Ok;
  bool found = false;
  while (true) {
    const PairResult r = Pairs_.Next();
    if (r == PairResult::BadCode) {
      status = DxfReadStatus::CannotOpen;
      break;
    }
    if (r == PairResult::End)
      break;
    if (Pairs_.Code() == 9 && Value() == "$ACADVER") {
      found = true;
      break;
    }
  }
  if (status == DxfReadStatus::Ok) {
    if (!found) {
      Pairs_.Rewind();
    } else {
      const PairResult r = Pairs_.Next();
      if (r == PairResult::BadCode) {
        status = DxfReadStatus::CannotOpen;
      } else if (r == PairResult::Ok && Pairs_.Code() == 1) {
        M.DxfVersion = VersionOf(Value());
        Utf8_ = IsUtf8Release(Value());
      }
    }
  }
  Eof_ = false;
  if (status == DxfReadStatus::Ok)
    status = ReadSections();
  return status;
}

}  // namespace dxf

uint8_t LineTypeOfName(std::string_view Name) {
  std::string u(Name);
  for (char& c : u)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  auto has = [&u](std::string_view s) { return u.find(s) != std::string::npos; };
  if (has("CONT"))
    return 0;
  if (has("DASHED"))
    return 1;
  if (has("DASHDOT") || has("CENTER") || has("AXES"))
    return 3;
  if (has("DOTDOT") || has("DASH"))
    return 4;
  if (has("DOT") || has("HIDDEN"))
    return 2;
  return 0;
}

DxfReadStatus ReadDxfBytes(DrawingModel& Model, std::string_view Bytes, const DxfReadOptions& Options,
                     const DxfPump& Pump) {
  const std::size_t total = Bytes.size() / 128;
  const auto shownTotal =
      static_cast<int32_t>(std::min<std::size_t>(total, std::numeric_limits<int32_t>::max()));
  if (Options.Progress != nullptr)
    Options.Progress->Total.store(shownTotal, std::memory_order_relaxed);
  // Memory running out stops the reading as a failure and what was read so
  // far stays; what the pump throws is the caller's own and goes back to it.
  DxfReadStatus status = DxfReadStatus::Failed;
  try {
    dxf::Reader reader(Model, Bytes, Options, &Pump);
    status = reader.Run();
  } catch (const std::bad_alloc&) {
    status = DxfReadStatus::Failed;
  } catch (const std::length_error&) {
    status = DxfReadStatus::Failed;
  }
  try {
    // Dropping inserts to stay within the entity budget loses part of the
    // drawing, so the read counts as failed.
    if (!Model.Blocks.empty() && !Model.Normalize(false))
      status = DxfReadStatus::Failed;
  } catch (const std::bad_alloc&) {
    status = DxfReadStatus::Failed;
  } catch (const std::length_error&) {
    status = DxfReadStatus::Failed;
  }
  if (!(Model.Xmin < Model.Xmax))
    Model.Xmax = Model.Xmin + 1;
  if (!(Model.Ymin < Model.Ymax))
    Model.Ymax = Model.Ymin + 1;
  if (Options.Progress != nullptr)
    Options.Progress->Count.store(shownTotal, std::memory_order_relaxed);
  return status;
}

DxfReadStatus ReadDxfFile(DrawingModel& Model, const std::string& FileName, const DxfReadOptions& Options,
                    const DxfPump& Pump) {
  FileBytes bytes;
  std::error_code ec;
  bool loaded = false;
  try {
    loaded = std::filesystem::is_regular_file(FileName, ec) && LoadFileBytes(FileName, bytes);
  } catch (const std::bad_alloc&) {
    loaded = false;  // not even its name could be held
  }
  if (!loaded) {
    if (Options.Progress != nullptr)
      Options.Progress->Total.store(0, std::memory_order_relaxed);
    if (!(Model.Xmin < Model.Xmax))
      Model.Xmax = Model.Xmin + 1;
    if (!(Model.Ymin < Model.Ymax))
      Model.Ymax = Model.Ymin + 1;
    if (Options.Progress != nullptr)
      Options.Progress->Count.store(0, std::memory_order_relaxed);
    return DxfReadStatus::CannotOpen;
  }
  return ReadDxfBytes(Model, bytes.View(), Options, Pump);
}

}  // namespace tvx
