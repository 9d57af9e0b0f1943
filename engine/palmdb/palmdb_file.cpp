#include "engine/palmdb/palmdb_file.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace tvx {

namespace {

std::filesystem::path TemporaryNameFor(const std::filesystem::path& target) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device rd;
  std::string suffix = ".tmp";
  for (int i = 0; i < 4; ++i) {
    const unsigned v = rd();
    for (int k = 0; k < 4; ++k)
      suffix += kHex[(v >> (4 * k)) & 0xF];
  }
  std::filesystem::path tmp = target;
  tmp += suffix;
  return tmp;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path tmp;
  std::FILE* f = nullptr;
  for (int attempt = 0; attempt < 8 && f == nullptr; ++attempt) {
    tmp = TemporaryNameFor(target);
    // "x": exclusive creation, so a name that already exists (or a planted
    // link) is never written through.
    f = std::fopen(tmp.c_str(), "wbx");
    if (f == nullptr && errno != EEXIST)
      return false;
  }
  if (f == nullptr)
    return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(tmp, target, ec);
    ok = !ec;
  }
  if (!ok)
    std::filesystem::remove(tmp, ec);
  return ok;
}

}  // namespace tvx
