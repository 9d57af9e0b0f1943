// Group pairs of a text DXF file as the release conversion handles them: the
// whole file split into pairs, the pairs grouped into sections and records,
// and written back out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvx::cadconverter {

struct DxfPair {
  std::int32_t Code = 0;
  std::string Value;
};

// One entity, table entry or object: a group 0 pair and the pairs up to the
// next one. In the header, one variable: its group 9 pair and its values.
// Values at the start of a section that opens with no record form a record
// of their own.
using DxfRecord = std::vector<DxfPair>;

struct DxfSection {
  std::string Name;
  std::vector<DxfRecord> Records;
};

// Splits `text` into pairs with the engine's pair reader. False when a code
// line is not a whole number in the range of group codes or a code line has
// no value line.
bool ParseDxfPairs(std::string_view text, std::vector<DxfPair>& out);

// Groups pairs into sections up to 0 "EOF". False when the file is not built
// of sections ending with "ENDSEC", or has no "EOF".
bool SplitDxfSections(const std::vector<DxfPair>& pairs, std::vector<DxfSection>& out);

// The sections written out as text, ending with 0 "EOF"; lines end with CR LF.
std::string FormatDxf(const std::vector<DxfSection>& sections);

// A value read as a number; nothing when it is not one.
std::optional<double> DxfNumber(std::string_view value);
std::optional<std::int64_t> DxfInteger(std::string_view value);
// A number written with up to 15 significant digits and "." as separator.
std::string DxfNumberText(double value);

// First value of `code` in the record, or null.
const std::string* FindValue(const DxfRecord& record, std::int32_t code);

}  // namespace tvx::cadconverter
