#include "engine/table/quadrant_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/model/geometry.h"
#include "engine/model/shape_extents.h"
#include "engine/model/text_routines.h"

namespace tvx {

namespace {

constexpr int kLevels = 3;

long double Cell(const BuiltRows& Rows, int32_t Row, DrawingColumn Column) {
  return static_cast<long double>(CellNumber(Rows, Row, Column));
}

// Column (or row) of v in a grid of n cells of the given size, clamped to
// the grid: a point on the far edge belongs to the last cell, objects
// reaching outside the extents to the nearest one.
int32_t GridIndex(long double V, long double Size, int32_t N) {
  if (!(Size > 0))
    return 0;
  // Compared before truncating: the whole part is positive exactly from 1 on
  // and reaches the whole number N - 1 exactly from N - 1 on, and the cast
  // truncates what lies between.
  const long double q = V / Size;
  if (!(q >= 1))
    return 0;  // also NaN
  if (q >= N - 1)
    return N - 1;
  return static_cast<int32_t>(q);
}

// Polar radius of an ellipse at angle t from its major axis; where the
// formula meets 0/0 (a flat ellipse seen along its axis) the axis length.
long double EllipseRadius(long double A, long double B, long double T) {
  const long double c = std::cos(T), s = std::sin(T);
  const long double den = std::sqrt((B * c) * (B * c) + (A * s) * (A * s));
  if (den > 0) {
    const long double r = A * B / den;
    if (std::isfinite(r))
      return r;
  }
  return std::fabs(s) < std::fabs(c) ? A : B;
}

// What the index works out from the angles rows hold, remembered by the
// angles' exact bits: drawings repeat a few angles, and each long double sine
// and cosine is costly.
class TurnMemo {
 public:
  struct Turn {
    long double Cos = 1;
    long double Sin = 0;
  };
  // An arc's ends on the unit circle and the axis points it passes through.
  struct ArcTurns {
    Turn Start, End;
    bool Top = false, Left = false, Bottom = false, Right = false;
  };

  const Turn& Of(long double Angle) {
    ShapeMemo<2, Turn>::Key Key{};
    PutBits(Angle, Key[0], Key[1]);
    return Turns_.Get(Key, [Angle] { return TurnOf(Angle); });
  }
  // The arc from S to E, in radians.
  const ArcTurns& ArcOf(float S, float E) {
    uint32_t SBits, EBits;
    std::memcpy(&SBits, &S, 4);
    std::memcpy(&EBits, &E, 4);
    return Arcs_.Get({uint64_t{SBits} << 32 | EBits}, [S, E] {
      ArcTurns arc;
      arc.Start = TurnOf(S);
      arc.End = TurnOf(E);
      const float pi = static_cast<float>(kPi);
      const AngleSpan span = ArcSpan(S, E);
      arc.Top = AngleInSpan(true, pi / 2, span);
      arc.Left = AngleInSpan(true, pi, span);
      arc.Bottom = AngleInSpan(true, 3 * pi / 2, span);
      arc.Right = AngleInSpan(true, 2 * pi, span);
      return arc;
    });
  }

 private:
  static Turn TurnOf(long double Angle) { return {std::cos(Angle), std::sin(Angle)}; }

