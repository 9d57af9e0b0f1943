/*
 * Builds the fixed-size notice shown before the simulator starts: three paragraphs of language
 * texts in a read-only box, a "do not show again" check box and an OK button that accepts.
 * ShowSimulatorNoticeDialog runs it modally and reports only the check box.
 */
#include "desktop/simulator_notice.h"

#include "ui/screen.h"
#include "ui/texts.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {
namespace {

// Joins the texts of a fixed array of message ids with single spaces; N is the array's declared
// length.
template <std::size_t N>
QString Joined(const int (&ids)[N]) {
  QStringList parts;
  for (int id : ids)
    parts << Msg(id);
  return parts.join(u' ');
}

}  // namespace

SimulatorNoticeDialog::SimulatorNoticeDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("simulatorNoticeDialog"));
  setFixedSize(504, 309);
  // Every dot is stripped from the title text, so a title "Simulator." shows as "Simulator".
  setWindowTitle(Msg(message::kSimulatorTitle).remove(u'.'));

  noticeText_ = new QPlainTextEdit(this);
  noticeText_->setReadOnly(true);
  QFont font = noticeText_->font();
  font.setPixelSize(16);
  noticeText_->setFont(font);
  noticeText_->clear();
  noticeText_->appendPlainText(Joined(message::kSimulatorNoticePurpose));
  // An empty append leaves a blank line between paragraphs.
  noticeText_->appendPlainText(QString());
  noticeText_->appendPlainText(Joined(message::kSimulatorNoticeSkins));
  noticeText_->appendPlainText(QString());
  noticeText_->appendPlainText(Joined(message::kSimulatorNoticeScreenSizes));

  notAgainBox_ = new QCheckBox(Msg(message::kDoNotShowAgain), this);
  // Falls back to "OK" when the language file gives no text, so the button is never blank.
  okButton_ =
      new QPushButton(Msg(message::kOk).isEmpty() ? QStringLiteral("OK") : Msg(message::kOk), this);
  okButton_->setDefault(true);
  noticeText_->setObjectName(QStringLiteral("noticeText"));
  notAgainBox_->setObjectName(QStringLiteral("notAgainBox"));
  okButton_->setObjectName(QStringLiteral("okButton"));
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(noticeText_, 1);
  layout->addWidget(notAgainBox_);
  layout->addWidget(okButton_, 0, Qt::AlignHCenter);
}

bool SimulatorNoticeDialog::notAgain() const {
  return notAgainBox_->isChecked();
}

bool ShowSimulatorNoticeDialog(QWidget* owner) {
  SimulatorNoticeDialog notice(owner);
  CentreOnScreen(notice);
  // The exec result is ignored: closing with Escape or the title bar still returns the check box
  // as it was left.
  notice.exec();
  return notice.notAgain();
}

}  // namespace tvx
