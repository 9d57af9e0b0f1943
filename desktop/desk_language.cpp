/*
 * Connects the language service to the window. It owns a TLanguage and registers it as the global
 * language service, fills the language menu, and keeps the chosen language in the settings store.
 * Start must run after construction to build the menu. Each menu click goes through LanguageClick,
 * which saves the choice, switches the service and then calls the change callback.
 */
#include "desktop/desk_language.h"

#include "engine/language.h"
#include "platform/settings_store.h"
#include "platform/shell.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QMenu>
#include <QUrl>

namespace tvx {

namespace {
const QString kConfig = QStringLiteral("Config");
const QString kLanguage = QStringLiteral("Language");
}  // namespace

DeskLanguage::DeskLanguage(SettingsStore& store, const QString& registryKey,
                           const QString& programFolder, const QString& productName,
                           QMenu* languageMenu, QAction* manualItem, std::function<void()> onChange,
                           QObject* owner)
    : QObject(owner),
      store_(store),
      registryKey_(registryKey),
      languageMenu_(languageMenu),
      onChange_(std::move(onChange)),
      service_(std::make_unique<TLanguage>(QFile::encodeName(programFolder).toStdString(),
                                           productName.toStdString()))
{
    // The service stays registered for this object's lifetime; the destructor removes it only if
    // no other service replaced it in the meantime.
    SetLanguageService(service_.get());
    if (manualItem)
        connect(manualItem, &QAction::triggered, this, &DeskLanguage::OpenManual);
}

DeskLanguage::~DeskLanguage()
{
    if (LanguageService() == service_.get())
        SetLanguageService(nullptr);
}

void DeskLanguage::Start()
{
    const std::vector<std::string> names = service_->ListLanguages();
    if (names.empty() || !languageMenu_)
        return;
    group_ = new QActionGroup(this);
    group_->setExclusive(true);
    std::vector<std::string> captions;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString caption = QFile::decodeName(QByteArray::fromStdString(names[i]));
        auto* entry = new QAction(caption, languageMenu_);
        entry->setCheckable(true);
        // The action stores its position in the language list, which SelectedIndex reports after a
        // click.
        entry->setData(static_cast<int>(i));
        group_->addAction(entry);
        languageMenu_->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, entry] { LanguageClick(entry); });
        captions.push_back(names[i]);
    }
    const QString saved = ReadSavedLanguage();
    const int marked = CheckCaptionIndex(captions, QFile::encodeName(saved).toStdString());
    // When no caption matches the saved language, nothing is checked or applied.
    if (marked < 0)
        return;
    QAction* entry = languageMenu_->actions().at(marked);
    entry->setChecked(true);
    LanguageClick(entry);
}

void DeskLanguage::LanguageClick(QAction* entry)
{
    // The caption is turned back into a language name, so the name, not the menu caption, is saved
    // and passed to the service.
    const QString name = QString::fromStdString(
        LanguageNameFromCaption(entry->text().toStdString()));
    SaveLanguage(name);
    service_->SetCurrentLanguage(QFile::encodeName(name).toStdString());
    entry->setChecked(true);
    // onChange_ runs before selectedIndex_ is updated, so during the callback SelectedIndex still
    // gives the previous choice.
    if (onChange_)
        onChange_();
    selectedIndex_ = entry->data().toInt();
}

void DeskLanguage::OpenManual()
{
    const std::filesystem::path manual = service_->ManualFile();
    Shell::openFile(QFile::decodeName(QByteArray::fromStdString(manual.string())));
}

QString DeskLanguage::ReadSavedLanguage()
{
    // The machine-wide value is kept for other tools; a failure there is no concern.
    store_.writeText(SettingsRoot::LocalMachine, SettingsStore::join(registryKey_, kConfig),
                     kLanguage, QStringLiteral("English"));
    // The user's key is created before the read, and an absent value reads as an empty name.
    store_.createKey(SettingsRoot::CurrentUser, registryKey_);
    return store_.readText(SettingsRoot::CurrentUser, SettingsStore::join(registryKey_, kConfig),
                           kLanguage, QString());
}

bool DeskLanguage::SaveLanguage(const QString& name)
{
    const SettingsStatus user = store_.writeText(
        SettingsRoot::CurrentUser, SettingsStore::join(registryKey_, kConfig), kLanguage, name);
    store_.writeText(SettingsRoot::LocalMachine, SettingsStore::join(registryKey_, kConfig),
                     kLanguage, name);
    // Only the current user's write decides the result; the machine-wide write is not checked.
    return user == SettingsStatus::Ok;
}

}  // namespace tvx
