#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;

namespace tvx {

class SettingsStore;
class TLanguage;

// The window side of the message service: the language menu, the saved
// choice (Config\Language under the settings key) and the manual entry.
class DeskLanguage : public QObject {
    Q_OBJECT
public:
    DeskLanguage(SettingsStore& store, const QString& registryKey, const QString& programFolder,
                 const QString& productName, QMenu* languageMenu, QAction* manualItem,
                 std::function<void()> onChange, QObject* owner);
    ~DeskLanguage() override;

    // Fills the menu and applies the saved language (or the first one).
    void Start();
    void LanguageClick(QAction* entry);
    void OpenManual();

    QString ReadSavedLanguage();
    // False when the current user's value could not be written.
    bool SaveLanguage(const QString& name);

    int SelectedIndex() const { return selectedIndex_; }
    TLanguage& Service() { return *service_; }

private:
    SettingsStore& store_;
    QString registryKey_;
    QMenu* languageMenu_;
    std::function<void()> onChange_;
    std::unique_ptr<TLanguage> service_;
    QActionGroup* group_ = nullptr;
    int selectedIndex_ = -1;
};

}  // namespace tvx
