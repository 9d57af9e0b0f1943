/*
 * Resolves each standard location from HOME and the XDG_* variables at the moment of the call,
 * falling back to fixed paths when a variable is unset, empty or relative. homeFolder, configHome
 * and dataHome are the bases: the program's own folders are fixed names joined under them. The
 * desktop and documents folders are read from user-dirs.dirs under configHome. Most answers pass
 * through QDir::cleanPath, so callers can compare them as strings.
 */
#include "platform/places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace tvx::Places {
namespace {

QString env(const char* name) {
  return QString::fromLocal8Bit(qgetenv(name));
}

// XDG says relative paths in these variables are invalid and must be ignored.
QString absoluteEnv(const char* name) {
  const QString v = env(name);
  // An empty or relative value comes back empty, which each caller treats as unset: HOME="home/me"
  // gives empty, so homeFolder falls back to QDir::homePath().
  return (!v.isEmpty() && QDir::isAbsolutePath(v)) ? QDir::cleanPath(v) : QString();
}

// The first absolute entry of a ":"-separated folder list; relative entries are invalid there.
QString firstAbsoluteEntry(const char* name, const QString& fallback) {
  // SkipEmptyParts drops the gaps between doubled colons, so XDG_DATA_DIRS="share::/usr/share"
  // yields "/usr/share". When no entry is absolute, the fallback is used.
  const QStringList dirs = env(name).split(QLatin1Char(':'), Qt::SkipEmptyParts);
  for (const QString& d : dirs)
    if (QDir::isAbsolutePath(d))
      return QDir::cleanPath(d);
  return fallback;
}

QString joined(const QString& folder, const QString& name) {
  // cleanPath collapses doubled slashes and dots, so "/home/me/" joined with "Desktop" gives
  // "/home/me/Desktop".
  return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

// One entry of user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop". Only "$HOME/..." and
// absolute paths are valid there.
QString userDir(const char* key, const QString& fallbackName) {
  const QString home = homeFolder();
  QFile f(joined(configHome(), QStringLiteral("user-dirs.dirs")));
  // A missing file has size 0 and then fails to open. A file of 64 KiB or more is not read at all.
  // In both cases the fallback under home is used.
  if (f.size() < 65536 && f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    const QString prefix = QLatin1String(key) + QLatin1Char('=');
    while (!f.atEnd()) {
      const QString line = QString::fromUtf8(f.readLine()).trimmed();
      if (!line.startsWith(prefix))
        continue;
      QString v = line.mid(prefix.size());
      // Only a value wrapped in double quotes counts. An unquoted line is skipped, and a later
      // line with the same key can still match.
      if (v.size() < 2 || !v.startsWith(QLatin1Char('"')) || !v.endsWith(QLatin1Char('"')))
        continue;
      v = v.mid(1, v.size() - 2);
      if (v.startsWith(QLatin1String("$HOME"))) {
        // "$HOME" is five characters. "$HOME/Desktop" leaves "/Desktop" and gives home +
        // "/Desktop". "$HOMEDIR" leaves "DIR", which matches neither case, so the search goes on.
        const QString rest = v.mid(5);
        if (rest.isEmpty())
          return home;
        if (rest.startsWith(QLatin1Char('/')))
          return QDir::cleanPath(home + rest);
      } else if (QDir::isAbsolutePath(v)) {
        return QDir::cleanPath(v);
      }
    }
  }
  // Reached when the file is missing or too large, or when no line for the key holds a usable
  // value.
  return joined(home, fallbackName);
}

}  // namespace

QString homeFolder() {
  const QString h = absoluteEnv("HOME");
  return h.isEmpty() ? QDir::homePath() : h;
}

QString configHome() {
  const QString v = absoluteEnv("XDG_CONFIG_HOME");
  return v.isEmpty() ? joined(homeFolder(), QStringLiteral(".config")) : v;
}

QString dataHome() {
  const QString v = absoluteEnv("XDG_DATA_HOME");
  return v.isEmpty() ? joined(homeFolder(), QStringLiteral(".local/share")) : v;
}

QString firstConfigDir() {
  return firstAbsoluteEntry("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
}

QString firstDataDir() {
  return firstAbsoluteEntry("XDG_DATA_DIRS", QStringLiteral("/usr/local/share"));
}

QString runtimeFolder() {
  const QString v = absoluteEnv("XDG_RUNTIME_DIR");
  if (!v.isEmpty()) {
    const QFileInfo fi(v);
    // The folder is used only if it is a folder owned by the real user id; otherwise the temp
    // folder stands in.
    if (fi.isDir() && fi.ownerId() == ::getuid())
      return v;
  }
  return QDir::cleanPath(QDir::tempPath());
}

QString desktopFolder() {
  return userDir("XDG_DESKTOP_DIR", QStringLiteral("Desktop"));
}
QString documentsFolder() {
  return userDir("XDG_DOCUMENTS_DIR", QStringLiteral("Documents"));
}

QString startMenuFolder() {
  return joined(dataHome(), QStringLiteral("applications"));
}

QString programFilesFolder() {
  const QString v = absoluteEnv("TVX_PROGRAM_FILES");
  return v.isEmpty() ? QStringLiteral("/opt") : v;
}

QString commonDataFolder() {
  return joined(firstDataDir(), QStringLiteral("tarvix"));
}

QString programFolder() {
  // applicationDirPath needs an application object. Without one, the kernel's link to the running
  // executable gives the folder.
  if (QCoreApplication::instance())
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
  const QFileInfo exe(QStringLiteral("/proc/self/exe"));
  return QDir::cleanPath(QFileInfo(exe.symLinkTarget()).absolutePath());
}

QString userConfigFolder() {
  return joined(configHome(), QStringLiteral("tarvix"));
}
QString machineConfigFolder() {
  return joined(firstConfigDir(), QStringLiteral("tarvix"));
}
QString userDataFolder() {
  return joined(dataHome(), QStringLiteral("tarvix"));
}
QString simfileFolder() {
  return joined(userDataFolder(), QStringLiteral("Simfile"));
}
QString defaultFolder() {
  return joined(userDataFolder(), QStringLiteral("Default"));
}
QString tempFolder() {
  return joined(userDataFolder(), QStringLiteral("temp"));
}

QString findCaseInsensitive(const QString& folder, const QString& name) {
  // An empty name, or one with a slash that would name something below or outside `folder`,
  // matches nothing.
  if (name.isEmpty() || name.contains(QLatin1Char('/')))
    return {};
  const QDir dir(folder);
  // The exact name is tried first, so it wins over any entry that differs only in case.
  if (QFileInfo::exists(dir.filePath(name)))
    return dir.filePath(name);
  const QStringList entries =
      dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QString& e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0)
      return dir.filePath(e);
  return {};
}

}  // namespace tvx::Places
