#include "maintenance/update/update_texts.h"

#include "engine/language.h"
#include "ui/codec.h"

namespace tvx::update {

UpdateRun::Texts TextsBeside(const QString& folder) {
  const std::filesystem::path file = std::filesystem::path(folder.toStdString()) / "instlng.lce";
  return [file](int number) { return ui::FromWindows1252(ReadLanguageText(file, number)); };
}

SettingsRoot InstallRoot(SettingsStore& store) {
  return store.canCreateMachineKey() ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser;
}

}  // namespace tvx::update
