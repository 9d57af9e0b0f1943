#pragma once
// Users and groups made for one test with the machine's own tools (useradd, groupadd, gpasswd)
// and removed when it ends, however it ends: tests do not rely on the accounts a machine
// happens to have, and leave none behind. Needs root. Also the ACL entries tests give places.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace tvx::test {

struct Account {
  QString name;
  uid_t uid = 0;
  gid_t gid = 0;  // the primary group
};

class TestAccounts {
 public:
  TestAccounts() = default;
  ~TestAccounts() {
    // The last made first: a user goes before a group it belongs to.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      run(it->isGroup ? "groupdel" : "userdel", {it->name});
  }
  TestAccounts(const TestAccounts&) = delete;
  TestAccounts& operator=(const TestAccounts&) = delete;

  // A user named `<prefix><pid><n>`, with `options` for useradd ("-U" for a private group,
  // "-m", "-d", HOME...). Empty when useradd failed; error() tells why.
  std::optional<Account> addUser(const QString& prefix, const QStringList& options) {
    const QString name = uniqueName(prefix);
    if (!run("useradd", QStringList(options) << name))
      return std::nullopt;
    made_.push_back({name, false});
    // The private group useradd made, should userdel leave it.
    if (options.contains(QStringLiteral("-U")))
      made_.insert(made_.end() - 1, {name, true});
    return user(name);
  }

  // A group with no member.
  std::optional<gid_t> addGroup(const QString& prefix) {
    const QString name = uniqueName(prefix);
    if (!run("groupadd", {name}))
      return std::nullopt;
    made_.push_back({name, true});
    const struct group* found = ::getgrnam(QFile::encodeName(name).constData());
    if (!found) {
      error_ = QStringLiteral("no group ") + name;
      return std::nullopt;
    }
    return found->gr_gid;
  }

  // `member` listed in `group`.
  bool addMember(const QString& member, const QString& group) {
    return run("gpasswd", {"-a", member, group});
  }

  std::optional<Account> user(const QString& name) {
    const struct passwd* found = ::getpwnam(QFile::encodeName(name).constData());
    if (!found) {
      error_ = QStringLiteral("no user ") + name;
      return std::nullopt;
    }
    return Account{name, found->pw_uid, found->pw_gid};
  }

  const QString& error() const { return error_; }

 private:
  struct Made {
    QString name;
    bool isGroup;
  };

  QString uniqueName(const QString& prefix) {
    return prefix + QString::number(::getpid()) + QLatin1Char('x') + QString::number(++count_);
  }

  // One tool at a time across the test programs that run side by side: the account files are
  // rewritten whole by each.
  bool run(const char* tool, const QStringList& args) {
    const int lock = ::open("/run/lock/tvx-test-accounts", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0)
      ::flock(lock, LOCK_EX);
    QProcess p;
    p.start(QString::fromLatin1(tool), args);
    const bool ended = p.waitForFinished(60000);
    if (lock >= 0)
      ::close(lock);
    if (ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
      return true;
    error_ = QStringLiteral("%1 %2: %3")
                 .arg(QString::fromLatin1(tool), args.join(QLatin1Char(' ')),
                      QString::fromLocal8Bit(p.readAllStandardError()));
    return false;
  }

  std::vector<Made> made_;
  int count_ = 0;
  QString error_;
};

// Runs setfacl with `args` on `path`; its complaint, empty when it did it.
inline std::string SetFacl(const QStringList& args, const QString& path) {
  QProcess p;
  p.start(QStringLiteral("setfacl"), QStringList(args) << path);
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return "setfacl " + args.join(' ').toStdString() + " " + path.toStdString() + ": " +
           p.readAllStandardError().toStdString();
  return {};
}

}  // namespace tvx::test
