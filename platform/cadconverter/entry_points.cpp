// The converter library's entry points, looked up by name by its callers.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "converter.h"
#include "engine/cad_converter.h"

namespace {

tvx::cadconverter::ProgressCallbacks callbacks;

// The reader script ships in the folder this library was loaded from.
std::filesystem::path LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(info.dli_fname, ec);
  return ec ? std::filesystem::path() : file.parent_path();
}

// Nothing may unwind into the caller: a conversion that fails on an exception returns the
// call's failure code and says why on standard error.
std::int32_t ConversionFailed(const char* what) {
  std::fprintf(stderr, "CADConverter: ff_VersionConvert: %s\n", what);
  return tvx::CadConvertCallFailed;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void ff_SetBeginProcessFunc(void (*func)(std::int32_t)) {
  callbacks.begin = func;
}

__attribute__((visibility("default"))) void ff_SetProcessFunc(void (*func)(std::int32_t)) {
  callbacks.step = func;
}

__attribute__((visibility("default"))) void ff_SetEndProcessFunc(void (*func)()) {
  callbacks.end = func;
}

__attribute__((visibility("default"))) std::int32_t ff_VersionConvert(const char* source,
                                                                      std::int32_t versionCode,
                                                                      std::int32_t asDxf,
                                                                      const char* target) {
  try {
    // Without a known folder there is no reader to run, rather than one found by chance.
    const std::filesystem::path folder = LibraryFolder();
    const tvx::cadconverter::ConverterRuntime runtime =
        folder.empty() ? tvx::cadconverter::ConverterRuntime{}
                       : tvx::cadconverter::DefaultRuntime(folder);
    return tvx::cadconverter::VersionConvert(runtime, callbacks, source, versionCode, asDxf,
                                             target);
  } catch (const std::exception& e) {
    return ConversionFailed(e.what());
  } catch (...) {
    return ConversionFailed("an exception of unknown type");
  }
}

}  // extern "C"
