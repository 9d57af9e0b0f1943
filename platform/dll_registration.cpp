/*
 * Keeps one settings key per library under the given root, holding the library's cleaned path.
 */
#include "platform/dll_registration.h"

#include <QDir>
#include <QFileInfo>

namespace tvx {

// Example: /opt/a/../b\c.so is cleaned to /opt/b\c.so, then its backslash becomes a slash, giving
// the key suffix /opt/b/c.so.
QString DllRegistration::recordKey(const QString& path) {
  // One key per library; "\" separates key names, so it cannot stand in a path's key.
  QString name = QDir::cleanPath(path);
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return QStringLiteral("Software\\Tarvix\\Registered Libraries\\") + name;
}

DllStatus DllRegistration::registerServer(const QString& path) {
  if (!QFileInfo(path).isFile())
    return DllStatus::Missing;
  // The cleaned path is stored as the key's default, unnamed value.
  const SettingsStatus s =
      settings_.writeText(root_, recordKey(path), QString(), QDir::cleanPath(path));
  return s == SettingsStatus::Ok ? DllStatus::Ok : DllStatus::WriteFailed;
}

DllStatus DllRegistration::unregisterServer(const QString& path) {
  const SettingsStatus s = settings_.deleteKey(root_, recordKey(path));
  // Removing a record that does not exist reports Missing.
  if (s == SettingsStatus::NotFound)
    return DllStatus::Missing;
  return s == SettingsStatus::Ok ? DllStatus::Ok : DllStatus::WriteFailed;
}

bool DllRegistration::isRegistered(const QString& path) const {
  return settings_.keyExists(root_, recordKey(path));
}

}  // namespace tvx
