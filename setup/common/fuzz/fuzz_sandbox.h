#pragma once
// Shared pieces of the installer's and the uninstaller's fuzz targets: a home of this process
// with HOME, XDG_* and TMPDIR pointed into it, folder snapshots to prove that nothing outside
// was touched, and an abort that says which promise broke.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace tvxfuzz {

namespace fs = std::filesystem;

[[noreturn]] inline void Broken(const char* promise, const std::string& detail = {}) {
  std::fprintf(stderr, "BROKEN PROMISE: %s %s\n", promise, detail.c_str());
  std::abort();
}

inline void Check(bool condition, const char* promise, const std::string& detail = {}) {
  if (!condition)
    Broken(promise, detail);
}

// Type, mode and bytes of every entry below a folder, links as links.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot TakeSnapshot(const fs::path& root) {
  Snapshot out;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(root, ec)))
    return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::path& p = it->path();
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0)
      continue;
    std::string what = std::to_string(st.st_mode) + ":";
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(p, std::ios::binary);
      what.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (S_ISLNK(st.st_mode)) {
      what += fs::read_symlink(p, ec).string();
    }
    out[fs::relative(p, root, ec).string()] = what;
  }
  return out;
}

inline void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The process's own sandbox under $TMPDIR, with the home and system folders the programs use
// pointed into it, and the one application object Qt wants. Made once per process.
inline const fs::path& Sandbox() {
  static const fs::path root = [] {
    const char* tmp = std::getenv("TMPDIR");
    fs::path p = fs::path(tmp && *tmp ? tmp : "/tmp") / ("tvxfuzz-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(p, ec);
    fs::create_directories(p / "tmp");
    const std::pair<const char*, const char*> vars[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_CONFIG_DIRS", "etc/xdg"},
        {"XDG_DATA_DIRS", "usr/share"},
        {"XDG_RUNTIME_DIR", "run"},
        {"TVX_PROGRAM_FILES", "opt"},
        {"TMPDIR", "tmp"}};
    for (const auto& [var, rel] : vars) {
      fs::create_directories(p / rel);
      ::setenv(var, (p / rel).c_str(), 1);
    }
    fs::permissions(p / "run", fs::perms::owner_all, ec);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(Sandbox(), ignored);
    });
    return p;
  }();
  return root;
}

inline QString Q(const fs::path& p) {
  return QString::fromStdString(p.string());
}

}  // namespace tvxfuzz
