// The door to the CAD converter library: DWG and DWT drawings reach the
// engine, and DWG drawings leave it, only through this library. It is
// loaded from the program folder for each conversion and freed afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace tvx {

// File name of the converter library in the program folder.
inline constexpr const char* CadConverterLibraryName = "libCADConverter.so";

// The codes on the wire between the converter library's entry point and its
// binding: the binding's own, then the library's own failure codes, which
// stay clear of 1 to 3 (the binding and the conversion run use those).
inline constexpr std::int32_t CadConvertDone = 0;
inline constexpr std::int32_t CadConvertCallFailed = 1;  // entry point missing, or failure raised
inline constexpr std::int32_t CadConvertLibraryMissing = 2;  // the library file could not be loaded

inline constexpr std::int32_t CadConverterReaderMissing =
    101;  // Node.js or the DWG reader not installed
inline constexpr std::int32_t CadConverterUnsupported =
    102;  // no such conversion (source kind, target, release)
inline constexpr std::int32_t CadConverterSourceUnreadable = 103;
inline constexpr std::int32_t CadConverterBadDrawing =
    104;  // the reader could not read the drawing
inline constexpr std::int32_t CadConverterTimeout = 105;
inline constexpr std::int32_t CadConverterTargetFailed = 106;  // the target could not be written
inline constexpr std::int32_t CadConverterBadArguments = 107;

// What ConvertCadVersion answers: Done, a failure of the binding, or the
// library's own failure code passed through (a code this list does not name
// is passed through as well). Callers treat anything but Done as failure.
enum class CadConvertStatus : std::int32_t {
  Done = CadConvertDone,
  CallFailed = CadConvertCallFailed,
  LibraryMissing = CadConvertLibraryMissing,
  ReaderMissing = CadConverterReaderMissing,
  Unsupported = CadConverterUnsupported,
  SourceUnreadable = CadConverterSourceUnreadable,
  BadDrawing = CadConverterBadDrawing,
  Timeout = CadConverterTimeout,
  TargetFailed = CadConverterTargetFailed,
  BadArguments = CadConverterBadArguments,
};

// Version codes of the release to write.
inline constexpr std::int32_t CadVersionR14 = 14;
inline constexpr std::int32_t CadVersion2000 = 2000;

// Call shapes of the library's entry points (C linkage).
using CadBeginProcessFunc = void (*)(std::int32_t);
using CadProcessFunc = void (*)(std::int32_t);
using CadEndProcessFunc = void (*)();
using CadSetBeginProcessFunc = void (*)(CadBeginProcessFunc);
using CadSetProcessFunc = void (*)(CadProcessFunc);
using CadSetEndProcessFunc = void (*)(CadEndProcessFunc);
using CadVersionConvert = std::int32_t (*)(const char* source, std::int32_t versionCode,
                                           std::int32_t asDxf, const char* target);

// Called whenever the library tells its progress, so the caller's window can
// repaint meanwhile; the caller throttles it.
using CadPump = std::function<void()>;

// The progress the library tells during one conversion, which a gauge may
// read from another thread: its total and the part done. Both are set to 0
// when the conversion starts and stay so until the library tells.
struct CadConvertProgress {
  std::atomic<std::int32_t> Total{0};
  std::atomic<std::int32_t> Count{0};
};

// The converter library beside the running program.
std::filesystem::path CadConverterLibraryPath();

// Converts Source into Target: DXF of release VersionCode when AsDxf is set,
// else DWG, which is always requested as release 14. Progress, when given,
// follows what the library tells.
CadConvertStatus ConvertCadVersion(bool AsDxf, std::int32_t VersionCode,
                                   const std::filesystem::path& Source,
                                   const std::filesystem::path& Target, const CadPump& Pump = {},
                                   CadConvertProgress* Progress = nullptr);

// The same through the library file at `library`.
CadConvertStatus ConvertCadVersionWith(const std::filesystem::path& library, bool AsDxf,
                                       std::int32_t VersionCode,
                                       const std::filesystem::path& Source,
                                       const std::filesystem::path& Target,
                                       const CadPump& Pump = {},
                                       CadConvertProgress* Progress = nullptr);

}  // namespace tvx
