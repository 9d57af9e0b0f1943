/*
 * Writes a drawing model as plain text, one record per line. The records run in this order: the
 * version, the extents, the layers, the text styles and the dimension styles, then each block
 * followed by its entities grouped by kind. Out collects a record's tokens with single spaces
 * between them, and End closes the record so the next token starts a fresh line. Take hands over
 * the text once every record is written. Numbers are written in fixed form with four decimals, and
 * strings are quoted with unprintable bytes escaped.
 */
#include "engine/dxf/dxf_dump.h"

#include <charconv>
#include <cmath>

namespace tvx {

namespace {

class Out {
 public:
  Out& Word(std::string_view W) {
    Sep();
    S_.append(W);
    return *this;
  }
  // Non-finite values print as nan, inf or -inf; all others are written through double.
  Out& Num(long double V) {
    Sep();
    if (!std::isfinite(V)) {
      S_.append(std::isnan(V) ? "nan" : (V < 0 ? "-inf" : "inf"));
      return *this;
    }
    double d = static_cast<double>(V);
    // This covers every value that rounds to zero at four decimals, e.g. -0.00004.
    if (std::fabs(d) < 0.00005)
      d = 0;  // no "-0.0000"
    // Holds the fixed form of any finite double, whose integer part can run past 300 digits, plus
    // four decimals.
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 4);
    if (r.ec == std::errc())
      S_.append(buf, r.ptr);
    return *this;
  }
  Out& Int(long long V) {
    Sep();
    S_.append(std::to_string(V));
    return *this;
  }
  Out& Quoted(std::string_view T) {
    Sep();
    S_.push_back('"');
    for (char c : T) {
      const auto u = static_cast<unsigned char>(c);
      // Control bytes, bytes from 0x7F up, the quote and the backslash become \xHH, so a tab
      // prints as \x09 and a quote as \x22; a string never breaks its line or its quotes.
      if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
        static const char* hex = "0123456789ABCDEF";
        S_.append("\\x");
        S_.push_back(hex[u >> 4]);
        S_.push_back(hex[u & 15]);
      } else {
        S_.push_back(c);
      }
    }
    S_.push_back('"');
    return *this;
  }
  // Ends the record with a newline and lets the next token start without a separator.
  void End() {
    S_.push_back('\n');
    First_ = true;
  }
  // Moves the text out; call it once, after the last record.
  std::string Take() { return std::move(S_); }

 private:
  // Puts a space before every token of a record except the first.
  void Sep() {
    if (!First_)
      S_.push_back(' ');
    First_ = false;
  }
  std::string S_;
  bool First_ = true;
};

// Writes a text's font as its quoted name and its flags, on the text's own line.
void Font(Out& o, const InlineFont& F) {
  o.Word("font").Quoted(F.FontName).Int(F.Flags);
}

}  // namespace

