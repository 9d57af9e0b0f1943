#pragma once
// The download's progress as the status bar shows it: received and total in one unit chosen
// from the total ("bytes" below 1 KiB, "MB" from 1 MiB, "KB" between), joined by " de ".
#include <QString>

namespace tvx::update {

// `total` < 0 when the server announced no length: the received amount alone.
QString ProgressText(qint64 received, qint64 total);

}  // namespace tvx::update
