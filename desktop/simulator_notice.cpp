#include "desktop/simulator_notice.h"

#include "ui/screen.h"
#include "ui/texts.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {
namespace {

QString Joined(std::initializer_list<int> ids) {
  QStringList parts;
  for (int id : ids)
    parts << Msg(id);
  return parts.join(u' ');
}

}  // namespace

TforavisoSim::TforavisoSim(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("foavisoSim"));
  setFixedSize(504, 309);
  setWindowTitle(Msg(207).remove(u'.'));

  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  QFont font = Memo1->font();
  font.setPixelSize(16);
  Memo1->setFont(font);
  Memo1->clear();
  Memo1->appendPlainText(Joined({232, 233, 234, 235}));
  Memo1->appendPlainText(QString());
  Memo1->appendPlainText(Joined({236, 237, 238}));
  Memo1->appendPlainText(QString());
  Memo1->appendPlainText(Joined({239, 240}));

  CheckBox1 = new QCheckBox(Msg(241), this);
  OKBtn = new QPushButton(Msg(102).isEmpty() ? QStringLiteral("OK") : Msg(102), this);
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
