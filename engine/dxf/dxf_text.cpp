// Text entities (TEXT, ATTRIB, MTEXT) and the text codes inside them.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/dxf/dxf_internal.h"
#include "engine/dxf/dxf_numbers.h"
#include "engine/dxf/dxf_text_anchor.h"
#include "engine/model/cp1252.h"
#include "engine/model/geometry.h"
#include "engine/model/text_routines.h"

namespace tvx {

namespace {

// Symbols the handheld shows as a blank.
bool IsBlankSymbol(char32_t C) {
  // Returns true for a fixed set of code points; ReplaceTextSymbols writes a blank for these when
  // a \U+ code has no usable Windows-1252 byte, and "?" for every other such code.
  switch (C) {
    case 0x2248:
    case 0x2220:
    case 0xE100:
    case 0x0278:
    case 0xE101:
    case 0x2261:
    case 0xE200:
    case 0xE102:
    case 0x2260:
    case 0x03A9:
    case 0x214A:
    case 0x2082:
      return true;
    default:
      return false;
  }
}

// Gives 0 to 15 for a hexadecimal digit of either case and -1 for any other character, which
// callers treat as "not hex".
int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Rebuilds the string left to right, so matches do not overlap: "%%P%%P" with From "%%P" gives two
// bytes; a shorter tail such as "%%" at the end fails the compare and is copied as it is.
void ReplaceEvery(std::string& S, std::string_view From, char To) {
  std::string out;
  out.reserve(S.size());
  std::size_t i = 0;
  while (i < S.size()) {
    if (S.compare(i, From.size(), From) == 0) {
      out.push_back(To);
      i += From.size();
    } else {
      out.push_back(S[i++]);
    }
  }
  S = std::move(out);
}

}  // namespace

std::string ReplaceTextSymbols(std::string_view Text) {
  std::string s(Text);
  // Without a '%' the six passes cannot match, so they are skipped; each upper- and lower-case
  // pair maps to the same byte.
  if (s.find('%') != std::string::npos) {
    ReplaceEvery(s, "%%P", '\xB1');
    ReplaceEvery(s, "%%p", '\xB1');
    ReplaceEvery(s, "%%D", '\xB0');
    ReplaceEvery(s, "%%d", '\xB0');
    ReplaceEvery(s, "%%c", '\xD8');
    ReplaceEvery(s, "%%C", '\xD8');
  }
  // \U+XXXX names a character.
  if (s.find("\\U+") == std::string::npos)
    return s;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // A code needs seven bytes (backslash, U, plus, four digits); a shorter tail is copied
    // literally.
    if (s.compare(i, 3, "\\U+") == 0 && i + 7 <= s.size()) {
      char32_t cp = 0;
      bool hex = true;
      // All four digits are read even after a bad one; only the hex flag decides. Example
      // "\U+0041": digits 0,0,4,1 give cp = 0x41.
      for (std::size_t k = 0; k < 4; ++k) {
        const int d = HexDigit(s[i + 3 + k]);
        if (d < 0)
          hex = false;
        cp = (cp << 4) | static_cast<char32_t>(d < 0 ? 0 : d);
      }
      // When a digit is not hexadecimal, the backslash is copied by the line below and scanning
      // resumes at the next byte, so "\U+12G4" stays as written.
      if (hex) {
        const std::optional<unsigned char> b = Windows1252Byte(cp);
        // Code points below 0x20 are not written as bytes even when Windows1252Byte yields one;
        // they become "?" or a blank.
        if (b && cp >= 0x20)
          out.push_back(static_cast<char>(*b));
        else
          out.push_back(IsBlankSymbol(cp) ? ' ' : '?');
        i += 7;
        continue;
      }
    }
    out.push_back(s[i++]);
  }
  return out;
}

