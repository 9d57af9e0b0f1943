/*
 * Formats byte counts with one unit, chosen from the total, for both numbers.
 */
#include "maintenance/update/progress_text.h"

namespace tvx::update {
namespace {

struct Unit {
  const char* name;
  qint64 divisor;
};

Unit UnitFor(qint64 maximum) {
  if (maximum < 1024)
    return {"bytes", 1};
  // 1048575 is one byte short of 1 MiB, so it still shows as "1024.00 KB".
  if (maximum > 1048575)
    return {"MB", 1048576};
  return {"KB", 1024};
}

QString Amount(qint64 value, const Unit& unit) {
  const QString number = unit.divisor == 1
                             ? QString::number(value)
                             : QString::number(double(value) / double(unit.divisor), 'f', 2);
  return number + QLatin1Char(' ') + QLatin1String(unit.name);
}

}  // namespace

QString ProgressText(qint64 received, qint64 total) {
  // With no total, the received amount picks its own unit: 1572864 gives "1.50 MB".
  if (total < 0)
    return Amount(received, UnitFor(received));
  const Unit unit = UnitFor(total);
  return Amount(received, unit) + QStringLiteral(" de ") + Amount(total, unit);
}

}  // namespace tvx::update
