#pragma once
// Records a handheld sync root and its users in the user settings, as the sync software would.
#include "platform/handheld_sync.h"
#include "platform/settings_store.h"

#include <QList>
#include <QPair>
#include <QString>

namespace tvx::test {

// Each user with its own folder below the root; a null folder leaves it to the user name.
inline void RecordSyncUsers(const QString& root, const QList<QPair<QString, QString>>& users) {
  const QString core = QString::fromLatin1(HandheldSync::kCoreKey);
  SettingsStore s;
  s.writeText(SettingsRoot::CurrentUser, core, "Path", root);
  s.writeText(SettingsRoot::CurrentUser, core, "UserCount", QString::number(users.size()));
  for (int i = 0; i < users.size(); ++i) {
    s.writeText(SettingsRoot::CurrentUser, core, "User" + QString::number(i), users[i].first);
    if (!users[i].second.isNull())
      s.writeText(SettingsRoot::CurrentUser, core, "UserFolder" + QString::number(i),
                  users[i].second);
  }
}

}  // namespace tvx::test
