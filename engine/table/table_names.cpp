/*
 * Derives the names used for handheld tables from drawing file names, and the reverse. A database
 * name is the file name with blanks, dots and commas replaced by underscores, except the character
 * four code points from the end, which becomes a dot. Over-long names are cut to a stem that fits,
 * plus "(n)" until the caller's `taken` test passes. The helpers step over UTF-8 continuation
 * bytes (10xxxxxx), so counts are in code points, not bytes.
 */
#include "engine/table/table_names.h"

#include "engine/model/cp1252.h"
#include "engine/model/text_routines.h"

#include <cmath>
#include <string>

namespace tvx {

namespace {

// Byte offset of the `count`-th code point from the end (names are UTF-8;
// a name with fewer code points gives npos).
std::size_t OffsetFromEnd(std::string_view text, std::size_t count) {
  std::size_t at = text.size();
  while (count > 0) {
    if (at == 0)
      return std::string_view::npos;
    --at;
    // Continuation bytes are skipped so that `at` lands on the lead byte of a code point.
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
      --at;
    --count;
  }
  return at;
}

// The first `count` code points of a UTF-8 text.
std::string LeftCharacters(std::string_view text, int count) {
  if (count <= 0)
    return {};
  std::size_t at = 0;
  for (int n = 0; n < count && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
      ++at;
  }
  return std::string(text.substr(0, at));
}

}  // namespace

std::string SafeFileName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == ' ' || c == '.' || c == ',')
      c = '_';
  }
  return out;
}

std::string PdbBaseName(std::string_view name) {
  std::string out = SafeFileName(name);
  // "my_house_dwg" gives offset 8, the '_' before "dwg". The character there is overwritten
  // whatever it is, and a name shorter than four code points is left as is.
  const std::size_t at = OffsetFromEnd(out, 4);
  if (at != std::string_view::npos)
    out[at] = '.';
  return out;
}

std::string TableDisplayName(std::string_view fileName) {
  std::string out(fileName);
  const std::size_t dot = out.rfind('.');
  if (dot != std::string::npos)
    out.resize(dot);
  const std::size_t at = OffsetFromEnd(out, 4);
  // The `at > 0` test keeps a leading underscore of a short name; "house_dwg" becomes "house.dwg".
  if (at != std::string_view::npos && at > 0 && out[at] == '_')
    out[at] = '.';
  return out;
}

int FileKindOfExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.rfind('/');
  // A dot before the last '/' belongs to a folder name, so the file has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return 3;
  const std::string_view ext = name.substr(dot);
  if (EqualsNoCase(ext, ".DWG"))
    return 0;
  if (EqualsNoCase(ext, ".DXF"))
    return 1;
  if (EqualsNoCase(ext, ".DWT"))
    return 2;
  return 3;
}

std::string SizeText(std::int64_t bytes) {
  // This rounds to nearest with ties to even under the default rounding mode: 1500 gives "2 KB"
  // and 2500 also gives "2 KB".
  const double kb = std::nearbyint(static_cast<double>(bytes) / 1000.0);
  return std::to_string(static_cast<std::int64_t>(kb)) + " KB";
}

int TableNameBytes(std::string_view name) {
  return static_cast<int>(Utf8ToWindows1252(name).size());
}

bool NeedsShorteningQuestion(std::string_view fileName) {
  return TableNameBytes(fileName) > 32;
}

std::string ShortenedDrawingName(std::string_view fileName,
                                 const std::function<bool(const std::string&)>& taken) {
  if (TableNameBytes(fileName) <= kTableNameLimit)
    return std::string(fileName);
  const std::size_t dot = fileName.rfind('.');
  const std::string_view extension =
      dot != std::string_view::npos ? fileName.substr(dot) : std::string_view();
  const std::string_view stem = dot != std::string_view::npos ? fileName.substr(0, dot) : fileName;
  // room is counted in Windows-1252 bytes but used as a code-point count for the stem.
  const int room = kTableNameLimit - TableNameBytes(extension);
  std::string candidate = LeftCharacters(stem, room) + std::string(extension);
  // `taken` is asked about the database name the candidate would become, not the file name. An
  // empty `taken` accepts the first candidate.
  auto isTaken = [&](const std::string& name) { return taken && taken(PdbBaseName(name)); };
  // "(n)" grows with n: the start gives way so the name keeps its limit.
  for (int n = 1; isTaken(candidate) && n < 1000000; ++n) {
    const std::string mark = "(" + std::to_string(n) + ")";
    candidate =
        LeftCharacters(stem, room - static_cast<int>(mark.size())) + mark + std::string(extension);
  }
  return candidate;
}

}  // namespace tvx
