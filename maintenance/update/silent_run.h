#pragma once
// `tvxupdate --silent`: no window. Verify, then Update every row Verify checked; a running
// product is skipped. The message texts and one line per product go to `out`; each failure's
// cause, and every error message, also to `err`.
#include "maintenance/update/update_run.h"

#include <QTextStream>

namespace tvx::update {

// Answers the program's exit code: 0 when nothing failed, else 1.
int RunSilently(SettingsStore& store, SettingsRoot installRoot, UpdateRun::Texts texts,
                QTextStream& out, QTextStream& err,
                const std::function<void(UpdateRun&)>& adjust = {});

}  // namespace tvx::update
