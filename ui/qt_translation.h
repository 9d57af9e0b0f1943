#pragma once

#include <QString>
#include <QStringList>

namespace tvx::ui {

// Qt's own translation files to try for a language of the language menu
// ("Español" gives qtbase_es): none for English or an unknown language.
QStringList QtTranslationNames(const QString& languageName);

// Puts Qt's own texts (file dialog, standard buttons, shortcuts) into the
// language of the language file `languageName`, replacing those of the
// language before. False when Qt has no translation for it.
bool ApplyQtTranslation(const QString& languageName);

}  // namespace tvx::ui
