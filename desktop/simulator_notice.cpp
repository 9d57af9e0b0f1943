#include "desktop/simulator_notice.h"

#include "ui/screen.h"
#include "ui/texts.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {
namespace {

template <std::size_t N>
QString Joined(const int (&ids)[N]) {
  QStringList parts;
  for (int id : ids)
    parts << Msg(id);
  return parts.join(u' ');
}

}  // namespace

TforavisoSim::TforavisoSim(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("foavisoSim"));
  setFixedSize(504, 309);
  setWindowTitle(Msg(message::kSimulatorTitle).remove(u'.'));

  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  QFont font = Memo1->font();
  font.setPixelSize(16);
  Memo1->setFont(font);
  Memo1->clear();
  Memo1->appendPlainText(Joined(message::kSimulatorNoticePurpose));
  Memo1->appendPlainText(QString());
  Memo1->appendPlainText(Joined(message::kSimulatorNoticeSkins));
  Memo1->appendPlainText(QString());
  Memo1->appendPlainText(Joined(message::kSimulatorNoticeScreenSizes));

  CheckBox1 = new QCheckBox(Msg(message::kDoNotShowAgain), this);
  OKBtn = new QPushButton(Msg(message::kOk).isEmpty() ? QStringLiteral("OK") : Msg(message::kOk), this);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1, 1);
  layout->addWidget(CheckBox1);
  layout->addWidget(OKBtn, 0, Qt::AlignHCenter);
}

bool ShowSimulatorNoticeDialog(QWidget* owner) {
  TforavisoSim notice(owner);
  CentreOnScreen(notice);
  notice.exec();
  return notice.CheckBox1->isChecked();
}

}  // namespace tvx
