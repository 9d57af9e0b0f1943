/*
 * Byte-wise text helpers that return new strings, plus NextToken and TakeField, which consume the
 * front of a caller's string in place. Reading a number goes from TextToFloat to ParseDecimal,
 * which checks the whole shape itself before handing the unsigned body to from_chars.
 * DecimalMagnitude is used only to tell which way an out-of-range result went. Writing a number
 * goes from FloatToText to SplitScientific, which takes correctly rounded digits from to_chars,
 * and falls back to ScientificText for very large or very small magnitudes. No state is shared
 * between calls.
 */
#include "engine/model/text_routines.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tvx {

std::string PrependSpaces(std::string_view text, int count) {
  std::string out;
  if (count > 0)
    out.assign(static_cast<std::size_t>(count), ' ');
  out.append(text);
  return out;
}

std::string DigitsOnly(std::string_view text) {
  if (text.empty())
    return "0";
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9')
      out.push_back(c);
  return out;
}

std::string RemoveExtension(std::string_view fileName) {
  const std::size_t dot = fileName.find_last_of('.');
  if (dot == std::string_view::npos)
    return std::string(fileName);
  // A dot left of the last separator belongs to a directory name, so "a.b/c" (dot at 1, separator
  // at 3) comes back whole.
  const std::size_t sep = fileName.find_last_of("\\/");
  if (sep != std::string_view::npos && sep > dot)
    return std::string(fileName);
  // Only the last dot is cut: "dir/x.tar.gz" gives "dir/x.tar".
  return std::string(fileName.substr(0, dot));
}

std::string ChangeExtension(std::string_view fileName, std::string_view extension) {
  // A name without an extension just gains one ("a" and "txt" give "a.txt"). An empty extension
  // leaves a trailing dot ("a.b" and "" give "a.").
  std::string out = RemoveExtension(fileName);
  out.push_back('.');
  out.append(extension);
  return out;
}

std::string RemoveAll(std::string_view search, std::string_view text) {
  std::string out(text);
  if (search.empty())
    return out;
  // Deleting at pos can only form a new occurrence that overlaps pos, and
  // nothing before pos matched, so resuming a little before pos gives the
  // same result as starting again from the front.
  std::size_t from = 0;
  for (;;) {
    const std::size_t pos = out.find(search, from);
    if (pos == std::string::npos)
      break;
    out.erase(pos, search.size());
    // Worked case: search "ab" in "aabb" is found at 1. Erasing leaves "ab", from steps back to 0,
    // and the new match there is erased too, giving "". search is non-empty here, so size() - 1
    // cannot wrap.
    from = pos >= search.size() - 1 ? pos - (search.size() - 1) : 0;
  }
  return out;
}

std::string ReplaceAll(std::string_view text, std::string_view newText, std::string_view oldText) {
  if (oldText.empty())
    return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (;;) {
    // Matches are searched for in the untouched input, not in out, so they never overlap: "aaa"
    // with "aa" replaced by "b" gives "ba".
    const std::size_t pos = text.find(oldText, from);
    if (pos == std::string_view::npos)
      break;
    out.append(text.substr(from, pos - from));
    out.append(newText);
    from = pos + oldText.size();
  }
  out.append(text.substr(from));
  return out;
}

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Rough power of ten of a well-formed unsigned decimal text, enough to tell
// an overflow from an underflow.
long long DecimalMagnitude(std::string_view s) {
  const std::size_t ePos = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, ePos);
  long long exponent = 0;
  if (ePos != std::string_view::npos) {
    std::string_view e = s.substr(ePos + 1);
    bool neg = false;
    if (!e.empty() && (e.front() == '+' || e.front() == '-')) {
      neg = e.front() == '-';
      e.remove_prefix(1);
    }
    // The exponent is read by hand. Stopping once it passes 1e9 keeps the long long from
    // overflowing on very long exponent texts.
    for (char c : e) {
      exponent = exponent * 10 + (c - '0');
      if (exponent > 1000000000)
        break;
    }
    if (neg)
      exponent = -exponent;
  }
  const std::size_t point = mantissa.find('.');
  const std::size_t intLen = point == std::string_view::npos ? mantissa.size() : point;
  const std::size_t firstNonZero = mantissa.find_first_of("123456789");
  // An all-zero mantissa reports the smallest possible magnitude, so ParseDecimal treats it as an
  // underflow.
  if (firstNonZero == std::string_view::npos)
    return std::numeric_limits<long long>::min();
  // lead is one more than the power of ten of the first non-zero digit: "123.4" gives 3, and
  // "0.005" (intLen 1, first non-zero at 4) gives -2. Adding the exponent, "1e400" gives 401 and
  // "1e-400" gives -399.
  const long long lead = firstNonZero < intLen ? static_cast<long long>(intLen - firstNonZero)
                                               : -static_cast<long long>(firstNonZero - intLen - 1);
  return lead + exponent;
}

