/*
 * Produces a DXF file by streaming a template's group-code pairs to the output, copying each pair
 * as read except where a step replaces part of the template with the model's data. Run first fixes
 * the written layer and block names and lists every dimension, then reads the template pair by
 * pair. The header extents, handle seed, viewport, layer table, block record table, BLOCKS and
 * ENTITIES each get their own step, which reads on from the shared pair reader. The block record
 * table must come before BLOCKS, because it hands out the record handles that blocks and dimension
 * blocks use. A result of Ok needs every one of these parts to have been seen. WriteDxfFile reads
 * the template from disk and writes through a temporary file.
 */
#include "engine/dxf/dxf_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "engine/dxf/dxf_names.h"
#include "engine/dxf/dxf_pairs.h"
#include "engine/model/geometry.h"
#include "engine/model/text_routines.h"
#include "engine/model/units.h"

namespace tvx {

namespace {

// Handles the template must give these objects; the writer refers to them.
constexpr std::string_view kBlockRecordTableHandle = "1";
constexpr std::string_view kLayerTableHandle = "2";
constexpr std::string_view kModelSpaceHandle = "1F";
constexpr std::string_view kPlotStyleHandle = "F";
constexpr std::string_view kLayerZeroHandle = "10";

// Template values are compared trimmed and upper-cased, so " $extmin" matches "$EXTMIN".
std::string Key(std::string_view Value) {
  return Upper(Trim(Value));
}

// Gives upper-case hex with no prefix, left-padded with zeros to MinDigits. For example, 255 with
// 2 digits gives "FF" and 10 with 6 digits gives "00000A".
std::string Hex(uint64_t V, int MinDigits = 1) {
  char Buf[32];
  const auto Res = std::to_chars(Buf, Buf + sizeof Buf, V, 16);
  std::string S(Buf, Res.ptr);
  for (char& C : S)
    if (C >= 'a' && C <= 'f')
      C = static_cast<char>(C - 'a' + 'A');
  if (static_cast<int>(S.size()) < MinDigits)
    S.insert(0, static_cast<std::size_t>(MinDigits) - S.size(), '0');
  return S;
}

// Accepts only a whole trimmed field of hex digits. Empty text, trailing characters or a value
// past 64 bits give nullopt.
std::optional<uint64_t> ParseHex(std::string_view S) {
  S = Trim(S);
  if (S.empty())
    return std::nullopt;
  uint64_t V = 0;
  const auto Res = std::from_chars(S.data(), S.data() + S.size(), V, 16);
  if (Res.ec != std::errc() || Res.ptr != S.data() + S.size())
    return std::nullopt;
  return V;
}

// A number as DXF text; a value that is no number would break every reader.
std::string Num(long double V) {
  return std::isfinite(V) ? FloatToText(V) : std::string("0");
}

// Names and other values on one line: a line break would split the pair.
std::string OneLine(std::string_view S) {
  std::string R(S);
  for (char& C : R)
    if (C == '\r' || C == '\n')
      C = ' ';
  return R;
}

// Dimension texts keep their codes; only line breaks become paragraph codes.
std::string ParagraphBreaks(std::string_view S) {
  // A CR LF pair gives one \P, as does a lone CR or LF. Backslashes and braces pass through
  // unchanged, unlike in EscapeMText.
  std::string R;
  for (std::size_t I = 0; I < S.size(); ++I) {
    const char C = S[I];
    if (C == '\r' || C == '\n') {
      if (C == '\r' && I + 1 < S.size() && S[I + 1] == '\n')
        ++I;
      R += "\\P";
    } else {
      R.push_back(C);
    }
  }
  return R;
}

// Hyphens in model layer names are written as vertical bars, then line breaks are flattened.
std::string LayerNameText(std::string_view Name) {
  return OneLine(ReplaceAll(Name, "-", "|"));
}

// The names as written: each one a name DXF readers take (a block may keep a
// leading "*", the mark of an anonymous block), and all of them distinct
// without regard to case, as DXF readers compare them: a name equal to an
// earlier one gets the lowest free number appended. An empty name, which
// our reader passes over, stays empty.
std::vector<std::string> WrittenNames(const std::vector<std::string>& Names, bool Blocks) {
  std::vector<std::string> Out;
  Out.reserve(Names.size());
  std::unordered_set<std::string> Taken;
  for (const std::string& Name : Names) {
    const bool Star = Blocks && !Name.empty() && Name[0] == '*';
    std::string W =
        (Star ? "*" : "") + dxf::ValidDxfName(std::string_view(Name).substr(Star ? 1 : 0));
    // A block named only "*" would leave an anonymous name with nothing after the star, so the
    // replacement text is appended.
    if (W == "*")
      W += dxf::kNameReplacement;
    // Example: the names "A", "a", "A" are written as "A", "a1", "A2", because "A1" is already
    // taken when the third name is numbered.
    if (!W.empty() && Taken.count(Upper(W)) != 0) {
      for (int N = 1;; ++N) {
        std::string Numbered = W + std::to_string(N);
        if (Taken.count(Upper(Numbered)) == 0) {
          W = std::move(Numbered);
          break;
        }
      }
    }
    Taken.insert(Upper(W));
    Out.push_back(std::move(W));
  }
  return Out;
}

// Handles a dimension's geometry block takes: record, block, end, three
// lines and a text.
constexpr uint64_t kDimensionBlockHandles = 7;

// Anonymous blocks of dimensions, numbered from 1 in writing order.
std::string DimensionBlockName(std::size_t Index) {
  // Index 0 gives "*D1". The same index names both the block record and the DIMENSION that uses
  // it.
  return "*D" + std::to_string(Index + 1);
}

// One template record held back while its table or section is read. It keeps the name from its
// first code 2 pair, whether it is the table head before any record, and all its pairs in order.
struct KeptEntry {
  std::string Name;
  bool Header = false;
  std::vector<int32_t> Codes;
  std::vector<std::string> Values;
};
using KeptEntries = std::vector<KeptEntry>;

// Any Unusable result makes Run stop at once and report the template unusable.
enum class WriteStep { Ok, Unusable };

// Makes a single forward pass over the template. Each step consumes the template pairs it replaces
// and leaves the reader on the last pair it used, so the main loop carries on from there.
class DxfWriter {
 public:
  DxfWriter(const DrawingModel& Model, const UnitEntries& Units, std::string_view Template,
            std::string& Out)
      : M_(Model), Units_(Units), Out_(Out) {
    In_.Reset(Template);
  }

