#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tvx {

struct DeskSettings;

// Conversion and export settings. The values go back to the caller only on OK;
// they reach the settings store when the main window closes.
// Its controls carry object names for the tests.
class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SettingsDialog(QWidget* owner);

  void loadValues(const DeskSettings& s);
  void storeValues(DeskSettings& s) const;

  // Folder dialog; replaced in tests.
  std::function<QString(const QString& title, const QString& start)> pickFolder;

 public slots:
  void browseForFolder();

 private:
  QGroupBox* sendGroup_;
  QGroupBox* exportGroup_;
  QCheckBox* layersBox_;
  QRadioButton* dwgButton_;
  QRadioButton* dxfButton_;
  QRadioButton* asReceivedButton_;
  QComboBox* versionBox_;
  QLabel* folderLabel_;
  QLineEdit* folderEdit_;
  QToolButton* browseButton_;
  QPushButton* okButton_;
  QPushButton* cancelButton_;
};

// Opens the dialog over `owner`; true and `s` updated when the user pressed OK.
bool EditDeskSettings(QWidget* owner, DeskSettings& s);

}  // namespace tvx
