/*
 * Checks two helpers. ClockText turns a locale's long time into clock text, with the first colon
 * made a blank and everything from the last colon dropped. NextClockInterval gives the
 * milliseconds until the next whole minute.
 */
#include "simulator/sim_clock.h"

#include <gtest/gtest.h>

namespace tvx::sim {
namespace {

TEST(SimClock, HoursAndMinutesOfTheLongTime) {
  EXPECT_EQ(ClockText(QTime(14, 35, 7), QLocale::c()), "14 35");
  EXPECT_EQ(ClockText(QTime(9, 5, 0), QLocale::c()), "09 05");
  // Only the first ":" becomes a blank; from the last one on everything goes.
  const QString us = ClockText(QTime(14, 35, 7), QLocale(QLocale::English, QLocale::UnitedStates));
  // The US long format is a 12-hour clock, so 14:35:07 starts "2 35".
  EXPECT_TRUE(us.startsWith("2 35")) << us.toStdString();
  EXPECT_FALSE(us.contains(u':'));
}

TEST(SimClock, ATimeWithoutColonStaysAsItIs) {
  const QLocale finnish(QLocale::Finnish, QLocale::Finland);
  const QString text = finnish.toString(QTime(14, 35, 7), QLocale::LongFormat);
  // The Finnish long format has no colon, which is asserted first, so nothing is cut.
  ASSERT_FALSE(text.contains(u':')) << text.toStdString();
  EXPECT_EQ(ClockText(QTime(14, 35, 7), finnish), text);
}

TEST(SimClock, TicksOnTheNextMinute) {
  EXPECT_EQ(NextClockInterval(QTime(10, 0, 59)), 1000);
  EXPECT_EQ(NextClockInterval(QTime(10, 0, 0)), 60000);
  // 7 s past the minute leaves 60 - 7 = 53 s; on the minute itself the wait is a full 60000, never
  // 0.
  EXPECT_EQ(NextClockInterval(QTime(14, 35, 7)), 53000);
}

}  // namespace
}  // namespace tvx::sim
