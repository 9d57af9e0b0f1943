/*
 * Formats the clock's hours and minutes and works out how long to wait for the next full minute.
 */
#include "simulator/sim_clock.h"

namespace tvx::sim {

QTime SystemTime() {
  return QTime::currentTime();
}

QString ClockText(const QTime& time, const QLocale& locale) {
  QString text = locale.toString(time, QLocale::LongFormat);
  // Everything after the last colon goes too, such as an AM/PM mark or a zone that follows the
  // seconds.
  const qsizetype last = text.lastIndexOf(u':');
  if (last < 0)
    return text;
  text.truncate(last);
  const qsizetype first = text.indexOf(u':');
  if (first >= 0)
    text[first] = u' ';
  return text;
}

int NextClockInterval(const QTime& time) {
  // Milliseconds within the second are not counted: at 14:35:07.900 the wait is 53000 ms, so the
  // tick lands up to just under a second after the minute.
  return (60 - time.second()) * 1000;
}

}  // namespace tvx::sim
