/*
 * Turns DXF text into a flat list of code/value pairs, groups those pairs into named sections of
 * records, and writes sections back out as text. Small helpers read and write numeric values and
 * look up a value within a record. Pairs from ParseDxfPairs feed SplitDxfSections, and its
 * sections are what FormatDxf writes. Each of these clears its output first, and a false return
 * can leave a partly filled output behind.
 */
#include "dxf_release_pairs.h"

#include <charconv>
#include <cmath>

#include "engine/dxf/dxf_pairs.h"
#include "engine/model/text_routines.h"

namespace tvx::cadconverter {
namespace {

// These characters are trimmed from both ends of a value before it is read as a number, so "
// 12.5\r" reads as 12.5.
constexpr std::string_view kBlanks = " \t\r";

}  // namespace

bool ParseDxfPairs(std::string_view text, std::vector<DxfPair>& out) {
  out.clear();
  DxfPairReader reader(text);
  for (;;) {
    switch (reader.Next()) {
      case PairResult::End:
        return true;
      case PairResult::BadCode:
        return false;
      case PairResult::Ok:
        break;
    }
    // Rejects codes outside 0 to 1071 and a code whose value is missing. Because of this, a file
    // that ends right after a code line fails instead of giving a pair with no value.
    if (reader.Code() < 0 || reader.Code() > 1071 || reader.ValueMissing())
      return false;
    out.push_back({reader.Code(), std::string(reader.Value())});
  }
}

bool SplitDxfSections(const std::vector<DxfPair>& pairs, std::vector<DxfSection>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < pairs.size()) {
    const DxfPair& p = pairs[i];
    if (p.Code == 999) {  // comment between sections
      ++i;
      continue;
    }
    // EOF ends the walk with success, and any pairs that follow it are ignored.
    if (p.Code == 0 && p.Value == "EOF")
      return true;
    // At the top level, anything other than a 0 SECTION pair followed by a code 2 name pair fails
    // the whole file.
    if (p.Code != 0 || p.Value != "SECTION" || i + 1 >= pairs.size() || pairs[i + 1].Code != 2)
      return false;
    DxfSection section;
    section.Name = pairs[i + 1].Value;
    const bool header = section.Name == "HEADER";
    i += 2;
    bool closed = false;
    for (; i < pairs.size(); ++i) {
      const DxfPair& q = pairs[i];
      if (q.Code == 0 && q.Value == "ENDSEC") {
        closed = true;
        ++i;
        break;
      }
      if (q.Code == 0 && (q.Value == "SECTION" || q.Value == "EOF"))
        return false;
      // In HEADER each 9 pair starts a new variable record, and elsewhere each 0 pair starts one.
      // For example, 9 $A, 1 x, 9 $B, 70 3 gives two records of two pairs each.
      const bool opens = q.Code == 0 || (header && q.Code == 9);
      // A section of plain values (a preview picture) is one record of them.
      if (opens || section.Records.empty())
        section.Records.emplace_back();
      section.Records.back().push_back(q);
    }
    // A section that runs past the last pair without an ENDSEC fails the whole split.
    if (!closed)
      return false;
    out.push_back(std::move(section));
  }
  return false;  // no EOF
}

std::string FormatDxf(const std::vector<DxfSection>& sections) {
  std::string text;
  const auto put = [&text](std::int32_t code, std::string_view value) {
    char buffer[16];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, code);
    const std::size_t width = static_cast<std::size_t>(end - buffer);
    // Codes are right-aligned in three columns: 5 becomes "  5" and 999 stays "999", while 1071 is
    // written as is.
    if (width < 3)
      text.append(3 - width, ' ');
    text.append(buffer, end);
    text += "\r\n";
    text += value;
    text += "\r\n";
  };
  for (const DxfSection& section : sections) {
    put(0, "SECTION");
    put(2, section.Name);
    for (const DxfRecord& record : section.Records)
      for (const DxfPair& p : record)
        put(p.Code, p.Value);
    put(0, "ENDSEC");
  }
  put(0, "EOF");
  return text;
}

// Blanks around the value and one leading '+' are allowed, which from_chars alone would reject.
// The rest of the text must be consumed in full, so "1.5x" fails, and infinities and NaN are
// refused.
std::optional<double> DxfNumber(std::string_view value) {
  value = Trim(value, kBlanks);
  if (!value.empty() && value.front() == '+')
    value.remove_prefix(1);
  double number = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(number))
    return std::nullopt;
  return number;
}

std::optional<std::int64_t> DxfInteger(std::string_view value) {
  value = Trim(value, kBlanks);
  if (!value.empty() && value.front() == '+')
    value.remove_prefix(1);
  std::int64_t number = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc() || end != value.data() + value.size())
    return std::nullopt;
  return number;
}

std::string DxfNumberText(double value) {
  // The comparison also holds for -0.0, and assigning a literal 0 drops the sign.
  if (value == 0)
    value = 0;  // no "-0"
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, end);
  // Older readers take a number with a decimal point more readily.
  if (text.find_first_of(".e") == std::string::npos)
    text += ".0";
  return text;
}

const std::string* FindValue(const DxfRecord& record, std::int32_t code) {
  // Starting at index 1 means the record's opening 0 or 9 pair is never matched.
  for (std::size_t i = 1; i < record.size(); ++i)
    if (record[i].Code == code)
      return &record[i].Value;
  return nullptr;
}

}  // namespace tvx::cadconverter
