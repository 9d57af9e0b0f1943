#pragma once
// Numbered texts of the installer family's language file. Every lookup opens the current file
// by name on its own; a failure gives the empty text (number 0 for the reverse lookup), so a
// missing file leaves captions empty but the program working.
#include <QString>

#include <cstdint>

namespace tvx::setup {

// The program's one current language file: LanguageFolder + "/" + LanguageFileName, found
// without regard to letter case ("InstRecPT.lce" finds "InstrecPT.lce").
struct SetupLanguage {
  QString folder;
  QString fileName;
};
SetupLanguage& CurrentSetupLanguage();
QString CurrentLanguagePath();

// The text of the first record with that number; the last record's text when none has it.
QString ReadLanguageText(int number);
// The number of the first record whose whole text equals `text` (case counts); the last
// record's number when none does.
std::uint16_t FindLanguageTextId(const QString& text);

}  // namespace tvx::setup
