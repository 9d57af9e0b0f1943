#pragma once
// The window side of the language service: the language menu, the chosen language saved as
// Config\Language under the program's settings key, and the manual entry. The texts
// themselves come from the engine's service, which this object keeps current.
#include "engine/language.h"
#include "platform/settings_store.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;

namespace tvx::ui {

// One per program, held by the window that shows the language menu: the texts
// every part of the program asks for come from the service it registers.
class LanguageUi : public QObject {
  Q_OBJECT

 public:
  // `languageMenu` lists the languages (a hidden one is kept when none is given, for a
  // program without a menu bar); `manualItem`, when given, opens the manual; `onChange`
  // runs after every change of language. Registers the engine's service for GetMessageText.
  LanguageUi(const QString& registryKey, const QString& productName, QMenu* languageMenu,
             QAction* manualItem, std::function<void()> onChange,
             SettingsStore store = SettingsStore(), const QString& programFolder = QString());
  ~LanguageUi() override;

  // Builds the language menu and applies the saved language.
  void Start();
  // Makes the entry's language current and saves it; the language changes even when saving
  // fails, and the answer is the saving's status.
  SettingsStatus ChooseLanguage(QAction* entry);
  void OpenManual();

  QString ReadSavedLanguage();
  SettingsStatus SaveLanguage(const QString& key, const QString& name);
  void FillMenu(QMenu* menu, QStringList names);

  int SelectedIndex() const { return selectedIndex_; }
  QString CurrentFile() const;
  tvx::Language& Service() { return *service_; }

 signals:
  // The choice could not be saved for the current user.
  void saveFailed(tvx::SettingsStatus status);

 private:
  SettingsStore store_;
  QString registryKey_;
  QMenu* languageMenu_ = nullptr;
  std::unique_ptr<QMenu> hiddenMenu_;
  std::function<void()> onChange_;
  std::unique_ptr<tvx::Language> service_;
  QActionGroup* group_ = nullptr;
  int selectedIndex_ = -1;
};

}  // namespace tvx::ui
