/*
 * Loads and saves the desktop's options as text values under sections of one settings key for the
 * current user, converting them to and from DeskSettings. Numbers and flags are stored as decimal
 * text, with flags stored as 1 or 0. LoadSettings falls back to defaults for values that are
 * missing, not numbers, or out of range.
 */
#include "desktop/desk_settings.h"

#include "platform/places.h"
#include "platform/settings_store.h"
#include "ui/texts.h"

#include <QDir>

namespace tvx {

namespace {

const QString& Key() {
  // Built once on first use and shared by every section path.
  static const QString key = QString::fromLatin1(kSettingsKey);
  return key;
}

QString Section(const char* section) {
  return SettingsStore::join(Key(), QString::fromLatin1(section));
}

// Integers are decimal text; anything else counts as absent.
int ReadInt(const SettingsStore& store, const char* section, const char* name, int fallback) {
  const auto text =
      store.readText(SettingsRoot::CurrentUser, Section(section), QString::fromLatin1(name));
  if (!text)
    return fallback;
  bool ok = false;
  // Surrounding blanks are allowed: "7 " reads as 7, while "yes" gives the fallback.
  const int v = text->trimmed().toInt(&ok);
  return ok ? v : fallback;
}

bool ReadBool(const SettingsStore& store, const char* section, const char* name, bool fallback) {
  // Any non-zero number is true; the fallback goes in as 1 or 0.
  return ReadInt(store, section, name, fallback ? 1 : 0) != 0;
}

void WriteText(SettingsStore& store, const char* section, const char* name, const QString& v) {
  store.writeText(SettingsRoot::CurrentUser, Section(section), QString::fromLatin1(name), v);
}

}  // namespace

QString DefaultExportFolder() {
  // The trailing separator lets callers append a file name directly.
  return QDir(Places::desktopFolder()).filePath(QStringLiteral("Export - Tarvix CAD for Palm")) +
         QDir::separator();
}

DeskSettings LoadSettings(SettingsStore& store) {
  store.createKey(SettingsRoot::CurrentUser, Key());
  DeskSettings s;
  s.LayersOnly = ReadBool(store, "CADTOHH", "layers", true);
  s.ExportFormat = ReadInt(store, "HHTOCAD", "DWGDXF", 2);
  // A format or version outside the dialog's choices would reach the
  // converter as a wrong code: take the default instead.
  if (s.ExportFormat < 0 || s.ExportFormat > 2)
    s.ExportFormat = 2;
  s.ExportVersion = ReadInt(store, "HHTOCAD", "Version", 8);
  if (s.ExportVersion < 0 || s.ExportVersion >= kExportVersionCount)
    s.ExportVersion = 8;
  // A stored but empty Dir stays empty, and then no folder is created below.
  s.ExportFolder =
      store.readText(SettingsRoot::CurrentUser, Section("HHTOCAD"), QStringLiteral("Dir"))
          .value_or(DefaultExportFolder());
  s.ShowSimulatorNotice = ReadBool(store, "Simulator", "check", true);
  if (!s.ExportFolder.isEmpty())
    QDir().mkpath(s.ExportFolder);
  return s;
}

void SaveSettings(SettingsStore& store, const DeskSettings& s) {
  WriteText(store, "CADTOHH", "layers", s.LayersOnly ? QStringLiteral("1") : QStringLiteral("0"));
  WriteText(store, "HHTOCAD", "DWGDXF", QString::number(s.ExportFormat));
  WriteText(store, "HHTOCAD", "Version", QString::number(s.ExportVersion));
  WriteText(store, "HHTOCAD", "Dir", s.ExportFolder);
  WriteText(store, "Simulator", "check",
            s.ShowSimulatorNotice ? QStringLiteral("1") : QStringLiteral("0"));
}

int LoadUserAccess(const SettingsStore& store) {
  // With no stored value, the position is 0.
  return ReadInt(store, "User", "Access", 0);
}

void SaveUserAccess(SettingsStore& store, int position) {
  WriteText(store, "User", "Access", QString::number(position));
}

}  // namespace tvx
