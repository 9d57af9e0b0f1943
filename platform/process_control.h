#pragma once
// Starting, waiting for, finding and ending programs, in place of creating, enumerating and
// terminating processes. A program is started from its file with an argument list, never
// through a shell; every wait is bounded; only this user's processes of the very program file
// asked for are ever ended, though any user's programs of a folder can be seen. Tests hand a
// FakeProcessControl to code that takes a ProcessControl&.
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstdint>

namespace tvx {

// A process running a program file of a folder, whoever runs it.
struct RunningProgram {
  qint64 pid = 0;
  uid_t user = 0;
  QString program;  // the program file's path as the system shows it
  bool operator==(const RunningProgram&) const = default;
};

// "<program> (process <pid> of <user>)", for messages.
QString RunningProgramText(const RunningProgram& running);

class ProcessControl {
 public:
  // What a program still running at the end of the wait answers.
  static constexpr std::uint32_t kStillActive = 259;
  static constexpr int kRunWaitMs = 4000;
  static constexpr int kEndWaitMs = 2000;

  virtual ~ProcessControl() = default;

  // Starts `program` with `args` and lets it run on its own; false when it cannot start.
  virtual bool startDetached(const QString& program, const QStringList& args);

  // Starts `program` with `args` and waits at most `waitMs` for it: 0 when it could not
  // start, else its exit code (128 + the signal's number when a signal ended it), or
  // kStillActive when it still runs; it is then left running and collected when it ends.
  virtual std::uint32_t runAndWait(const QString& program, const QStringList& args,
                                   int waitMs = kRunWaitMs);

  // This user's running processes whose executable is the file `program` (the same file, not
  // a file of the same name), this process left out.
  virtual QList<qint64> findRunning(const QString& program) const;

  // Asks each of those processes to end, waits at most `waitMs` for all of them, then kills
  // any left. The number of processes found.
  virtual int endAll(const QString& program, int waitMs = kEndWaitMs);

  // Those of findRunning that show on this process's display (DISPLAY and WAYLAND_DISPLAY as
  // they started with, both unset alike): a program on another screen is another session's.
  virtual QList<qint64> findRunningOnThisDisplay(const QString& program) const;
  // endAll for those only.
  virtual int endAllOnThisDisplay(const QString& program, int waitMs = kEndWaitMs);

  // The processes of any user whose program file lies in `folder` (a real path) or below it,
  // this process left out. Another user's show only where the system lets this user see what
  // they run: root sees them all, a user only his own.
  virtual QList<RunningProgram> findRunningIn(const QString& folder) const;
};

// Records what was asked instead of doing it; `running` is what findRunning reports, and
// endAll empties it.
class FakeProcessControl : public ProcessControl {
 public:
  struct Call {
    QString program;
    QStringList args;
  };

  bool startDetached(const QString& program, const QStringList& args) override;
  std::uint32_t runAndWait(const QString& program, const QStringList& args,
                           int waitMs = kRunWaitMs) override;
  QList<qint64> findRunning(const QString& program) const override;
  int endAll(const QString& program, int waitMs = kEndWaitMs) override;
  // The fake has one display: the same as findRunning and endAll.
  QList<qint64> findRunningOnThisDisplay(const QString& program) const override;
  int endAllOnThisDisplay(const QString& program, int waitMs = kEndWaitMs) override;
  // `runningIn`, whatever the folder.
  QList<RunningProgram> findRunningIn(const QString& folder) const override;

  QList<Call> started;   // by startDetached and runAndWait
  QList<QString> ended;  // the program of each endAll call
  QList<qint64> running;
  QList<RunningProgram> runningIn;
  bool startFails = false;
  std::uint32_t exitCode = 0;
};

}  // namespace tvx
