/*
 * Builds the conversion and export settings form in code: a send group with one check box, an
 * export group with three format radio buttons, a version list and a folder row, then OK and
 * Cancel. loadValues copies a DeskSettings into the controls and storeValues copies them back.
 * EditDeskSettings runs the two around a modal exec, so the caller's settings change only when OK
 * was pressed. Folder browsing goes through the replaceable pickFolder member, which the
 * constructor points at the system folder dialog.
 */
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

SettingsDialog::SettingsDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("settingsDialog"));
  // The layouts arrange the controls inside this fixed size; the user cannot resize the form.
  setFixedSize(537, 271);

  sendGroup_ = new QGroupBox(this);
  layersBox_ = new QCheckBox(sendGroup_);
  auto* g1 = new QVBoxLayout(sendGroup_);
  g1->addWidget(layersBox_);

  exportGroup_ = new QGroupBox(this);
  dwgButton_ = new QRadioButton(QStringLiteral("DWG"), exportGroup_);
  dxfButton_ = new QRadioButton(QStringLiteral("DXF"), exportGroup_);
  asReceivedButton_ = new QRadioButton(QStringLiteral("DWG/DXF"), exportGroup_);
  versionBox_ = new QComboBox(exportGroup_);
  // The nine entries are positions 0 to 8, and that position is what ExportVersion holds; ">=2000"
  // is position 8.
  versionBox_->addItems({QStringLiteral("2.5"), QStringLiteral("2.6"), QStringLiteral("9"),
                         QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                         QStringLiteral("13"), QStringLiteral("14"), QStringLiteral(">=2000")});
  folderLabel_ = new QLabel(exportGroup_);
  folderEdit_ = new QLineEdit(exportGroup_);
  browseButton_ = new QToolButton(exportGroup_);
  browseButton_->setText(QStringLiteral(".."));

  auto* radios = new QHBoxLayout;
  radios->addWidget(dwgButton_);
  radios->addWidget(dxfButton_);
  radios->addWidget(asReceivedButton_);
  radios->addStretch();
  radios->addWidget(versionBox_);
  auto* folder = new QHBoxLayout;
  folder->addWidget(folderLabel_);
  // Stretch factor 1 gives the line edit all spare width, so the label and ".." button keep their
  // natural size.
  folder->addWidget(folderEdit_, 1);
  folder->addWidget(browseButton_);
  auto* g2 = new QVBoxLayout(exportGroup_);
  g2->addLayout(radios);
  g2->addLayout(folder);

  okButton_ = new QPushButton(this);
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);

  auto* top = new QVBoxLayout(this);
  top->addWidget(sendGroup_);
  top->addWidget(exportGroup_);
  top->addStretch();
  top->addLayout(buttons);

  // Captions come from the language texts once the layout exists; the format and version labels
  // stay the same in every language.
  setWindowTitle(Msg(message::kSettingsTitle));
  exportGroup_->setTitle(Msg(message::kExport));
  sendGroup_->setTitle(Msg(message::kSendToHandheld));
  layersBox_->setText(Msg(message::kActiveLayersOnly));
  folderLabel_->setText(Msg(message::kExportFolder));
  cancelButton_->setText(Msg(message::kCancel));
  okButton_->setText(Msg(message::kOk));

  const std::pair<QObject*, const char*> controls[] = {
      {layersBox_, "layersBox"},       {dwgButton_, "dwgButton"},
      {dxfButton_, "dxfButton"},       {asReceivedButton_, "asReceivedButton"},
      {versionBox_, "versionBox"},     {folderEdit_, "folderEdit"},
      {browseButton_, "browseButton"}, {okButton_, "okButton"},
      {cancelButton_, "cancelButton"}};
  for (const auto& [control, name] : controls)
    control->setObjectName(QLatin1String(name));

  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(browseButton_, &QToolButton::clicked, this, &SettingsDialog::browseForFolder);

  // Set last, after the connects, so whoever builds the form can replace it before browseForFolder
  // first runs; the folder dialog is parented to this form.
  pickFolder = [this](const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(this, title, start);
  };
}

void SettingsDialog::loadValues(const DeskSettings& s) {
  layersBox_->setChecked(s.LayersOnly);
  dwgButton_->setChecked(s.ExportFormat == 0);
  dxfButton_->setChecked(s.ExportFormat == 1);
  asReceivedButton_->setChecked(s.ExportFormat == 2);
  folderEdit_->setText(s.ExportFolder);
  versionBox_->setCurrentIndex(s.ExportVersion);
}

void SettingsDialog::storeValues(DeskSettings& s) const {
  s.ExportFolder = folderEdit_->text();
  s.LayersOnly = layersBox_->isChecked();
  // An empty list position is not a version; keep the one there was.
  if (versionBox_->currentIndex() >= 0)
    s.ExportVersion = versionBox_->currentIndex();
  // Maps the checked button back to 0, 1 or 2; with neither DWG nor DXF checked the result is 2,
  // whatever the third button shows.
  s.ExportFormat = dwgButton_->isChecked() ? 0 : dxfButton_->isChecked() ? 1 : 2;
}

void SettingsDialog::browseForFolder() {
  // The folder label's text serves as the dialog title and the current folder text as its start;
  // an empty answer, as from a cancelled dialog, leaves the folder as it was.
  const QString chosen = pickFolder(folderLabel_->text(), folderEdit_->text());
  if (!chosen.isEmpty())
    folderEdit_->setText(chosen);
}

bool EditDeskSettings(QWidget* owner, DeskSettings& s) {
  SettingsDialog dialog(owner);
  // Centred and filled before exec shows it, so the form opens in place with the current values.
  CentreOnScreen(dialog);
  dialog.loadValues(s);
  // Cancel, Escape and the close button all end in something other than Accepted, so `s` is left
  // untouched.
  if (dialog.exec() != QDialog::Accepted)
    return false;
  dialog.storeValues(s);
  return true;
}

}  // namespace tvx