  ShapeMemo<2, Turn> Turns_;
  ShapeMemo<1, ArcTurns> Arcs_;
};

void GrowArc(QuadrantBox& Box, long double Cx, long double Cy, long double R, long double S,
             long double E, TurnMemo& Turns) {
  const TurnMemo::ArcTurns& arc =
      Turns.ArcOf(DegToRad(static_cast<float>(S)), DegToRad(static_cast<float>(E)));
  Box.Grow(Cx + R * arc.Start.Cos, Cy + R * arc.Start.Sin);
  Box.Grow(Cx + R * arc.End.Cos, Cy + R * arc.End.Sin);
  if (arc.Top)
    Box.Grow(Cx, Cy + R);
  if (arc.Left)
    Box.Grow(Cx - R, Cy);
  if (arc.Bottom)
    Box.Grow(Cx, Cy - R);
  if (arc.Right)
    Box.Grow(Cx + R, Cy);
}

void GrowEllipse(QuadrantBox& Box, long double Cx, long double Cy, long double A, long double B,
                 int64_t Start, int64_t End, int64_t Turn) {
  const float s = DegToRad(static_cast<float>(Start) / 100);
  const float e = DegToRad(static_cast<float>(End) / 100);
  const long double rho = DegToRad(static_cast<float>(Turn) / 100);
  long double sweepEnd = e;
  if (sweepEnd <= s)
    sweepEnd += kTwoPi;  // wraps through 0; equal ends: whole ellipse
  if (Start == End || sweepEnd - s >= kTwoPi - 1e-5L) {
    // Whole ellipse: its exact box, which never collapses to a point.
    const long double hx = std::hypot(A * std::cos(rho), B * std::sin(rho));
    const long double hy = std::hypot(A * std::sin(rho), B * std::cos(rho));
    Box.Grow(Cx - hx, Cy - hy);
    Box.Grow(Cx + hx, Cy + hy);
    return;
  }
  auto at = [&](long double t) {
    const long double r = EllipseRadius(A, B, t);
    Box.Grow(Cx + r * std::cos(t + rho), Cy + r * std::sin(t + rho));
  };
  at(s);
  at(e);
  for (int k = 1;; ++k) {
    const long double t = static_cast<long double>(s) + 0.01L * k;
    if (!(t < sweepEnd))
      break;
    at(t);
  }
  const float pi = static_cast<float>(kPi);
  for (int k = 1; k <= 4; ++k) {
    const float t = pi / 2 * static_cast<float>(k);
    if (AngleInArc(true, t, s, e))
      at(static_cast<long double>(k) * kPi / 2);
  }
}

bool IsRunKind(RowKind K) {
  return K == RowKind::Line || K == RowKind::Arc;
}

}  // namespace

std::string QuadrantLevel::Key() const {
  std::string suffix = NumberText(Suffix);
  if (Lettered)
    suffix = std::string(3, static_cast<char>('A' + Suffix));
  else if (suffix.size() < 3)
    suffix = PadLeft(suffix, '0', 3);
  return PadLeft(NumberText(Cell), '0', 2) + "-" + PadLeft(NumberText(Ordinal), '0', 6) + suffix;
}

bool QuadrantEntryBefore(const QuadrantLevel& A, const QuadrantLevel& B) {
  if (A.Level != B.Level)
    return A.Level < B.Level;
  if (A.Cell != B.Cell)
    return A.Cell < B.Cell;
  if (A.Ordinal != B.Ordinal)
    return A.Ordinal < B.Ordinal;
  return A.Suffix < B.Suffix;
}

QuadrantCell QuadrantOf(long double W0, long double H0, const QuadrantBox& Box) {
  for (int32_t level = kLevels - 1; level >= 1; --level) {
    const int32_t n = 1 << level;
    const long double cw = W0 / n, ch = H0 / n;
    const int32_t x0 = GridIndex(Box.MinX, cw, n);
    if (x0 != GridIndex(Box.MaxX, cw, n))
      continue;
    const int32_t y0 = GridIndex(Box.MinY, ch, n);
    if (y0 != GridIndex(Box.MaxY, ch, n))
      continue;
    if (level == kLevels - 1 &&
        !(cw >= std::fabs(Box.MaxX - Box.MinX) && ch >= std::fabs(Box.MaxY - Box.MinY)))
      continue;
    return {level, x0 + n * y0};
  }
  return {0, 0};
}

namespace {

int32_t ObjectBoxWith(const BuiltRows& Rows, int32_t Row, int32_t End, long double OriginX,
                      long double OriginY, QuadrantBox& Box, TurnMemo& Turns) {
  auto x = [&](int32_t r, DrawingColumn c) { return Cell(Rows, r, c) - OriginX; };
  auto y = [&](int32_t r, DrawingColumn c) { return Cell(Rows, r, c) - OriginY; };
  auto size = [&](int32_t r, DrawingColumn c) { return Cell(Rows, r, c); };
  auto segment = [&](int32_t r) {
    if (KindOf(Rows, r) == RowKind::Arc)
      GrowArc(Box, x(r, DrawingColumn::X), y(r, DrawingColumn::Y), size(r, DrawingColumn::H),
              size(r, DrawingColumn::Z), size(r, DrawingColumn::W), Turns);
    else {
      Box.Grow(x(r, DrawingColumn::X), y(r, DrawingColumn::Y));
      Box.Grow(x(r, DrawingColumn::H), y(r, DrawingColumn::W));
    }
  };
  // Rows that belong to the object at Row: the same kind, up to Count.
  auto partners = [&](RowKind kind, int32_t count) {
    int32_t n = 1;
    while (n < count && Row + n < End && KindOf(Rows, Row + n) == kind)
      ++n;
    return n;
  };

  const RowKind kind = KindOf(Rows, Row);
  if (IsRunKind(kind) && CellNumber(Rows, Row, DrawingColumn::E) != 0) {
    int32_t n = 1;
    while (Row + n < End && IsRunKind(KindOf(Rows, Row + n))) {
      const int64_t e = CellNumber(Rows, Row + n, DrawingColumn::E);
      if (e == 0 || e == FirstRunNumber)
        break;
      ++n;
    }
    for (int32_t r = Row; r < Row + n; ++r)
      segment(r);
    return n;
  }
  switch (kind) {
    case RowKind::Insert:
      Box.Grow(x(Row, DrawingColumn::X), y(Row, DrawingColumn::Y));
      Box.Grow(x(Row, DrawingColumn::H), y(Row, DrawingColumn::W));
      return 1;
    case RowKind::Text: {
      const long double a = size(Row, DrawingColumn::Z) / 100 * kPi / 180;
      const long double h = size(Row, DrawingColumn::H);
      const auto& text = Rows[static_cast<std::size_t>(Row)].Text;
      const long double l = static_cast<long double>(text.size()) * h;
      const long double px = x(Row, DrawingColumn::X), py = y(Row, DrawingColumn::Y);
      const TurnMemo::Turn& turn = Turns.Of(a);
      const long double dx = h * turn.Sin, dy = -h * turn.Cos;
      const long double lx = l * turn.Cos, ly = l * turn.Sin;
      Box.Grow(px, py);
      Box.Grow(px + lx, py + ly);
      Box.Grow(px + dx, py + dy);
      Box.Grow(px + dx + lx, py + dy + ly);
      return 1;
    }
    case RowKind::Line:
    case RowKind::Arc:
      segment(Row);
      return 1;
    case RowKind::Ellipse:
      GrowEllipse(Box, x(Row, DrawingColumn::X), y(Row, DrawingColumn::Y),
                  size(Row, DrawingColumn::H), size(Row, DrawingColumn::W),
                  CellNumber(Rows, Row, DrawingColumn::Z), CellNumber(Rows, Row, DrawingColumn::E),
                  CellNumber(Rows, Row, DrawingColumn::E2));
      return 1;
    case RowKind::Circle: {
      const long double r = size(Row, DrawingColumn::H);
      Box.Grow(x(Row, DrawingColumn::X) - r, y(Row, DrawingColumn::Y) - r);
      Box.Grow(x(Row, DrawingColumn::X) + r, y(Row, DrawingColumn::Y) + r);
      return 1;
    }
    case RowKind::Rectangle:
      Box.Grow(x(Row, DrawingColumn::X), y(Row, DrawingColumn::Y));
      Box.Grow(x(Row, DrawingColumn::X) + size(Row, DrawingColumn::H),
               y(Row, DrawingColumn::Y) - size(Row, DrawingColumn::W));
      return 1;
    case RowKind::Rectangle2: {
      const int32_t n = partners(kind, 2);
      for (int32_t r = Row; r < Row + n; ++r) {
        Box.Grow(x(r, DrawingColumn::X), y(r, DrawingColumn::Y));
        Box.Grow(x(r, DrawingColumn::H), y(r, DrawingColumn::W));
      }
      return n;
    }
    case RowKind::Dimension: {
      const int32_t n = partners(kind, 3);
      Box.Grow(x(Row, DrawingColumn::H), y(Row, DrawingColumn::W));
      Box.Grow(x(Row, DrawingColumn::X), y(Row, DrawingColumn::Y));
      if (n > 1)
        Box.Grow(x(Row + 1, DrawingColumn::X), y(Row + 1, DrawingColumn::Y));
      if (n > 2)
        Box.Grow(x(Row + 2, DrawingColumn::H), y(Row + 2, DrawingColumn::W));
      return n;
    }
    default:  // points, and any row the index does not know: its position
      Box.Grow(x(Row, DrawingColumn::X), y(Row, DrawingColumn::Y));
      return 1;
  }
}

}  // namespace

int32_t ObjectBox(const BuiltRows& Rows, int32_t Row, int32_t End, long double OriginX,
                  long double OriginY, QuadrantBox& Box) {
  TurnMemo turns;
  return ObjectBoxWith(Rows, Row, End, OriginX, OriginY, Box, turns);
}

namespace {

// Asks for every cache line of a row before it is needed.
void Prefetch(const BuiltRow& Row) {
  const char* at = reinterpret_cast<const char*>(&Row);
  for (std::size_t offset = 0; offset < sizeof(BuiltRow); offset += 64)
    __builtin_prefetch(at + offset);
}

// An entry's sort key as two numbers, and where the entry was.
struct Keyed {
  uint64_t Area;
  uint64_t Place;
  std::size_t Index;
};

// The usual case in one pass: entries of the grid's cells written in rising
// object order need only be gathered cell by cell, which gives the order the
// keys give. False, with order untouched, for any other list.
bool PlaceBucketsInOrder(const std::vector<QuadrantLevel>& Entries, std::vector<Keyed>& Order) {
  constexpr int32_t kCells[kLevels] = {1, 4, 16};
  constexpr int32_t kFirstBucket[kLevels] = {0, 1, 5};
  constexpr std::size_t kBuckets = 21;
  std::array<std::size_t, kBuckets + 1> start{};
  std::vector<uint8_t> bucket(Entries.size());
  for (std::size_t j = 0; j < Entries.size(); ++j) {
    const QuadrantLevel& e = Entries[j];
    if (e.Level < 0 || e.Level >= kLevels || e.Cell < 0 || e.Cell >= kCells[e.Level])
      return false;
    if (j > 0 && Order[j - 1].Place >= Order[j].Place)
      return false;
    bucket[j] = static_cast<uint8_t>(kFirstBucket[e.Level] + e.Cell);
    ++start[bucket[j] + 1u];
  }
  for (std::size_t b = 1; b <= kBuckets; ++b)
    start[b] += start[b - 1];
  std::vector<Keyed> sorted(Order.size());
  for (std::size_t j = 0; j < Order.size(); ++j)
    sorted[start[bucket[j]]++] = Order[j];
  Order = std::move(sorted);
  return true;
}

}  // namespace

void SortQuadrantRows(BuiltRows& Rows, int32_t First, std::vector<QuadrantLevel>& Entries) {
  const std::size_t n = Entries.size();
  if (First < 0 || static_cast<std::size_t>(First) + n > Rows.size())
    return;
  // The order of QuadrantEntryBefore, as two numbers per entry made once:
  // level and cell, then object and row within it. Keys are unique, so the
  // order is fully determined.
  const auto word = [](int32_t a, int32_t b) {
    // The sign bit flipped keeps the order of signed values.
    return (static_cast<uint64_t>(static_cast<uint32_t>(a) ^ 0x80000000u) << 32) |
           (static_cast<uint32_t>(b) ^ 0x80000000u);
  };
  std::vector<Keyed> order(n);
  for (std::size_t j = 0; j < n; ++j) {
    const QuadrantLevel& e = Entries[j];
    order[j] = {word(e.Level, e.Cell), word(e.Ordinal, e.Suffix), j};
  }
  if (!PlaceBucketsInOrder(Entries, order))
    std::sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) {
      return a.Area != b.Area ? a.Area < b.Area : a.Place < b.Place;
    });
  std::vector<QuadrantLevel> sortedEntries(n);
  for (std::size_t j = 0; j < n; ++j)
    sortedEntries[j] = Entries[order[j].Index];
  Entries = std::move(sortedEntries);
  // The rows follow their entries in place, cycle by cycle: no second table
  // is made. Row j takes the row that was at order[j].Index.
  // The rows follow their entries in place, cycle by cycle: no second table
  // is made. Row j takes the row that was at from[j]; the indexes are kept
  // apart from the keys so the walk along a cycle stays in the cache, and the
  // rows it takes next are asked for a few steps ahead.
  constexpr std::size_t kPlaced = std::numeric_limits<std::size_t>::max();
  constexpr int kAhead = 8;
  std::vector<std::size_t> from(n);
  for (std::size_t j = 0; j < n; ++j)
    from[j] = order[j].Index;
  BuiltRow* rows = Rows.data() + First;
  for (std::size_t start = 0; start < n; ++start) {
    if (from[start] == start || from[start] == kPlaced)
      continue;
    BuiltRow held = std::move(rows[start]);
    std::size_t j = start;
    std::size_t ahead = start;
    for (int k = 0; k < kAhead && from[ahead] != start; ++k) {
      ahead = from[ahead];
      Prefetch(rows[ahead]);
    }
    while (from[j] != start) {
      const std::size_t next = from[j];
      if (from[ahead] != start) {
        ahead = from[ahead];
        Prefetch(rows[ahead]);
      }
      rows[j] = std::move(rows[next]);
      from[j] = kPlaced;
      j = next;
    }
    rows[j] = std::move(held);
    from[j] = kPlaced;
  }
}

