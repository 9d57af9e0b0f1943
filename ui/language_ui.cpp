/*
 * Joins the language menu to the engine's Language service. The constructor makes the service from
 * the program folder, registers it globally and wires the manual item. Start must then run once to
 * list the languages, build the menu and apply the current user's saved choice. Every choice, from
 * Start or a menu click, goes through ChooseLanguage, which saves the name and switches both the
 * service and Qt's own texts before onChange runs. Names pass between QString and std::string in
 * the file system's encoding.
 */
#include "ui/language_ui.h"

#include "ui/qt_translation.h"

#include "platform/places.h"
#include "platform/shell.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <string>
#include <vector>

namespace tvx::ui {
namespace {

const QString kConfig = QStringLiteral("Config");
const QString kLanguage = QStringLiteral("Language");

// Language names are file names: the file system's encoding, not Windows-1252.
std::string toFileName(const QString& s) {
  return QFile::encodeName(s).toStdString();
}
QString fromFileName(const std::string& s) {
  return QFile::decodeName(QByteArray::fromStdString(s));
}

}  // namespace

LanguageUi::LanguageUi(const QString& registryKey, const QString& productName, QMenu* languageMenu,
                       QAction* manualItem, std::function<void()> onChange, SettingsStore store,
                       const QString& programFolder)
    : store_(std::move(store)),
      registryKey_(registryKey),
      languageMenu_(languageMenu),
      onChange_(std::move(onChange)),
      service_(std::make_unique<tvx::Language>(
          toFileName(programFolder.isEmpty() ? Places::programFolder() : programFolder),
          productName.toStdString())) {
  // Without a given menu, the entries go into a hidden menu owned here, so FillMenu and Start work
  // unchanged.
  if (!languageMenu_) {
    hiddenMenu_ = std::make_unique<QMenu>();
    languageMenu_ = hiddenMenu_.get();
  }
  SetLanguageService(service_.get());
  if (manualItem)
    connect(manualItem, &QAction::triggered, this, &LanguageUi::OpenManual);
}

// Unregisters only when the registered service is still this one.
LanguageUi::~LanguageUi() {
  if (LanguageService() == service_.get())
    SetLanguageService(nullptr);
}

QString LanguageUi::CurrentFile() const {
  return fromFileName(service_->CurrentFile());
}

void LanguageUi::Start() {
  QStringList names;
  for (const std::string& n : service_->ListLanguages())
    names << fromFileName(n);
  if (names.isEmpty())
    return;  // no language: every text stays empty
  FillMenu(languageMenu_, names);

  const QList<QAction*> entries = group_->actions();
  std::vector<std::string> captions;
  for (QAction* a : entries)
    captions.push_back(toFileName(a->text()));
  // A negative index means no caption matched the saved name, and then no language is applied and
  // selectedIndex_ stays -1.
  const int marked = CheckCaptionIndex(captions, toFileName(ReadSavedLanguage()));
  if (marked < 0)
    return;
  entries[marked]->setChecked(true);
  ChooseLanguage(entries[marked]);
  selectedIndex_ = marked;
}

// stable_sort with a case-insensitive compare keeps names that differ only in case in their listed
// order; "english", "Español", "Deutsch" become "Deutsch", "english", "Español". Each entry's data
// is its sorted index, which ChooseLanguage copies into selectedIndex_.
void LanguageUi::FillMenu(QMenu* menu, QStringList names) {
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  delete group_;
  group_ = new QActionGroup(this);
  group_->setExclusive(true);
  for (int i = 0; i < names.size(); ++i) {
    auto* entry = new QAction(names[i], menu);
    entry->setCheckable(true);
    entry->setData(i);
    group_->addAction(entry);
    menu->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, entry] { ChooseLanguage(entry); });
  }
}

// The switch happens whatever the save answers; saveFailed is emitted only after onChange has run.
SettingsStatus LanguageUi::ChooseLanguage(QAction* entry) {
  const QString name = fromFileName(LanguageNameFromCaption(toFileName(entry->text())));
  const SettingsStatus saved = SaveLanguage(registryKey_, name);
  service_->SetCurrentLanguage(toFileName(name));
  // Qt's own texts (file dialog, standard buttons) follow the language.
  ApplyQtTranslation(name);
  entry->setChecked(true);
  if (onChange_)
    onChange_();
  selectedIndex_ = entry->data().toInt();
  if (saved != SettingsStatus::Ok)
    emit saveFailed(saved);
  return saved;
}

void LanguageUi::OpenManual() {
  const QString manual = fromFileName(service_->ManualFile().string());
  // With neither this language's manual nor the English one, nothing opens.
  if (QFileInfo::exists(manual))
    Shell::openFile(manual);
}

// Writes the machine-wide default "English" on every read and makes sure the user's key exists. It
// then answers the user's saved name, which is empty when none was saved.
QString LanguageUi::ReadSavedLanguage() {
  // The machine-wide value is read by no program; failing to write it is no concern.
  store_.writeText(SettingsRoot::LocalMachine, SettingsStore::join(registryKey_, kConfig),
                   kLanguage, QStringLiteral("English"));
  store_.createKey(SettingsRoot::CurrentUser, registryKey_);
  return store_.readText(SettingsRoot::CurrentUser, SettingsStore::join(registryKey_, kConfig),
                         kLanguage, QString());
}

// Only the current user's status is answered; the result of the machine-wide write is dropped.
SettingsStatus LanguageUi::SaveLanguage(const QString& key, const QString& name) {
  const SettingsStatus user = store_.writeText(SettingsRoot::CurrentUser,
                                               SettingsStore::join(key, kConfig), kLanguage, name);
  store_.writeText(SettingsRoot::LocalMachine, SettingsStore::join(key, kConfig), kLanguage, name);
  return user;
}

}  // namespace tvx::ui
