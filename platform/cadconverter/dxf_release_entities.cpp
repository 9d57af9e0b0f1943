#include "dxf_release_entities.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "engine/model/text_routines.h"

namespace tvx::cadconverter {
namespace {

constexpr double Pi = std::numbers::pi;

void Put(DxfRecord& r, std::int32_t code, std::string value) {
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
  if (form.HasObjects()) {
    Put(r, 5, handles.Next());
    Put(r, 100, "AcDbEntity");
  }
  if (form.HasExtendedData())
    if (const std::string* space = FindValue(source, 67))
      Put(r, 67, *space);
  const std::string* layer = FindValue(source, 8);
  Put(r, 8, layer != nullptr ? *layer : "0");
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

// Numbers of the groups an entity is rewritten from; a group that is there
// but holds no number makes the entity unreadable.
class Numbers {
 public:
  bool Take(const DxfPair& p) {
    const std::optional<double> n = DxfNumber(p.Value);
    if (!n)
      return false;
    last_ = *n;
    return true;
  }
  double Last() const { return last_; }

 private:
  double last_ = 0;
};

struct Extrusion {
  double X = 0, Y = 0, Z = 1;
  bool Given = false;
  bool IsUp() const { return std::fabs(X) < 1e-12 && std::fabs(Y) < 1e-12 && Z > 0; }
};

void PutExtrusion(DxfRecord& r, const Extrusion& e, const DxfReleaseForm& form) {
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
  const bool threeD = (shape.Flags & 8) != 0;
  DxfRecord head = StartEntity("POLYLINE", source, form, handles, true);
  if (form.HasObjects())
    Put(head, 100, threeD ? "AcDb3dPolyline" : "AcDb2dPolyline");
  Put(head, 66, "1");
  PutNumber(head, 10, 0);
  PutNumber(head, 20, 0);
  PutNumber(head, 30, shape.Elevation);
  if (shape.Thickness)
    PutNumber(head, 39, *shape.Thickness);
  Put(head, 70, std::to_string(shape.Flags));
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

}  // namespace

bool LwPolylineAsPolyline(const DxfRecord& entity, const DxfReleaseForm& form,
                          HandleSource& handles, std::vector<DxfRecord>& out) {
  PolylineShape shape;
  Numbers n;
  for (std::size_t i = 1; i < entity.size(); ++i) {
    const DxfPair& p = entity[i];
    if (p.Code >= 1000)
      break;  // extended data
    switch (p.Code) {
      case 70: {
        const std::optional<std::int64_t> flags = DxfInteger(p.Value);
        if (!flags)
          return false;
        shape.Flags = static_cast<int>(*flags & (form.HasExtendedData() ? 129 : 1));
        break;
      }
      case 38:
        if (!n.Take(p))
          return false;
        shape.Elevation = n.Last();
        break;
      case 39:
        if (!n.Take(p))
          return false;
        shape.Thickness = n.Last();
        break;
      case 43:
        if (!n.Take(p))
          return false;
        if (n.Last() != 0)
          shape.Width = n.Last();
        break;
      case 10:
        if (!n.Take(p))
          return false;
        shape.Vertices.push_back({});
        shape.Vertices.back().X = n.Last();
        break;
      case 20:
        if (shape.Vertices.empty() || !n.Take(p))
          return false;
        shape.Vertices.back().Y = n.Last();
        shape.Vertices.back().HasY = true;
        break;
      case 40:
      case 41:
      case 42:
        if (shape.Vertices.empty() || !n.Take(p))
          return false;
        if (p.Code == 40)
          shape.Vertices.back().StartWidth = n.Last();
        if (p.Code == 41)
          shape.Vertices.back().EndWidth = n.Last();
        if (p.Code == 42)
          shape.Vertices.back().Bulge = n.Last();
        break;
      case 210:
        if (!n.Take(p))
          return false;
        shape.Normal.X = n.Last();
        shape.Normal.Given = true;
        break;
      case 220:
        if (!n.Take(p))
          return false;
        shape.Normal.Y = n.Last();
        shape.Normal.Given = true;
        break;
      case 230:
        if (!n.Take(p))
          return false;
        shape.Normal.Z = n.Last();
        shape.Normal.Given = true;
        break;
      default:
        break;
    }
  }
  if (std::any_of(shape.Vertices.begin(), shape.Vertices.end(),
                  [](const PolyVertex& v) { return !v.HasY; }))
    return false;
  PutPolyline(shape, entity, form, handles, out);
  return true;
}

std::vector<std::string> PlainMTextLines(std::string_view text) {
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
  double x = 0, y = 0, z = 0, height = 1, spacing = 1, rotation = 0;
  std::optional<double> dirX, dirY;
  int attach = 1;
  std::string value;
  std::string tail;
  const std::string* style = nullptr;
  Extrusion normal;
  Numbers n;
  // Release 2018's embedded object (group 101) reuses the codes with other
  // meanings; of its groups only the column layout counts.
  bool embedded = false;
  int columnType = 0;
  double columnWidth = 0, gutter = 0;
  for (std::size_t i = 1; i < entity.size(); ++i) {
    const DxfPair& p = entity[i];
    if (p.Code >= 1000)
      break;
    if (embedded) {
      const std::optional<double> v = DxfNumber(p.Value);
      if (p.Code == 71 && v)
        columnType = static_cast<int>(*v);
      else if (p.Code == 44 && v)
        columnWidth = std::fabs(*v);
      else if (p.Code == 45 && v)
        gutter = std::fabs(*v);
      continue;
    }
    switch (p.Code) {
      case 101:
        embedded = true;
        break;
      case 1:
        tail = p.Value;
        break;
      case 3:
        value += p.Value;
        break;
      case 7:
        style = &p.Value;
        break;
      case 10:
        if (!n.Take(p))
          return false;
        x = n.Last();
        break;
      case 20:
        if (!n.Take(p))
          return false;
        y = n.Last();
        break;
      case 30:
        if (!n.Take(p))
          return false;
        z = n.Last();
        break;
      case 40:
        if (!n.Take(p))
          return false;
        height = n.Last();
        break;
      case 44:
        if (!n.Take(p))
          return false;
        spacing = n.Last();
        break;
      case 50:
        if (!n.Take(p))
          return false;
        rotation = n.Last();
        break;
      case 11:
        if (!n.Take(p))
          return false;
        dirX = n.Last();
        break;
      case 21:
        if (!n.Take(p))
          return false;
        dirY = n.Last();
        break;
      case 71: {
        const std::optional<std::int64_t> a = DxfInteger(p.Value);
        if (!a)
          return false;
        attach = (*a >= 1 && *a <= 9) ? static_cast<int>(*a) : 1;
        break;
      }
      case 210:
        if (!n.Take(p))
          return false;
        normal.X = n.Last();
        normal.Given = true;
        break;
      case 220:
        if (!n.Take(p))
          return false;
        normal.Y = n.Last();
        normal.Given = true;
        break;
      case 230:
        if (!n.Take(p))
          return false;
        normal.Z = n.Last();
        normal.Given = true;
        break;
      default:
        break;
    }
  }
  value += tail;
  // The direction vector, when there is one, wins over the angle (radians).
  if (dirX && dirY && (*dirX != 0 || *dirY != 0))
    rotation = std::atan2(*dirY, *dirX);
  if (spacing <= 0)
    spacing = 1;
  const double step = height * spacing * 5.0 / 3.0;
  // A text in columns starts each column, after a column break, one column
  // width and gutter further along its direction.
  const std::vector<std::string> columns = columnType != 0 && columnWidth > 0
                                               ? SplitAtColumnBreaks(value)
                                               : std::vector<std::string>{value};
  const int column = (attach - 1) % 3;  // left, centre, right
  const int row = (attach - 1) / 3;     // top, middle, bottom
  const double c = std::cos(rotation), s = std::sin(rotation);
  double degrees = rotation * 180.0 / Pi;
  if (std::fabs(degrees) < 1e-12)
    degrees = 0;
  HandleSource none;

  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::vector<std::string> lines = PlainMTextLines(columns[k]);
    const double total = height + step * static_cast<double>(lines.size() - 1);
    const double firstBaseline = row == 0   ? -height
                                 : row == 1 ? total / 2 - height
                                            : total - height;
    const double along = (columnWidth + gutter) * static_cast<double>(k);
    for (std::size_t l = 0; l < lines.size(); ++l) {
      if (lines[l].empty())
        continue;
      const double up = firstBaseline - step * static_cast<double>(l);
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
  const double count = std::ceil(perTurn * span / (2 * Pi) - 1e-9);
  return static_cast<int>(std::clamp(count, 4.0, perTurn));
}

bool EllipseAsPolyline(const DxfRecord& entity, const DxfReleaseForm& form, HandleSource& handles,
                       std::vector<DxfRecord>& out) {
  double cx = 0, cy = 0, cz = 0, mx = 0, my = 0, mz = 0, ratio = 1, start = 0, end = 2 * Pi;
  Extrusion normal;
  Numbers n;
  for (std::size_t i = 1; i < entity.size(); ++i) {
    const DxfPair& p = entity[i];
    if (p.Code >= 1000)
      break;
    double* slot = nullptr;
    switch (p.Code) {
      case 10:
        slot = &cx;
        break;
      case 20:
        slot = &cy;
        break;
      case 30:
        slot = &cz;
        break;
      case 11:
        slot = &mx;
        break;
      case 21:
        slot = &my;
        break;
      case 31:
        slot = &mz;
        break;
      case 40:
        slot = &ratio;
        break;
      case 41:
        slot = &start;
        break;
      case 42:
        slot = &end;
        break;
      case 210:
        slot = &normal.X;
        normal.Given = true;
        break;
      case 220:
        slot = &normal.Y;
        normal.Given = true;
        break;
      case 230:
        slot = &normal.Z;
        normal.Given = true;
        break;
      default:
        break;
    }
    if (slot != nullptr) {
      if (!n.Take(p))
        return false;
      *slot = n.Last();
    }
  }
  const double major = std::sqrt(mx * mx + my * my + mz * mz);
  const double nl = std::sqrt(normal.X * normal.X + normal.Y * normal.Y + normal.Z * normal.Z);
  if (!(major > 0) || !(ratio > 0) || !(nl > 0))
    return true;  // nothing to draw
  // Minor axis: the normal turned onto the major axis, scaled by the ratio.
  const double ux = normal.X / nl, uy = normal.Y / nl, uz = normal.Z / nl;
  const double ax = ratio * (uy * mz - uz * my);
  const double ay = ratio * (uz * mx - ux * mz);
  const double az = ratio * (ux * my - uy * mx);

  double span = end - start;
  while (span <= 1e-12)
    span += 2 * Pi;
  const bool full = std::fabs(span - 2 * Pi) < 1e-9 || span > 2 * Pi;
  if (full)
    span = 2 * Pi;
  const int segments = EllipseSegments(span);

  PolylineShape shape;
  const bool flat = normal.IsUp() || !form.HasExtrusion();
  shape.Flags = (full ? 1 : 0) | (flat ? 0 : 8);
  shape.Elevation = flat ? cz : 0;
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