  DxfWriteStatus Run();

 private:
  // Pairs.
  bool Next() {
    // Any result other than Ok returns false. Only a bad group code also marks the template
    // broken, which Run checks after its loop.
    const PairResult R = In_.Next();
    if (R == PairResult::BadCode)
      Broken_ = true;
    return R == PairResult::Ok;
  }
  // Every pair is written as a code line and a value line, each ending in CR LF.
  void Pair(int32_t Code, std::string_view Value) {
    Out_ += std::to_string(Code);
    Out_ += "\r\n";
    Out_.append(Value);
    Out_ += "\r\n";
  }
  void PairNum(int32_t Code, long double V) { Pair(Code, Num(V)); }
  // Copies the pair just read, unchanged.
  void Current() { Pair(In_.Code(), In_.Value()); }
  // Handles rise by one. The first handle given is one above the counter, which HandleSeed sets to
  // the template's seed.
  std::string NewHandle() { return Hex(++Handle_); }

  // Template parts.
  WriteStep Extents();
  WriteStep HandleSeed();
  WriteStep Viewport();
  WriteStep LayerTable();
  WriteStep BlockRecordTable();
  WriteStep BlocksSection();
  WriteStep EntitiesSection();

  // Model parts.
  std::string LayerName(int32_t Layer) const;
  void EntityHead(std::string_view Kind, std::string_view Owner, int32_t Colour,
                  std::string_view Layer);
  void WriteLayerRecord(const LayerRecord& Layer, const std::string& Name, bool& ZeroDone);
  void WriteBlockRecord(std::string_view Name, const std::string& Handle);
  void WriteBlockBegin(std::string_view Name, const std::string& Owner, bool Anonymous = false);
  void WriteEndBlk(const std::string& Owner);
  void WriteBlockEntities(int32_t Block, std::string_view Owner);
  void WriteLine(std::string_view Owner, const LineEntity& E);
  void WriteLwPolyline(std::string_view Owner, const PolylineEntity& E);
  void WritePoint(std::string_view Owner, const PointEntity& E);
  void WriteCircle(std::string_view Owner, const CircleEntity& E);
  void WriteArc(std::string_view Owner, const ArcEntity& E);
  void WriteMText(std::string_view Owner, const TextEntity& E);
  void WriteEllipse(std::string_view Owner, const EllipseEntity& E);
  void WriteRectangle(std::string_view Owner, const RectangleEntity& E);
  void WriteDimension(std::string_view Owner, const DimensionEntity& E);
  void WriteDimensionBlock(const DimensionEntity& E, const std::string& Name, const std::string& Owner);
  void WriteInsert(std::string_view Owner, const InsertEntity& E);
  bool IsModelBlockName(const std::string& UpperName) const {
    return BlockNames_.count(UpperName) != 0;
  }

