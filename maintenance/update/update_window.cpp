/*
 * Shows UpdateRun's work in a fixed-size window that is the run's UpdateView and owns the run. Its
 * buttons and menu actions call checkForUpdates() and installUpdates(), which call verify() or
 * update() and then return the controls to their idle state. The run calls back into the show
 * methods, which repaint at once. Per-product failure causes collect in causes_ and appear as
 * tooltips when the rows are redrawn. A close during a run only aborts it; finishRun() closes the
 * window once the run has returned.
 */
#include "maintenance/update/update_window.h"

#include "engine/message_numbers.h"
#include "maintenance/update/progress_text.h"
#include "ui/control_names.h"
#include "ui/screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tvx::update {
namespace {

// The gauge counts in these steps whatever the package's size, so large ones fit an int.
constexpr int kGaugeSteps = 10000;

}  // namespace

// texts_ is declared before run_, so it is copied from `texts` before the same object is moved
// into the run.
UpdateWindow::UpdateWindow(SettingsStore& store, SettingsRoot installRoot, UpdateRun::Texts texts,
                           QWidget* parent)
    : QMainWindow(parent),
      texts_(texts),
      run_(std::make_unique<UpdateRun>(store, installRoot, *this, std::move(texts))) {
  setWindowTitle(QStringLiteral("Tarvix - Update"));
  setFixedSize(640, 300);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  productList_ = new QTreeWidget(central);
  productList_->setRootIsDecorated(false);
  productList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  productList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  productList_->setColumnCount(4);
  const int widths[] = {230, 180, 120, 90};
  for (int i = 0; i < 4; ++i)
    productList_->setColumnWidth(i, widths[i]);
  layout->addWidget(productList_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  verifyButton_ = new QPushButton(central);
  updateButton_ = new QPushButton(central);
  verifyButton_->setEnabled(false);
  updateButton_->setEnabled(false);
  buttons->addWidget(verifyButton_);
  buttons->addWidget(updateButton_);
  layout->addLayout(buttons);
  setCentralWidget(central);

  // The wait panel is a child of the central widget placed at fixed coordinates outside the
  // layout, so it floats over the list; the fixed window size keeps it centred.
  waitPanel_ = new QLabel(central);
  QFont big = waitPanel_->font();
  big.setPointSize(big.pointSize() * 2);
  big.setBold(true);
  waitPanel_->setFont(big);
  waitPanel_->setAlignment(Qt::AlignCenter);
  waitPanel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  waitPanel_->setAutoFillBackground(true);
  waitPanel_->setGeometry(170, 80, 300, 60);
  waitPanel_->hide();

  statusLine_ = new QStatusBar(this);
  statusText_ = new QLabel(statusLine_);
  progressText_ = new QLabel(statusLine_);
  statusText_->setFixedWidth(345);
  progressText_->setFixedWidth(150);
  gauge_ = new QProgressBar(statusLine_);
  gauge_->setFixedWidth(100);
  // The gauge counts in kGaugeSteps whatever the package size; showProgress scales to it.
  gauge_->setRange(0, kGaugeSteps);
  gauge_->setTextVisible(false);
  gauge_->hide();
  statusLine_->addWidget(statusText_);
  statusLine_->addWidget(progressText_);
  statusLine_->addWidget(gauge_, 1);
  setStatusBar(statusLine_);

  // The menus and actions start without titles; applyTexts() names them from the language texts.
  updatesMenu_ = menuBar()->addMenu(QString());
  verifyAction_ = updatesMenu_->addAction(QString());
  updateAction_ = updatesMenu_->addAction(QString());
  updateAction_->setEnabled(false);
  verifyAction_->setEnabled(false);
  updatesMenu_->addSeparator();
  closeAction_ = updatesMenu_->addAction(QString());
  optionsMenu_ = menuBar()->addMenu(QString());
  languageMenu_ = optionsMenu_->addMenu(QString());

  NameControls({{productList_, "productList"},
                {verifyButton_, "verifyButton"},
                {updateButton_, "updateButton"},
                {statusLine_, "statusLine"},
                {statusText_, "statusText"},
                {progressText_, "progressText"},
                {gauge_, "gauge"},
                {waitPanel_, "waitPanel"},
                {updatesMenu_, "updatesMenu"},
                {verifyAction_, "verifyAction"},
                {updateAction_, "updateAction"},
                {closeAction_, "closeAction"},
                {optionsMenu_, "optionsMenu"},
                {languageMenu_, "languageMenu"}});

  connect(verifyButton_, &QPushButton::clicked, this, &UpdateWindow::checkForUpdates);
  connect(verifyAction_, &QAction::triggered, this, &UpdateWindow::checkForUpdates);
  connect(updateButton_, &QPushButton::clicked, this, &UpdateWindow::installUpdates);
  connect(updateAction_, &QAction::triggered, this, &UpdateWindow::installUpdates);
  connect(closeAction_, &QAction::triggered, this, &QWidget::close);
  // fillingList_ keeps showRows() from writing its own check states back into the run, and only
  // column 0 carries the check box. The item's top-level index is the row index because showRows()
  // adds items in row order.
  connect(productList_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (!fillingList_ && column == 0)
      run_->setChecked(productList_->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
  });
  // Toggling the state raises itemChanged, so a double-click reaches setChecked() through the
  // handler above.
  connect(productList_, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item, int) {
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  });

  // The default box is modal and returns when the user presses OK; setMessageBox() replaces it.
  messageBox_ = [this](BoxKind kind, const QString& caption, const QString& text) {
    const QMessageBox::Icon icon = kind == BoxKind::Error     ? QMessageBox::Critical
                                   : kind == BoxKind::Warning ? QMessageBox::Warning
                                                              : QMessageBox::Information;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
    box.exec();
  };
  // Only the OK button counts as yes; Cancel or any other way out of the box gives false.
  askOkCancel_ = [this](const QString& caption, const QString& text) {
    return QMessageBox::warning(this, caption, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
  };

  applyTexts();
  CentreOnScreen(*this);
  // Verify is offered once the window shows.
  verifyButton_->setEnabled(true);
  verifyAction_->setEnabled(true);
}

UpdateWindow::~UpdateWindow() = default;

// Each text is read afresh through texts_, so a missing text leaves its control blank.
void UpdateWindow::applyTexts() {
  using namespace message::installer;
  const auto& t = texts_;
  waitPanel_->setText(t(kWait));
  verifyButton_->setText(t(kVerify));
  verifyAction_->setText(t(kVerify));
  updateButton_->setText(t(kUpdate));
  updateAction_->setText(t(kUpdate));
  updatesMenu_->setTitle(t(kUpdatesMenu));
  languageMenu_->setTitle(t(kLanguageName));
  optionsMenu_->setTitle(t(kOptionsMenu));
  closeAction_->setText(t(kClose));
  productList_->setHeaderLabels(
      {t(kProductColumn), t(kAvailableVersionColumn), t(kCurrentVersionColumn), t(kSizeColumn)});
}

// The Close action is switched off too, but the window's own close still arrives at closeEvent(),
// which handles a run in progress.
void UpdateWindow::setRunning(bool running) {
  for (QWidget* w : {static_cast<QWidget*>(verifyButton_), static_cast<QWidget*>(updateButton_),
                     static_cast<QWidget*>(productList_)})
    w->setEnabled(!running);
  for (QAction* a : {verifyAction_, updateAction_, closeAction_})
    a->setEnabled(!running);
}

// repaint() draws the panel now rather than at the next event-loop pass, so it is visible before
// the run starts working.
void UpdateWindow::showWait(bool shown) {
  waitPanel_->setVisible(shown);
  if (shown) {
    waitPanel_->raise();
    waitPanel_->repaint();
  }
}

void UpdateWindow::checkForUpdates() {
  if (run_->running())
    return;
  // The wait cursor is set only for Verify.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  setRunning(true);
  showWait(true);
  run_->verify();
  // setRunning(false) turns Update back on; the next two lines narrow it to whether verify() left
  // any row checked.
  setRunning(false);
  updateButton_->setEnabled(run_->anyChecked());
  updateAction_->setEnabled(run_->anyChecked());
  showWait(false);
  QApplication::restoreOverrideCursor();
  finishRun();
}

void UpdateWindow::installUpdates() {
  if (run_->running())
    return;
  setRunning(true);
  showWait(true);
  run_->update();
  setRunning(false);
  showWait(false);
  finishRun();
}

void UpdateWindow::finishRun() {
  // A close asked for during the run waited for its rollback; it happens now.
  if (closeRequested_)
    QTimer::singleShot(0, this, &QWidget::close);
}

// While a run works, the close is refused and turned into an abort; closeRequested_ makes
// finishRun() close the window later.
void UpdateWindow::closeEvent(QCloseEvent* event) {
  if (run_->running()) {
    closeRequested_ = true;
    run_->abort();
    event->ignore();
    return;
  }
  event->accept();
}

void UpdateWindow::showStatus(const QString& text) {
  statusText_->setText(text);
  statusText_->repaint();
}

// Each redraw rebuilds every item. The version column's tooltip comes from causes_ by product name
// and is empty for a product with no recorded cause.
void UpdateWindow::showRows(const std::vector<UpdateRow>& rows) {
  fillingList_ = true;
  productList_->clear();
  for (const UpdateRow& r : rows) {
    auto* item = new QTreeWidgetItem(productList_, {r.Product, r.Available, r.Current, r.Size});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, r.Checked ? Qt::Checked : Qt::Unchecked);
    item->setToolTip(1, causes_.value(r.Product));
  }
  fillingList_ = false;
}

