// A text DXF file of release 13 or later rewritten as the DXF of an older
// release: what the older format lacks is left out or rewritten in the kinds
// it has. Release 2000 and later is the file as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tvx::cadconverter {

enum class DxfReleaseStatus {
  Done,
  BadDrawing,   // not a readable text DXF file
  Unsupported,  // no such release, or one the file cannot be brought to
};

// `versionCode`: 25, 26, 9 to 14, or 2000 (see FormOfVersionCode).
DxfReleaseStatus ConvertDxfRelease(std::string_view input, std::int32_t versionCode,
                                   std::string& output);

}  // namespace tvx::cadconverter
