#pragma once
// lcec: compiles a readable language source into a .lce language file.
//
// Source: UTF-8 text, one record per line as "<number>\t<text>". Lines that
// begin with "#" and empty lines are skipped; a leading byte-order mark is
// ignored. Records are written in source order, so a number may repeat.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/language.h"

namespace tvx::lcec {

struct Options {
  std::uint8_t filler = 0;
  // Numbers must run 0, 1, 2, ... in source order.
  bool sequential = false;
  // The installer family's layout: an empty number 0, then number 0 again and ascending
  // numbers below 9998, then 9998, 9999 and 10000 as the last three records.
  bool setupTrailer = false;
  // Exact number of records expected; none when unset.
  std::optional<std::size_t> records;
};

struct Error {
  std::size_t line = 0;  // 0 when the error concerns the whole source
  std::string message;
};

// UTF-8 to Windows-1252. On failure returns nothing and says why in `why`:
// malformed UTF-8, a control character, or a character the code page lacks.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8, std::string& why);

// Parses a whole source. On success `records` holds every record in order;
// otherwise `errors` lists every faulty line (nothing is half-parsed).
bool ParseSource(std::string_view source, const Options& options,
                 std::vector<LanguageText>& records, std::vector<Error>& errors);

// The file image of the records.
std::string EncodeRecords(const std::vector<LanguageText>& records);

}  // namespace tvx::lcec
