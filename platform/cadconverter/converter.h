// Our converter library's work behind its entry points: DWG and DWT drawings
// to ASCII DXF through the DWG reader script run under Node.js, and DXF to the
// DXF of older releases.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace tvx::cadconverter {

// What a conversion runs: the Node.js program, the reader script, and how
// long a drawing may take before the reader is stopped.
struct ConverterRuntime {
  std::filesystem::path node;
  std::filesystem::path script;
  std::chrono::milliseconds timeLimit{};
};

inline constexpr const char* ReaderScriptName = "dwg2dxf.mjs";
inline constexpr std::chrono::milliseconds DefaultTimeLimit{120'000};

// The machine's Node.js and the reader script in `programFolder`.
ConverterRuntime DefaultRuntime(const std::filesystem::path& programFolder);

// Progress callbacks registered by the caller; any may be null. begin gets
// the total (100), step the part done so far: while the DWG reader runs it
// is called at most every ProgressInterval, so the caller can pump.
inline constexpr std::chrono::milliseconds ProgressInterval{30};
struct ProgressCallbacks {
  void (*begin)(std::int32_t) = nullptr;
  void (*step)(std::int32_t) = nullptr;
  void (*end)() = nullptr;
};

// The library's kinds of source, told by content first, then by extension.
enum class SourceKind { Dwg, NotDwg, BadDwg, Unreadable };
SourceKind KindOfSource(const std::filesystem::path& source);

// ff_VersionConvert's work: 0 when `target` was written, else one of the
// library's failure codes. `target` is replaced only on success.
// DWG and DWT sources give DXF of release 2000 and later (code 2000); DXF
// sources give the DXF of any release code (25, 26, 9 to 14, 2000). DWG
// output is never written: CadConverterUnsupported.
std::int32_t VersionConvert(const ConverterRuntime& runtime, const ProgressCallbacks& progress,
                            const char* source, std::int32_t versionCode, std::int32_t asDxf,
                            const char* target);

}  // namespace tvx::cadconverter
