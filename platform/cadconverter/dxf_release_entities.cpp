/*
 * Rewrites three entity kinds that older releases lack (light polyline, multi-line text and
 * ellipse) into kinds they have. Each converter reads its entity through ReadGroups with a
 * GroupTable that joins the engine's groups to extra rules: numbers go into a Fields array, and
 * hook groups go to a lambda. It then builds new records with StartEntity, which copies the layer
 * and look of the source. Polylines and ellipses are gathered into a PolylineShape that
 * PutPolyline writes as a POLYLINE head, one VERTEX per point and a SEQEND. Multi-line text is
 * stripped by PlainMTextLines and laid out as one TEXT per line. The DxfReleaseForm decides which
 * groups are written at all.
 */
#include "dxf_release_entities.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "engine/dxf/dxf_groups.h"
#include "engine/model/text_routines.h"

namespace tvx::cadconverter {
namespace {

constexpr double Pi = std::numbers::pi;
// Turns added one by one to an ellipse's parameter span at most.
constexpr double kTurnsAdded = 1e6;

void Put(DxfRecord& r, std::int32_t code, std::string value) {
  // Pairs are appended in call order, and that order is the order in which they are written, so
  // callers put groups in the sequence the record needs.
  r.push_back({code, std::move(value)});
}

void PutNumber(DxfRecord& r, std::int32_t code, double value) {
  r.push_back({code, DxfNumberText(value)});
}

// A record of a new entity with the source's layer and, for the main record,
// its line type, colour and other look.
DxfRecord StartEntity(const char* kind, const DxfRecord& source, const DxfReleaseForm& form,
                      HandleSource& handles, bool main) {
  DxfRecord r;
  Put(r, 0, kind);
  // Only forms with objects get a handle and the AcDbEntity marker; each call then takes one
  // handle from `handles`.
  if (form.HasObjects()) {
    Put(r, 5, handles.Next());
    Put(r, 100, "AcDbEntity");
  }
  if (form.HasExtendedData())
    if (const std::string* space = FindValue(source, 67))
      Put(r, 67, *space);
  const std::string* layer = FindValue(source, 8);
  // A source without a layer group is put on layer "0".
  Put(r, 8, layer != nullptr ? *layer : "0");
  // Only the main record carries line type (6) and colour (62), plus groups 48 and 60 in object
  // forms; VERTEX and SEQEND records pass false and carry the layer alone.
  if (main) {
    for (std::int32_t code : {6, 62}) {
      if (const std::string* v = FindValue(source, code))
        Put(r, code, *v);
    }
    if (form.HasObjects()) {
      for (std::int32_t code : {48, 60})
        if (const std::string* v = FindValue(source, code))
          Put(r, code, *v);
    }
  }
  return r;
}

using dxf::FieldBit;
using dxf::FieldGroup;
using dxf::GroupRule;
using dxf::GroupStep;
using dxf::GroupTable;
using dxf::GroupUse;
using dxf::GroupValue;
using dxf::HookGroup;
// Every number as written (whole numbers exactly as well).
template <std::size_t N>
using Fields = dxf::GroupFields<long double, N>;

// A group's value as a number; none when it is not one.
std::optional<long double> NumberOf(const GroupRule& rule, const DxfPair& p) {
  // Integer rules are parsed as whole numbers and all other rules as decimals, so a decimal value
  // under an integer rule counts as no number.
  if (rule.Value == GroupValue::Integer) {
    const std::optional<std::int64_t> n = DxfInteger(p.Value);
    return n ? std::optional<long double>(*n) : std::nullopt;
  }
  const std::optional<double> n = DxfNumber(p.Value);
  return n ? std::optional<long double>(*n) : std::nullopt;
}

// Reads an entity's groups by its table, up to its extended data: false when
// a group of the table holds no number where one belongs, or a hook fails.
// `next` is left at the group after the last one read.
template <std::size_t N, typename Hook>
bool ReadGroups(const DxfRecord& entity, const GroupTable& table, Fields<N>& fields, Hook&& onHook,
                std::size_t& next) {
  // Starts at 1 to pass over group 0, the entity's kind; codes not in the table are skipped, and a
  // repeated group overwrites the field read before it.
  for (next = 1; next < entity.size(); ++next) {
    const DxfPair& p = entity[next];
    if (p.Code >= 1000)
      break;  // extended data
    const GroupRule* rule = table.Find(p.Code);
    if (rule == nullptr)
      continue;
    fields.Seen |= FieldBit(rule->Field);
    if (rule->Use == GroupUse::Hook) {
      const GroupStep step = onHook(*rule, p);
      if (step == GroupStep::Fail)
        return false;
      if (step == GroupStep::Stop) {
        // After Stop, `next` points past the hook group, so the caller can go on reading from
        // there.
        ++next;
        return true;
      }
      continue;
    }
    const std::optional<long double> n = NumberOf(*rule, p);
    if (!n)
      return false;
    // Rules that are neither hooks nor fields only have their value checked as a number; nothing
    // is stored.
    if (rule->Use == GroupUse::Field)
      fields[rule->Field] = *n;
  }
  return true;
}

struct Extrusion {
  double X = 0, Y = 0, Z = 1;
  bool Given = false;
  // Up means X and Y are within 1e-12 of zero and Z is positive: (0,0,5) counts as up, (0,0,-1)
  // does not.
  bool IsUp() const { return std::fabs(X) < 1e-12 && std::fabs(Y) < 1e-12 && Z > 0; }
};

// The extrusion read into three fields from `first` on.
template <std::size_t N>
Extrusion ExtrusionOf(const Fields<N>& g, std::uint8_t first) {
  // Given when any of the three fields was seen: with `first` 5 the mask 7u << 5 tests bits 5, 6
  // and 7.
  return {static_cast<double>(g[first]), static_cast<double>(g[first + 1]),
          static_cast<double>(g[first + 2]), (g.Seen & (7u << first)) != 0};
}

void PutExtrusion(DxfRecord& r, const Extrusion& e, const DxfReleaseForm& form) {
  // The extrusion groups are written only when the source gave them, the form has them and they
  // differ from straight up.
  if (!e.Given || !form.HasExtrusion() || e.IsUp())
    return;
  PutNumber(r, 210, e.X);
  PutNumber(r, 220, e.Y);
  PutNumber(r, 230, e.Z);
}

struct PolyVertex {
  double X = 0, Y = 0, Z = 0;
  std::optional<double> StartWidth, EndWidth;
  double Bulge = 0;
  // Records whether a Y group came with this vertex; a vertex without one makes the whole light
  // polyline fail.
  bool HasY = false;
};

struct PolylineShape {
  std::vector<PolyVertex> Vertices;
  int Flags = 0;  // POLYLINE group 70
  double Elevation = 0;
  std::optional<double> Thickness;
  std::optional<double> Width;
  Extrusion Normal;
};

void PutPolyline(const PolylineShape& shape, const DxfRecord& source, const DxfReleaseForm& form,
                 HandleSource& handles, std::vector<DxfRecord>& out) {
  // Flag 8 marks a 3D polyline; it selects the subclass markers, whether each vertex keeps its Z,
  // and the vertex flag 32.
  const bool threeD = (shape.Flags & 8) != 0;
  DxfRecord head = StartEntity("POLYLINE", source, form, handles, true);
  if (form.HasObjects())
    Put(head, 100, threeD ? "AcDb3dPolyline" : "AcDb2dPolyline");
  // Group 66 set to 1 says that VERTEX records follow the head, up to the SEQEND.
  Put(head, 66, "1");
  PutNumber(head, 10, 0);
  PutNumber(head, 20, 0);
  // The head's point is always (0, 0, elevation); only its Z carries meaning.
  PutNumber(head, 30, shape.Elevation);
  if (shape.Thickness)
    PutNumber(head, 39, *shape.Thickness);
  Put(head, 70, std::to_string(shape.Flags));
  // A constant width is written as both the default start width (40) and the default end width
  // (41).
  if (shape.Width) {
    PutNumber(head, 40, *shape.Width);
    PutNumber(head, 41, *shape.Width);
  }
  PutExtrusion(head, shape.Normal, form);
  out.push_back(std::move(head));

  for (const PolyVertex& v : shape.Vertices) {
    DxfRecord vertex = StartEntity("VERTEX", source, form, handles, false);
    if (form.HasObjects()) {
      Put(vertex, 100, "AcDbVertex");
      Put(vertex, 100, threeD ? "AcDb3dPolylineVertex" : "AcDb2dVertex");
    }
    PutNumber(vertex, 10, v.X);
    PutNumber(vertex, 20, v.Y);
    // A 2D polyline takes its height from the head's elevation, so each vertex Z is written as 0.
    PutNumber(vertex, 30, threeD ? v.Z : 0.0);
    if (v.StartWidth)
      PutNumber(vertex, 40, *v.StartWidth);
    if (v.EndWidth)
      PutNumber(vertex, 41, *v.EndWidth);
    if (v.Bulge != 0)
      PutNumber(vertex, 42, v.Bulge);
    Put(vertex, 70, threeD ? "32" : "0");
    out.push_back(std::move(vertex));
  }
  out.push_back(StartEntity("SEQEND", source, form, handles, false));
}

// The release writer's groups beyond those the engine's reader takes too:
// thickness and widths, third coordinates, line spacing and extrusion.
constexpr GroupRule kLwPolylineRules[] = {
    FieldGroup(39, GroupValue::Length, dxf::lwpolyline::Thickness),
    HookGroup(43, GroupValue::Length, dxf::lwpolyline::Width),
    HookGroup(40, GroupValue::Length, dxf::lwpolyline::StartWidth),
    HookGroup(41, GroupValue::Length, dxf::lwpolyline::EndWidth)};
// Joins the engine's light polyline groups, its extrusion groups and the extra rules above into
// one lookup table.
constexpr GroupTable kLwPolylineGroups{dxf::lwpolyline::kGroups, dxf::lwpolyline::kExtrusion,
                                       kLwPolylineRules};
constexpr GroupRule kMTextRules[] = {FieldGroup(30, GroupValue::PointZ, dxf::mtext::Z),
                                     FieldGroup(44, GroupValue::Number, dxf::mtext::LineSpacing)};
constexpr GroupTable kMTextGroups{dxf::mtext::kGroups, kMTextRules,
                                  dxf::ExtrusionGroups(dxf::mtext::NormalX)};
constexpr GroupRule kEllipseRules[] = {FieldGroup(30, GroupValue::Length, dxf::ellipse::CentreZ),
                                       FieldGroup(31, GroupValue::Length, dxf::ellipse::AxisZ)};
constexpr GroupTable kEllipseGroups{dxf::ellipse::kGroups, kEllipseRules,
                                    dxf::ExtrusionGroups(dxf::ellipse::NormalX)};

}  // namespace

bool LwPolylineAsPolyline(const DxfRecord& entity, const DxfReleaseForm& form,
                          HandleSource& handles, std::vector<DxfRecord>& out) {
  using namespace dxf::lwpolyline;
  PolylineShape shape;
  Fields<Count> g;
  // Defaults to NormalZ 1, so an entity without extrusion groups reads as pointing straight up.
  g[NormalZ] = 1;
  std::size_t after = 0;
  const bool read = ReadGroups(
      entity, kLwPolylineGroups, g,
      [&shape](const GroupRule& rule, const DxfPair& p) {
        // Y, bulge and per-vertex widths apply to the last vertex begun by an X; any of them
        // before the first X fails. Group 43 may come anywhere. For example, groups 10, 20, 42,
        // 10, 20 give two vertices, the first with a bulge.
        const std::optional<long double> n = NumberOf(rule, p);
        // A vertex starts with its X; its other groups follow it.
        if (!n || (rule.Field != VertexX && rule.Field != Width && shape.Vertices.empty()))
          return GroupStep::Fail;
        const double v = static_cast<double>(*n);
        if (rule.Field == Width) {
          // A constant width of zero is dropped and not written.
          if (v != 0)
            shape.Width = v;
          return GroupStep::Next;
        }
        if (rule.Field == VertexX)
          shape.Vertices.push_back({});
        PolyVertex& last = shape.Vertices.back();
        if (rule.Field == StartWidth || rule.Field == EndWidth)
          (rule.Field == StartWidth ? last.StartWidth : last.EndWidth) = v;
        else
          (rule.Field == VertexX ? last.X : rule.Field == VertexY ? last.Y : last.Bulge) = v;
        last.HasY = last.HasY || rule.Field == VertexY;
        return GroupStep::Next;
      },
      after);
  if (!read)
    return false;
  // Keeps flag 1, and flag 128 too when the form has extended data: flags 129 become 1 in a form
  // without extended data.
  shape.Flags =
      static_cast<int>(static_cast<std::int64_t>(g[Flags]) & (form.HasExtendedData() ? 129 : 1));
  shape.Elevation = static_cast<double>(g[Elevation]);
  if (g.Has(Thickness))
    shape.Thickness = static_cast<double>(g[Thickness]);
  shape.Normal = ExtrusionOf(g, NormalX);
  // The check runs before anything is appended, so a failing entity leaves `out` as it was.
  if (std::any_of(shape.Vertices.begin(), shape.Vertices.end(),
                  [](const PolyVertex& v) { return !v.HasY; }))
    return false;
  PutPolyline(shape, entity, form, handles, out);
  return true;
}

std::vector<std::string> PlainMTextLines(std::string_view text) {
  // Begins with one empty line, so the result is never empty, even for an empty text.
  std::vector<std::string> lines(1);
  std::size_t i = 0;
  // Skips a code's argument up to and including its ";".
  const auto skipArgument = [&text, &i]() {
    const std::size_t end = text.find(';', i);
    i = end == std::string_view::npos ? text.size() : end + 1;
  };
  while (i < text.size()) {
    const char c = text[i++];
    if (c == '{' || c == '}')
      continue;  // grouping only
    // A lone backslash at the very end is kept as text.
    if (c != '\\' || i >= text.size()) {
      lines.back() += c;
      continue;
    }
    const char code = text[i++];
    switch (code) {
      case 'P':
        lines.emplace_back();
        break;
      case '\\':
      case '{':
      case '}':
        lines.back() += code;
        break;
      case '~':
        lines.back() += ' ';
        break;
      case 'S': {  // stacked fraction a^b; shown as a/b
        // The std::min turns a missing ";" (npos) into the end of the text; for example "\S1^2;"
        // becomes "1/2".
        const std::size_t end = std::min(text.find(';', i), text.size());
        for (char s : text.substr(i, end - i))
          lines.back() += (s == '^' || s == '#') ? '/' : s;
        i = end < text.size() ? end + 1 : end;
        break;
      }
      case 'A':
      case 'C':
      case 'c':
      case 'F':
      case 'f':
      case 'H':
      case 'h':
      case 'Q':
      case 'q':
      case 'T':
      case 't':
      case 'W':
      case 'w':
      case 'p':
        // These codes carry an argument ending in ";": "\fArial|b0;Hi" leaves only "Hi".
        skipArgument();
        break;
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k':
      case 'N':
      case 'X':
        // These codes have no argument and are simply dropped.
        break;
      default:  // not a code: the text as it stands
        lines.back() += '\\';
        lines.back() += code;
        break;
    }
  }
  return lines;
}

bool MTextAsTexts(const DxfRecord& entity, const DxfReleaseForm& form,
                  std::vector<DxfRecord>& out) {
  using namespace dxf::mtext;
  Fields<Count> g;
  // Height, line spacing and NormalZ default to 1 when their groups are absent.
  g[Height] = 1;
  g[LineSpacing] = 1;
  g[NormalZ] = 1;
  std::string value;
  std::string tail;
  const std::string* style = nullptr;
  std::size_t next = 0;
  const bool read = ReadGroups(
      entity, kMTextGroups, g,
      [&](const GroupRule& rule, const DxfPair& p) {
        switch (rule.Field) {
          case Contents:
            // The group-1 value is kept aside and appended after all the chunks at the join below,
            // so the chunks come first whatever order the groups arrive in.
            tail = p.Value;
            break;
          case Chunk:
            value += p.Value;
            break;
          case Style:
            // Points into `entity`, which outlives this function.
            style = &p.Value;
            break;
          case Embedded:
            return GroupStep::Stop;
          default:
            break;
        }
        return GroupStep::Next;
      },
      next);
  if (!read)
    return false;
  // Of the embedded object's groups only the column layout counts.
  int columnType = 0;
  double columnWidth = 0, gutter = 0;
  // Groups after the embedded-object marker are read only for columns: type (71), width (44) and
  // gutter (45), up to any extended data.
  for (; next < entity.size() && entity[next].Code < 1000; ++next) {
    const DxfPair& p = entity[next];
    const std::optional<double> v = DxfNumber(p.Value);
    if (p.Code == 71 && v)
      columnType = static_cast<int>(*v);
    else if (p.Code == 44 && v)
      columnWidth = std::fabs(*v);
    else if (p.Code == 45 && v)
      gutter = std::fabs(*v);
  }
  const double x = static_cast<double>(g[X]), y = static_cast<double>(g[Y]),
               z = static_cast<double>(g[Z]), height = static_cast<double>(g[Height]);
  double spacing = static_cast<double>(g[LineSpacing]), rotation = static_cast<double>(g[Turn]);
  std::optional<double> dirX, dirY;
  if (g.Has(DirectionX))
    dirX = static_cast<double>(g[DirectionX]);
  if (g.Has(DirectionY))
    dirY = static_cast<double>(g[DirectionY]);
  const long double attachment = g[Attachment];
  // An attachment outside 1 to 9 falls back to 1, the top left.
  const int attach = attachment >= 1 && attachment <= 9 ? static_cast<int>(attachment) : 1;
  const Extrusion normal = ExtrusionOf(g, NormalX);
  value += tail;
  // The direction vector, when there is one, wins over the angle (radians).
  if (dirX && dirY && (*dirX != 0 || *dirY != 0))
    rotation = std::atan2(*dirY, *dirX);
  if (spacing <= 0)
    spacing = 1;
  // The distance between baselines, for example height 2.5 with spacing 1 gives about 4.17.
  const double step = height * spacing * 5.0 / 3.0;
  // A text in columns starts each column, after a column break, one column
  // width and gutter further along its direction.
  const std::vector<std::string> columns = columnType != 0 && columnWidth > 0
                                               ? SplitAtColumnBreaks(value)
                                               : std::vector<std::string>{value};
  // Attachment 5, for example, gives column 1 and row 1, the middle centre.
  const int column = (attach - 1) % 3;  // left, centre, right
  const int row = (attach - 1) / 3;     // top, middle, bottom
  const double c = std::cos(rotation), s = std::sin(rotation);
  double degrees = rotation * 180.0 / Pi;
  if (std::fabs(degrees) < 1e-12)
    degrees = 0;
  HandleSource none;

  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::vector<std::string> lines = PlainMTextLines(columns[k]);
    // The block's height: three lines of height 3 with a step of 5 give 13.
    const double total = height + step * static_cast<double>(lines.size() - 1);
    // This is the first baseline's height above the insertion point. For the top row the first
    // baseline lies one height below the point. For the middle row, with a total of 13 and a
    // height of 3, it lies 3.5 above. For the bottom row it lies 10 above, which puts the last
    // line's baseline at the point.
    const double firstBaseline = row == 0   ? -height
                                 : row == 1 ? total / 2 - height
                                            : total - height;
    const double along = (columnWidth + gutter) * static_cast<double>(k);
    for (std::size_t l = 0; l < lines.size(); ++l) {
      // An empty line writes no TEXT but still takes up its step, because `up` is computed from
      // `l`.
      if (lines[l].empty())
        continue;
      const double up = firstBaseline - step * static_cast<double>(l);
      // Turns the offset (along, up) by the rotation and adds the insertion point.
      const double px = x + c * along - s * up, py = y + s * along + c * up;
      DxfRecord text = StartEntity("TEXT", entity, form, none, true);
      PutNumber(text, 10, px);
      PutNumber(text, 20, py);
      PutNumber(text, 30, z);
      PutNumber(text, 40, height);
      Put(text, 1, lines[l]);
      if (degrees != 0)
        PutNumber(text, 50, degrees);
      if (style != nullptr)
        Put(text, 7, *style);
      // Centred and right texts write justification 72 and a second point equal to the first; left
      // texts use point 10 alone.
      if (column != 0) {
        Put(text, 72, std::to_string(column));
        PutNumber(text, 11, px);
        PutNumber(text, 21, py);
        PutNumber(text, 31, z);
      }
      PutExtrusion(text, normal, form);
      out.push_back(std::move(text));
    }
  }
  return true;
}

