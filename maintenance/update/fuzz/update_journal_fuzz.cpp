// libFuzzer target: whatever the lines after a journal's header say, recovering a product folder
// never touches anything outside it, and a journal that is refused leaves everything in place.
// Each input runs against a real folder: a product with files and folders, and beside it an
// outside folder with a canary, reached by a link from inside the product.
#include "setup/common/product_work_area.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition) {
  if (!condition)
    std::abort();
}

QString Root() {
  static const QString root = [] {
    const QString r = QDir::tempPath() + QStringLiteral("/tvxfuzz-journal-") +
                      QString::number(::getpid());
    QDir(r).removeRecursively();
    QDir().mkpath(r + QStringLiteral("/outside/deep"));
    return r;
  }();
  return root;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Type, size and digest of everything below `folder`, links not followed.
QByteArray Listing(const QString& folder) {
  QByteArray out;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  QStringList paths;
  while (it.hasNext())
    paths.append(it.next());
  paths.sort();
  for (const QString& p : paths) {
    struct stat st {};
    ::lstat(QFile::encodeName(p).constData(), &st);
    out += p.toUtf8() + ' ' + QByteArray::number(st.st_mode, 8);
    if (S_ISREG(st.st_mode)) {
      QFile f(p);
      f.open(QIODevice::ReadOnly);
      out += ' ' + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    }
    out += '\n';
  }
  return out;
}

// The journal's first two lines as the updater writes them for this folder.
QByteArray Header(const QString& product) {
  struct stat st {};
  ::stat(QFile::encodeName(product).constData(), &st);
  return "tvxupdate journal 1\nfolder " + QByteArray::number(qulonglong(st.st_dev)) + ' ' +
         QByteArray::number(qulonglong(st.st_ino)) + '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString root = Root();
  const QString outside = root + QStringLiteral("/outside");
  const QString product = root + QStringLiteral("/product");
  WriteFile(outside + QStringLiteral("/canary"), "canary");
  WriteFile(outside + QStringLiteral("/deep/canary"), "deep canary");
  const QByteArray outsideBefore = Listing(outside);

  QDir(product).removeRecursively();
  QDir().mkpath(product + QStringLiteral("/Help/new"));
  QDir().mkpath(product + QStringLiteral("/.tvxupdate/backup/Help"));
  ::chmod(QFile::encodeName(product + QStringLiteral("/.tvxupdate")).constData(), 0700);
  WriteFile(product + QStringLiteral("/a.txt"), "a");
  WriteFile(product + QStringLiteral("/Help/new/guide.txt"), "guide");
  WriteFile(product + QStringLiteral("/.tvxupdate/backup/a.txt"), "old a");
  WriteFile(product + QStringLiteral("/.tvxupdate/backup/Help/h.txt"), "old h");
  QFile::link(outside, product + QStringLiteral("/out"));
  QFile::link(outside + QStringLiteral("/canary"), product + QStringLiteral("/canary-link"));
  const QString journal = product + QStringLiteral("/.tvxupdate/journal");
  WriteFile(journal, Header(product) + QByteArray(reinterpret_cast<const char*>(data),
                                                  qsizetype(size)));
  QFile::setPermissions(journal, QFile::ReadOwner | QFile::WriteOwner);
  const QByteArray productBefore = Listing(product);

  tvx::setup::ProductWorkArea area(product);
  const tvx::setup::RecoveryResult r = area.recover(QStringLiteral("2.0"));
  Check(Listing(outside) == outsideBefore);
  if (r.status == tvx::setup::RecoveryStatus::Refused)
    Check(Listing(product) == productBefore);
  if (r.status == tvx::setup::RecoveryStatus::RolledBack ||
      r.status == tvx::setup::RecoveryStatus::Completed)
    Check(!QFile::exists(product + QStringLiteral("/.tvxupdate")));
  return 0;
}
