#pragma once
// An installer in a temporary home: rules, the built language files, a private folder, and
// payloads made by appending a ZIP to a copy of a small program.
#include "platform/tests/test_env.h"
#include "platform/tests/zip_maker.h"
#include "setup/install_start.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace tvx::setup::test {

using tvx::test::readFile;
using tvx::test::TempEnv;
using tvx::test::writeFile;

inline constexpr char kProduct[] = "Tarvix CAD for Palm";

// A rules file as the package ships one, cut to what the pages use.
inline QByteArray Rules(bool palm, const QByteArray& name = kProduct) {
  return "[Principal]\nNome=" + name + "\nPrinc=tvxdesk\nDir=" + name + "\nIni=" + name +
         "\nVer=2.0.4.3\nPastaIni=Tarvix\nClass=TFordeskmain\nPalm=" +
         (palm ? QByteArray("True") : QByteArray("False")) + "\nReboot=0\n";
}

inline const QStringList kLanguageFiles = {"InstRecENG.lce", "InstRecESP.lce", "InstrecPT.lce"};

// A home, a machine folder and $TMPDIR of its own; TMPDIR is restored afterwards.
class InstallerHome {
 public:
  InstallerHome() {
    env.isolateSystemFolders();
    const char* old = std::getenv("TMPDIR");
    oldTmp_ = old ? QByteArray(old) : QByteArray();
    hadTmp_ = old != nullptr;
    tmp = env.path("tmp");
    env.set("TMPDIR", tmp);
  }
  ~InstallerHome() {
    if (hadTmp_)
      ::setenv("TMPDIR", oldTmp_.constData(), 1);
    else
      ::unsetenv("TMPDIR");
  }

  // What $TMPDIR holds: empty once an installer has ended.
  QStringList tmpEntries() const {
    return QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  // A start-up as StartInstaller leaves it, without the payload: the language files and the
  // rules in a private folder.
  InstallerStart start(const QByteArray& rules, const QStringList& users = {},
                       bool hotSync = false) {
    InstallerStart s;
    s.status = StartStatus::Ready;
    s.temp = PrivateTempFolder::make();
    InstallState& state = s.state;
    state.tempFolder = s.temp->path();
    for (const QString& name : kLanguageFiles)
      QFile::copy(QStringLiteral(TVX_DIST_DIR "/") + name, state.tempFolder + u'/' + name);
    const QString rulePath = state.tempFolder + QStringLiteral("/defregtvx.ini");
    writeFile(rulePath, rules);
    state.ruleFile = std::make_shared<InstallRuleFile>(rulePath);
    state.rootFolder = env.path("home/.local/share/tarvix");
    state.groupName = state.ruleFile->values().groupName;
    state.handheld = state.ruleFile->values().handheld;
    state.syncRunning = hotSync;
    s.handheldUsers = users;
    return s;
  }

  TempEnv env;
  QString tmp;

 private:
  QByteArray oldTmp_;
  bool hadTmp_ = false;
};

// `program`'s bytes with a ZIP of `entries` appended, as the package build makes the installer.
inline bool MakePayload(const QString& out, const std::vector<tvx::test::ZipItem>& entries,
                        const QString& program) {
  QFile::remove(out);
  if (!QFile::copy(program, out))
    return false;
  QFile f(out);
  return f.open(QIODevice::Append) && f.write(tvx::test::MakeZip(entries)) > 0;
}

// The entries an installer needs to start: the rules and the language files.
inline std::vector<tvx::test::ZipItem> StartEntries(const QByteArray& rules) {
  std::vector<tvx::test::ZipItem> entries{{"defregtvx.ini", rules}};
  for (const QString& name : kLanguageFiles)
    entries.emplace_back(name.toUtf8(), readFile(QStringLiteral(TVX_DIST_DIR "/") + name));
  return entries;
}

// A payload with programs and a folder beside the start entries.
inline std::vector<tvx::test::ZipItem> SmallSuite(const QByteArray& rules) {
  std::vector<tvx::test::ZipItem> entries = StartEntries(rules);
  entries.emplace_back("tvxdesk", "#!/bin/sh\n", 0100755);
  entries.emplace_back("Language/English.lce", "texts");
  entries.emplace_back("tvxremove", "#!/bin/sh\n", 0100755);
  return entries;
}

}  // namespace tvx::setup::test
