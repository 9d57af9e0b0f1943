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

  sendGroup = new QGroupBox(this);
  layersBox = new QCheckBox(sendGroup);
  auto* g1 = new QVBoxLayout(sendGroup);
  g1->addWidget(layersBox);

  exportGroup = new QGroupBox(this);
  dwgButton = new QRadioButton(QStringLiteral("DWG"), exportGroup);
  dxfButton = new QRadioButton(QStringLiteral("DXF"), exportGroup);
  asReceivedButton = new QRadioButton(QStringLiteral("DWG/DXF"), exportGroup);
  versionBox = new QComboBox(exportGroup);
  versionBox->addItems({QStringLiteral("2.5"), QStringLiteral("2.6"), QStringLiteral("9"),
                        QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                        QStringLiteral("13"), QStringLiteral("14"), QStringLiteral(">=2000")});
  folderLabel = new QLabel(exportGroup);
  folderEdit = new QLineEdit(exportGroup);
  browseButton = new QToolButton(exportGroup);
  browseButton->setText(QStringLiteral(".."));

  auto* radios = new QHBoxLayout;
  radios->addWidget(dwgButton);
  radios->addWidget(dxfButton);
  radios->addWidget(asReceivedButton);
  radios->addStretch();
  radios->addWidget(versionBox);
  auto* folder = new QHBoxLayout;
  folder->addWidget(folderLabel);
  folder->addWidget(folderEdit, 1);
  folder->addWidget(browseButton);
  auto* g2 = new QVBoxLayout(exportGroup);
  g2->addLayout(radios);
  g2->addLayout(folder);

  okButton = new QPushButton(this);
  okButton->setDefault(true);
  cancelButton = new QPushButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);

  auto* top = new QVBoxLayout(this);
  top->addWidget(sendGroup);
  top->addWidget(exportGroup);
  top->addStretch();
  top->addLayout(buttons);

  setWindowTitle(Msg(message::kSettingsTitle));
  exportGroup->setTitle(Msg(message::kExport));
  sendGroup->setTitle(Msg(message::kSendToHandheld));
  layersBox->setText(Msg(message::kActiveLayersOnly));
  folderLabel->setText(Msg(message::kExportFolder));
  cancelButton->setText(Msg(message::kCancel));
  okButton->setText(Msg(message::kOk));

  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(browseButton, &QToolButton::clicked, this, &Tforconfig::SpeedButton1Click);

  pickFolder = [this](const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(this, title, start);
  };
}

void Tforconfig::LoadValues(const DeskSettings& s) {
  layersBox->setChecked(s.LayersOnly);
  dwgButton->setChecked(s.ExportFormat == 0);
  dxfButton->setChecked(s.ExportFormat == 1);
  asReceivedButton->setChecked(s.ExportFormat == 2);
  folderEdit->setText(s.ExportFolder);
  versionBox->setCurrentIndex(s.ExportVersion);
}

void Tforconfig::StoreValues(DeskSettings& s) const {
  s.ExportFolder = folderEdit->text();
  s.LayersOnly = layersBox->isChecked();
  // An empty list position is not a version; keep the one there was.
  if (versionBox->currentIndex() >= 0)
    s.ExportVersion = versionBox->currentIndex();
  s.ExportFormat = dwgButton->isChecked() ? 0 : dxfButton->isChecked() ? 1 : 2;
}

void Tforconfig::SpeedButton1Click() {
  const QString chosen = pickFolder(folderLabel->text(), folderEdit->text());
  if (!chosen.isEmpty())
    folderEdit->setText(chosen);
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
