#include "maintenance/update/update_window.h"

#include "engine/message_numbers.h"
#include "maintenance/update/progress_text.h"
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

TfrmUpdate::TfrmUpdate(SettingsStore& store, SettingsRoot installRoot, UpdateRun::Texts texts,
                       QWidget* parent)
    : QMainWindow(parent),
      texts_(texts),
      run_(std::make_unique<UpdateRun>(store, installRoot, *this, std::move(texts))) {
  setWindowTitle(QStringLiteral("Tarvix - Update"));
  setFixedSize(640, 300);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  ListView1 = new QTreeWidget(central);
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setColumnCount(4);
  const int widths[] = {230, 180, 120, 90};
  for (int i = 0; i < 4; ++i)
    ListView1->setColumnWidth(i, widths[i]);
  layout->addWidget(ListView1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnVerif = new QPushButton(central);
  btnUpdate = new QPushButton(central);
  btnVerif->setEnabled(false);
  btnUpdate->setEnabled(false);
  buttons->addWidget(btnVerif);
  buttons->addWidget(btnUpdate);
  layout->addLayout(buttons);
  setCentralWidget(central);

  pnlAguarde = new QLabel(central);
  QFont big = pnlAguarde->font();
  big.setPointSize(big.pointSize() * 2);
  big.setBold(true);
  pnlAguarde->setFont(big);
  pnlAguarde->setAlignment(Qt::AlignCenter);
  pnlAguarde->setFrameStyle(QFrame::Panel | QFrame::Raised);
  pnlAguarde->setAutoFillBackground(true);
  pnlAguarde->setGeometry(170, 80, 300, 60);
  pnlAguarde->hide();

  StatusBar1 = new QStatusBar(this);
  StatusPanel0 = new QLabel(StatusBar1);
  StatusPanel1 = new QLabel(StatusBar1);
  StatusPanel0->setFixedWidth(345);
  StatusPanel1->setFixedWidth(150);
  Gauge1 = new QProgressBar(StatusBar1);
  Gauge1->setFixedWidth(100);
  Gauge1->setRange(0, kGaugeSteps);
  Gauge1->setTextVisible(false);
  Gauge1->hide();
  StatusBar1->addWidget(StatusPanel0);
  StatusBar1->addWidget(StatusPanel1);
  StatusBar1->addWidget(Gauge1, 1);
  setStatusBar(StatusBar1);

  Atualizaes1 = menuBar()->addMenu(QString());
  Verificar1 = Atualizaes1->addAction(QString());
  Atualizar1 = Atualizaes1->addAction(QString());
  Atualizar1->setEnabled(false);
  Verificar1->setEnabled(false);
  Atualizaes1->addSeparator();
  Fechar1 = Atualizaes1->addAction(QString());
  Opes1 = menuBar()->addMenu(QString());
  Lngua1 = Opes1->addMenu(QString());

  connect(btnVerif, &QPushButton::clicked, this, &TfrmUpdate::btnVerifClick);
  connect(Verificar1, &QAction::triggered, this, &TfrmUpdate::btnVerifClick);
  connect(btnUpdate, &QPushButton::clicked, this, &TfrmUpdate::btnUpdateClick);
  connect(Atualizar1, &QAction::triggered, this, &TfrmUpdate::btnUpdateClick);
  connect(Fechar1, &QAction::triggered, this, &QWidget::close);
  connect(ListView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (!fillingList_ && column == 0)
      run_->setChecked(ListView1->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
  });
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item, int) {
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  });

  MessageBox = [this](BoxKind kind, const QString& caption, const QString& text) {
    const QMessageBox::Icon icon = kind == BoxKind::Error     ? QMessageBox::Critical
                                   : kind == BoxKind::Warning ? QMessageBox::Warning
                                                              : QMessageBox::Information;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
    box.exec();
  };
  AskOkCancel = [this](const QString& caption, const QString& text) {
    return QMessageBox::warning(this, caption, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
  };

  ApplyTexts();
  CentreOnScreen(*this);
  // Verify is offered once the window shows.
  btnVerif->setEnabled(true);
  Verificar1->setEnabled(true);
}

TfrmUpdate::~TfrmUpdate() = default;

