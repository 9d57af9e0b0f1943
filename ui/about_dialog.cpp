#include "ui/about_dialog.h"

#include "platform/shell.h"
#include "ui/file_version.h"
#include "ui/icons.h"
#include "ui/screen.h"
#include "ui/texts.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

TFor_sobre_Programa::TFor_sobre_Programa(QWidget* owner, const QString& programPath,
                                         const QString& subtitle)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("For_sobre_Programa"));
  setFixedSize(304, 343);
  setWindowTitle(Msg(139));

  ProgramIcon = new QLabel(this);
  ProgramIcon->setPixmap(ProductPicture(64));
  ProgramIcon->setCursor(Qt::PointingHandCursor);
  ProgramIcon->installEventFilter(this);

  ProductName = new QLabel(QString::fromLatin1(kApplicationTitle), this);
  QFont big = ProductName->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  ProductName->setFont(big);
  ProductName->setMinimumHeight(ProductName->sizeHint().height());

  Label3 = new QLabel(subtitle, this);
  Label4 = new QLabel(Msg(200), this);
  QFont small = Label4->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  Label4->setFont(small);
  Label4->setWordWrap(true);

  MemDados = new QPlainTextEdit(this);
  MemDados->setReadOnly(true);
  MemDados->setPlainText(Msg(151) + u' ' + FileVersionText(programPath));

  StaticText1 = new QLabel(QString::fromLatin1(kMakerWebSite), this);
  StaticText1->setCursor(Qt::PointingHandCursor);
  StaticText1->installEventFilter(this);
  QPalette link = StaticText1->palette();
  link.setColor(QPalette::WindowText, link.color(QPalette::Link));
  StaticText1->setPalette(link);

  OKBtn = new QPushButton(Msg(102).isEmpty() ? QStringLiteral("OK") : Msg(102), this);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ProgramIcon, 0, Qt::AlignHCenter);
  layout->addWidget(ProductName, 0, Qt::AlignHCenter);
  layout->addWidget(Label3, 0, Qt::AlignHCenter);
  layout->addWidget(Label4);
  layout->addWidget(MemDados, 1);
  layout->addWidget(StaticText1, 0, Qt::AlignHCenter);
  layout->addWidget(OKBtn, 0, Qt::AlignHCenter);
}

bool TFor_sobre_Programa::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == StaticText1 || watched == ProgramIcon) &&
      event->type() == QEvent::MouseButtonRelease) {
    StaticText1Click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFor_sobre_Programa::StaticText1Click() {
  Shell::openUrl(QUrl(QString::fromLatin1(kMakerWebSite)));
}

void SobreoPrograma1Click(QWidget* owner, const QString& programPath) {
  TFor_sobre_Programa box(owner, programPath, QStringLiteral("Desktop"));
  CentreOnScreen(box);
  box.exec();
}

}  // namespace tvx
