#pragma once
// DLL registration in place of regsvr32: Linux has no component registry, so registering a
// library only records it in the settings (and unregistering removes the record). Each call
// answers whether it worked.
#include "platform/settings_store.h"

#include <QString>

namespace tvx {

enum class DllStatus { Ok, Missing, WriteFailed };

class DllRegistration {
 public:
  DllRegistration(SettingsStore& settings, SettingsRoot root) : settings_(settings), root_(root) {}

  // Records the library; a path that is no file is refused.
  DllStatus registerServer(const QString& path);
  DllStatus unregisterServer(const QString& path);
  bool isRegistered(const QString& path) const;

  static QString recordKey(const QString& path);

 private:
  SettingsStore& settings_;
  SettingsRoot root_;
};

}  // namespace tvx
