/*
 * Supplies the updater's texts from a language file and picks the settings root by whether the
 * machine key can be created.
 */
#include "maintenance/update/update_texts.h"

#include "engine/language.h"
#include "ui/codec.h"

namespace tvx::update {

UpdateRun::Texts TextsFrom(const QString& languageFile) {
  const std::filesystem::path file(languageFile.toStdString());
  // Each call reads the file again; the path is captured by value, and the text is converted from
  // Windows-1252.
  return [file](int number) { return ui::FromWindows1252(ReadLanguageText(file, number)); };
}

UpdateRun::Texts TextsBeside(const QString& folder) {
  return TextsFrom(folder + QStringLiteral("/instlng.lce"));
}

SettingsRoot InstallRoot(SettingsStore& store) {
  return store.canCreateMachineKey() ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser;
}

}  // namespace tvx::update