int EllipseSegments(double span) {
  const double perTurn = 72;  // a point every 5 degrees of parameter
  // The 1e-9 keeps exact multiples from rounding up: a quarter turn gives 18 segments, while a
  // span of 0.1 gives 2 and is raised to 4.
  const double count = std::ceil(perTurn * span / (2 * Pi) - 1e-9);
  return static_cast<int>(std::clamp(count, 4.0, perTurn));
}

bool EllipseAsPolyline(const DxfRecord& entity, const DxfReleaseForm& form, HandleSource& handles,
                       std::vector<DxfRecord>& out) {
  using namespace dxf::ellipse;
  Fields<Count> g;
  g[Ratio] = 1;
  // Ratio 1, end 2π and NormalZ 1 stand in for missing groups; hook groups are ignored.
  g[End] = 2 * Pi;
  g[NormalZ] = 1;
  std::size_t after = 0;
  if (!ReadGroups(
          entity, kEllipseGroups, g,
          [](const GroupRule&, const DxfPair&) { return GroupStep::Next; }, after))
    return false;
  const auto at = [&g](std::uint8_t field) { return static_cast<double>(g[field]); };
  const double cx = at(CentreX), cy = at(CentreY), cz = at(CentreZ), mx = at(AxisX), my = at(AxisY),
               mz = at(AxisZ), ratio = at(Ratio), start = at(Start);
  const double end = at(End);
  const Extrusion normal = ExtrusionOf(g, NormalX);
  const double major = std::sqrt(mx * mx + my * my + mz * mz);
  const double nl = std::sqrt(normal.X * normal.X + normal.Y * normal.Y + normal.Z * normal.Z);
  // The negated tests also catch NaN, and the entity counts as converted with nothing appended.
  if (!(major > 0) || !(ratio > 0) || !(nl > 0))
    return true;  // nothing to draw
  // Minor axis: the normal turned onto the major axis, scaled by the ratio.
  const double ux = normal.X / nl, uy = normal.Y / nl, uz = normal.Z / nl;
  // The minor axis is the cross product of the unit normal and the major axis, scaled by the
  // ratio.
  const double ax = ratio * (uy * mz - uz * my);
  const double ay = ratio * (uz * mx - ux * mz);
  const double az = ratio * (ux * my - uy * mx);

  // A negative span is turned positive by adding turns: start 0 and end -π/2 give 3π/2; a
  // non-finite span below the limit becomes 0 and then one full turn.
  double span = end - start;
  // A span far short of a turn is brought within one first: adding turn
  // after turn to it would never end, or not soon enough.
  if (span < -kTurnsAdded * 2 * Pi)
    span = std::isfinite(span) ? std::fmod(span, 2 * Pi) : 0;
  while (span <= 1e-12)
    span += 2 * Pi;
  // A span within 1e-9 of a turn, or larger, draws the whole ellipse as a closed polyline.
  const bool full = std::fabs(span - 2 * Pi) < 1e-9 || span > 2 * Pi;
  if (full)
    span = 2 * Pi;
  const int segments = EllipseSegments(span);

  PolylineShape shape;
  // A flat shape is a 2D polyline raised to the centre's Z; otherwise it is 3D (flag 8) and every
  // vertex keeps its own Z.
  const bool flat = normal.IsUp() || !form.HasExtrusion();
  shape.Flags = (full ? 1 : 0) | (flat ? 0 : 8);
  shape.Elevation = flat ? cz : 0;
  // A closed ring does not repeat its first point, while an arc includes both ends: a quarter turn
  // has 18 segments and 19 points.
  const int points = full ? segments : segments + 1;
  for (int k = 0; k < points; ++k) {
    const double t = start + span * static_cast<double>(k) / segments;
    const double ct = std::cos(t), st = std::sin(t);
    PolyVertex v;
    v.X = cx + mx * ct + ax * st;
    v.Y = cy + my * ct + ay * st;
    v.Z = cz + mz * ct + az * st;
    shape.Vertices.push_back(v);
  }
  PutPolyline(shape, entity, form, handles, out);
  return true;
}

}  // namespace tvx::cadconverter