void WriteQuadrantDirectory(BuiltRows& Rows, const std::vector<QuadrantLevel>& Entries,
                            int32_t SplitSize, int32_t FirstModelRow) {
  int64_t total = 0;
  std::size_t i = 0;
  int32_t splitNode = 0;
  int32_t last = -1;  // no node has rows yet; the split node is then node 0
  int32_t node = 0;
  for (int32_t level = 0; level < kLevels; ++level) {
    const int32_t cells = 1 << (2 * level);
    for (int32_t k = 0; k < cells; ++k, ++node) {
      const int32_t row = FirstDirectoryRow + node;
      SetCell(Rows, row, DrawingColumn::W, level);
      SetCell(Rows, row, DrawingColumn::Z, k);
      int64_t first = FirstModelRow, count = 0;
      while (i < Entries.size() && Entries[i].Level == level && Entries[i].Cell == k) {
        if (count == 0)
          first = FirstModelRow + static_cast<int64_t>(i);
        ++count;
        ++total;
        last = node;
        ++i;
      }
      SetCell(Rows, row, DrawingColumn::E, first);
      SetCell(Rows, row, DrawingColumn::E2, count);
    }
    if (total <= SplitSize)
      splitNode = last + 1;
  }
  if (total <= SplitSize)
    return;
  const int32_t splitRow = FirstDirectoryRow + splitNode;
  const int64_t held = CellNumber(Rows, splitRow, DrawingColumn::E2);
  // An empty node that takes the split row starts where the rows before it end.
  if (held == 0) {
    int64_t before = 0;
    for (int32_t n = 0; n < splitNode; ++n)
      before += CellNumber(Rows, FirstDirectoryRow + n, DrawingColumn::E2);
    SetCell(Rows, splitRow, DrawingColumn::E, FirstModelRow + before);
  }
  SetCell(Rows, splitRow, DrawingColumn::E2, held + 1);
  for (int32_t row = splitRow + 1; row <= LastAreaRow; ++row) {
    const int64_t e = CellNumber(Rows, row, DrawingColumn::E);
    if (e > 0)
      SetCell(Rows, row, DrawingColumn::E, e + 1);
  }
}

