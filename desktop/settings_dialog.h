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
class Tforconfig : public QDialog {
  Q_OBJECT
 public:
  explicit Tforconfig(QWidget* owner);

  void LoadValues(const DeskSettings& s);
  void StoreValues(DeskSettings& s) const;

  // Folder dialog; replaced in tests.
  std::function<QString(const QString& title, const QString& start)> pickFolder;

  QGroupBox* sendGroup;
  QGroupBox* exportGroup;
  QCheckBox* layersBox;
  QRadioButton* dwgButton;
  QRadioButton* dxfButton;
  QRadioButton* asReceivedButton;
  QComboBox* versionBox;
  QLabel* folderLabel;
  QLineEdit* folderEdit;
  QToolButton* browseButton;
  QPushButton* okButton;
  QPushButton* cancelButton;

 public slots:
  void SpeedButton1Click();
};

// Opens the dialog over `owner`; true and `s` updated when the user pressed OK.
bool Configurao1Click(QWidget* owner, DeskSettings& s);

}  // namespace tvx
