#include "desktop/notice_dialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tvx {

Tfoaviso::Tfoaviso(int mode, std::function<void()> run, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), mode_(mode), run_(std::move(run)) {
  setObjectName(QStringLiteral("foaviso"));
  setFixedSize(348, 85);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  messageLabel = new QLabel(frame);
  messageLabel->setAlignment(Qt::AlignCenter);
  QFont bold = messageLabel->font();
  bold.setBold(true);
  messageLabel->setFont(bold);
  (new QVBoxLayout(frame))->addWidget(messageLabel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
}

void Tfoaviso::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once the form is on screen; a dialog shown during the run does not
  // start it again.
  if (!started_) {
    started_ = true;
    QTimer::singleShot(0, this, &Tfoaviso::Run);
  }
}

void Tfoaviso::Run() {
  running_ = true;
  if (run_)
    run_();
  running_ = false;
  accept();
}

void Tfoaviso::closeEvent(QCloseEvent* event) {
  if (running_ || !started_)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

void Tfoaviso::reject() {
  if (!running_ && started_)
    QDialog::reject();
}

}  // namespace tvx
