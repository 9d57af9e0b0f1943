#pragma once
// HOME and the XDG folders inside one folder, set before the application object exists, so a
// whole test program or benchmark never touches the real home or /etc.
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>

namespace tvx::test {

inline void RedirectHomeAndXdg(const QString& root) {
  for (const char* sub : {"home", "config", "data", "configdirs", "runtime", "cache"})
    QDir(root).mkpath(QString::fromLatin1(sub));
  QFile::setPermissions(root + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("HOME", qPrintable(root + QStringLiteral("/home")), 1);
  setenv("XDG_CONFIG_HOME", qPrintable(root + QStringLiteral("/config")), 1);
  setenv("XDG_DATA_HOME", qPrintable(root + QStringLiteral("/data")), 1);
  setenv("XDG_CONFIG_DIRS", qPrintable(root + QStringLiteral("/configdirs")), 1);
  setenv("XDG_RUNTIME_DIR", qPrintable(root + QStringLiteral("/runtime")), 1);
  setenv("XDG_CACHE_HOME", qPrintable(root + QStringLiteral("/cache")), 1);
  unsetenv("XDG_DESKTOP_DIR");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace tvx::test
