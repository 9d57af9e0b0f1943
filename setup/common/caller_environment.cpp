#include "setup/common/caller_environment.h"

#include "platform/places.h"
#include "platform/settings_store.h"
#include "platform/trusted_folder.h"

#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace tvx::setup {
namespace {

// Whether `folder`, or where it would be made, is in this user's hands alone: the walk follows
// only the user's or root's links and judges where they lead. `strictLast`: the folder itself
// may not be shared (the temporary folder may be, as /tmp is).
bool IsTrusted(const QString& folder, uid_t user, bool strictLast) {
  WalkRules rules;
  rules.lastMayBeShared = !strictLast;
  const TrustedFolder judged = OpenTrustedFolder(QDir::cleanPath(folder), user, rules);
  return judged.verdict != FolderTrust::OwnedByAnother &&
         judged.verdict != FolderTrust::WritableByOthers;
}

// What root keeps of a caller's environment: where to show and in which language, and the
// folders the programs act in, which ForeignHomeFolder judges before anything is read there.
bool RootKeeps(std::string_view name) {
  static constexpr std::string_view kKept[] = {
      // The display and the language.
      "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM", "LANG",
      "LANGUAGE", "TZ", "TERM",
      // The folders.
      "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
      "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "TMPDIR", "TVX_PROGRAM_FILES"};
  return std::ranges::find(kKept, name) != std::end(kKept) || name.starts_with("LC_");
}

// Helpers started by name are looked for here alone.
constexpr char kSystemPath[] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

}  // namespace

void UseOwnModes() {
  ::umask(022);
}

EnvironmentStatus UseRootsOwnEnvironment() {
  if (::geteuid() != 0)
    return EnvironmentStatus::Ready;
  std::vector<std::pair<std::string, std::string>> kept;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const size_t equals = text.find('=');
    if (equals != std::string_view::npos && RootKeeps(text.substr(0, equals)))
      kept.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  }
  // Rebuilt from nothing, so no entry is left behind, not even one without a usable name.
  if (::clearenv() != 0)
    return EnvironmentStatus::Failed;
  // A name given twice keeps its first value, the one getenv answered.
  for (const auto& [name, value] : kept) {
    if (::setenv(name.c_str(), value.c_str(), 0) != 0)
      return EnvironmentStatus::Failed;
  }
  return ::setenv("PATH", kSystemPath, 1) == 0 ? EnvironmentStatus::Ready
                                               : EnvironmentStatus::Failed;
}

QString ForeignHomeFolder() {
  const uid_t user = ::geteuid();
  struct Named {
    const char* variable;
    QString folder;
    bool strict;
  };
  auto set = [](const char* name) { return QString::fromLocal8Bit(qgetenv(name)); };
  const Named folders[] = {
      {"HOME", Places::homeFolder(), true},
      {"XDG_CONFIG_HOME", Places::configHome(), true},
      {"XDG_DATA_HOME", Places::dataHome(), true},
      {"XDG_CACHE_HOME", set("XDG_CACHE_HOME"), true},
      {"XDG_RUNTIME_DIR", set("XDG_RUNTIME_DIR"), true},
      {"XDG_CONFIG_DIRS", Places::firstConfigDir(), true},
      {"XDG_DATA_DIRS", Places::firstDataDir(), true},
      // Private files are made there by name and read back by it.
      {"TMPDIR", QDir::tempPath(), false},
      // The machine's programs go below it, into folders made there one at a time.
      {"TVX_PROGRAM_FILES", Places::programFilesFolder(), false},
  };
  for (const Named& named : folders) {
    if (QDir::isAbsolutePath(named.folder) && !IsTrusted(named.folder, user, named.strict))
      return QString::fromLatin1(named.variable);
  }
  return {};
}

QString ForeignHomeText(const QString& variable, const QString& program) {
  // Both keep root's own environment; `sudo -E` and a plain `su` keep the caller's.
  return variable + QStringLiteral(" belongs to another user; start the ") + program +
         QStringLiteral(" from a root login shell (su -) or with sudo without -E");
}

QString ForeignSettingsPlace() {
  const SettingsStore own;
  const SettingsStore machine = SettingsStore::forTheMachine();
  struct Root {
    const SettingsStore* store;
    SettingsRoot root;
  };
  std::vector<Root> roots{{&own, SettingsRoot::CurrentUser}, {&own, SettingsRoot::ClassesRoot}};
  if (::geteuid() == 0)
    roots.insert(roots.end(),
                 {{&machine, SettingsRoot::LocalMachine}, {&machine, SettingsRoot::ClassesRoot}});
  for (const Root& r : roots) {
    if (const QString place = r.store->foreignPlace(r.root); !place.isEmpty())
      return place;
  }
  return {};
}

QString ForeignSettingsText(const QString& place, const QString& program) {
  return QStringLiteral("settings another user controls are not used (") + place +
         QStringLiteral("); the ") + program + QStringLiteral(" does not run with them");
}

}  // namespace tvx::setup
