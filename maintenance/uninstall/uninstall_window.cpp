/*
 * A fixed-size dialog of three stacked pages (confirmation, success, failure) that lets the user
 * remove one installation. The constructor fills the texts from the start's language file and
 * picks the page from the start state, so every state but Ready opens straight on the failure
 * page. removeProduct runs the whole removal on this thread, feeding the progress bar, then shows
 * success or the failure page with what stayed. running_ stops both a second start and a close
 * while it works.
 */
#include "maintenance/uninstall/uninstall_window.h"

#include "engine/message_numbers.h"
#include "ui/control_names.h"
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

// Shown when no language file gives a text, so it is fixed English.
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
  // 200 by 400, the size each page's picture label is fixed to, with the product picture drawn at
  // 128 pixels over the gradient.
  QPixmap picture(200, 400);
  QPainter p(&picture);
  QLinearGradient sky(0, 0, 0, 400);
  sky.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
  sky.setColorAt(1, QColor(0x9d, 0xc3, 0xe6));
  p.fillRect(picture.rect(), sky);
  p.drawPixmap(36, 40, ProductPicture(128));
  return picture;
}

UninstallWindow::UninstallWindow(UninstallStart start, SettingsStore& settings,
                                 UninstallSystem system, QWidget* parent)
    : QDialog(parent), start_(std::move(start)), settings_(settings), system_(std::move(system)) {
  setObjectName(QStringLiteral("uninstallWindow"));
  setFixedSize(562, 416);
  setWindowTitle(QStringLiteral("UnInstall"));

  pages_ = new QStackedWidget(this);
  confirmPicture_ = new QLabel;
  confirmPicture_->setFixedSize(200, 400);
  confirmPicture_->setPixmap(UninstallPicture());
  successPicture_ = new QLabel;
  failurePicture_ = new QLabel;
  // The success and failure pages get copies of the confirmation page's pixmap, so the picture is
  // painted only once.
  for (QLabel* copy : {successPicture_, failurePicture_}) {
    copy->setFixedSize(200, 400);
    copy->setPixmap(confirmPicture_->pixmap());
  }

  confirmTitle_ = BoldLabel(this);
  confirmText_ = new QLabel(this);
  confirmText_->setWordWrap(true);
  removeUserDataBox_ = new QCheckBox(this);
  progressBar_ = new QProgressBar(this);
  progressBar_->setVisible(false);
  removeButton_ = new QPushButton(this);
  confirmCancel_ = new QPushButton(this);
  successTitle_ = BoldLabel(this);
  finishButton_ = new QPushButton(this);
  failureTitle_ = BoldLabel(this);
  leftList_ = new QPlainTextEdit(this);
  leftList_->setReadOnly(true);
  leftList_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  leftList_->setVisible(false);
  failureCancel_ = new QPushButton(this);

  // Added in the order Confirm, Success, Failure: page() and showPage() take the stack index as
  // the UninstallPage value, so this order must match that enum.
  pages_->addWidget(Page(confirmPicture_,
                         {confirmTitle_, confirmText_, removeUserDataBox_, progressBar_},
                         {removeButton_, confirmCancel_}));
  pages_->addWidget(Page(successPicture_, {successTitle_}, {finishButton_}));
  pages_->addWidget(Page(failurePicture_, {failureTitle_, leftList_}, {failureCancel_}));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pages_);

  connect(removeButton_, &QPushButton::clicked, this, &UninstallWindow::removeProduct);
  for (QPushButton* b : {confirmCancel_, failureCancel_, finishButton_})
    connect(b, &QPushButton::clicked, this, &UninstallWindow::cancel);

  NameControls({{pages_, "pages"},
                {confirmPicture_, "confirmPicture"},
                {successPicture_, "successPicture"},
                {failurePicture_, "failurePicture"},
                {confirmTitle_, "confirmTitle"},
                {confirmText_, "confirmText"},
                {removeUserDataBox_, "removeUserDataBox"},
                {progressBar_, "progressBar"},
                {removeButton_, "removeButton"},
                {confirmCancel_, "confirmCancel"},
                {successTitle_, "successTitle"},
                {finishButton_, "finishButton"},
                {failureTitle_, "failureTitle"},
                {leftList_, "leftList"},
                {failureCancel_, "failureCancel"}});

  // Only Ready fills the confirmation page; each other state leaves the failure page as all the
  // dialog offers.
  switch (start_.state) {
    case StartState::Ready: {
      const QString& product = start_.places.productName;
      confirmTitle_->setText(text(message::installer::kUninstallCheck));
      // Each '@' of the question becomes the product name: with a product named X, "Remove @?"
      // reads "Remove X?".
      confirmText_->setText(text(message::installer::kUninstallQuestion).replace(u'@', product));
      removeUserDataBox_->setText(text(message::installer::kRemoveUserData));
      removeButton_->setText(text(message::installer::kRemove));
      confirmCancel_->setText(text(message::installer::kUninstallCancel));
      failureCancel_->setText(text(message::installer::kUninstallCancel));
      finishButton_->setText(text(message::installer::kUninstallFinish));
      successTitle_->setText(text(message::installer::kUninstallSucceeded));
      failureTitle_->setText(text(message::installer::kUninstallFailed));
      setWindowTitle(text(message::installer::kUninstallTitle));
      showPage(UninstallPage::Confirm);
      break;
    }
    case StartState::BadLog: {
      const QString corrupt = text(message::installer::kUninstallLogDamaged);
      // The damaged-log text comes from the language file; when there is none or the text is
      // empty, the fixed English message is shown instead.
      failureTitle_->setText(corrupt.isEmpty() ? QString::fromLatin1(kSomeError) : corrupt);
      failureCancel_->setText(start_.languageFile.isEmpty()
                                  ? QStringLiteral("Cancel")
                                  : text(message::installer::kUninstallCancel));
      showPage(UninstallPage::Failure);
      break;
    }
    case StartState::Refused:
      // The refusal is built in English and names the owner, so no language file is read for it.
      failureTitle_->setText(start_.problem);
      failureCancel_->setText(QStringLiteral("Cancel"));
      showPage(UninstallPage::Failure);
      break;
    case StartState::NoLanguage:
      failureTitle_->setText(QString::fromLatin1(kSomeError));
      failureCancel_->setText(QStringLiteral("Cancel"));
      showPage(UninstallPage::Failure);
      break;
  }
  CentreOnScreen(*this);
}

