/*
 * Reads and writes field definition files, which are INI-style text with one section per field
 * property. Writing emits a fixed header section and then four sections keyed by field name.
 * Reading parses every section, takes the field names and their order from the first CamposPDB
 * section, and looks up each field's other properties by name in the other sections.
 */
#include "engine/palmdb/palmdb_pdx.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/model/text_routines.h"
#include "engine/palmdb/palmdb_file.h"

namespace tvx {

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Lines may end with CR LF.
constexpr std::string_view kBlanks = " \t\r";

std::string Decimal(std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

struct Section {
  std::string Name;
  Entries Values;
};

// Lines are trimmed of blanks and a trailing CR; blank lines and lines starting with ';' are
// skipped. A '[' line without ']' is ignored, and key=value lines that come before any section or
// have no '=' are dropped. Keys and values are trimmed, and a value may contain further '=' signs.
std::vector<Section> ParseIni(std::string_view text) {
  std::vector<Section> sections;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol), kBlanks);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.empty() || line.front() == ';')
      continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos)
        continue;
      sections.push_back({std::string(Trim(line.substr(1, close - 1), kBlanks)), {}});
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || sections.empty())
      continue;
    sections.back().Values.emplace_back(std::string(Trim(line.substr(0, eq), kBlanks)),
                                        std::string(Trim(line.substr(eq + 1), kBlanks)));
  }
  return sections;
}

// Case-insensitive on both section and key; returns the first match, searching every section of
// that name in order.
const std::string* Lookup(const std::vector<Section>& sections, std::string_view section,
                          std::string_view key) {
  for (const auto& s : sections) {
    if (!EqualsNoCase(s.Name, section))
      continue;
    for (const auto& [k, v] : s.Values)
      if (EqualsNoCase(k, key))
        return &v;
  }
  return nullptr;
}

// Unlike the field parser, this does not accept a '+' sign, and the whole text must be a number.
std::optional<std::int64_t> ParseInt(std::string_view s) {
  std::int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc{} || r.ptr != s.data() + s.size())
    return std::nullopt;
  return v;
}

}  // namespace

bool WritePdxFile(const std::filesystem::path& FileName, PdbFieldList& Fields) {
  // Unnamed fields get their index as a name, so each section has a key for them; this changes the
  // caller's list.
  for (std::size_t i = 0; i < Fields.size(); ++i)
    if (Fields[i].Name.empty())
      Fields[i].Name = Decimal(static_cast<std::int64_t>(i));

  std::string text = "[FormatoPDB]\r\nFormato=RuzudeRidiv212o\r\n";
  // Writes one section with a line per field, in list order, with CRLF line ends.
  auto section = [&](const char* name, auto valueOf) {
    text += "[";
    text += name;
    text += "]\r\n";
    for (const auto& f : Fields)
      text += f.Name + "=" + valueOf(f) + "\r\n";
  };
  section("IDCamposPDB", [](const PdbField& f) { return Decimal(f.FieldType); });
  section("CamposPDB", [](const PdbField& f) { return FieldTypeName(f.FieldType); });
  section("Dic", [](const PdbField& f) { return f.Description; });
  section("Casas", [](const PdbField& f) { return Decimal(f.Decimals); });

  // Replaces any existing file in one step.
  return WriteFileAtomically(FileName, text);
}

PdbFieldList ParsePdxText(std::string_view text) {
  const std::vector<Section> sections = ParseIni(text);
  PdbFieldList fields;
  for (const auto& s : sections) {
    if (!EqualsNoCase(s.Name, "CamposPDB"))
      continue;
    for (const auto& [name, typeName] : s.Values) {
      PdbField f;
      f.Name = name;
      // Properties are matched by name, so two fields with the same name both take the first entry
      // in each section.
      const std::string* dic = Lookup(sections, "Dic", name);
      // A field with no Dic entry gets a single blank as its description.
      f.Description = dic != nullptr ? *dic : " ";
      f.FieldType = FieldTypeOfName(typeName);
      // A numeric id overrides the type name and keeps its low 16 bits, so 65546 becomes 10; a
      // non-numeric id leaves the type taken from the name.
      if (const std::string* id = Lookup(sections, "IDCamposPDB", name))
        if (auto v = ParseInt(*id))
          f.FieldType = static_cast<std::uint16_t>(*v & 0xFFFF);
      if (const std::string* casas = Lookup(sections, "Casas", name))
        if (auto v = ParseInt(*casas))
          f.Decimals = static_cast<std::uint16_t>(*v & 0xFFFF);
      fields.push_back(std::move(f));
    }
    // Only the first CamposPDB section is used.
    break;
  }
  return fields;
}

PdbFieldList ReadPdxFile(const std::filesystem::path& FileName) {
  std::error_code ec;
  // Anything that is not a regular file, is larger than 1 MiB or cannot be opened gives an empty
  // list.
  if (!std::filesystem::is_regular_file(FileName, ec))
    return {};
  const std::uintmax_t size = std::filesystem::file_size(FileName, ec);
  // A definition file lists a handful of fields; anything huge is not one.
  if (ec || size > 1024 * 1024)
    return {};
  std::ifstream in(FileName, std::ios::binary);
  if (!in)
    return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParsePdxText(text);
}

}  // namespace tvx
