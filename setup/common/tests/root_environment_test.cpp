// What the installer, the updater and the uninstaller keep of the environment they are given,
// looked at in a child process that resets it as each program does first thing.
#include "setup/common/caller_environment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace tvx::setup {
namespace {

using Environment = std::map<std::string, std::string>;

constexpr uid_t kOtherUser = 65534;

// `given` and nothing else, reset by a child that is `user` through and through; what the child
// ends with, or nothing when it could not tell.
std::optional<Environment> AfterReset(const Environment& given, uid_t user) {
  int fds[2];
  if (::pipe(fds) != 0)
    return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0)
    return std::nullopt;
  if (pid == 0) {
    ::close(fds[0]);
    bool ok = ::clearenv() == 0;
    for (const auto& [name, value] : given)
      ok = ok && ::setenv(name.c_str(), value.c_str(), 1) == 0;
    if (user != 0)
      ok = ok && ::setresgid(user, user, user) == 0 && ::setresuid(user, user, user) == 0;
    ok = ok && UseRootsOwnEnvironment() == EnvironmentStatus::Ready;
    std::string all;
    for (char** entry = environ; entry && *entry; ++entry)
      all.append(*entry).push_back('\0');
    for (size_t done = 0; ok && done < all.size();) {
      const ssize_t n = ::write(fds[1], all.data() + done, all.size() - done);
      ok = n > 0;
      done += ok ? static_cast<size_t>(n) : 0;
    }
    ::_exit(ok ? 0 : 1);
  }
  ::close(fds[1]);
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    all.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  Environment out;
  for (size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1) {
    const std::string entry = all.substr(start, end - start);
    const size_t equals = entry.find('=');
    out[entry.substr(0, equals)] = equals == std::string::npos ? "" : entry.substr(equals + 1);
  }
  return out;
}

// Root keeps these as they were.
const Environment kKept = {
    {"DISPLAY", ":1"},
    {"WAYLAND_DISPLAY", "wayland-0"},
    {"XAUTHORITY", "/home/someone/.Xauthority=odd"},
    {"XDG_SESSION_TYPE", "x11"},
    {"QT_QPA_PLATFORM", "offscreen"},
    {"LANG", "pt_BR.UTF-8"},
    {"LANGUAGE", "pt_BR:pt"},
    {"LC_ALL", "pt_BR.UTF-8"},
    {"LC_TIME", "C"},
    {"TZ", "America/Sao_Paulo"},
    {"TERM", "xterm"},
    {"HOME", "/home/someone"},
    {"XDG_CONFIG_HOME", "/home/someone/.config"},
    {"XDG_DATA_HOME", "/home/someone/.local/share"},
    {"XDG_CACHE_HOME", "/home/someone/.cache"},
    {"XDG_RUNTIME_DIR", "/run/user/1000"},
    {"XDG_CONFIG_DIRS", "/etc/xdg"},
    {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
    {"TMPDIR", "/tmp"},
    {"TVX_PROGRAM_FILES", "/opt"},
};

// Root drops these: each would have it load or run something of the caller's.
const Environment kDropped = {
    {"QT_PLUGIN_PATH", "/home/someone/plugins"},
    {"QT_QPA_PLATFORM_PLUGIN_PATH", "/home/someone/plugins/platforms"},
    {"QT_QPA_PLATFORMTHEME", "marker"},
    {"QML2_IMPORT_PATH", "/home/someone/qml"},
    {"GTK_PATH", "/home/someone/gtk"},
    {"GTK_MODULES", "marker"},
    {"GIO_EXTRA_MODULES", "/home/someone/gio"},
    {"GCONV_PATH", "/home/someone/gconv"},
    {"BASH_ENV", "/home/someone/.bashrc"},
    {"LD_LIBRARY_PATH", "/home/someone/lib"},
    {"LD_PRELOAD", "/home/someone/lib/libmarker.so"},
    {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
    {"LCX", "not a locale variable"},
    {"PATH", "/home/someone/bin:/usr/bin"},
};

TEST(RootEnvironment, RootKeepsTheDisplayTheLocaleAndTheFoldersAndTheSystemsPath) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "root's reset is tried: run the tests as root to check it";
  Environment given = kKept;
  given.insert(kDropped.begin(), kDropped.end());
  Environment expected = kKept;
  expected["PATH"] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

  const struct {
    const char* caller;
    uid_t user;
    const Environment& expected;
  } cases[] = {
      {"root", 0, expected},
      {"another user", kOtherUser, given},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller);
    EXPECT_EQ(AfterReset(given, c.user), c.expected);
  }
  // Root without any PATH still finds the system's helpers.
  EXPECT_EQ(AfterReset({{"HOME", "/root"}}, 0),
            (Environment{{"HOME", "/root"}, {"PATH", expected["PATH"]}}));
}

}  // namespace
}  // namespace tvx::setup
