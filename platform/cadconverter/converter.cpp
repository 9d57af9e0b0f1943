#include "converter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

#include "dxf_release.h"
#include "dxf_release_form.h"
#include "engine/cad_converter.h"
#include "platform/child_process.h"

namespace tvx::cadconverter {
namespace {

// Exit statuses of the reader script.
constexpr int ScriptReaderMissing = 3;
constexpr int ScriptBadSource = 4;
constexpr int ScriptBadDrawing = 5;
constexpr int ScriptTargetFailed = 6;

std::string LowerExtension(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// A DWG (and DWT, the same format) opens with its release tag: "AC1015",
// "AC1.50", "AC2.10" and the like.
bool HasDwgTag(const std::array<char, 6>& head) {
  if (head[0] != 'A' || head[1] != 'C')
    return false;
  return std::all_of(head.begin() + 2, head.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.';
  });
}

bool IsExecutable(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

bool IsReadableFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec) && access(p.c_str(), R_OK) == 0;
}

// A file beside the target, replaced into place only once complete, so a
// failed conversion never leaves a partial target nor harms an older one.
class PendingTarget {
 public:
  explicit PendingTarget(const std::filesystem::path& target) : target_(target) {
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0)
      return;
    fchmod(fd, 0644);
    close(fd);
    path_ = buffer.data();
  }
  ~PendingTarget() {
    if (!path_.empty())
      unlink(path_.c_str());
  }
  PendingTarget(const PendingTarget&) = delete;
  PendingTarget& operator=(const PendingTarget&) = delete;

  bool Created() const { return !path_.empty(); }
  const std::filesystem::path& Path() const { return path_; }

  // True when the written file is non-empty and now stands at the target.
  bool Commit() {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0 || st.st_size == 0)
      return false;
    if (rename(path_.c_str(), target_.c_str()) != 0)
      return false;
    path_.clear();
    return true;
  }

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
};

std::int32_t CodeOfScriptStatus(int status) {
  switch (status) {
    case ScriptReaderMissing:
      return CadConverterReaderMissing;
    case ScriptBadSource:
      return CadConverterSourceUnreadable;
    case ScriptTargetFailed:
      return CadConverterTargetFailed;
    case ScriptBadDrawing:
    default:
      return CadConverterBadDrawing;
  }
}

// The reader tells nothing of its progress: an estimate that rises fast at
// first and never reaches the end, told at most every ProgressInterval.
void ReportWaiting(const ProgressCallbacks& progress, std::chrono::milliseconds spent,
                   std::chrono::milliseconds& lastTold) {
  if (progress.step == nullptr || (lastTold.count() > 0 && spent - lastTold < ProgressInterval))
    return;
  lastTold = std::max(spent, std::chrono::milliseconds(1));
  const double seconds = static_cast<double>(spent.count()) / 1000.0;
  progress.step(static_cast<std::int32_t>(99.0 * (1.0 - std::exp(-seconds / 3.0))));
}

std::int32_t DwgToDxf(const ConverterRuntime& runtime, const ProgressCallbacks& progress,
                      const std::filesystem::path& source, const std::filesystem::path& target) {
  if (!IsExecutable(runtime.node) || !IsReadableFile(runtime.script))
    return CadConverterReaderMissing;

  PendingTarget pending(target);
  if (!pending.Created())
    return CadConverterTargetFailed;

  // Argument list, never a shell: any character in a path is just a character.
  // Without --liftoff-only Node.js spends seconds compiling the reader at exit.
  const ChildOutcome outcome = RunChild(
      runtime.node,
      {"--liftoff-only", runtime.script.string(), source.string(), pending.Path().string()},
      runtime.timeLimit,
      [&progress, lastTold = std::chrono::milliseconds(0)](
          std::chrono::milliseconds spent) mutable { ReportWaiting(progress, spent, lastTold); });
  switch (outcome.kind) {
    case ChildOutcome::Kind::NotStarted:
      return CadConverterReaderMissing;
    case ChildOutcome::Kind::TimedOut:
      return CadConverterTimeout;
    case ChildOutcome::Kind::Signalled:
      return CadConverterBadDrawing;
    case ChildOutcome::Kind::Exited:
      break;
  }
  if (outcome.status != 0)
    return CodeOfScriptStatus(outcome.status);
  return pending.Commit() ? CadConvertDone : CadConverterTargetFailed;
}

// Far bigger than any drawing a handheld table gives back; a larger file is
// refused rather than held in memory, pair by pair.
constexpr off_t LargestDxfSource = off_t{64} << 20;

