#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tvx::ui {

QStringList QtTranslationNames(const QString& languageName) {
  // The shipped languages by the start of their name, so "ESPAÑOL" and a
  // file saved in another code page still match.
  const QString name = languageName.toLower();
  if (name.startsWith(QStringLiteral("esp")))
    return {QStringLiteral("qtbase_es")};
  if (name.startsWith(QStringLiteral("port")))
    return {QStringLiteral("qtbase_pt"), QStringLiteral("qtbase_pt_BR")};
  return {};
}

bool ApplyQtTranslation(const QString& languageName) {
  static QTranslator* current = nullptr;
  if (current != nullptr) {
    QCoreApplication::removeTranslator(current);
    delete current;
    current = nullptr;
  }
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const QString& name : QtTranslationNames(languageName)) {
    auto* translator = new QTranslator;
    if (translator->load(name, folder)) {
      QCoreApplication::installTranslator(translator);
      current = translator;
      return true;
    }
    delete translator;
  }
  return false;
}

}  // namespace tvx::ui
