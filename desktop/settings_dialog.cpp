#include "desktop/settings_dialog.h"

#include "ui/screen.h"

#include "desktop/desk_settings.h"
#include "ui/texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

Tforconfig::Tforconfig(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("forconfig"));
  setFixedSize(537, 271);

  GroupBox1 = new QGroupBox(this);
  CheckBoxlayers = new QCheckBox(GroupBox1);
  auto* g1 = new QVBoxLayout(GroupBox1);
  g1->addWidget(CheckBoxlayers);

  GroupBox2 = new QGroupBox(this);
  RadioButton1 = new QRadioButton(QStringLiteral("DWG"), GroupBox2);
  RadioButton2 = new QRadioButton(QStringLiteral("DXF"), GroupBox2);
  RadioButton3 = new QRadioButton(QStringLiteral("DWG/DXF"), GroupBox2);
  ComboBoxversion = new QComboBox(GroupBox2);
  ComboBoxversion->addItems({QStringLiteral("2.5"), QStringLiteral("2.6"), QStringLiteral("9"),
                             QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                             QStringLiteral("13"), QStringLiteral("14"), QStringLiteral(">=2000")});
  Label1 = new QLabel(GroupBox2);
  Edit1 = new QLineEdit(GroupBox2);
  SpeedButton1 = new QToolButton(GroupBox2);
  SpeedButton1->setText(QStringLiteral(".."));

  auto* radios = new QHBoxLayout;
  radios->addWidget(RadioButton1);
  radios->addWidget(RadioButton2);
  radios->addWidget(RadioButton3);
  radios->addStretch();
  radios->addWidget(ComboBoxversion);
  auto* folder = new QHBoxLayout;
  folder->addWidget(Label1);
  folder->addWidget(Edit1, 1);
  folder->addWidget(SpeedButton1);
  auto* g2 = new QVBoxLayout(GroupBox2);
  g2->addLayout(radios);
  g2->addLayout(folder);

  OKBtn = new QPushButton(this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);

  auto* top = new QVBoxLayout(this);
  top->addWidget(GroupBox1);
  top->addWidget(GroupBox2);
  top->addStretch();
  top->addLayout(buttons);

  setWindowTitle(Msg(223));
  GroupBox2->setTitle(Msg(205));
  GroupBox1->setTitle(Msg(211));
  CheckBoxlayers->setText(Msg(224));
  Label1->setText(Msg(226));
  CancelBtn->setText(Msg(29));
  OKBtn->setText(Msg(102));

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(SpeedButton1, &QToolButton::clicked, this, &Tforconfig::SpeedButton1Click);

  pickFolder = [this](const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(this, title, start);
  };
}

void Tforconfig::LoadValues(const DeskSettings& s) {
  CheckBoxlayers->setChecked(s.LayersOnly);
  RadioButton1->setChecked(s.ExportFormat == 0);
  RadioButton2->setChecked(s.ExportFormat == 1);
  RadioButton3->setChecked(s.ExportFormat == 2);
  Edit1->setText(s.ExportFolder);
  ComboBoxversion->setCurrentIndex(s.ExportVersion);
}

void Tforconfig::StoreValues(DeskSettings& s) const {
  s.ExportFolder = Edit1->text();
  s.LayersOnly = CheckBoxlayers->isChecked();
  // An empty list position is not a version; keep the one there was.
  if (ComboBoxversion->currentIndex() >= 0)
    s.ExportVersion = ComboBoxversion->currentIndex();
  s.ExportFormat = RadioButton1->isChecked() ? 0 : RadioButton2->isChecked() ? 1 : 2;
}

void Tforconfig::SpeedButton1Click() {
  const QString chosen = pickFolder(Label1->text(), Edit1->text());
  if (!chosen.isEmpty())
    Edit1->setText(chosen);
}

bool Configurao1Click(QWidget* owner, DeskSettings& s) {
  Tforconfig dialog(owner);
  CentreOnScreen(dialog);
  dialog.LoadValues(s);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  dialog.StoreValues(s);
  return true;
}

}  // namespace tvx
