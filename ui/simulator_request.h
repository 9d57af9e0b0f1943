#pragma once
// What the desktop program hands the simulator: the argument text, the message that carries
// it to a running simulator and the fixed answer to that message. Both programs use this one
// definition.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tvx {

// The window class under which a running simulator answers.
inline constexpr char kSimulatorClass[] = "TForSimulator";
// The simulator's answer to every request ("TVXS").
inline constexpr std::uint32_t SimulatorAck = 0x54565853u;

// The pieces of a request: a drawing only with its page (0 send page, 1 received page).
struct SimulatorTarget {
  QString user;
  QString folder;
  std::optional<int> page;
  QString name;
};

// Blank, quoted user, blank, quoted folder, blank; with a drawing then blank, page, blank,
// quoted name. Nothing is escaped: see CanTravel.
QString SimulatorArgs(const SimulatorTarget& target);
// Whether the pieces survive the quoting: none may hold a double quote.
bool CanTravel(const SimulatorTarget& target);
// The simulator's command-line arguments: user and folder, then page and name.
QStringList SimulatorArgumentList(const SimulatorTarget& target);

// The message: the text in UTF-8 with its terminating zero.
QByteArray SimulatorMessage(const QString& args);
// The text of a delivered message: cut at the first zero within what arrived.
QString SimulatorMessageText(const QByteArray& delivered);

// The text cut at every double quote. Well formed: the pieces of SimulatorArgs and no
// others (a quote inside a piece adds pieces).
struct SimulatorRequestText {
  bool wellFormed = false;
  QString user;
  QString folder;
  QString page;  // trimmed; empty when the request names no drawing
  QString name;  // trimmed
};
SimulatorRequestText SplitSimulatorArgs(const QString& text);

}  // namespace tvx
