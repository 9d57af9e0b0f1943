#pragma once
// Points HOME and the XDG variables at a fresh temporary folder for one test, so nothing
// touches the real home folder, /etc or the real runtime folder.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tvx::test {

class TempEnv {
 public:
  TempEnv() {
    for (const char* v : kVars) {
      const char* old = std::getenv(v);
      saved_[v] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    const QString root = dir_.path();
    set("HOME", root + "/home");
    set("XDG_CONFIG_HOME", root + "/home/.config");
    set("XDG_DATA_HOME", root + "/home/.local/share");
    set("XDG_CACHE_HOME", root + "/home/.cache");
    set("XDG_CONFIG_DIRS", root + "/etc/xdg:" + root + "/etc/other");
    set("XDG_RUNTIME_DIR", root + "/run");
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  ~TempEnv() {
    for (const auto& [k, v] : saved_) {
      if (v)
        ::setenv(k.c_str(), v->c_str(), 1);
      else
        ::unsetenv(k.c_str());
    }
  }
  // Also the shared data folders and the machine's program folder, for code that installs.
  void isolateSystemFolders() {
    set("XDG_DATA_DIRS", dir_.path() + "/usr/share:" + dir_.path() + "/usr/local/share");
    set("TVX_PROGRAM_FILES", dir_.path() + "/opt");
  }
  QString path() const { return dir_.path(); }
  QString path(const QString& rel) const { return dir_.path() + "/" + rel; }
  void set(const char* var, const QString& value) {
    QDir().mkpath(value.section(':', 0, 0));
    ::setenv(var, value.toLocal8Bit().constData(), 1);
  }

 private:
  static constexpr const char* kVars[] = {"HOME",           "XDG_CONFIG_HOME",  "XDG_DATA_HOME",
                                          "XDG_CACHE_HOME", "XDG_CONFIG_DIRS",  "XDG_RUNTIME_DIR",
                                          "XDG_DATA_DIRS",  "TVX_PROGRAM_FILES"};
  QTemporaryDir dir_;
  std::map<std::string, std::optional<std::string>> saved_;
};

// The test program's one application object (App: QCoreApplication or a
// subclass), made on the first call and kept until the program ends.
template <typename App>
void ensureApplication() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static App app(argc, argv);
}

// Owns the test program's application object and deletes it before the program's static
// objects go: a window shown in a test leaves devices that must not outlive the application.
template <typename App>
class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<App>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<App> app_;
};

// Limits the size of files this process writes while it lives, so a write fails part way; a
// limit stops root too, where permissions do not.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    small.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  bool ok_ = false;
};

inline void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(path.section('/', 0, -2));
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace tvx::test