void BuildQuadrants(TableWriter& Table, int32_t SplitSize, int32_t FirstModelRow) {
  BuiltRows& rows = Table.Rows;
  const int32_t end = std::min<int32_t>(Table.NextRow, static_cast<int32_t>(rows.size()));
  if (FirstModelRow < 0 || FirstModelRow > end)
    return;
  const long double ox = Cell(rows, HeaderRow, DrawingColumn::X),
                    oy = Cell(rows, HeaderRow, DrawingColumn::H);
  const long double w0 = Cell(rows, HeaderRow, DrawingColumn::Y) - ox;
  const long double h0 = Cell(rows, HeaderRow, DrawingColumn::W) - oy;

  std::vector<QuadrantLevel> entries(static_cast<std::size_t>(end - FirstModelRow));
  TurnMemo turns;
  for (int32_t row = FirstModelRow; row < end;) {
    QuadrantBox box;
    const int32_t n = ObjectBoxWith(rows, row, end, ox, oy, box, turns);
    const QuadrantCell cell = box.Empty() ? QuadrantCell{} : QuadrantOf(w0, h0, box);
    const bool lettered = n == 1 || KindOf(rows, row) == RowKind::Rectangle2 ||
                          KindOf(rows, row) == RowKind::Dimension;
    for (int32_t j = 0; j < n; ++j) {
      QuadrantLevel& entry = entries[static_cast<std::size_t>(row - FirstModelRow + j)];
      entry.Level = cell.Level;
      entry.Cell = cell.Cell;
      entry.Ordinal = row - FirstModelRow;
      entry.Suffix = j;
      entry.Lettered = lettered;
    }
    row += n;
    Table.ProcessMessages();
  }
  Table.StepHook("Quadrante 1");
  SortQuadrantRows(rows, FirstModelRow, entries);
  Table.StepHook("Quadrante Otimiza\xE7\xE3o");
  WriteQuadrantDirectory(rows, entries, SplitSize, FirstModelRow);
}