// The whole source in memory. False with the failure code when it cannot be
// read or is larger than a drawing can be.
bool ReadSource(const std::filesystem::path& source, std::string& text, std::int32_t& failure) {
  const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    failure = CadConverterSourceUnreadable;
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  failure = CadConverterSourceUnreadable;
  if (ok && st.st_size > LargestDxfSource) {
    ok = false;
    failure = CadConverterBadDrawing;
  }
  if (ok) {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (ok && done < text.size()) {
      const ssize_t got = read(fd, text.data() + done, text.size() - done);
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0) {
        ok = false;  // shrank or failed while read
        break;
      }
      done += static_cast<std::size_t>(got);
    }
  }
  close(fd);
  return ok;
}

bool WriteAll(const std::filesystem::path& path, std::string_view text) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0)
    return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR)
      continue;
    ok = put > 0;
    if (ok)
      done += static_cast<std::size_t>(put);
  }
  ok = fsync(fd) == 0 && ok;
  return close(fd) == 0 && ok;
}

std::int32_t DxfToDxf(const std::filesystem::path& source, std::int32_t versionCode,
                      const std::filesystem::path& target) {
  DxfReleaseForm form;
  if (!FormOfVersionCode(versionCode, form))
    return CadConverterUnsupported;
  std::string input;
  std::int32_t failure = CadConverterSourceUnreadable;
  if (!ReadSource(source, input, failure))
    return failure;
  std::string output;
  switch (ConvertDxfRelease(input, versionCode, output)) {
    case DxfReleaseStatus::Done:
      break;
    case DxfReleaseStatus::BadDrawing:
      return CadConverterBadDrawing;
    case DxfReleaseStatus::Unsupported:
      return CadConverterUnsupported;
  }
  PendingTarget pending(target);
  if (!pending.Created() || !WriteAll(pending.Path(), output))
    return CadConverterTargetFailed;
  return pending.Commit() ? CadConvertDone : CadConverterTargetFailed;
}

}  // namespace

ConverterRuntime DefaultRuntime(const std::filesystem::path& programFolder) {
  ConverterRuntime runtime;
  runtime.node = "/usr/bin/node";
  if (!IsExecutable(runtime.node) && IsExecutable("/usr/local/bin/node"))
    runtime.node = "/usr/local/bin/node";
  runtime.script = programFolder / ReaderScriptName;
  runtime.timeLimit = DefaultTimeLimit;
  return runtime;
}

SourceKind KindOfSource(const std::filesystem::path& source) {
  const int fd =
      open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not hang us
  if (fd < 0)
    return SourceKind::Unreadable;
  struct stat st {};
  std::array<char, 6> head{};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const ssize_t got = regular ? read(fd, head.data(), head.size()) : -1;
  close(fd);
  if (got < 0)
    return SourceKind::Unreadable;
  if (got == static_cast<ssize_t>(head.size()) && HasDwgTag(head))
    return SourceKind::Dwg;
  const std::string ext = LowerExtension(source);
  return (ext == ".dwg" || ext == ".dwt") ? SourceKind::BadDwg : SourceKind::NotDwg;
}

std::int32_t VersionConvert(const ConverterRuntime& runtime, const ProgressCallbacks& progress,
                            const char* source, std::int32_t versionCode, std::int32_t asDxf,
                            const char* target) {
  if (source == nullptr || target == nullptr || *source == '\0' || *target == '\0' ||
      (asDxf != 0 && asDxf != 1))
    return CadConverterBadArguments;

  if (progress.begin != nullptr)
    progress.begin(100);
  std::int32_t result = CadConverterUnsupported;
  // DWG and DWT become DXF of release 2000 and later; DXF becomes the DXF of
  // the release asked for. No DWG is written here: there is no DWG writer.
  if (asDxf == 1) {
    switch (KindOfSource(source)) {
      case SourceKind::Unreadable:
        result = CadConverterSourceUnreadable;
        break;
      case SourceKind::BadDwg:
        result = CadConverterBadDrawing;
        break;
      case SourceKind::NotDwg:
        result = DxfToDxf(source, versionCode, target);
        break;
      case SourceKind::Dwg:
        result = versionCode == CadVersion2000 ? DwgToDxf(runtime, progress, source, target)
                                               : CadConverterUnsupported;
        break;
    }
  }
  if (result == CadConvertDone && progress.step != nullptr)
    progress.step(100);
  if (progress.end != nullptr)
    progress.end();
  return result;
}

}  // namespace tvx::cadconverter
