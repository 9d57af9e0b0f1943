/*
 * Maps a caller's release code to the DXF format level and the $ACADVER name written for it, and
 * formats handles as upper-case hexadecimal text counted up from a starting value.
 */
#include "dxf_release_form.h"

#include <charconv>

namespace tvx::cadconverter {

// Codes 11 and 12 share one form, and 25, 26 and 9 all get the release 9 level with different
// header names. Any other code leaves form untouched and returns false.
bool FormOfVersionCode(std::int32_t code, DxfReleaseForm& form) {
  switch (code) {
    case 2000:
      form = {DxfLevel::R2000, "AC1015"};
      return true;
    case 14:
      form = {DxfLevel::R14, "AC1014"};
      return true;
    case 13:
      form = {DxfLevel::R13, "AC1012"};
      return true;
    case 12:
    case 11:
      form = {DxfLevel::R12, "AC1009"};
      return true;
    case 10:
      form = {DxfLevel::R10, "AC1006"};
      return true;
    // The oldest releases keep their own drawing version names in the
    // header, over the entity form of release 9.
    case 9:
      form = {DxfLevel::R9, "AC1004"};
      return true;
    case 26:
      form = {DxfLevel::R9, "AC1003"};
      return true;
    case 25:
      form = {DxfLevel::R9, "AC1002"};
      return true;
    default:
      return false;
  }
}

std::string HexHandle(std::uint64_t value) {
  char buffer[24];
  // 24 bytes is more than the 16 hex digits a 64-bit value can need, so the conversion cannot run
  // out of room.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  std::string text(buffer, end);
  for (char& c : text)
    if (c >= 'a' && c <= 'f')
      c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string HandleSource::Next() {
  return HexHandle(next_++);
}

}  // namespace tvx::cadconverter
