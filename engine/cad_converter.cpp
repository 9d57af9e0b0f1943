#include "engine/cad_converter.h"

#include <dlfcn.h>

#include <string>
#include <system_error>

namespace tvx {

std::atomic<std::int32_t> CadConvertTotal{0};
std::atomic<std::int32_t> CadConvertCount{0};

namespace {

// The library calls back through plain function pointers: the pump of the
// conversion under way on this thread.
thread_local const CadPump* currentPump = nullptr;

void BeginProcess(std::int32_t total) {
  CadConvertTotal = total;
  CadConvertCount = 0;
}
void Process(std::int32_t done) {
  CadConvertCount = done;
  if (currentPump != nullptr && *currentPump)
    (*currentPump)();
}
void EndProcess() {}

// Sets the pump for one conversion and clears it however the call ends.
class PumpScope {
 public:
  explicit PumpScope(const CadPump& pump) : previous_(currentPump) { currentPump = &pump; }
  ~PumpScope() { currentPump = previous_; }
  PumpScope(const PumpScope&) = delete;
  PumpScope& operator=(const PumpScope&) = delete;

 private:
  const CadPump* previous_;
};

// Frees the library however the calls end; errors while freeing are ignored.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::filesystem::path& file)
      // By absolute path only: a bare name would search the system's folders.
      : handle_(file.is_absolute() ? dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr) {}
  ~LoadedLibrary() {
    if (handle_ != nullptr)
      dlclose(handle_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }

  template <typename F>
  F Entry(const char* name) const {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

bool HasNul(const std::filesystem::path& p) {
  return p.native().find('\0') != std::string::npos;
}

std::int32_t CallConverter(const LoadedLibrary& library, bool asDxf, std::int32_t versionCode,
                           const std::filesystem::path& source,
                           const std::filesystem::path& target) {
  const auto setBegin = library.Entry<CadSetBeginProcessFunc>("ff_SetBeginProcessFunc");
  const auto setProcess = library.Entry<CadSetProcessFunc>("ff_SetProcessFunc");
  const auto setEnd = library.Entry<CadSetEndProcessFunc>("ff_SetEndProcessFunc");
  const auto convert = library.Entry<CadVersionConvert>("ff_VersionConvert");
  if (setBegin == nullptr || setProcess == nullptr || setEnd == nullptr || convert == nullptr)
    return CadConvertCallFailed;
  // A path cut short at an inner NUL would name another file.
  if (HasNul(source) || HasNul(target))
    return CadConvertCallFailed;

  setBegin(&BeginProcess);
  setProcess(&Process);
  setEnd(&EndProcess);
  // DWG output is always requested as release 14, whatever the caller asked.
  if (asDxf)
    return convert(source.c_str(), versionCode, 1, target.c_str());
  return convert(source.c_str(), CadVersionR14, 0, target.c_str());
}

}  // namespace

std::filesystem::path CadConverterLibraryPath() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty())
    return {};
  return program.parent_path() / CadConverterLibraryName;
}

std::int32_t ConvertCadVersion(bool AsDxf, std::int32_t VersionCode,
                               const std::filesystem::path& Source,
                               const std::filesystem::path& Target, const CadPump& Pump) {
  return ConvertCadVersionWith(CadConverterLibraryPath(), AsDxf, VersionCode, Source, Target, Pump);
}

std::int32_t ConvertCadVersionWith(const std::filesystem::path& library, bool AsDxf,
                                   std::int32_t VersionCode, const std::filesystem::path& Source,
                                   const std::filesystem::path& Target, const CadPump& Pump) {
  CadConvertTotal = 0;
  CadConvertCount = 0;
  try {
    const PumpScope scope(Pump);
    const LoadedLibrary loaded(library);
    if (!loaded.Loaded())
      return CadConvertLibraryMissing;
    return CallConverter(loaded, AsDxf, VersionCode, Source, Target);
  } catch (...) {
    return CadConvertCallFailed;
  }
}

}  // namespace tvx
