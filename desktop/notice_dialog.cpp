/*
 * A frameless, fixed-size dialog that shows a bold centred message, runs a given function once
 * after it first appears, then accepts itself. The run is queued from showEvent with a zero timer
 * so the notice paints first. Closing and rejecting are refused before the run starts and while it
 * runs.
 */
#include "desktop/notice_dialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tvx {

// `run` may be empty; the dialog then just accepts once shown.
RunNoticeDialog::RunNoticeDialog(const QString& message, std::function<void()> run, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), run_(std::move(run)) {
  setObjectName(QStringLiteral("runNoticeDialog"));
  setFixedSize(348, 85);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  messageLabel_ = new QLabel(message, frame);
  messageLabel_->setAlignment(Qt::AlignCenter);
  QFont bold = messageLabel_->font();
  bold.setBold(true);
  messageLabel_->setFont(bold);
  (new QVBoxLayout(frame))->addWidget(messageLabel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
}

void RunNoticeDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once the form is on screen; a dialog shown during the run does not
  // start it again.
  if (!started_) {
    started_ = true;
    QTimer::singleShot(0, this, &RunNoticeDialog::run);
  }
}

void RunNoticeDialog::run() {
  // running_ stays true for the whole call, so closeEvent and reject refuse while the function
  // works.
  running_ = true;
  if (run_)
    run_();
  running_ = false;
  accept();
}

void RunNoticeDialog::closeEvent(QCloseEvent* event) {
  if (running_ || !started_)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

// Escape lands here; it only takes effect after the run has finished.
void RunNoticeDialog::reject() {
  if (!running_ && started_)
    QDialog::reject();
}

}  // namespace tvx
