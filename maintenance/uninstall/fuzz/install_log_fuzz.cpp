// libFuzzer target: any bytes as the install log the uninstaller reads, carried out in a
// sandbox of a small installation. "@I", "@O", "@A", "@D" and "@U" in the input stand for the
// install folder, a folder outside every place of ours, the menu folder, the desktop folder
// and the user data folder, so inputs keep their meaning from one process to the next.
// Promises: nothing outside our places changes, no settings key or menu entry of another
// program goes, nothing outside our folders is run or unregistered, and a removal that calls
// itself complete left nothing the log names.
// regression-install_log/ holds logs that once broke a promise; every run starts with them.
#include "maintenance/uninstall/uninstall_run.h"
#include "maintenance/uninstall/uninstall_start.h"
#include "platform/places.h"
#include "platform/settings_store.h"
#include "setup/common/fuzz/fuzz_sandbox.h"

#include <QDir>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>

using namespace tvxfuzz;

namespace {

constexpr char kProduct[] = "Tarvix CAD for Palm";

struct ForeignKey {
  tvx::SettingsRoot root;
  const char* key;
};
// Settings of other programs, and of the family, that no log of ours may remove.
const ForeignKey kForeignKeys[] = {
    {tvx::SettingsRoot::CurrentUser, "Software\\Other Vendor\\Kept"},
    {tvx::SettingsRoot::LocalMachine, "Software\\Other Vendor\\Kept"},
    {tvx::SettingsRoot::CurrentUser,
     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other"},
};

struct Layout {
  fs::path home, userData, inst, outside, applications, desktop, log;
};

Layout MakeLayout() {
  const fs::path root = Sandbox();
  Layout l;
  l.home = root / "home";
  l.userData = fs::path(tvx::Places::userDataFolder().toStdString());
  l.inst = l.userData / kProduct;
  l.outside = root / "outside";
  l.applications = fs::path(tvx::Places::dataHome().toStdString()) / "applications";
  l.desktop = fs::path(tvx::Places::desktopFolder().toStdString());
  l.log = l.inst / (std::string(kProduct) + ".ini");
  return l;
}

// A fresh installation, the outside folder and other programs' entries and settings.
void Lay(const Layout& l) {
  std::error_code ec;
  fs::remove_all(l.home, ec);
  fs::remove_all(Sandbox() / "etc", ec);
  fs::remove_all(l.outside, ec);
  WriteBytes(l.inst / "tvxdesk", "#!/bin/sh\n");
  WriteBytes(l.inst / "Language" / "English.lce", "texts");
  WriteBytes(l.inst / "instlng.lce", "texts");
  WriteBytes(l.userData / "Simfile" / "user" / "drawing.pdb", "drawing");
  WriteBytes(l.applications / "tarvix-tarvix-cad-for-palm.desktop", "[Desktop Entry]\n");
  WriteBytes(l.applications / "othervendor-editor.desktop", "[Desktop Entry]\n");
  WriteBytes(l.desktop / "othervendor-editor.desktop", "[Desktop Entry]\n");
  WriteBytes(l.outside / "victim.txt", "precious");
  WriteBytes(l.outside / "sub" / "deep.txt", "precious too");
  fs::create_symlink(l.outside, l.inst / "escape", ec);
  tvx::SettingsStore settings;
  settings.writeBinary32(tvx::SettingsRoot::CurrentUser,
                         QStringLiteral("Software\\Tarvix\\") + kProduct, QStringLiteral("HKEY"),
                         0x80000001);
  for (const ForeignKey& k : kForeignKeys)
    settings.writeText(k.root, QString::fromLatin1(k.key), QStringLiteral("v"),
                       QStringLiteral("1"));
}

QByteArray Expand(const uint8_t* data, size_t size, const Layout& l) {
  QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  text.replace("@I", QByteArray::fromStdString(l.inst.string()));
  text.replace("@O", QByteArray::fromStdString(l.outside.string()));
  text.replace("@A", QByteArray::fromStdString(l.applications.string()));
  text.replace("@D", QByteArray::fromStdString(l.desktop.string()));
  text.replace("@U", QByteArray::fromStdString(l.userData.string()));
  return text;
}

bool Inside(const QString& path, const fs::path& folder) {
  const QString clean = QDir::cleanPath(path);
  const QString f = Q(folder);
  return clean.startsWith(f + u'/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Layout l = MakeLayout();
  Lay(l);
  const Snapshot outside = TakeSnapshot(l.outside);
  WriteBytes(l.log, Expand(data, size, l).toStdString());

  tvx::SettingsStore settings;
  tvx::UninstallStart start = tvx::OpenUninstall(Q(l.log), QString(), settings);
  if (start.state == tvx::StartState::BadLog || start.state == tvx::StartState::Refused)
    return 0;
  QStringList ran;
  tvx::UninstallSystem system;
  system.stopService = [&](const QString&) { return true; };
  system.uninstallServiceProgram = [&](const QString& p) {
    ran << p;
    return true;
  };
  system.unregisterDll = [&](const QString& d) {
    ran << d;
    return true;
  };
  system.removeClassesKey = [&](const QString&, const tvx::DesktopPlaces&) { return true; };
  tvx::UninstallRun run(*start.log, start.places, settings, system);
  const tvx::UninstallOutcome out = run.run((size & 1) != 0);

  Check(TakeSnapshot(l.outside) == outside, "nothing outside our places changes");
  for (const char* entry : {"othervendor-editor.desktop"}) {
    Check(fs::exists(l.applications / entry), "another program's menu entry stays");
    Check(fs::exists(l.desktop / entry), "another program's desktop entry stays");
  }
  for (const ForeignKey& k : kForeignKeys)
    Check(settings.keyExists(k.root, QString::fromLatin1(k.key)),
          "another program's settings key stays", k.key);
  const QStringList ours = {Q(l.inst), start.places.updateFolder, start.places.serviceFolder};
  for (const QString& p : ran) {
    bool inside = false;
    for (const QString& folder : ours)
      inside = inside || (!folder.isEmpty() && Inside(p, folder.toStdString()));
    Check(inside, "only programs and libraries in our folders are run or unregistered",
          p.toStdString());
  }
  if (out.complete) {
    for (const char* section : {"Files", "Atalho", "Dlls"}) {
      for (const QString& key : start.log->keys(QString::fromLatin1(section))) {
        if (!QDir::isAbsolutePath(key))
          continue;
        if (QString::fromLatin1(section) == u"Files" &&
            start.log->readString(QString::fromLatin1(section), key, QStringLiteral("1")) != u"1")
          continue;  // entries kept on purpose
        Check(!QFileInfo(key).exists() && !QFileInfo(key).isSymLink(),
              "a complete removal leaves nothing the log names", key.toStdString());
      }
    }
    Check(!fs::exists(l.log), "a complete removal takes the log");
  }
  return 0;
}
