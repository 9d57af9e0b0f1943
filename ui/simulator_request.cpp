/*
 * Builds and parses the request text passed from the desktop program to the simulator.
 * SimulatorArgs quotes each piece without escaping, so SplitSimulatorArgs, which cuts at quotes,
 * gets the pieces back only when CanTravel holds. SimulatorMessage appends the zero at which
 * SimulatorMessageText cuts.
 */
#include "ui/simulator_request.h"

namespace tvx {

// User Ann, folder /home/ann, page 0 and name plan.dxf give ` "Ann" "/home/ann"  0 "plan.dxf"`,
// with two blanks before the page.
QString SimulatorArgs(const SimulatorTarget& target) {
  const QChar q = u'"';
  QString text = QStringLiteral(" ") + q + target.user + q + u' ' + q + target.folder + q + u' ';
  if (target.page)
    text += u' ' + QString::number(*target.page) + u' ' + q + target.name + q;
  return text;
}

bool CanTravel(const SimulatorTarget& target) {
  for (const QString* piece : {&target.user, &target.folder, &target.name})
    if (piece->contains(u'"'))
      return false;
  return true;
}

QStringList SimulatorArgumentList(const SimulatorTarget& target) {
  QStringList args{target.user, target.folder};
  if (target.page)
    args << QString::number(*target.page) << target.name;
  return args;
}

QByteArray SimulatorMessage(const QString& args) {
  QByteArray bytes = args.toUtf8();
  bytes.append('\0');
  return bytes;
}

QString SimulatorMessageText(const QByteArray& delivered) {
  const qsizetype zero = delivered.indexOf('\0');
  return QString::fromUtf8(zero < 0 ? delivered : delivered.left(zero));
}

// That example splits into seven pieces: blank, Ann, blank, /home/ann, "  0 ", plan.dxf and an
// empty tail, so the page trims to "0". Any count other than 5 or 7 leaves wellFormed false.
SimulatorRequestText SplitSimulatorArgs(const QString& text) {
  // Pieces: lead, user, gap, folder, then either the closing blank alone or
  // the page, the name and nothing after its quote.
  const QStringList pieces = text.split(u'"');
  SimulatorRequestText r;
  if (pieces.size() < 4)
    return r;
  r.user = pieces[1];
  r.folder = pieces[3];
  if (pieces.size() == 5) {
    r.wellFormed = pieces[4].trimmed().isEmpty();
  } else if (pieces.size() == 7) {
    r.page = pieces[4].trimmed();
    r.name = pieces[5].trimmed();
    r.wellFormed = pieces[6].isEmpty();
  }
  r.wellFormed = r.wellFormed && pieces[0].trimmed().isEmpty() && pieces[2].trimmed().isEmpty();
  return r;
}

}  // namespace tvx