// Walks the text once: backslash codes are consumed, braces dropped and plain runs appended.
// Height and EntityColour are updated in place, so the last code wins; on a false return Out holds
// what was built so far.
bool StripTextCodes(InlineFont& Font, std::string_view Text, long double& Height,
                    int32_t& EntityColour, std::string& Out) {
  Out.clear();
  const std::string_view t = Text;
  const std::size_t n = t.size();
  std::size_t p = 0;
  while (p < n) {
    if (t[p] == '\\') {
      ++p;
      // A lone backslash at the very end is dropped.
      if (p >= n)
        break;
      const char c = t[p];
      switch (c) {
        // Alignment, obliquing, stacking, tracking, width, paragraph and
        // true-colour codes carry values up to their ";".
        case 'A':
        case 'Q':
        case 'S':
        case 'T':
        case 'W':
        case 'p':
        case 'c': {
          // With "\A1;x", p moves to the ';' and then past it to 'x'; without a ';' only the code
          // letter is skipped.
          const std::size_t semi = t.find(';', p);
          if (semi != std::string_view::npos)
            p = semi;
          ++p;
          break;
        }
        case 'C': {
          const std::size_t semi = t.find(';', p);
          std::string_view arg;
          if (semi != std::string_view::npos)
            arg = t.substr(p + 1, semi - p);
          const auto colour = dxf::ParseInteger(DigitsOnly(arg));
          if (!colour)
            return false;
          EntityColour = *colour;
          if (semi != std::string_view::npos)
            p = semi;
          ++p;
          break;
        }
        case 'F':
        case 'f': {
          ++p;
          const std::string_view rest = t.substr(p);
          const std::size_t bar = rest.find('|');
          const std::size_t semi = rest.find(';');
          // Both positions are passed 1-based with 0 for "absent"; nameLen is k - 1, so the name
          // is the text before the chosen position and a k of 0 gives an empty name.
          const int k =
              PositionOrLimit(bar == std::string_view::npos ? 0 : static_cast<int>(bar) + 1,
                              semi == std::string_view::npos ? 0 : static_cast<int>(semi) + 1);
          const std::size_t nameLen = k > 0 ? static_cast<std::size_t>(k - 1) : 0;
          Font.FontName = std::string(rest.substr(0, nameLen));
          p += nameLen;
          const std::string_view after = t.substr(p);
          // "|b1" right after the name sets flag 1; "|b?|i1" sets flag 2 whatever the bold digit.
          // The reader then skips past the next ';' if there is one.
          if (after.substr(0, 3) == "|b1")
            Font.Flags |= 1;
          if (after.size() >= 6 && after.substr(0, 2) == "|b" && after.substr(3, 3) == "|i1")
            Font.Flags |= 2;
          const std::size_t end = t.find(';', p);
          if (end != std::string_view::npos)
            p = end + 1;
          break;
        }
        case 'H': {
          std::string_view v;
          const std::size_t semi = t.find(';', p + 1);
          std::size_t next = p + 1;
          if (semi != std::string_view::npos) {
            const std::size_t bs = t.find('\\', p + 1);
            // The value ends at a backslash that comes before the ';', leaving p on that backslash
            // so the next code is still read.
            const std::size_t end = (bs != std::string_view::npos && bs < semi) ? bs : semi;
            v = t.substr(p + 1, end - p - 1);
            next = end;
          }
          if (next < n && t[next] == ';')
            ++next;
          p = next;
          // The search starts at index 1, so a leading x is not taken as the factor marker; 'X' is
          // tried only when no 'x' is found.
          std::size_t x = v.size() > 1 ? v.find('x', 1) : std::string_view::npos;
          if (x == std::string_view::npos && v.size() > 1)
            x = v.find('X', 1);
          if (x != std::string_view::npos) {
            // A trailing x makes the value a factor. With Height 0.5, "\H1.5x;" gives v "1.5x", a
            // factor of 1.5 and a Height of 0.75; the factor is rounded to float, and magnitudes
            // beyond float range fail.
            const auto factor = dxf::FastTextToFloat(v.substr(0, x));
            if (!factor || !(std::fabs(*factor) <= static_cast<long double>(FLT_MAX)))
              return false;
            Height = Height * static_cast<long double>(static_cast<float>(*factor));
          } else {
            const auto h = dxf::FastTextToFloat(v);
            if (!h)
              return false;
            Height = *h;
          }
          break;
        }
        case 'L':
        case 'l':
          // Flag 4 is set for the whole text, by both the on and the off letter, so once set it
          // stays.
          Font.Flags |= 4;
          ++p;
          break;
        case 'P':
          // A paragraph break becomes '\n'; ReadText later starts a new text line at each one.
          Out.push_back('\n');
          ++p;
          break;
        case '~':
          Out.push_back(' ');
          ++p;
          break;
        case '\\':
        case '{':
        case '}':
          Out.push_back(c);
          ++p;
          break;
        // Any other code drops only its letter; its argument stays as plain text.
        default:
          ++p;
          break;
      }
    } else {
      // A run up to the next backslash or brace is copied in one piece; a brace is skipped, while
      // a backslash is left for the next turn of the loop.
      const std::size_t k = t.find_first_of("\\{}", p);
      if (k == std::string_view::npos) {
        Out.append(t.substr(p));
        p = n;
      } else {
        Out.append(t.substr(p, k - p));
        p = t[k] == '\\' ? k : k + 1;
      }
    }
  }
  // Trailing newlines are removed, so a final "\P" adds no empty line.
  while (!Out.empty() && Out.back() == '\n')
    Out.pop_back();
  return true;
}

