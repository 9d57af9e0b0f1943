#include "engine/cad_converter.h"

#include <dlfcn.h>

#include <exception>
#include <string>
#include <system_error>

namespace tvx {

namespace {

// Whom the library's progress calls reach during one conversion.
struct CallbackTarget {
  const CadPump* Pump = nullptr;
  CadConvertProgress* Progress = nullptr;
  bool PumpFailed = false;  // the pump threw: the conversion is reported failed
};

// The library calls back through plain function pointers that carry no
// context: the target of the conversion under way on this thread, set only
// for the length of the call by TargetScope.
thread_local CallbackTarget* currentTarget = nullptr;

void BeginProcess(std::int32_t total) {
  if (currentTarget != nullptr && currentTarget->Progress != nullptr) {
    currentTarget->Progress->Total = total;
    currentTarget->Progress->Count = 0;
  }
}
void Process(std::int32_t done) {
  if (currentTarget == nullptr)
    return;
  if (currentTarget->Progress != nullptr)
    currentTarget->Progress->Count = done;
  if (currentTarget->PumpFailed || currentTarget->Pump == nullptr || !*currentTarget->Pump)
    return;
  // Nothing may unwind through the library's frames, which are not ours:
  // a failing pump is remembered and the call answers CadConvertCallFailed.
  try {
    (*currentTarget->Pump)();
  } catch (...) {
    currentTarget->PumpFailed = true;
  }
}
void EndProcess() {}

// Sets the target for one conversion and clears it however the call ends.
class TargetScope {
 public:
  explicit TargetScope(CallbackTarget& target) : previous_(currentTarget) {
    currentTarget = &target;
  }
  ~TargetScope() { currentTarget = previous_; }
  TargetScope(const TargetScope&) = delete;
  TargetScope& operator=(const TargetScope&) = delete;

 private:
  CallbackTarget* previous_;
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

CadConvertStatus ConvertCadVersion(bool AsDxf, std::int32_t VersionCode,
                                   const std::filesystem::path& Source,
                                   const std::filesystem::path& Target, const CadPump& Pump,
                                   CadConvertProgress* Progress) {
  return ConvertCadVersionWith(CadConverterLibraryPath(), AsDxf, VersionCode, Source, Target, Pump,
                               Progress);
}

CadConvertStatus ConvertCadVersionWith(const std::filesystem::path& library, bool AsDxf,
                                       std::int32_t VersionCode,
                                       const std::filesystem::path& Source,
                                       const std::filesystem::path& Target, const CadPump& Pump,
                                       CadConvertProgress* Progress) {
  if (Progress != nullptr) {
    Progress->Total = 0;
    Progress->Count = 0;
  }
  CallbackTarget target{&Pump, Progress};
  const TargetScope scope(target);
  const LoadedLibrary loaded(library);
  if (!loaded.Loaded())
    return CadConvertStatus::LibraryMissing;
  // The library is told apart from its caller by its answer: a failure it
  // raises instead of answering is answered CadConvertCallFailed for it.
  std::int32_t result = CadConvertCallFailed;
  try {
    result = CallConverter(loaded, AsDxf, VersionCode, Source, Target);
  } catch (const std::exception&) {
    return CadConvertStatus::CallFailed;
  } catch (...) {
    return CadConvertStatus::CallFailed;  // not even a standard exception: the library's own kind
  }
  return target.PumpFailed ? CadConvertStatus::CallFailed : static_cast<CadConvertStatus>(result);
}

}  // namespace tvx