std::string DumpDrawingModel(const DrawingModel& M) {
  Out o;
  o.Word("version").Int(M.DxfVersion);
  o.End();
  o.Word("extents").Num(M.Xmin).Num(M.Ymin).Num(M.Xmax).Num(M.Ymax);
  o.End();
  for (const LayerRecord& l : M.Layers) {
    o.Word("layer").Quoted(l.Name).Int(l.Colour).Int(l.On).Int(l.Thawed).Int(l.LineType);
    o.End();
  }
  for (const TextStyle& s : M.Styles.TextStyles) {
    o.Word("textstyle").Quoted(s.Name).Quoted(s.FontFile).Quoted(s.Handle).Num(s.Height);
    o.End();
  }
  for (const DimensionStyle& s : M.Styles.DimStyles) {
    o.Word("dimstyle")
        .Quoted(s.Name)
        .Num(s.TextHeight)
        .Num(s.ArrowSize)
        .Int(s.DimLineColour)
        .Int(s.ExtLineColour)
        .Int(s.TextColour)
        .Int(s.Decimals);
    o.End();
  }
  // Each block is listed with its position in the list as well as its stored Index, then its
  // entities by kind.
  for (std::size_t b = 0; b < M.Blocks.size(); ++b) {
    const BlockRecord& B = M.Blocks[b];
    const EntityLists& E = B.Entities;
    o.Word("block")
        .Int(static_cast<long long>(b))
        .Quoted(B.Name)
        .Int(B.Index)
        .Num(B.Rotation)
        .Num(B.Width)
        .Num(B.Height);
    o.End();
    for (const LineEntity& e : E.Lines) {
      // Entity words begin with a space. The first token of a record adds no separator, so each
      // entity line is indented by one space under its block.
      o.Word(" line")
          .Num(e.X1)
          .Num(e.Y1)
          .Num(e.Z1)
          .Num(e.X2)
          .Num(e.Y2)
          .Num(e.Z2)
          .Int(e.Width)
          .Int(e.Colour)
          .Int(e.Layer)
          .Int(e.Style);
      o.End();
    }
    for (const PointEntity& e : E.Points) {
      o.Word(" point").Num(e.X).Num(e.Y).Num(e.Z).Int(e.Width).Int(e.Colour).Int(e.Layer);
      o.End();
    }
    for (const ArcEntity& e : E.Arcs) {
      o.Word(" arc")
          .Num(e.X)
          .Num(e.Y)
          .Num(e.Radius)
          .Num(e.StartAngle)
          .Num(e.EndAngle)
          .Int(e.Colour)
          .Int(e.Layer)
          .Int(e.Style);
      o.End();
    }
    for (const CircleEntity& e : E.Circles) {
      o.Word(" circle").Num(e.X).Num(e.Y).Num(e.Radius).Int(e.Colour).Int(e.Layer).Int(e.Style);
      o.End();
    }
    for (const EllipseEntity& e : E.Ellipses) {
      o.Word(" ellipse")
          .Num(e.X)
          .Num(e.Y)
          .Num(e.MajorRadius)
          .Num(e.MinorRadius)
          .Num(e.Rotation)
          .Num(e.StartAngle)
          .Num(e.EndAngle)
          .Int(e.Colour)
          .Int(e.Layer)
          .Int(e.Style);
      o.End();
    }
    for (const PolylineEntity& e : E.Polylines) {
      o.Word(" polyline")
          .Int(static_cast<long long>(e.Vertices.size()))
          .Int(e.Closed)
          .Num(e.Elevation)
          .Int(e.Colour)
          .Int(e.Layer)
          .Int(e.Style);
      // The vertex count printed above tells how many X, Y, bulge triples follow on this line.
      for (const PolylineVertex& v : e.Vertices)
        o.Num(v.X).Num(v.Y).Num(v.Bulge);
      o.End();
    }
    for (const MultilineEntity& e : E.MLines) {
      o.Word(" mline")
          .Int(static_cast<long long>(e.Vertices.size()))
          .Int(e.Closed)
          .Num(e.Scale)
          .Int(e.Colour)
          .Int(e.Layer)
          .Int(e.Style);
      for (const MultilinePoint& v : e.Vertices)
        o.Num(v.X).Num(v.Y).Num(v.Z);
      o.End();
    }
    for (const InsertEntity& e : E.Inserts) {
      o.Word(" insert")
          .Int(e.BlockIndex)
          .Num(e.X)
          .Num(e.Y)
          .Num(e.Z)
          .Num(e.ScaleX)
          .Num(e.ScaleY)
          .Num(e.ScaleZ)
          .Num(e.Rotation)
          .Num(e.ScaleXAsRead)
          .Num(e.ScaleYAsRead)
          .Int(e.Colour)
          .Int(e.Layer);
      o.End();
    }
    for (const TextEntity& e : E.Texts) {
      o.Word(" text")
          .Quoted(e.Text)
          .Num(e.X)
          .Num(e.Y)
          .Num(e.Height)
          .Num(e.Rotation)
          .Int(e.Colour)
          .Int(e.Layer);
      Font(o, e.Font);
      o.End();
    }
    for (const DimensionEntity& e : E.Dimensions) {
      // The text and the override are both quoted, so an empty override prints as two quote marks.
      o.Word(" dimension")
          .Quoted(e.Text)
          .Quoted(e.OverrideText)
          .Num(e.TextX)
          .Num(e.TextY)
          .Num(e.P0.X)
          .Num(e.P0.Y)
          .Num(e.P1.X)
          .Num(e.P1.Y)
          .Num(e.P2.X)
          .Num(e.P2.Y)
          .Num(e.P3.X)
          .Num(e.P3.Y)
          .Num(e.TextHeight)
          .Num(e.ArrowSize)
          .Int(e.DimLineColour)
          .Int(e.ExtLineColour)
          .Int(e.TextColour)
          .Int(e.Colour)
          .Int(e.Layer);
      o.End();
    }
  }
  return o.Take();
}

}  // namespace tvx