// [+|-] digits [. digits] [(e|E) [+|-] digits], at least one mantissa digit,
// "." as separator; the strict shape keeps "inf", "nan" and hex out.
std::optional<long double> ParseDecimal(std::string_view s) {
  // Only spaces and tabs are stripped; any other whitespace makes the shape check below fail.
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  if (s.empty())
    return std::nullopt;

  bool negative = false;
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  const std::size_t start = i;
  std::size_t mantissaDigits = 0;
  // Digits on both sides of the point count together, so ".5" and "5." are accepted, while "." or
  // "-" alone are not.
  while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    ++i, ++mantissaDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0)
    return std::nullopt;
  // An exponent marker needs at least one digit after its optional sign, so "1e" and "1e+" fail.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
      ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      ++i, ++expDigits;
    if (expDigits == 0)
      return std::nullopt;
  }
  // Any leftover character fails the text, including a ",". That failure is what sends TextToFloat
  // to its second attempt.
  if (i != s.size())
    return std::nullopt;

  // from_chars takes no leading "+"; the sign was taken off above.
  std::string_view body = s.substr(start);
  long double value = 0;
  const auto res =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // from_chars reports out of range in either direction, and DecimalMagnitude decides which one:
  // "1e-5000" reads as 0, while "1e5000" fails.
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is no number at all.
    if (DecimalMagnitude(body) > 0)
      return std::nullopt;
    value = 0;
  } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  // Values travel on through 64-bit routines: beyond that range they would
  // turn infinite there.
  if (!std::isfinite(value) ||
      std::fabs(value) > static_cast<long double>(std::numeric_limits<double>::max()))
    return std::nullopt;
  return negative ? -value : value;
}

// Each from becomes to; characters already equal to `to` are left alone.
std::string Swapped(std::string_view text, char from, char to) {
  std::string out(text);
  for (char& c : out)
    if (c == from)
      c = to;
  return out;
}

}  // namespace

std::optional<long double> TextToFloat(std::string_view text) {
  if (auto v = ParseDecimal(text))
    return v;
  // The second attempt takes the other decimal-separator convention. With
  // "." as the first convention, only a text with "," can still succeed.
  if (text.find(',') == std::string_view::npos)
    return std::nullopt;
  // The retry reads "1,5" as "1.5".
  return ParseDecimal(Swapped(text, ',', '.'));
}

ScientificParts SplitScientific(long double value, int significant) {
  // "d.ddde[+-]xx", correctly rounded.
  char buf[128];
  // Precision significant - 1 after the point, plus the one leading digit, gives significant
  // digits in all. For example, 987.6 with 2 becomes "9.9e+02", so Digits is "99" and Exponent is
  // 2. A zero value gives all-zero Digits and Exponent 0.
  const auto res =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significant - 1);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  ScientificParts parts;
  // The sign is taken off first, so the loop below sees only digits and the point.
  if (sci.front() == '-') {
    parts.Negative = true;
    sci.remove_prefix(1);
  }
  const std::size_t ePos = sci.find('e');
  for (char c : sci.substr(0, ePos))
    if (c != '.')
      parts.Digits.push_back(c);
  std::string_view e = sci.substr(ePos + 1);
  // from_chars for integers accepts a leading "-" but not "+", so only "+" is removed.
  if (!e.empty() && e.front() == '+')
    e.remove_prefix(1);
  std::from_chars(e.data(), e.data() + e.size(), parts.Exponent);
  return parts;
}

std::string ScientificText(const ScientificParts& parts) {
  std::string_view digits = parts.Digits;
  // At least one digit is kept, so all-zero Digits print as "0". Digits must hold at least one
  // character, since digits[0] is read.
  while (digits.size() > 1 && digits.back() == '0')
    digits.remove_suffix(1);
  std::string out = parts.Negative ? "-" : "";
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits.substr(1));
  }
  out.push_back('E');
  // to_string writes the exponent with no "+" and no leading zeros: {true, "1000", -7} gives
  // "-1E-7".
  out.append(std::to_string(parts.Exponent));
  return out;
}