UninstallPage UninstallWindow::page() const {
  return static_cast<UninstallPage>(pages_->currentIndex());
}

void UninstallWindow::setRemoveUserData(bool remove) {
  removeUserDataBox_->setChecked(remove);
}

void UninstallWindow::showPage(UninstallPage page) {
  pages_->setCurrentIndex(static_cast<int>(page));
}

QString UninstallWindow::text(int id) const {
  return UninstallText(start_.languageFile, id);
}

void UninstallWindow::removeProduct() {
  // Ready is the only state that has a log to run on; running_ keeps a second click from starting
  // a second removal.
  if (running_ || start_.state != StartState::Ready)
    return;
  running_ = true;
  removeButton_->setEnabled(false);
  confirmCancel_->setEnabled(false);
  removeUserDataBox_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The disabled buttons and the cursor show before the work starts; no click gets through.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The removal runs to its end inside this call; the run and the progress callback that captures
  // `this` both end with this method.
  UninstallRun run(*start_.log, start_.places, settings_, system_);
  // At least 1: a log with no entries would otherwise give a range of 0 to 0, which a progress bar
  // shows as busy rather than full.
  progressBar_->setRange(0, std::max(1, run.entryCount()));
  progressBar_->setValue(0);
  progressBar_->setVisible(true);
  run.progress = [this](int done) { progressBar_->setValue(done); };
  const UninstallOutcome outcome = run.run(removeUserDataBox_->isChecked());
  left_ = outcome.left;
  // One line for each entry that stayed; the list appears only when something did.
  leftList_->setPlainText(left_.join(QLatin1Char('\n')));
  leftList_->setVisible(!left_.isEmpty());
  if (outcome.complete)
    progressBar_->setValue(progressBar_->maximum());  // sections not acted upon count too
  QApplication::restoreOverrideCursor();
  // A failed removal shows the same page a bad log does, now with the list of what stayed under
  // its title.
  showPage(outcome.complete ? UninstallPage::Success : UninstallPage::Failure);
  running_ = false;
}

void UninstallWindow::cancel() {
  close();
}

void UninstallWindow::closeEvent(QCloseEvent* event) {
  // A close asked for while the removal runs is ignored, so the dialog stays until the outcome
  // page is shown.
  if (running_)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

}  // namespace tvx