void TfrmUpdate::ApplyTexts() {
  using namespace message::installer;
  const auto& t = texts_;
  pnlAguarde->setText(t(kWait));
  btnVerif->setText(t(kVerify));
  Verificar1->setText(t(kVerify));
  btnUpdate->setText(t(kUpdate));
  Atualizar1->setText(t(kUpdate));
  Atualizaes1->setTitle(t(kUpdatesMenu));
  Lngua1->setTitle(t(kLanguageName));
  Opes1->setTitle(t(kOptionsMenu));
  Fechar1->setText(t(kClose));
  ListView1->setHeaderLabels(
      {t(kProductColumn), t(kAvailableVersionColumn), t(kCurrentVersionColumn), t(kSizeColumn)});
}

void TfrmUpdate::setRunning(bool running) {
  for (QWidget* w : {static_cast<QWidget*>(btnVerif), static_cast<QWidget*>(btnUpdate),
                     static_cast<QWidget*>(ListView1)})
    w->setEnabled(!running);
  for (QAction* a : {Verificar1, Atualizar1, Fechar1})
    a->setEnabled(!running);
}

void TfrmUpdate::showWait(bool shown) {
  pnlAguarde->setVisible(shown);
  if (shown) {
    pnlAguarde->raise();
    pnlAguarde->repaint();
  }
}

void TfrmUpdate::btnVerifClick() {
  if (run_->running())
    return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  setRunning(true);
  showWait(true);
  run_->verify();
  setRunning(false);
  btnUpdate->setEnabled(run_->anyChecked());
  Atualizar1->setEnabled(run_->anyChecked());
  showWait(false);
  QApplication::restoreOverrideCursor();
  finishRun();
}

void TfrmUpdate::btnUpdateClick() {
  if (run_->running())
    return;
  setRunning(true);
  showWait(true);
  run_->update();
  setRunning(false);
  showWait(false);
  finishRun();
}

void TfrmUpdate::finishRun() {
  // A close asked for during the run waited for its rollback; it happens now.
  if (closeRequested_)
    QTimer::singleShot(0, this, &QWidget::close);
}

void TfrmUpdate::closeEvent(QCloseEvent* event) {
  if (run_->running()) {
    closeRequested_ = true;
    run_->abort();
    event->ignore();
    return;
  }
  event->accept();
}

void TfrmUpdate::showStatus(const QString& text) {
  StatusPanel0->setText(text);
  StatusPanel0->repaint();
}

void TfrmUpdate::showRows(const std::vector<UpdateRow>& rows) {
  fillingList_ = true;
  ListView1->clear();
  for (const UpdateRow& r : rows) {
    auto* item = new QTreeWidgetItem(ListView1, {r.Product, r.Available, r.Current, r.Size});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, r.Checked ? Qt::Checked : Qt::Unchecked);
    item->setToolTip(1, causes_.value(r.Product));
  }
  fillingList_ = false;
}

void TfrmUpdate::showProgress(qint64 received, qint64 total) {
  if (received < 0) {
    StatusPanel1->clear();
    Gauge1->hide();
    return;
  }
  StatusPanel1->setText(received > 0 || total > 0 ? ProgressText(received, total) : QString());
  Gauge1->show();
  Gauge1->setValue(total > 0 ? int(received * kGaugeSteps / total) : 0);
}

void TfrmUpdate::showBox(BoxKind kind, const QString& caption, const QString& text) {
  if (MessageBox)
    MessageBox(kind, caption, text);
}

void TfrmUpdate::productDone(const Tipo_Programas& product, int, const QString& cause) {
  productProblem(product, cause);
  // Each failure says its own cause, beside the summary.
  if (!cause.isEmpty())
    showBox(BoxKind::Error, product.ProductName, cause);
}

void TfrmUpdate::productProblem(const Tipo_Programas& product, const QString& cause) {
  causes_.insert(product.ProductName, cause);
  if (!cause.isEmpty())
    showStatus(product.ProductName + QStringLiteral(": ") + cause);
}

bool TfrmUpdate::askToClose(const QString& caption, const QString& text) {
  return AskOkCancel && AskOkCancel(caption, text);
}

}  // namespace tvx::update
