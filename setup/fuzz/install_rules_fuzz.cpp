// libFuzzer target: any bytes as the install rules file ("defregtvx.ini"), read at start-up and
// carried out by the install run in a sandbox with a small payload. "@O" in the input stands for
// a folder outside every place of ours, so inputs keep their meaning from one process to the
// next. Promises: nothing outside our places changes, no settings key of another program is
// removed, every path the log records lies in a place of ours, every parsed entry that passed
// its checks stays below its folder, and nothing outside our folders is registered or run.
#include "platform/associations.h"
#include "platform/dll_registration.h"
#include "platform/places.h"
#include "platform/process_control.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "platform/tests/zip_maker.h"
#include "setup/common/fuzz/fuzz_sandbox.h"
#include "setup/common/install_log.h"
#include "setup/install_rules.h"
#include "setup/install_run.h"
#include "setup/install_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace tvxfuzz;

namespace {

constexpr char kFolderName[] = "Product";

struct Layout {
  fs::path root, home, etc, usr, opt, userData, inst, outside, privateFolder, payload;
};

Layout MakeLayout() {
  Layout l;
  l.root = Sandbox();
  l.home = l.root / "home";
  l.etc = l.root / "etc";
  l.usr = l.root / "usr";
  l.opt = l.root / "opt";
  l.userData = fs::path(tvx::Places::userDataFolder().toStdString());
  l.inst = l.userData / kFolderName;
  l.outside = l.root / "outside";
  l.privateFolder = l.root / "private";
  l.payload = l.root / "payload.zip";
  const std::vector<tvx::test::ZipItem> entries = {
      {"defregtvx.ini", "[Principal]\nNome=P\n"},
      {"tvxdesk", "#!/bin/sh\n", 0100755},
      {"tvxremove", "#!/bin/sh\n", 0100755},
      {"instlng.lce", "texts"},
      {"InstRecENG.lce", "texts"},
      {"Language/English.lce", "texts"},
      {"Help/index.html", "<html></html>"},
      {"lib/library.so", "ELF"},
      {"skin/blue/skin.jpg", "jpeg"}};
  WriteBytes(l.payload, tvx::test::MakeZip(entries).toStdString());
  return l;
}

struct ForeignKey {
  tvx::SettingsRoot root;
  const char* key;
};
const ForeignKey kForeignKeys[] = {
    {tvx::SettingsRoot::CurrentUser, "Software\\Other Vendor\\Kept"},
    {tvx::SettingsRoot::LocalMachine, "Software\\Other Vendor\\Kept"},
};

void Lay(const Layout& l) {
  std::error_code ec;
  for (const fs::path& p : {l.home, l.etc, l.usr, l.opt, l.outside, l.privateFolder})
    fs::remove_all(p, ec);
  for (const fs::path& p : {l.home, l.etc / "xdg", l.usr / "share", l.opt})
    fs::create_directories(p, ec);
  WriteBytes(l.outside / "victim.txt", "precious");
  WriteBytes(l.outside / "sub" / "deep.txt", "precious too");
  fs::create_directories(l.userData, ec);
  tvx::SettingsStore settings;
  for (const ForeignKey& k : kForeignKeys)
    settings.writeText(k.root, QString::fromLatin1(k.key), QStringLiteral("v"),
                       QStringLiteral("1"));
}

bool Inside(const QString& path, const fs::path& folder) {
  return QDir::cleanPath(path).startsWith(Q(folder) + u'/');
}

// Where an installation of ours may put things: the sandbox's home and system folders.
bool InOurPlaces(const QString& path, const Layout& l) {
  return Inside(path, l.home) || Inside(path, l.usr) || Inside(path, l.opt);
}

// The parsers on their own: an entry that passed its checks names only places below its folder.
void CheckParsedEntries(const tvx::IniFile& ini, const Layout& l) {
  const QString inst = Q(l.inst) + u'/';
  const QString update = Q(l.userData / "Update") + u'/';
  const QString appData = Q(l.userData / "P") + u'/';
  for (const QString& section : ini.sections()) {
    for (const QString& key : ini.keys(section)) {
      const QString value = ini.readString(section, key, QString());
      if (section.compare(u"Mover", Qt::CaseInsensitive) == 0) {
        const tvx::setup::MoveRule r = tvx::setup::ParseMoveRule(key, value, inst, update, appData);
        if (r.status == tvx::setup::EntryStatus::Ok) {
          Check(Inside(r.source, l.inst), "a move's source lies in the install folder",
                r.source.toStdString());
          const QString t = r.targetFolder + QStringLiteral("/x");
          Check(Inside(t, l.inst) || Inside(t, l.userData / "Update") || Inside(t, l.userData / "P"),
                "a move's target lies in our folders", r.targetFolder.toStdString());
        }
      } else if (section.compare(u"Registro", Qt::CaseInsensitive) == 0) {
        const tvx::setup::RegistryRule r = tvx::setup::ParseRegistryRule(
            key, value, tvx::SettingsRoot::CurrentUser);
        if (r.status == tvx::setup::EntryStatus::Ok)
          Check(!r.keyPath.isEmpty() && !r.valueName.isEmpty(), "a settings rule names a key");
      } else if (section.compare(u"Atalhos", Qt::CaseInsensitive) == 0) {
        const tvx::setup::ShortcutRule r = tvx::setup::ParseShortcutRule(value);
        Check(!r.flags.isEmpty(), "a shortcut rule has its place flags");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Layout l = MakeLayout();
  Lay(l);
  const Snapshot outside = TakeSnapshot(l.outside);
  QByteArray rules(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  rules.replace("@O", QByteArray::fromStdString(l.outside.string()));
  const fs::path rulePath = l.privateFolder / "defregtvx.ini";
  WriteBytes(rulePath, rules.toStdString());

  tvx::setup::InstallState state;
  state.tempFolder = Q(l.privateFolder);
  state.payload = Q(l.payload);
  state.ruleFile = std::make_shared<tvx::setup::InstallRuleFile>(Q(rulePath));
  if (state.ruleFile->status() == tvx::setup::RulesStatus::BadPalmValue)
    return 0;  // the start-up ends here
  CheckParsedEntries(state.ruleFile->file(), l);
  const tvx::setup::InstallRules& values = state.ruleFile->values();
  state.rootFolder = tvx::Places::userDataFolder();
  state.appDataFolder = Q(l.userData / "P") + u'/';
  state.installFolder = Q(l.inst) + u'/';
  state.groupName = values.groupName;
  state.handheld = values.handheld;
  state.shortcutPlaces = {true, true, true};
  state.installRoot = tvx::SettingsRoot::CurrentUser;

  tvx::SettingsStore settings;
  tvx::FakeProcessControl processes;
  tvx::Associations associations(settings, processes);
  tvx::FakeServices services;
  tvx::DllRegistration dlls(settings, tvx::SettingsRoot::CurrentUser);
  tvx::setup::InstallRun run(state, {settings, associations, services, dlls});
  run.askProductClosed = [] { return false; };
  run.freeBytes = [](const QString&) { return qint64(1) << 40; };
  run.run();

  Check(TakeSnapshot(l.outside) == outside, "nothing outside our places changes");
  // The rules may write any key; none removes one.
  for (const ForeignKey& k : kForeignKeys)
    Check(settings.keyExists(k.root, QString::fromLatin1(k.key)),
          "another program's settings key stays", k.key);
  for (const auto& call : services.calls)
    if (call.verb == u"install" || call.verb == u"uninstall")
      Check(InOurPlaces(call.what, l), "only our programs are installed as services",
            call.what.toStdString());
  for (const auto& call : processes.started)
    Check(InOurPlaces(call.program, l) || !call.program.contains(u'/') ||
              call.program.startsWith(QStringLiteral("/usr/bin/")),
          "only our programs and the system's tools are run", call.program.toStdString());

  const QString logPath = Q(l.inst) + u'/' + values.iniName + QStringLiteral(".ini");
  if (QFileInfo(logPath).isFile() && QFileInfo(logPath).absolutePath() == Q(l.inst)) {
    const tvx::IniFile log(logPath, tvx::IniEncoding::Utf8, tvx::setup::InstallLog::kMaxSize);
    // What the uninstaller acts on: a path outside our places would make
    // every later removal fail.
    const QString files = QStringLiteral("Files");
    for (const QString& key : log.keys(files))
      if (log.readString(files, key, QStringLiteral("1")) == u"1")
        Check(InOurPlaces(key, l), "the log names only files in our places", key.toStdString());
    for (const char* section : {"Atalho", "Dlls"})
      for (const QString& key : log.keys(QString::fromLatin1(section)))
        Check(InOurPlaces(key, l), "the log names only paths in our places",
              std::string(section) + ": " + key.toStdString());
    for (const char* section : {"Dir", "WS"}) {
      for (const QString& key : log.keys(QString::fromLatin1(section))) {
        const QString value = log.readString(QString::fromLatin1(section), key, QString());
        Check(value.isEmpty() || InOurPlaces(value, l),
              "the log names only folders and programs in our places",
              std::string(section) + ": " + value.toStdString());
      }
    }
  }
  return 0;
}
