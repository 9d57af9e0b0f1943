/*
 * Lays out, in a temporary environment, the files and settings an installation leaves, so
 * uninstall tests can open and run a removal against them. Installation computes its paths from
 * Places. Its helpers write files into the product folder, the language file, the update folder
 * with its settings record, the install-root word and the log. open() then passes the log path and
 * the settings store to OpenUninstall. Tests call the helpers first and open() last, so the
 * uninstall sees the finished layout.
 */
#pragma once
// A small installation laid out as the install run leaves one: files, folders, menu entries,
// settings keys, the language file and the install log, in a temporary home.
#include "engine/language.h"
#include "maintenance/uninstall/uninstall_start.h"
#include "maintenance/update/tests/folder_snapshot.h"
#include "platform/places.h"
#include "platform/settings_store.h"
#include "platform/tests/test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <sys/stat.h>
#include <map>
#include <string>

namespace tvx::test {

inline constexpr char kProduct[] = "Tarvix CAD for Palm";

// Setup texts the uninstaller shows, with "@" standing for the product.
inline QByteArray UninstallLanguageFile() {
  // Each pair is a message id and its text; the ids match those the window test and the
  // shipped-language test read back.
  const std::pair<int, const char*> texts[] = {
      {0, ""},
      {0, ""},
      {2, "Uninstall file corrupted!"},
      {21, "Cancel"},
      {23, "Finish"},
      {80, "Check before continuing the the uninstalling."},
      {81, "Are you sure that you want to remove @ from the computer?"},
      {82, "Remove"},
      {83, "Uninstalling successfully completed!"},
      {84, "It was not possible to complete the uninstalling!"},
      {85, "Uninstall"},
      {86, "Also remove my drawings and settings"},
      {10000, "123456789012345678901234567890123456789012345678901234567890"}};
  QByteArray out;
  for (const auto& [id, text] : texts) {
    LanguageText record;
    // Each record is built by MakeLanguageRecord and serialised by EncodeLanguageRecord; the file
    // is those records appended in table order.
    MakeLanguageRecord(static_cast<std::uint16_t>(id), text, 0, record);
    const LanguageRecordBytes bytes = EncodeLanguageRecord(record);
    out.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  }
  return out;
}

// A menu or desktop entry as the installer writes one: it starts a program of `folder`.
inline QByteArray EntryStarting(const QString& folder, const QString& program = "tvxdesk") {
  // Exec quotes the full program path and Path names the folder. For example,
  // EntryStarting("/opt/p") gives Exec="/opt/p/tvxdesk" and Path=/opt/p. The removal judges a
  // desktop entry as its own by what it starts.
  return "[Desktop Entry]\nType=Application\nName=" + program.toUtf8() + "\nExec=\"" +
         (folder + "/" + program).toUtf8() + "\"\nPath=" + folder.toUtf8() + "\n";
}

class Installation {
 public:
  // The log is named after the product inside the product folder, e.g. "<userData>/Tarvix CAD for
  // Palm/Tarvix CAD for Palm.ini".
  Installation()
      : inst(Places::userDataFolder() + "/" + kProduct),
        update(Places::userDataFolder() + "/Update"),
        applications(Places::dataHome() + "/applications"),
        desktop(Places::desktopFolder()),
        logPath(inst + "/" + kProduct + ".ini") {
    // The standard folders exist before any installation.
    QDir().mkpath(applications);
    QDir().mkpath(desktop);
  }

  // Returns the full path so a test can write it into the log, e.g. as a service program.
  QString file(const QString& rel, const QByteArray& bytes = "data") {
    const QString path = inst + "/" + rel;
    writeFile(path, bytes);
    return path;
  }
  void language() { writeFile(inst + "/instlng.lce", UninstallLanguageFile()); }
  void updateFolder() {
    writeFile(update + "/tvxremove", "program");
    writeFile(update + "/instlng.lce", UninstallLanguageFile());
    // Records where the update folder is, under the family's Update key.
    settings.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update",
                       QStringLiteral("Diret\u00f3rio"), update);
  }
  // The default word is the one UninstallRun reads as the user's own root; 0x80000002 would make
  // it use the machine's root.
  void installRoot(std::uint32_t word = 0x80000001) {
    settings.writeBinary32(SettingsRoot::CurrentUser, QString("Software\\Tarvix\\") + kProduct,
                           "HKEY", word);
  }
  void log(const QString& text) { writeFile(logPath, text.toUtf8()); }

  UninstallStart open(const QString& programFolder = QString()) {
    return OpenUninstall(logPath, programFolder, settings);
  }

  // Declared first, so it is constructed before settings and before the initialisers that read
  // Places.
  TempEnv env;
  SettingsStore settings;
  QString inst;
  QString update;
  QString applications;
  QString desktop;
  QString logPath;
};

}  // namespace tvx::test
