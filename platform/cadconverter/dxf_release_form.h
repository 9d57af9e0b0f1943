// The releases a DXF file can be written for, and what each one's format
// knows, from the oldest (2.5) to 2000.
#pragma once

#include <cstdint>
#include <string>

namespace tvx::cadconverter {

// Format generations: 11 and 12 share one format; 2.5, 2.6 and 9 are written
// in the oldest form, that of release 9.
enum class DxfLevel : std::int32_t { R9 = 9, R10 = 10, R12 = 12, R13 = 13, R14 = 14, R2000 = 2000 };

struct DxfReleaseForm {
  DxfLevel Level = DxfLevel::R2000;
  const char* AcadVer = "AC1015";  // value of $ACADVER

  bool AtLeast(DxfLevel l) const { return Level >= l; }
  // Handles, subclass markers, CLASSES and OBJECTS: release 13 on.
  bool HasObjects() const { return AtLeast(DxfLevel::R13); }
  // Extended data, paper space, the DIMSTYLE and APPID tables: release 11 on.
  bool HasExtendedData() const { return AtLeast(DxfLevel::R12); }
  // Extrusion directions, the VPORT and UCS tables: release 10 on.
  bool HasExtrusion() const { return AtLeast(DxfLevel::R10); }
};

// The form for a version code of the converter's callers (25, 26, 9 to 14,
// 2000); false for any other code.
bool FormOfVersionCode(std::int32_t code, DxfReleaseForm& form);

// Hands out new handles above every handle of the file.
class HandleSource {
 public:
  explicit HandleSource(std::uint64_t next = 1) : next_(next) {}
  std::string Next();
  std::uint64_t Peek() const { return next_; }

 private:
  std::uint64_t next_;
};

std::string HexHandle(std::uint64_t value);

}  // namespace tvx::cadconverter