  const DrawingModel& M_;
  const UnitEntries& Units_;
  std::string& Out_;
  DxfPairReader In_;
  bool Broken_ = false;
  uint64_t Handle_ = DxfFirstHandleCounter;
  std::vector<std::string> BlockHandles_;  // block record handle per model block
  // Every dimension's geometry block, in the order the dimensions are
  // written (blocks 1 on, then model space): its record handle.
  std::vector<const DimensionEntity*> Dimensions_;
  std::vector<std::string> DimensionHandles_;
  // Counts DIMENSION entities as they are written, so each one names the *D block at its own index
  // in Dimensions_. This holds because both follow blocks 1 on and then block 0.
  std::size_t DimensionsWritten_ = 0;
  // Holds the written names of model blocks 1 on; template records and blocks with one of these
  // names are dropped.
  std::unordered_set<std::string> BlockNames_;  // upper case
  std::vector<std::string> LayerNames_;         // as written, per layer
  std::vector<std::string> WrittenBlockNames_;  // as written, per model block
  // Upper-case name of the section being copied; it is empty between sections.
  std::string Section_;
  // What the template must hold for the file to be whole.
  bool SawExtents_ = false, SawSeed_ = false, SawViewport_ = false, SawLayers_ = false,
       SawBlockRecords_ = false, SawBlocks_ = false, SawEntities_ = false;
};

DxfWriteStatus DxfWriter::Run() {
  // Names are fixed before any template pair is read, since the tables and blocks written later
  // must agree on them.
  std::vector<std::string> Names;
  for (const LayerRecord& L : M_.Layers)
    Names.push_back(LayerNameText(L.Name));
  LayerNames_ = WrittenNames(Names, false);
  Names.clear();
  for (const BlockRecord& B : M_.Blocks)
    Names.push_back(OneLine(B.Name));
  WrittenBlockNames_ = WrittenNames(Names, true);
  // Block 0 is model space. It gets no entry in BlockNames_, no block record and no handle, and
  // its entities go to the ENTITIES section.
  for (std::size_t B = 1; B < M_.Blocks.size(); ++B)
    BlockNames_.insert(Upper(WrittenBlockNames_[B]));
  BlockHandles_.assign(M_.Blocks.size(), std::string());
  // B runs from 1 to size, so B % size visits blocks 1 on and then block 0 last, the order in
  // which blocks and then entities are written. The empty check keeps the modulo from dividing by
  // zero.
  for (std::size_t B = 1; B <= M_.Blocks.size() && !M_.Blocks.empty(); ++B)
    for (const DimensionEntity& D : M_.Blocks[B % M_.Blocks.size()].Entities.Dimensions)
      Dimensions_.push_back(&D);

  bool SectionName = false;  // the pair after 0 SECTION names it
  bool TableName = false;    // the pair after 0 TABLE names it
  std::string Table;
  // Each pass reads one pair and either copies it or hands the reader to a step that consumes the
  // pairs it replaces.
  while (Next()) {
    const int32_t Code = In_.Code();
    const std::string K = Key(In_.Value());
    WriteStep Step = WriteStep::Ok;
    // The BLOCKS and ENTITIES steps write the naming pair and the section's end themselves, so
    // Section_ is already clear when they return.
    if (SectionName && Code == 2) {
      SectionName = false;
      Section_ = K;
      if (K == "BLOCKS")
        Step = BlocksSection();
      else if (K == "ENTITIES")
        Step = EntitiesSection();
      else
        Current();
    } else if (TableName && Code == 2) {
      TableName = false;
      Table = K;
      if (K == "LAYER")
        Step = LayerTable();
      else if (K == "BLOCK_RECORD")
        Step = BlockRecordTable();
      else
        Current();
    } else {
      // Any pair other than a code 2 ends the wait for a name, so a SECTION or TABLE not followed
      // directly by its name stays unnamed.
      SectionName = TableName = false;
      if (Code == 0 && K == "SECTION") {
        SectionName = true;
        Current();
      } else if (Code == 0 && K == "ENDSEC") {
        Section_.clear();
        Current();
      } else if (Section_ == "HEADER" && Code == 9 && K == "$EXTMIN") {
        Step = Extents();
      } else if (Section_ == "HEADER" && Code == 9 && K == "$HANDSEED") {
        Step = HandleSeed();
      } else if (Section_ == "TABLES" && Code == 0 && K == "TABLE") {
        TableName = true;
        Table.clear();
        Current();
      } else if (Section_ == "TABLES" && Table == "VPORT" && Code == 0 && K == "VPORT") {
        Step = Viewport();
      } else {
        Current();
      }
    }
    if (Step != WriteStep::Ok)
      return DxfWriteStatus::TemplateUnusable;
  }
  // A template that lacks any replaced part, or has an unreadable code anywhere, gives a failure
  // even when every step succeeded.
  if (Broken_ || !SawExtents_ || !SawSeed_ || !SawViewport_ || !SawLayers_ || !SawBlockRecords_ ||
      !SawBlocks_ || !SawEntities_)
    return DxfWriteStatus::TemplateUnusable;
  return DxfWriteStatus::Ok;
}

WriteStep DxfWriter::Extents() {
  // The template's 10, 20, 30, 9 $EXTMAX, 10, 20, 30 are replaced.
  static constexpr int32_t Expected[7] = {10, 20, 30, 9, 10, 20, 30};
  for (int32_t C : Expected) {
    if (!Next() || In_.Code() != C)
      return WriteStep::Unusable;
    if (C == 9 && Key(In_.Value()) != "$EXTMAX")
      return WriteStep::Unusable;
  }
  Pair(9, "$EXTMIN");
  PairNum(10, M_.Xmin);
  PairNum(20, M_.Ymin);
  // The Z extents are fixed values and are not taken from the model.
  Pair(30, "-0.0015");
  Pair(9, "$EXTMAX");
  PairNum(10, M_.Xmax);
  PairNum(20, M_.Ymax);
  Pair(30, "1.000000000000000");
  SawExtents_ = true;
  return WriteStep::Ok;
}

WriteStep DxfWriter::HandleSeed() {
  // The $HANDSEED name is copied, and its code 5 value is replaced.
  Current();
  if (!Next() || In_.Code() != 5)
    return WriteStep::Unusable;
  const std::optional<uint64_t> Seed = ParseHex(In_.Value());
  // A seed above 2^40 is refused before it is doubled below.
  if (!Seed || *Seed > (uint64_t{1} << 40))
    return WriteStep::Unusable;
  Handle_ = *Seed;
  // Room for every handle this file adds, with margin.
  const uint64_t Used = static_cast<uint64_t>(std::max(0, M_.TotalEntityCount())) +
                        M_.Layers.size() + 2 * M_.Blocks.size() + 2 +
                        kDimensionBlockHandles * Dimensions_.size();
  // The written seed is twice the template seed plus the handles counted as used. For example,
  // seed 20 hex (32) with 10 handles gives 2*(32+10) = 84, written "000054".
  Pair(5, Hex(2 * (*Seed + Used), 6));
  SawSeed_ = true;
  return WriteStep::Ok;
}

// Copies the record up to its code 12, writes the centre of the extents as 12/22 and skips the
// template's 22, which must follow directly. It does the same for 40/41, writing the height and
// the width-to-height ratio. Example: extents 0..20 by 0..10 give centre (10,5), 40 = 10 and 41 =
// 2. Meeting a code 0 first makes the template unusable.
WriteStep DxfWriter::Viewport() {
  Current();
  while (true) {
    if (!Next() || In_.Code() == 0)
      return WriteStep::Unusable;
    if (In_.Code() == 12)
      break;
    Current();
  }
  PairNum(12, (M_.Xmax + M_.Xmin) / 2);
  PairNum(22, (M_.Ymax + M_.Ymin) / 2);
  if (!Next() || In_.Code() != 22)
    return WriteStep::Unusable;
  while (true) {
    if (!Next() || In_.Code() == 0)
      return WriteStep::Unusable;
    if (In_.Code() == 40)
      break;
    Current();
  }
  const long double Height = M_.Ymax - M_.Ymin;
  // A drawing of zero height gets a fixed 10 by 10 view instead of a division by zero.
  if (Height == 0) {
    Pair(40, "10");
    Pair(41, "10");
  } else {
    PairNum(40, Height);
    PairNum(41, (M_.Xmax - M_.Xmin) / Height);
  }
  if (!Next() || In_.Code() != 41)
    return WriteStep::Unusable;
  SawViewport_ = true;
  return WriteStep::Ok;
}

std::string DxfWriter::LayerName(int32_t Layer) const {
  // An entity whose layer number names no layer goes to layer 0.
  if (Layer < 0 || static_cast<std::size_t>(Layer) >= M_.Layers.size())
    return "0";
  return LayerNames_[static_cast<std::size_t>(Layer)];
}

void DxfWriter::WriteLayerRecord(const LayerRecord& L, const std::string& Name, bool& ZeroDone) {
  Pair(0, "LAYER");
  // Only one record can own the fixed handle of layer 0.
  if (L.Name == "0" && !ZeroDone) {
    ZeroDone = true;
    Pair(5, kLayerZeroHandle);
  } else {
    Pair(5, NewHandle());
  }
  Pair(330, kLayerTableHandle);
  Pair(100, "AcDbSymbolTableRecord");
  Pair(100, "AcDbLayerTableRecord");
  Pair(2, Name);
  Pair(70, "0");
  // A layer that is off is written with its colour negated, the DXF mark of an off layer.
  Pair(62, std::to_string(L.On ? L.Colour : -L.Colour));
  Pair(6, "Continuous");
  // Only a layer named DEFPOINTS, in any case, gets the plotting flag 290 set to 0.
  if (Upper(L.Name) == "DEFPOINTS")
    Pair(290, "0");
  Pair(370, "-3");
  Pair(390, kPlotStyleHandle);
}

// Run has already consumed the template's naming pair, so the whole table head is written here
// from the model. The layer count is the model's, and the template's own records are then skipped
// up to and including its ENDTAB.
WriteStep DxfWriter::LayerTable() {
  Pair(2, "LAYER");
  Pair(5, kLayerTableHandle);
  Pair(330, "0");
  Pair(100, "AcDbSymbolTable");
  Pair(70, std::to_string(M_.Layers.size()));
  bool ZeroDone = false;
  for (std::size_t I = 0; I < M_.Layers.size(); ++I)
    WriteLayerRecord(M_.Layers[I], LayerNames_[I], ZeroDone);
  Pair(0, "ENDTAB");
  // The template's own layers are replaced.
  while (Next()) {
    if (In_.Code() == 0 && Key(In_.Value()) == "ENDTAB") {
      SawLayers_ = true;
      return WriteStep::Ok;
    }
  }
  return WriteStep::Unusable;
}

void DxfWriter::WriteBlockRecord(std::string_view Name, const std::string& Handle) {
  Pair(0, "BLOCK_RECORD");
  Pair(5, Handle);
  Pair(330, kBlockRecordTableHandle);
  Pair(100, "AcDbSymbolTableRecord");
  Pair(100, "AcDbBlockTableRecord");
  Pair(2, Name);
  Pair(340, "0");
  // The preview is built once: the preview bytes as upper-case hex, cut into lines of at most 254
  // characters, each written as a code 310 pair.
  static const std::vector<std::string> Preview = [] {
    const auto Bytes = DxfPreviewBytes();
    std::string HexText;
    for (uint8_t Byte : Bytes)
      HexText += Hex(Byte, 2);
    std::vector<std::string> Lines;
    for (std::size_t P = 0; P < HexText.size(); P += 254)
      Lines.push_back(HexText.substr(P, 254));
    return Lines;
  }();
  for (const std::string& Line : Preview)
    Pair(310, Line);
  Pair(102, "{BLKREFS");
  Pair(102, "}");
  Pair(1001, "ACAD");
  Pair(1000, "DesignCenter Data");
  Pair(1002, "{");
  Pair(1070, "1");
  Pair(1070, "1");
  Pair(1002, "}");
}

// Holds the template's table in memory until ENDTAB, because the head's count (its code 70) must
// be rewritten before any record is written.
WriteStep DxfWriter::BlockRecordTable() {
  KeptEntries Kept;
  // The table's naming pair, which Run has already read, opens the head entry.
  Kept.push_back(KeptEntry{"", true, {In_.Code()}, {std::string(In_.Value())}});
  bool Ended = false;
  while (Next()) {
    const int32_t Code = In_.Code();
    const std::string K = Key(In_.Value());
    if (Code == 0 && K == "ENDTAB") {
      Ended = true;
      break;
    }
    if (Code == 0 && K == "BLOCK_RECORD")
      Kept.push_back(KeptEntry{});
    KeptEntry& E = Kept.back();
    // A record's name is its first code 2 pair. The head's own code 2 is never taken as a name.
    if (Code == 2 && !E.Header && E.Name.empty())
      E.Name = std::string(In_.Value());
    E.Codes.push_back(Code);
    E.Values.emplace_back(In_.Value());
  }
  if (!Ended)
    return WriteStep::Unusable;

  // Template records of a block the model brings are replaced by the model's.
  int64_t Dropped = 0;
  for (const KeptEntry& E : Kept)
    if (!E.Header && IsModelBlockName(Upper(E.Name)))
      ++Dropped;
  KeptEntry& Head = Kept.front();
  for (std::size_t I = 0; I < Head.Codes.size(); ++I) {
    if (Head.Codes[I] != 70)
      continue;
    int64_t Count = 0;
    const std::string_view V = Trim(Head.Values[I]);
    // An unreadable count leaves Count at 0.
    std::from_chars(V.data(), V.data() + V.size(), Count);
    // The new count adds the model blocks besides model space and one record per dimension, and
    // takes off the template records that are replaced. Example: template count 3, 4 model blocks,
    // 1 replaced record and 2 dimensions give 3+4-1-1+2 = 7. Only the first code 70 of the head is
    // changed.
    Head.Values[I] = std::to_string(Count + static_cast<int64_t>(M_.Blocks.size()) - 1 - Dropped +
                                    static_cast<int64_t>(Dimensions_.size()));
    break;
  }
  for (const KeptEntry& E : Kept) {
    if (!E.Header && IsModelBlockName(Upper(E.Name)))
      continue;
    for (std::size_t I = 0; I < E.Codes.size(); ++I)
      Pair(E.Codes[I], E.Values[I]);
  }
  // Handles are given here, so BlocksSection, which uses them, must come after this table.
  for (std::size_t B = 1; B < M_.Blocks.size(); ++B) {
    BlockHandles_[B] = NewHandle();
    WriteBlockRecord(WrittenBlockNames_[B], BlockHandles_[B]);
  }
  for (std::size_t D = 0; D < Dimensions_.size(); ++D) {
    DimensionHandles_.push_back(NewHandle());
    WriteBlockRecord(DimensionBlockName(D), DimensionHandles_.back());
  }
  Pair(0, "ENDTAB");
  SawBlockRecords_ = true;
  return WriteStep::Ok;
}

// The base point is the origin and the layer is 0. Flag 1 marks an anonymous block, as used for
// the dimension blocks.
void DxfWriter::WriteBlockBegin(std::string_view Name, const std::string& Owner, bool Anonymous) {
  Pair(0, "BLOCK");
  Pair(5, NewHandle());
  Pair(330, Owner);
  Pair(100, "AcDbEntity");
  Pair(8, "0");
  Pair(100, "AcDbBlockBegin");
  Pair(2, Name);
  Pair(70, Anonymous ? "1" : "0");
  Pair(10, "0");
  Pair(20, "0");
  Pair(30, "0");
  Pair(3, Name);
  Pair(1, "");
}

void DxfWriter::WriteEndBlk(const std::string& Owner) {
  Pair(0, "ENDBLK");
  Pair(5, NewHandle());
  Pair(330, Owner);
  Pair(100, "AcDbEntity");
  Pair(8, "0");
  Pair(100, "AcDbBlockEnd");
}

WriteStep DxfWriter::BlocksSection() {
  Current();
  // The template's blocks, up to the section's end (which is written anew).
  KeptEntries Kept;
  bool Ended = false;
  while (Next()) {
    const int32_t Code = In_.Code();
    const std::string_view V = In_.Value();
    // Here the values are compared exactly as read, without Key.
    if (Code == 0 && V == "ENDSEC") {
      Ended = true;
      break;
    }
    // Pairs before the first BLOCK start an entry of their own.
    if ((Code == 0 && V == "BLOCK") || Kept.empty())
      Kept.push_back(KeptEntry{});
    KeptEntry& E = Kept.back();
    if (Code == 2 && E.Name.empty())
      E.Name = std::string(V);
    E.Codes.push_back(Code);
    E.Values.emplace_back(V);
  }
  if (!Ended)
    return WriteStep::Unusable;
  // A template block whose name a model block takes is dropped with all its pairs up to the next
  // BLOCK, its ENDBLK included.
  for (const KeptEntry& E : Kept) {
    if (IsModelBlockName(Upper(E.Name)))
      continue;
    for (std::size_t I = 0; I < E.Codes.size(); ++I)
      Pair(E.Codes[I], E.Values[I]);
  }
  for (std::size_t B = 1; B < M_.Blocks.size(); ++B) {
    // Blocks come after their records; a template without a block record
    // table gives them handles here.
    if (BlockHandles_[B].empty())
      return WriteStep::Unusable;
    WriteBlockBegin(WrittenBlockNames_[B], BlockHandles_[B]);
    WriteBlockEntities(static_cast<int32_t>(B), BlockHandles_[B]);
    WriteEndBlk(BlockHandles_[B]);
  }
  // Dimension blocks need the record handles that BlockRecordTable gave. Without that table the
  // two sizes differ whenever the model has dimensions.
  if (DimensionHandles_.size() != Dimensions_.size())
    return WriteStep::Unusable;
  for (std::size_t D = 0; D < Dimensions_.size(); ++D)
    WriteDimensionBlock(*Dimensions_[D], DimensionBlockName(D), DimensionHandles_[D]);
  Pair(0, "ENDSEC");
  Section_.clear();
  SawBlocks_ = true;
  return WriteStep::Ok;
}

// The template's entities are copied first, and the model's model-space entities follow them
// before the section ends.
WriteStep DxfWriter::EntitiesSection() {
  Pair(2, "ENTITIES");
  while (true) {
    if (!Next())
      return WriteStep::Unusable;
    if (In_.Code() == 0 && Key(In_.Value()) == "ENDSEC")
      break;
    Current();
  }
  if (!M_.Blocks.empty())
    WriteBlockEntities(0, kModelSpaceHandle);
  Pair(0, "ENDSEC");
  Section_.clear();
  SawEntities_ = true;
  return WriteStep::Ok;
}

// A colour of 0 or below writes no code 62, so the entity keeps DXF's default colour, by layer.
void DxfWriter::EntityHead(std::string_view Kind, std::string_view Owner, int32_t Colour,
                            std::string_view Layer) {
  Pair(0, Kind);
  Pair(5, NewHandle());
  Pair(330, Owner);
  Pair(100, "AcDbEntity");
  Pair(8, Layer);
  if (Colour > 0)
    Pair(62, std::to_string(Colour));
}

void DxfWriter::WriteLine(std::string_view Owner, const LineEntity& E) {
  EntityHead("LINE", Owner, E.Colour, LayerName(E.Layer));
  Pair(100, "AcDbLine");
  PairNum(10, E.X1);
  PairNum(20, E.Y1);
  PairNum(30, E.Z1);
  PairNum(11, E.X2);
  PairNum(21, E.Y2);
  PairNum(31, E.Z2);
}

void DxfWriter::WriteLwPolyline(std::string_view Owner, const PolylineEntity& E) {
  EntityHead("LWPOLYLINE", Owner, E.Colour, LayerName(E.Layer));
  Pair(100, "AcDbPolyline");
  Pair(90, std::to_string(E.Vertices.size()));
  Pair(70, E.Closed ? "1" : "0");
  Pair(39, "0");
  PairNum(38, E.Elevation);
  for (const PolylineVertex& V : E.Vertices) {
    PairNum(10, V.X);
    PairNum(20, V.Y);
    // A bulge of 0, a straight segment, is left out, since 0 is the DXF default.
    if (V.Bulge != 0)
      PairNum(42, V.Bulge);
  }
}

void DxfWriter::WritePoint(std::string_view Owner, const PointEntity& E) {
  EntityHead("POINT", Owner, E.Colour, LayerName(E.Layer));
  Pair(100, "AcDbPoint");
  PairNum(10, E.X);
  PairNum(20, E.Y);
}

void DxfWriter::WriteCircle(std::string_view Owner, const CircleEntity& E) {
  EntityHead("CIRCLE", Owner, E.Colour, LayerName(E.Layer));
  Pair(100, "AcDbCircle");
  PairNum(10, E.X);
  PairNum(20, E.Y);
  Pair(30, "0");
  PairNum(40, E.Radius);
}

// Radians to the degrees the unit table's angle entry shows.
long double AngleDegrees(const UnitEntries& Units, long double Radians) {
  if (Units.size() <= static_cast<std::size_t>(UnitEntryAngleDegree))
    return Radians * 180.0L / kPi;
  return RoundToUnitDecimals(Units, UnitEntryAngleDegree, static_cast<double>(Radians));
}

void DxfWriter::WriteArc(std::string_view Owner, const ArcEntity& E) {
  EntityHead("ARC", Owner, E.Colour, LayerName(E.Layer));
  Pair(100, "AcDbCircle");
  PairNum(10, E.X);
  PairNum(20, E.Y);
  Pair(30, "0");
  PairNum(40, E.Radius);
  Pair(100, "AcDbArc");
  PairNum(50, AngleDegrees(Units_, E.StartAngle));
  PairNum(51, AngleDegrees(Units_, E.EndAngle));
}

void DxfWriter::WriteMText(std::string_view Owner, const TextEntity& E) {
  EntityHead("MTEXT", Owner, E.Colour, LayerName(E.Layer));
  Pair(100, "AcDbMText");
  PairNum(10, E.X);
  PairNum(20, E.Y);
  Pair(30, "0");
  PairNum(40, E.Height);
  // The reference width is one height per character, and at least one height. Example: height 2.5
  // with 4 characters gives 10.
  PairNum(41, E.Height * static_cast<long double>(std::max<std::size_t>(1, E.Text.size())));
  Pair(71, "     1");
  Pair(72, "     5");
  Pair(1, EscapeMText(E.Text));
  // The direction vector 11/21 is written only for a rotated text. E.Rotation is in degrees here,
  // while arcs and inserts take radians.
  if (E.Rotation != 0) {
    const long double R = E.Rotation * kPi / 180.0L;
    PairNum(11, std::cos(R));
    PairNum(21, std::sin(R));
    Pair(31, "0.0");
  }
  Pair(73, "     2");
  Pair(44, "1.0");
}

namespace {
constexpr std::string_view kFullTurnText = "6.283185307179586";
}  // namespace

void DxfWriter::WriteEllipse(std::string_view Owner, const EllipseEntity& E) {
  const long double A = E.MajorRadius;
  const long double B = E.MinorRadius;
  const long double Rho = E.Rotation;
  // Start and end are taken from 2π minus the end and start angles, less the rotation. Each is
  // then turned into a parameter by the direction from the origin to (B cos x, A sin x).
  const long double S0 = kTwoPi - E.EndAngle - Rho;
  const long double E0 = kTwoPi - E.StartAngle - Rho;
  auto Parameter = [&](long double X) {
    return ReduceAngle(static_cast<float>(LineAngle(0, 0, B * std::cos(X), A * std::sin(X))));
  };
  float Start = Parameter(S0);
  float End = Parameter(E0);
  // Equal start and end parameters are written as a full ellipse, from 0 to 2π.
  if (SameAngle(Start, End)) {
    Start = 0;
    End = static_cast<float>(kTwoPi);
  }
  EntityHead("ELLIPSE", Owner, E.Colour, LayerName(E.Layer));
  Pair(100, "AcDbEllipse");
  PairNum(10, E.X);
  PairNum(20, E.Y);
  Pair(30, "0");
  PairNum(11, A * std::cos(Rho));
  PairNum(21, A * std::sin(Rho));
  Pair(31, "0");
  Pair(210, "0.0");
  Pair(220, "0.0");
  Pair(230, "1.0");
  // A zero major radius writes a ratio of 1.
  PairNum(40, A != 0 ? B / A : 1);
  PairNum(41, SameAngle(Start, 0) ? 0.0L : static_cast<long double>(Start));
  // A full turn is written a hair below 2π: read back, a value above it
  // reduces to an empty arc.
  if (SameAngle(End, 0))
    Pair(42, kFullTurnText);
  else
    PairNum(42, static_cast<long double>(End));
}

void DxfWriter::WriteRectangle(std::string_view Owner, const RectangleEntity& E) {
  EntityHead("LWPOLYLINE", Owner, E.Colour, LayerName(E.Layer));
  Pair(100, "AcDbPolyline");
  Pair(90, "4");
  Pair(70, "1");
  Pair(39, "0");
  Pair(38, "0");
  // Corners run from the first corner, to the point along the width at Angle, to the opposite
  // corner X2/Y2, to the point along the height at a right angle. Example: angle 0, width 4 and
  // height 3 from (0,0) give (0,0), (4,0), (X2,Y2), (0,3).
  const long double Side = E.Angle + kPi / 2;
  const long double Xs[4] = {E.X1, E.X1 + E.RectWidth * std::cos(E.Angle), E.X2,
                             E.X1 + E.RectHeight * std::cos(Side)};
  const long double Ys[4] = {E.Y1, E.Y1 + E.RectWidth * std::sin(E.Angle), E.Y2,
                             E.Y1 + E.RectHeight * std::sin(Side)};
  for (int I = 0; I < 4; ++I) {
    PairNum(10, Xs[I]);
    PairNum(20, Ys[I]);
  }
}

void DxfWriter::WriteDimension(std::string_view Owner, const DimensionEntity& E) {
  // The rotation is the direction from P0 to P3 in degrees. Exactly 270 is written as 90, which
  // lies along the same line.
  float Theta = RadToDeg(static_cast<float>(LineAngle(E.P0.X, E.P0.Y, E.P3.X, E.P3.Y)));
  if (Theta == 270.0f)
    Theta = 90.0f;
  // Every dimension goes to layer 0.
  EntityHead("DIMENSION", Owner, E.Colour, "0");
  Pair(100, "AcDbDimension");
  // The block name comes from the running count, which matches the order of Dimensions_.
  Pair(2, DimensionBlockName(DimensionsWritten_++));
  PairNum(10, E.P0.X);
  PairNum(20, E.P0.Y);
  PairNum(30, E.P0.Z);
  PairNum(11, (E.P0.X + E.P3.X) / 2);
  PairNum(21, (E.P0.Y + E.P3.Y) / 2);
  Pair(31, "0.0");
  // A rotated dimension whose block is its own and whose text was placed.
  Pair(70, "160");
  if (!E.OverrideText.empty())
    Pair(1, ParagraphBreaks(E.OverrideText));
  Pair(71, "5");
  // The measurement in code 42 is the model text read as a number, or 0 if it does not parse.
  PairNum(42, TextToFloat(E.Text).value_or(0));
  Pair(3, "Standard");
  Pair(100, "AcDbAlignedDimension");
  PairNum(13, E.P1.X);
  PairNum(23, E.P1.Y);
  PairNum(33, E.P1.Z);
  PairNum(14, E.P2.X);
  PairNum(24, E.P2.Y);
  PairNum(34, E.P2.Z);
  PairNum(50, Theta);
  Pair(100, "AcDbRotatedDimension");
  Pair(1001, "ACAD");
  Pair(1000, "DSTYLE");
  Pair(1002, "{");
  Pair(1070, "140");
  PairNum(1040, E.TextHeight);
  Pair(1002, "}");
}

// What a CAD program shows of a dimension: its extension lines, its
// dimension line and its text, as the handheld draws them.
void DxfWriter::WriteDimensionBlock(const DimensionEntity& E, const std::string& Name,
                                     const std::string& Owner) {
  WriteBlockBegin(Name, Owner, true);
  const auto Segment = [&](const DimensionPoint& A, const DimensionPoint& B, int32_t Colour) {
    EntityHead("LINE", Owner, Colour, "0");
    Pair(100, "AcDbLine");
    PairNum(10, A.X);
    PairNum(20, A.Y);
    Pair(30, "0.0");
    PairNum(11, B.X);
    PairNum(21, B.Y);
    Pair(31, "0.0");
  };
  // The two extension lines, P0 to P2 and P1 to P3, come first, then the dimension line from P0 to
  // P3. All of them are on layer 0.
  Segment(E.P0, E.P2, E.ExtLineColour);
  Segment(E.P1, E.P3, E.ExtLineColour);
  Segment(E.P0, E.P3, E.DimLineColour);
  // "<>" in a dimension's own text stands for its measurement; the block
  // shows what is drawn.
  std::string Shown = E.OverrideText.empty() ? E.Text : E.OverrideText;
  // Only the first "<>" of an override is replaced by the measurement text.
  if (const auto At = Shown.find("<>"); !E.OverrideText.empty() && At != std::string::npos)
    Shown.replace(At, 2, E.Text);
  // No text entity is written for empty text or for a height of 0 or less.
  if (!Shown.empty() && E.TextHeight > 0) {
    EntityHead("TEXT", Owner, E.TextColour, "0");
    Pair(100, "AcDbText");
    PairNum(10, E.TextX);
    PairNum(20, E.TextY);
    Pair(30, "0.0");
    PairNum(40, E.TextHeight);
    Pair(1, OneLine(Shown));
    Pair(72, "1");
    PairNum(11, E.TextX);
    PairNum(21, E.TextY);
    Pair(31, "0.0");
    Pair(100, "AcDbText");
  }
  WriteEndBlk(Owner);
}

void DxfWriter::WriteInsert(std::string_view Owner, const InsertEntity& E) {
  // An insert of no block has no name to write.
  if (E.BlockIndex <= 0 || static_cast<std::size_t>(E.BlockIndex) >= M_.Blocks.size())
    return;
  EntityHead("INSERT", Owner, E.Colour, LayerName(E.Layer));
  Pair(100, "AcDbBlockReference");
  Pair(2, WrittenBlockNames_[static_cast<std::size_t>(E.BlockIndex)]);
  PairNum(10, E.X);
  PairNum(20, E.Y);
  PairNum(30, E.Z);
  PairNum(41, E.ScaleX);
  PairNum(42, E.ScaleY);
  // The Z scale is written equal to the X scale.
  PairNum(43, E.ScaleX);
  // Rotation is stored in radians and written in degrees.
  PairNum(50, E.Rotation * 180.0L / kPi);
}

void DxfWriter::WriteBlockEntities(int32_t Block, std::string_view Owner) {
  // Entities are written grouped by kind in a fixed order. The dimension order here is what
  // DimensionsWritten_ relies on.
  const EntityLists& E = M_.Blocks[static_cast<std::size_t>(Block)].Entities;
  for (const LineEntity& X : E.Lines)
    WriteLine(Owner, X);
  for (const PolylineEntity& X : E.Polylines)
    WriteLwPolyline(Owner, X);
  for (const PointEntity& X : E.Points)
    WritePoint(Owner, X);
  for (const CircleEntity& X : E.Circles)
    WriteCircle(Owner, X);
  for (const ArcEntity& X : E.Arcs)
    WriteArc(Owner, X);
  for (const TextEntity& X : E.Texts)
    WriteMText(Owner, X);
  for (const EllipseEntity& X : E.Ellipses)
    WriteEllipse(Owner, X);
  for (const RectangleEntity& X : E.Rectangles)
    WriteRectangle(Owner, X);
  for (const DimensionEntity& X : E.Dimensions)
    WriteDimension(Owner, X);
  for (const InsertEntity& X : E.Inserts)
    WriteInsert(Owner, X);
}

}  // namespace

const char* DxfWriteStatusText(DxfWriteStatus Status) {
  switch (Status) {
    case DxfWriteStatus::Ok:
      return "written";
    case DxfWriteStatus::TemplateMissing:
      return "template missing or unreadable";
    case DxfWriteStatus::TemplateUnusable:
      return "template lacks what the writer needs";
    case DxfWriteStatus::CannotWrite:
      return "output could not be written";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

std::array<uint8_t, DxfPreviewSize> DxfPreviewBytes() {
  // Builds a 32 by 32 image with 8 bits per pixel: a 40-byte header, 256 palette entries of four
  // bytes each with only the last one set to white, then one byte per pixel.
  std::array<uint8_t, DxfPreviewSize> B{};
  auto Put32 = [&](std::size_t At, uint32_t V) {
    for (int I = 0; I < 4; ++I)
      B[At + static_cast<std::size_t>(I)] = static_cast<uint8_t>(V >> (8 * I));
  };
  Put32(0, 40);     // header size
  Put32(4, 32);     // width
  Put32(8, 32);     // height
  B[12] = 1;        // planes
  B[14] = 8;        // bits per pixel
  Put32(20, 1024);  // image size
  const std::size_t Palette = 40;
  B[Palette + 255 * 4 + 0] = 255;
  B[Palette + 255 * 4 + 1] = 255;
  B[Palette + 255 * 4 + 2] = 255;
  const std::size_t Pixels = Palette + 256 * 4;
  // Byte R*32 + R for R from 1 to 30 sets a diagonal of 30 pixels to palette entry 255.
  for (std::size_t R = 1; R <= 30; ++R)
    B[Pixels + R * 32 + R] = 255;
  return B;
}

// Backslash and braces are escaped, and each line break becomes \P, with a CR LF pair counted
// once. Other control characters become spaces.
std::string EscapeMText(std::string_view Text) {
  std::string R;
  R.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    switch (C) {
      case '\\':
        R += "\\\\";
        break;
      case '{':
        R += "\\{";
        break;
      case '}':
        R += "\\}";
        break;
      case '\r':
        if (I + 1 < Text.size() && Text[I + 1] == '\n')
          ++I;
        R += "\\P";
        break;
      case '\n':
        R += "\\P";
        break;
      default:
        R.push_back(static_cast<unsigned char>(C) < 0x20 ? ' ' : C);
        break;
    }
  }
  return R;
}

DxfWriteStatus WriteDxfText(const DrawingModel& Model, const UnitEntries& Units,
                            std::string_view Template, std::string& Out) {
  // Out is cleared first. On failure it holds whatever was written before the step that failed.
  Out.clear();
  DxfWriter Writer(Model, Units, Template, Out);
  return Writer.Run();
}

DxfWriteStatus WriteDxfFile(const DrawingModel& Model, const UnitEntries& Units,
                            const std::filesystem::path& DxfFile,
                            const std::filesystem::path& TemplateFile) {
  std::string Template;
  {
    // The template is read whole in binary mode, so its bytes reach the pair reader unchanged.
    std::ifstream In(TemplateFile, std::ios::binary);
    if (!In)
      return DxfWriteStatus::TemplateMissing;
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    if (In.bad())
      return DxfWriteStatus::TemplateMissing;
    Template = std::move(Bytes).str();
  }
  std::string Text;
  const DxfWriteStatus Status = WriteDxfText(Model, Units, Template, Text);
  if (Status != DxfWriteStatus::Ok)
    return Status;

  // Output goes to a file named DxfFile with ".tmp" appended, and is renamed onto DxfFile only
  // after a complete write. A failed write therefore leaves any existing DxfFile untouched.
  std::filesystem::path Temp = DxfFile;
  Temp += ".tmp";
  {
    std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
    if (!Out)
      return DxfWriteStatus::CannotWrite;
    Out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
    Out.close();
    // Closing flushes the stream, so a failed flush is caught here and the partial temporary file
    // is removed.
    if (!Out) {
      std::error_code Ec;
      std::filesystem::remove(Temp, Ec);
      return DxfWriteStatus::CannotWrite;
    }
  }
  std::error_code Ec;
  std::filesystem::rename(Temp, DxfFile, Ec);
  if (Ec) {
    std::filesystem::remove(Temp, Ec);
    return DxfWriteStatus::CannotWrite;
  }
  return DxfWriteStatus::Ok;
}

}  // namespace tvx
