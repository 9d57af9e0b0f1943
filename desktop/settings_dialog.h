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

  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  QCheckBox* CheckBoxlayers;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;
  QComboBox* ComboBoxversion;
  QLabel* Label1;
  QLineEdit* Edit1;
  QToolButton* SpeedButton1;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 public slots:
  void SpeedButton1Click();
};

// Opens the dialog over `owner`; true and `s` updated when the user pressed OK.
bool Configurao1Click(QWidget* owner, DeskSettings& s);

}  // namespace tvx
