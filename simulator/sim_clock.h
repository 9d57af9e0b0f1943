#pragma once
// The simulator's clock: hours and minutes as the locale writes the time, ticking on the
// minute. The time comes from a source tests can set.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <functional>

namespace tvx::sim {

using ClockSource = std::function<QTime()>;
QTime SystemTime();

// The locale's long time text with everything from its last ":" removed and its first ":"
// made a blank (14:35:07 gives "14 35"); a text without ":" unchanged.
QString ClockText(const QTime& time, const QLocale& locale = QLocale());
// Milliseconds to the next full minute: 1000 at hh:mm:59.
int NextClockInterval(const QTime& time);

}  // namespace tvx::sim