std::string FloatToText(long double value) {
  if (std::isnan(value))
    return "NAN";
  if (std::isinf(value))
    return value < 0 ? "-INF" : "INF";
  if (value == 0)
    return "0";

  auto [negative, digits, exponent] = SplitScientific(value, 15);
  // The test uses the exponent after rounding. 999999999999999.9 rounds to 1.00000000000000e15, so
  // its exponent is 15 and it prints as "1E15". An exponent of -5 stays fixed; -6 goes scientific.
  if (exponent >= 15 || exponent < -5)
    return ScientificText({negative, digits, exponent});
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  std::string out;
  if (negative)
    out.push_back('-');
  // Exponent -3 with digits "25" gives "0.", then two zeros, then "25", i.e. "0.0025".
  if (exponent < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits);
  } else {
    const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    // Digits that end before the point are filled with zeros: exponent 2 with "12" gives "120".
    // Exponent 0 with "15" takes the else branch and gives "1.5".
    if (digits.size() <= intDigits) {
      out.append(digits);
      out.append(intDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, intDigits);
      out.push_back('.');
      out.append(digits, intDigits);
    }
  }
  return out;
}

int LastCharPos(std::string_view search, std::string_view text) {
  if (search.empty() || text.empty())
    return 0;
  const std::size_t pos = text.rfind(search);
  if (pos == std::string_view::npos)
    return 0;
  // rfind gives the 0-based start, and start plus length is the 1-based position of the last
  // matched character. For example, "bc" in "abcb" starts at 1 and gives 3.
  return static_cast<int>(pos + search.size());
}

std::string NextToken(std::string& text, std::string_view delimiter) {
  // An empty delimiter counts as absent, so the whole text is taken.
  const std::size_t pos = delimiter.empty() ? std::string::npos : text.find(delimiter);
  if (pos == std::string::npos) {
    // text is cleared after the move because a moved-from string's contents are unspecified.
    std::string out = std::move(text);
    text.clear();
    return out;
  }
  std::string out = text.substr(0, pos);
  text.erase(0, pos + delimiter.size());
  return out;
}

std::string TakeField(std::string& text, int length) {
  if (length <= 0)
    return {};
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(length));
  std::size_t first = 0;
  // Only NULs at the front are stripped; NULs inside or at the end stay. All n characters are
  // still erased from text, NULs included.
  while (first < n && text[first] == '\0')
    ++first;
  std::string out = text.substr(first, n - first);
  text.erase(0, n);
  return out;
}

int CountOccurrences(std::string_view text, std::string_view search) {
  if (search.empty())
    return 0;
  int count = 0;
  for (std::size_t pos = text.find(search); pos != std::string_view::npos;
       pos = text.find(search, pos + 1))
    ++count;
  return count;
}

std::string PadRight(std::string_view text, char fill, int width) {
  std::string out(text);
  if (width > 0 && out.size() < static_cast<std::size_t>(width))
    out.append(static_cast<std::size_t>(width) - out.size(), fill);
  return out;
}

std::string PadLeft(std::string_view text, char fill, int width) {
  if (width <= 0)
    return {};
  const std::size_t w = static_cast<std::size_t>(width);
  // The first width characters are kept: "abcdef" at width 3 gives "abc".
  if (text.size() >= w)
    return std::string(text.substr(0, w));
  std::string out(w - text.size(), fill);
  out.append(text);
  return out;
}

int PositionOrLimit(int position, int limit) {
  // With limit 10, a position of 0 (what LastCharPos returns on no match) or of 12 gives 10, while
  // 4 gives 4.
  return position > 0 && position < limit ? position : limit;
}

std::string_view Trim(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  // A text made only of blanks gives an empty view. Otherwise the result views the caller's text,
  // which must outlive it.
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  // Only bytes 'a' to 'z' change; every other byte is copied as it is.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i]))
      return false;
  return true;
}

std::vector<std::string> SplitAtColumnBreaks(std::string_view text) {
  // The list starts with one empty part, so an empty text gives one empty part, and the text A\NB
  // gives "A" and "B".
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash and the next character are taken as a pair, so in \\N the N is already past the
    // escape and starts no break. A backslash that is the last character falls through and is kept
    // as a plain character.
    if (text[i] == '\\' && i + 1 < text.size()) {
      if (text[i + 1] == 'N')
        parts.emplace_back();
      else
        parts.back() += text.substr(i, 2);
      ++i;
      continue;
    }
    parts.back() += text[i];
  }
  return parts;
}

}  // namespace tvx