void WriteQuadrantNumbers(TableWriter& Table, int32_t FirstModelRow) {
  BuiltRows& rows = Table.Rows;
  const int64_t size = static_cast<int64_t>(rows.size());
  for (int32_t node = 0; node <= DirectoryNodeCount; ++node) {
    const int32_t dir = FirstDirectoryRow + node;
    const int64_t first = std::max<int64_t>(CellNumber(rows, dir, DrawingColumn::E), 0);
    const int64_t last = std::min<int64_t>(first + CellNumber(rows, dir, DrawingColumn::E2), size);
    for (int64_t r = first; r < last; ++r) {
      const auto row = static_cast<int32_t>(r);
      switch (KindOf(rows, row)) {
        case RowKind::Insert:
        case RowKind::Ellipse:
          SetText(rows, row, NumberText(node));
          break;
        case RowKind::Dimension:
          if (CellNumber(rows, row, DrawingColumn::E) < 2)
            SetText(rows, row, NumberText(node));
          break;
        case RowKind::Text:
        case RowKind::Line:
        case RowKind::Point:
        case RowKind::Circle:
        case RowKind::Arc:
        case RowKind::End:
        case RowKind::PointLike:
        case RowKind::Rectangle:
        case RowKind::Rectangle2:
          SetCell(rows, row, DrawingColumn::E2, node);
          break;
        default:
          break;
      }
    }
  }
  int64_t next = FirstModelRow;
  for (int32_t node = 0; node <= DirectoryNodeCount; ++node) {
    const int32_t dir = FirstDirectoryRow + node;
    const int64_t count = CellNumber(rows, dir, DrawingColumn::E2);
    if (count == 0)
      SetCell(rows, dir, DrawingColumn::E, next);
    else
      next = CellNumber(rows, dir, DrawingColumn::E) + count;
  }
  Table.StepHook("Posiciona");
}

}  // namespace tvx
