#include "maintenance/uninstall/uninstall_window.h"

#include "engine/message_numbers.h"
#include "ui/icons.h"
#include "ui/screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tvx {

namespace {

constexpr char kSomeError[] = "Some error ocurred.";

QLabel* BoldLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  label->setWordWrap(true);
  return label;
}

// One page: the picture on the left, the texts and buttons on the right.
QWidget* Page(QLabel* picture, const QList<QWidget*>& texts, const QList<QPushButton*>& buttons) {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  row->addWidget(picture, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  for (QWidget* w : texts)
    column->addWidget(w);
  column->addStretch(1);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  for (QPushButton* b : buttons)
    buttonRow->addWidget(b);
  column->addLayout(buttonRow);
  row->addLayout(column, 1);
  return page;
}

}  // namespace

QPixmap UninstallPicture() {
  QPixmap picture(200, 400);
  QPainter p(&picture);
  QLinearGradient sky(0, 0, 0, 400);
  sky.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
  sky.setColorAt(1, QColor(0x9d, 0xc3, 0xe6));
  p.fillRect(picture.rect(), sky);
  p.drawPixmap(36, 40, ProductPicture(128));
  return picture;
}

TForm1::TForm1(UninstallStart start, SettingsStore& settings, UninstallSystem system,
               QWidget* parent)
    : QDialog(parent), start_(std::move(start)), settings_(settings), system_(std::move(system)) {
  setObjectName(QStringLiteral("Form1"));
  setFixedSize(562, 416);
  setWindowTitle(QStringLiteral("UnInstall"));

  PageControl1 = new QStackedWidget(this);
  Image1 = new QLabel;
  Image1->setFixedSize(200, 400);
  Image1->setPixmap(UninstallPicture());
  Image2 = new QLabel;
  Image3 = new QLabel;
  for (QLabel* copy : {Image2, Image3}) {
    copy->setFixedSize(200, 400);
    copy->setPixmap(Image1->pixmap());
  }

  stConfirma = BoldLabel(this);
  lblConfirma = new QLabel(this);
  lblConfirma->setWordWrap(true);
  removeUserDataBox = new QCheckBox(this);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setVisible(false);
  BitBtn17 = new QPushButton(this);
  btnCancelar8 = new QPushButton(this);
  lblSucesso = BoldLabel(this);
  btnConclur = new QPushButton(this);
  lblFalha = BoldLabel(this);
  leftList = new QPlainTextEdit(this);
  leftList->setObjectName(QStringLiteral("leftList"));
  leftList->setReadOnly(true);
  leftList->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  leftList->setVisible(false);
  btnCancelar9 = new QPushButton(this);

  PageControl1->addWidget(Page(Image1, {stConfirma, lblConfirma, removeUserDataBox, ProgressBar1},
                               {BitBtn17, btnCancelar8}));
  PageControl1->addWidget(Page(Image2, {lblSucesso}, {btnConclur}));
  PageControl1->addWidget(Page(Image3, {lblFalha, leftList}, {btnCancelar9}));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PageControl1);

  connect(BitBtn17, &QPushButton::clicked, this, &TForm1::BitBtn17Click);
  for (QPushButton* b : {btnCancelar8, btnCancelar9, btnConclur})
    connect(b, &QPushButton::clicked, this, &TForm1::btnCancelar1Click);

  switch (start_.state) {
    case StartState::Ready: {
      const QString product =
          start_.log->readString(QStringLiteral("Dados"), QStringLiteral("Nome"), QString());
      stConfirma->setText(text(message::installer::kUninstallCheck));
      lblConfirma->setText(text(message::installer::kUninstallQuestion).replace(u'@', product));
      removeUserDataBox->setText(text(message::installer::kRemoveUserData));
      BitBtn17->setText(text(message::installer::kRemove));
      btnCancelar8->setText(text(message::installer::kUninstallCancel));
      btnCancelar9->setText(text(message::installer::kUninstallCancel));
      btnConclur->setText(text(message::installer::kUninstallFinish));
      lblSucesso->setText(text(message::installer::kUninstallSucceeded));
      lblFalha->setText(text(message::installer::kUninstallFailed));
      setWindowTitle(text(message::installer::kUninstallTitle));
      PageControl1->setCurrentIndex(0);
      break;
    }
    case StartState::BadLog: {
      const QString corrupt = text(message::installer::kUninstallLogDamaged);
      lblFalha->setText(corrupt.isEmpty() ? QString::fromLatin1(kSomeError) : corrupt);
      btnCancelar9->setText(start_.languageFile.isEmpty()
                                ? QStringLiteral("Cancel")
                                : text(message::installer::kUninstallCancel));
      PageControl1->setCurrentIndex(2);
      break;
    }
    case StartState::NoLanguage:
      lblFalha->setText(QString::fromLatin1(kSomeError));
      btnCancelar9->setText(QStringLiteral("Cancel"));
      PageControl1->setCurrentIndex(2);
      break;
  }
  CentreOnScreen(*this);
}

QString TForm1::text(int id) const {
  return UninstallText(start_.languageFile, id);
}

void TForm1::BitBtn17Click() {
  if (running_ || start_.state != StartState::Ready)
    return;
  running_ = true;
  BitBtn17->setEnabled(false);
  btnCancelar8->setEnabled(false);
  removeUserDataBox->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The disabled buttons and the cursor show before the work starts; no click gets through.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  UninstallRun run(*start_.log, start_.places, settings_, system_);
  ProgressBar1->setRange(0, std::max(1, run.entryCount()));
  ProgressBar1->setValue(0);
  ProgressBar1->setVisible(true);
  run.progress = [this](int done) { ProgressBar1->setValue(done); };
  const UninstallOutcome outcome = run.run(removeUserDataBox->isChecked());
  left_ = outcome.left;
  leftList->setPlainText(left_.join(QLatin1Char('\n')));
  leftList->setVisible(!left_.isEmpty());
  if (outcome.complete)
    ProgressBar1->setValue(ProgressBar1->maximum());  // sections not acted upon count too
  QApplication::restoreOverrideCursor();
  PageControl1->setCurrentIndex(outcome.complete ? 1 : 2);
  running_ = false;
}

void TForm1::btnCancelar1Click() {
  close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (running_)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

}  // namespace tvx