namespace dxf {

namespace {

// Drops trailing bytes up to and including space (control characters and the newline each line
// ends with); bytes above 0x7F are kept because of the unsigned cast.
std::string TrimRightControls(std::string_view S) {
  std::size_t n = S.size();
  while (n > 0 && static_cast<unsigned char>(S[n - 1]) <= ' ')
    --n;
  return std::string(S.substr(0, n));
}

// True when the name, trimmed of bytes up to space on both sides, is exactly "0": " 0 " counts,
// "00" does not.
bool IsZeroLayer(const std::string& L) {
  std::size_t a = 0, b = L.size();
  while (a < b && static_cast<unsigned char>(L[a]) <= ' ')
    ++a;
  while (b > a && static_cast<unsigned char>(L[b - 1]) <= ' ')
    --b;
  return b - a == 1 && L[a] == '0';
}

}  // namespace

namespace {

// TEXT, ATTRIB and MTEXT read by one table: the groups MTEXT shares with the
// release writer, and those of single-line texts and attributes.
namespace TextField {
// Continues mtext's field numbering, so these fields index the same EntityFields array after
// mtext's own, and Count sizes it.
enum : uint8_t { Tag = mtext::Count, AttributeFlags, Count };
}

// Groups 2 and 70 reach ReadText's callback; 230 fills mtext::NormalZ.
constexpr GroupRule kTextRules[] = {HookGroup(2, GroupValue::Text, TextField::Tag),
                                    HookGroup(70, GroupValue::Integer, TextField::AttributeFlags),
                                    FieldGroup(230, GroupValue::Number, mtext::NormalZ),
                                    CheckGroup(41, GroupValue::Number),
                                    CheckGroup(44, GroupValue::Number),
                                    CheckGroup(72, GroupValue::Number),
                                    CheckGroup(210, GroupValue::Number),
                                    CheckGroup(220, GroupValue::Number)};
constexpr GroupTable kTextGroups{mtext::kGroups, kTextRules};

}  // namespace

// An MTEXT's style group names its font; a single-line text's names a text
// style, which gives the font and, unless a height came first, the height.
void Reader::TakeTextStyle(const std::string& Name, bool Multi, InlineFont& Font,
                           long double& Height) const {
  // The name becomes the font as it stands. For a single-line text, an unknown style leaves the
  // font and height untouched.
  if (Multi) {
    Font.FontName = Name;
    return;
  }
  const int32_t s = M.TextStyleIndex(Name);
  if (s >= 0 && s < static_cast<int32_t>(M.Styles.TextStyles.size())) {
    const TextStyle& st = M.Styles.TextStyles[static_cast<std::size_t>(s)];
    Font.FontName = st.FontFile;
    // The style height is used only while Height is still 0, so a height group read earlier wins;
    // a height group read later overwrites it.
    if (Height == 0 && st.Height > kStyleHeightFloor)
      Height = st.Height;
  }
}

// Reads 71 as the column type and 44 and 45 as width and gutter, scaled by LengthFactor_ and
// stored as absolute values. Values that do not parse or reach kMaxMagnitude leave the previous
// value.
void Reader::TakeColumnGroup(MTextColumns& Columns) const {
  // Groups of the embedded object that are no number are passed over: the
  // text's own groups have been read.
  switch (Code()) {
    case 71:
      if (const auto v = ParseInteger(Value()))
        Columns.Type = *v;
      break;
    case 44:
      if (const auto v = ScaledNumber(Value(), LengthFactor_); v && std::fabs(*v) < kMaxMagnitude)
        Columns.Width = std::fabs(*v);
      break;
    case 45:
      if (const auto v = ScaledNumber(Value(), LengthFactor_); v && std::fabs(*v) < kMaxMagnitude)
        Columns.Gutter = std::fabs(*v);
      break;
    default:
      break;
  }
}

// Keeps the sine and cosine of the last angle, keyed by the float's bit pattern, and recomputes
// them only when the bits change. ReadText uses separate memos for the text turn and the line step
// because those angles alternate line by line.
void TurnMemo::Of(float Degrees, long double& Sin, long double& Cos) {
  uint32_t bits;
  std::memcpy(&bits, &Degrees, sizeof bits);
  if (!Set_ || bits != Bits_) {
    const long double a = DegreesToRadians(Degrees);
    Sin_ = std::sin(a);
    Cos_ = std::cos(a);
    Bits_ = bits;
    Set_ = true;
  }
  Sin = Sin_;
  Cos = Cos_;
}

// Returns false, adding nothing, when the entity lacks a position, height or text, is not
// Accepted, or has non-finite values; it throws EntityFailure when inline codes do not convert.
bool Reader::ReadText(int32_t Block, TextMode Mode, const std::string* OwnerLayer,
                      const BasePoint& B) {
  using namespace mtext;
  // Reset here so a previous entity's colour does not carry over.
  EntityColour = 256;
  EntityFields<TextField::Count> g{{DirectionX, 1}, {NormalZ, 1}};
  EntityFlags& f = g.Flags;
  InlineFont font;
  font.FontName = "txt";
  std::string text, chunks;
  bool given = false;  // a group 1 with text
  const bool multi = Mode == TextMode::MultiLine;
  bool embedded = false;
  ReadGroups(kTextGroups, g, &f, B, [&](const GroupRule& r) {
    switch (r.Field) {
      case Contents:
        text = Text(Value());
        // given stays true once any group 1 had text, even if a later, empty group 1 replaces
        // text.
        given = given || !text.empty();
        break;
      case Chunk:
        // MTEXT text longer than one chunk: the chunks come first, in order.
        if (multi)
          chunks += Text(Value());
        break;
      case Style:
        TakeTextStyle(Text(Value()), multi, font, g[Height]);
        break;
      case TextField::AttributeFlags:
        // Bit 1 of the attribute flags marks the attribute invisible.
        if (static_cast<int32_t>(Convert(r, B)) & 1)
          f.SpaceMarker = true;  // an invisible attribute
        break;
      case Embedded:
        embedded = true;
        // From here the remaining groups are drained by NextInEntity below; for single-line texts
        // they are read and dropped.
        return GroupStep::Stop;
      default:
        break;
    }
    return GroupStep::Next;
  });
  // Of the embedded object's groups only an MTEXT's column layout is taken.
  MTextColumns columns;
  if (embedded)
    while (NextInEntity())
      if (multi)
        TakeColumnGroup(columns);
  long double x = g[X], y = g[Y], height = g[Height], rotation = g[Turn];
  const long double dirX = g[DirectionX], dirY = g[DirectionY], ez = g[NormalZ];
  const auto generation = static_cast<int32_t>(g[Attachment]);
  // Text alone counts as a height, which may then be 0 or the style height.
  bool sHeight = given || g.Has(Height), sText = given || g.Has(TextField::Tag);
  const bool s10 = g.Has(X), s20 = g.Has(Y);
  const bool sDirection = g.Has(DirectionX) || g.Has(DirectionY);
  if (multi && !chunks.empty()) {
    // The chunks come first and the group 1 text is appended as the last piece.
    chunks += text;
    text = std::move(chunks);
    if (!text.empty())
      sHeight = sText = true;
  }
  // A multi-line text's point is a world point already; only a single-line
  // text's lies in its own (possibly turned over) plane.
  if (!multi)
    x *= ez;
  // An entity on layer "0" inside a block takes the owner's layer.
  if (OwnerLayer != nullptr && IsZeroLayer(EntityLayer))
    EntityLayer = *OwnerLayer;
  if (!(s10 && s20 && sHeight && sText) || !Accepted(f))
    return false;
  if (multi) {
    rotation = MultiLineTextTurn(dirX, dirY, ez, sDirection);
  }
  // Formatting codes are MTEXT's own; a single-line text keeps its
  // backslashes (a path such as C:\temp stays as written). A text laid out
  // in columns starts each column, after a column break, at its own place.
  std::vector<std::string> parts;
  if (multi && !text.empty()) {
    // Splits at column breaks only when a column type is set and the width is positive; height and
    // colour codes carry over from one column to the next.
    const std::vector<std::string> pieces = columns.Type != 0 && columns.Width > 0
                                                ? SplitAtColumnBreaks(text)
                                                : std::vector<std::string>{text};
    for (const std::string& piece : pieces) {
      std::string stripped;
      // Symbols are replaced before codes are stripped, so \U+ codes become bytes first.
      if (!StripTextCodes(font, ReplaceTextSymbols(piece), height, EntityColour, stripped))
        throw EntityFailure{};
      parts.push_back(std::move(stripped));
    }
  } else if (!text.empty()) {
    parts.push_back(ReplaceTextSymbols(text));
  }
  // An Attachment value of 2 or 6 turns a single-line text by 180 degrees.
  if (!multi && (generation == 2 || generation == 6))
    rotation += 180;
  if (!AllFinite({x, y, height, rotation}))
    return false;

  auto& texts = M.Blocks[static_cast<std::size_t>(Block)].Entities.Texts;
  const std::size_t first = texts.size();
  const int32_t layer = LayerOfEntity();
  // Column k starts k steps along the text direction from the first column's origin: with width
  // 10, gutter 2, rotation 0 and ez 1, column 2 starts at x + 24.
  const long double columnStep = columns.Width + columns.Gutter;
  const long double columnX = x, columnY = y;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) {
      long double sin, cos;
      TextTurn_.Of(static_cast<float>(rotation), sin, cos);
      x = columnX + cos * columnStep * static_cast<long double>(k) * ez;
      y = columnY + sin * columnStep * static_cast<long double>(k);
    }
    std::string_view remaining = parts[k];
    while (!remaining.empty()) {
      const std::size_t lf = remaining.find('\n');
      // Lines split after each '\n', which TrimRightControls then removes; a run without one is
      // cut into 9999-byte pieces, so 20000 bytes give 9999, 9999 and 2.
      const std::size_t take =
          lf == std::string_view::npos ? std::min<std::size_t>(remaining.size(), 9999) : lf + 1;
      std::string_view piece = remaining.substr(0, take);
      remaining.remove_prefix(take);
      // Assigns 4, replacing all flags, and the font is shared by every later line of this text.
      if (!multi && piece.substr(0, 3) == "%%U") {
        font.Flags = 4;
        piece.remove_prefix(3);
      }
      // Empty only when the line was exactly "%%U".
      if (piece.empty())
        continue;
      long double px = x, py = y;
      if (!multi) {
        long double sin, cos;
        TextTurn_.Of(static_cast<float>(360 - rotation), sin, cos);
        // At rotation 0, sin is 0 and cos is 1, so the stored point lies one height above the
        // insertion point.
        px = x + sin * height;
        py = y + cos * height;
      }
      std::string line = TrimRightControls(piece);
      if (!line.empty() && AllFinite({px, py}))
        M.AddText(std::move(line), font, px, py, height, rotation, EntityColour, layer, Block);
      long double sin, cos;
      // Empty lines still advance. At rotation 0 the angle is 450, sin 1 and cos 0, so y drops by
      // 1.5 heights and x stays.
      LineStep_.Of(static_cast<float>(360 - rotation + 90), sin, cos);
      x = x + cos * 1.5L * height;
      y = y - sin * 1.5L * height;
    }
  }
  // Each added text moves by r at rotation + 90 + asin(w/r). Example: height 2, three lines, eight
  // characters gives w 4, v 4, r of about 5.66 and an angle of 135 degrees, so the shift is (-4,
  // +4).
  if (generation == 5 && texts.size() > first) {
    const long double count = static_cast<long double>(texts.size() - first);
    for (std::size_t i = first; i < texts.size(); ++i) {
      TextEntity& t = texts[i];
      const long double w = static_cast<long double>(t.Text.size()) * height / 4;
      const long double v = (count + 1) * height / 2;
      const long double r = std::sqrt(w * w + v * v);
      // A zero or non-finite r leaves that text where it is.
      if (!(r > 0) || !std::isfinite(r))
        continue;
      const long double o = DegreesToRadians(static_cast<float>(rotation + 90)) + std::asin(w / r);
      t.X += std::cos(o) * r;
      t.Y += std::sin(o) * r;
    }
  }
  if (multi)
    HangFromAttachment(texts, first, generation, height, rotation);
  return true;
}

}  // namespace dxf

}  // namespace tvx