// Example: 5,000,000 of 20,000,000 bytes gives 5,000,000 * 10000 / 20,000,000 = 2500 steps, a
// quarter of the gauge; the product is formed in qint64 before dividing. An unknown total (0 or
// less) leaves the gauge at 0, and with nothing received the text stays empty.
void UpdateWindow::showProgress(qint64 received, qint64 total) {
  if (received < 0) {
    progressText_->clear();
    gauge_->hide();
    return;
  }
  progressText_->setText(received > 0 || total > 0 ? ProgressText(received, total) : QString());
  gauge_->show();
  gauge_->setValue(total > 0 ? int(received * kGaugeSteps / total) : 0);
}

// Without a box function, messages are dropped.
void UpdateWindow::showBox(BoxKind kind, const QString& caption, const QString& text) {
  if (messageBox_)
    messageBox_(kind, caption, text);
}

// The cause is stored even when empty, which clears an earlier failure's tooltip after a success.
void UpdateWindow::productDone(const InstalledProduct& product, DownloadResult,
                               const QString& cause) {
  productProblem(product, cause);
  // Each failure says its own cause, beside the summary.
  if (!cause.isEmpty())
    showBox(BoxKind::Error, product.ProductName, cause);
}

// Unlike productProblem(), no status line is written; verify() shows its own error box.
void UpdateWindow::checkFailed(const InstalledProduct& product, const QString& cause) {
  // Shown as the row's tip beside the check's error message.
  causes_.insert(product.ProductName, cause);
}

void UpdateWindow::productProblem(const InstalledProduct& product, const QString& cause) {
  causes_.insert(product.ProductName, cause);
  if (!cause.isEmpty())
    showStatus(product.ProductName + QStringLiteral(": ") + cause);
}

// With no question set the answer is false, so update() skips a running product rather than
// waiting.
bool UpdateWindow::askToClose(const QString& caption, const QString& text) {
  return askOkCancel_ && askOkCancel_(caption, text);
}

}  // namespace tvx::update
