/*
 * Lists every regular file under a folder and writes them into a ZIP, optionally placed after the
 * bytes of a stub program. ListPayload walks the tree through ListFolder with stat, so links are
 * followed, and rejects refused names, broken links, loops, special files and names equal apart
 * from case, then sorts by name. MakePayload turns the listing into a text manifest and compares
 * it with the hidden ".NAME.list" beside the output to decide whether to skip. Otherwise it writes
 * the stub and then the ZIP entries through one descriptor into a random temporary file in the
 * output's folder, syncs it, renames it over the output, and only then records the manifest.
 */
#include "tools/mkpayload/mkpayload.h"

#include "platform/unique_fd.h"
#include "platform/utf8_locale.h"
#include "platform/zip.h"
#include "setup/common/install_log.h"
#include "setup/common/product_work_area.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

namespace tvx::tools {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

// Reads errno as it stands, so it describes the failed call only when it is called straight after
// that call.
QString SystemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

// Walks one folder; `open` holds the folders on the way down, so a link back up is a loop.
bool ListFolder(const QByteArray& path, const QByteArray& prefix, std::set<FolderId>& open,
                PayloadListing& out) {
  // The deleter closes the directory on every early return.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.constData()), ::closedir);
  if (!dir) {
    out.error = QStringLiteral("cannot read %1: %2").arg(QFile::decodeName(path), SystemError());
    return false;
  }
  // Names are collected first so the handle can be closed before recursing; open handles then do
  // not pile up with the depth of the tree.
  std::vector<QByteArray> names;
  while (const dirent* d = ::readdir(dir.get())) {
    if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
      names.emplace_back(d->d_name);
  }
  dir.reset();
  for (const QByteArray& leaf : names) {
    const QByteArray full = path + '/' + leaf;
    // The stored name is relative with "/" separators and no leading slash: prefix "SkinPalm/Maple
    // Tall" and leaf "skin.ini" give "SkinPalm/Maple Tall/skin.ini".
    const QByteArray name = prefix.isEmpty() ? leaf : prefix + '/' + leaf;
    const QString shown = QString::fromUtf8(name);
    // The name is checked before stat, so a refused name fails even when it is a broken link.
    if (!IsSafeEntryName(name, ZipLimits{}.maxNameLength) ||
        !setup::ProductWorkArea::IsPlaceablePath(shown)) {
      out.error = QStringLiteral("%1: the installer would refuse this name").arg(shown);
      return false;
    }
    struct stat st {};
    // stat follows links, so a link is listed as what it points to, and a broken link fails here
    // with the link's name in the message.
    if (::stat(full.constData(), &st) != 0) {
      out.error = QStringLiteral("%1: %2").arg(shown, SystemError());
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      const FolderId id{st.st_dev, st.st_ino};
      // `open` holds only the folders on the current path, because each id is erased after its
      // subtree. A folder reached twice through separate branches is listed twice; only one that
      // is its own ancestor counts as a loop.
      if (!open.insert(id).second) {
        out.error = QStringLiteral("%1: a link loop").arg(shown);
        return false;
      }
      const bool ok = ListFolder(full, name, open, out);
      open.erase(id);
      if (!ok)
        return false;
    } else if (S_ISREG(st.st_mode)) {
      PayloadFile f;
      f.name = name;
      f.source = QFile::decodeName(full);
      f.size = st.st_size;
      // Whole nanoseconds: 1700000001 s and 5 ns give 1700000001000000005.
      f.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      // Keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
      f.mode = st.st_mode & 07777;
      out.files.push_back(std::move(f));
    } else {
      // FIFOs, sockets and devices end up here.
      out.error = QStringLiteral("%1: not a file or folder").arg(shown);
      return false;
    }
  }
  return true;
}

// Lets a unique_ptr free the ZIP writer on every way out of MakePayload's writing block, the early
// fail returns included.
struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};

// libarchive may leave no message; a fixed text stands in.
QString ArchiveError(archive* a) {
  const char* s = archive_error_string(a);
  return s ? QString::fromLocal8Bit(s) : QStringLiteral("ZIP writer failed");
}

// Appends one file's entry; the data must be as long as listed (a file changed meanwhile fails).
QString WriteEntry(archive* a, const PayloadFile& f) {
  std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(),
                                                             archive_entry_free);
  archive_entry_set_pathname_utf8(e.get(), f.name.constData());
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_perm(e.get(), f.mode);
  // The size goes into the header before any data, so the loop below copies at most f.size bytes
  // and fails if the file yields fewer.
  archive_entry_set_size(e.get(), f.size);
  // Splits the nanosecond time back: 1700000001000000005 gives 1700000001 s and 5 ns.
  archive_entry_set_mtime(e.get(), f.mtimeNs / 1000000000, f.mtimeNs % 1000000000);
  if (archive_write_header(a, e.get()) != ARCHIVE_OK)
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(f.name), ArchiveError(a));
  // The path is reopened as listed, so a link is followed again here.
  UniqueFd in(::open(QFile::encodeName(f.source).constData(), O_RDONLY | O_CLOEXEC));
  if (!in.ok())
    return QStringLiteral("%1: %2").arg(f.source, SystemError());
  std::int64_t left = f.size;
  char buf[64 * 1024];
  while (left > 0) {
    // Each read is capped by the buffer and by what is left: 70000 bytes are read as 65536 and
    // then 4464.
    const ssize_t n = ::read(in.get(), buf, std::min<std::int64_t>(left, sizeof buf));
    if (n < 0 && errno == EINTR)
      continue;
    // A return of 0 is end of file before f.size bytes were read.
    if (n <= 0)
      return QStringLiteral("%1: shorter than listed").arg(f.source);
    // Any count other than n, short or negative, is treated as a failure.
    if (archive_write_data(a, buf, static_cast<size_t>(n)) != n)
      return QStringLiteral("%1: %2").arg(QString::fromUtf8(f.name), ArchiveError(a));
    left -= n;
  }
  if (archive_write_finish_entry(a) != ARCHIVE_OK)
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(f.name), ArchiveError(a));
  return {};
}

// Copies the stub through the raw descriptor so the ZIP written afterwards through that same
// descriptor starts right after it.
bool CopyStub(const QString& stub, int out, QString& error) {
  QFile in(stub);
  if (!in.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: %2").arg(stub, in.errorString());
    return false;
  }
  for (;;) {
    // An empty chunk means either end of file or a read error; the check after the loop tells them
    // apart.
    const QByteArray chunk = in.read(1 << 20);
    if (chunk.isEmpty())
      break;
    const char* p = chunk.constData();
    qsizetype left = chunk.size();
    // write may take part of the chunk, so the loop advances until the whole chunk is written.
    while (left > 0) {
      const ssize_t n = ::write(out, p, static_cast<size_t>(left));
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        error = QStringLiteral("writing the stub: %1").arg(SystemError());
        return false;
      }
      p += n;
      left -= n;
    }
  }
  if (in.error() != QFileDevice::NoError) {
    error = QStringLiteral("%1: %2").arg(stub, in.errorString());
    return false;
  }
  return true;
}

// What the output was made from: each stored name with its size, time, mode and source.
QByteArray Manifest(const PayloadListing& listing, const QString& stub) {
  // Equality is byte for byte, so any change to this line makes every earlier recorded manifest
  // differ.
  QByteArray m = "mkpayload 1\n";
  if (!stub.isEmpty()) {
    const QFileInfo s(stub);
    // A rebuilt stub with another size or time, or a switch between with and without a stub,
    // changes the manifest.
    m += "stub " + QFile::encodeName(s.absoluteFilePath()) + ' ' + QByteArray::number(s.size()) +
         ' ' + QByteArray::number(s.lastModified().toMSecsSinceEpoch()) + '\n';
  }
  // One tab-separated line per file in sorted order, mode in octal (0755 gives "755"). A content
  // change that keeps size and time is not seen.
  for (const PayloadFile& f : listing.files)
    m += f.name + '\t' + QByteArray::number(f.size) + '\t' + QByteArray::number(f.mtimeNs) + '\t' +
         QByteArray::number(f.mode, 8) + '\t' + QFile::encodeName(f.source) + '\n';
  return m;
}

// "package/tvxsetup" gives "package/.tvxsetup.list".
QString ManifestPath(const QString& output) {
  const QFileInfo o(output);
  return o.dir().filePath(QLatin1Char('.') + o.fileName() + QStringLiteral(".list"));
}

}  // namespace

PayloadListing ListPayload(const QString& folder) {
  PayloadListing out;
  // cleanPath drops trailing slashes and "." parts before the path goes to stat.
  const QByteArray root = QFile::encodeName(QDir::cleanPath(folder));
  struct stat st {};
  if (::stat(root.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    out.error = QStringLiteral("%1 is no folder").arg(folder);
    return out;
  }
  // The root is seeded so that a link back to it counts as a loop.
  std::set<FolderId> open{{st.st_dev, st.st_ino}};
  if (!ListFolder(root, {}, open, out)) {
    // On failure only the error is returned, never a partial list.
    out.files.clear();
    return out;
  }
  // The install log would name only one of two files whose names differ only in letter case.
  QStringList names;
  for (const PayloadFile& f : out.files)
    names << QString::fromUtf8(f.name);
  if (const auto pair = setup::InstallLog::FindSameKeyPair(names)) {
    out.error = QStringLiteral(
                    "%1 and %2: the installer would refuse names that differ only in "
                    "letter case")
                    .arg(pair->first, pair->second);
    out.files.clear();
    return out;
  }
  // Compares raw UTF-8 bytes, so capitals come before small letters: "tvxdesk" sorts after
  // "SkinPalm/...".
  std::sort(out.files.begin(), out.files.end(),
            [](const PayloadFile& a, const PayloadFile& b) { return a.name < b.name; });
  return out;
}

PayloadResult MakePayload(const QString& folder, const QString& output, const QString& stub,
                          bool skipWhenUnchanged) {
  PayloadResult r;
  const PayloadListing listing = ListPayload(folder);
  if (!listing.error.isEmpty()) {
    r.error = listing.error;
    return r;
  }
  // Counts are filled in even when the output is then kept unchanged.
  r.entries = static_cast<int>(listing.files.size());
  for (const PayloadFile& f : listing.files)
    r.bytes += f.size;
  const QByteArray manifest = Manifest(listing, stub);
  QFile recorded(ManifestPath(output));
  // Skips only when the output exists and the recorded manifest matches exactly; the output's own
  // bytes are not checked.
  if (skipWhenUnchanged && QFileInfo::exists(output) && recorded.open(QIODevice::ReadOnly) &&
      recorded.readAll() == manifest) {
    r.ok = r.unchanged = true;
    return r;
  }
  // Closed so the same QFile can be reopened for writing at the end.
  recorded.close();

  const QFileInfo target(output);
  // The temporary file goes in the output's own folder, so the final rename stays within one file
  // system.
  if (!QDir().mkpath(target.absolutePath())) {
    r.error = QStringLiteral("cannot make the folder of %1").arg(output);
    return r;
  }
  const QByteArray tmp = QFile::encodeName(
      target.absoluteDir().filePath(QStringLiteral(".mkpayload-") +
                                    QString::number(QRandomGenerator::global()->generate64(), 36)));
  // O_EXCL makes the open fail rather than reuse an existing file of that name. 0644 holds until
  // the fchmod below.
  UniqueFd fd(::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.ok()) {
    r.error = QStringLiteral("%1: %2").arg(output, SystemError());
    return r;
  }
  // Closes and deletes the temporary file; the old output stays as it was because the rename is
  // never reached.
  auto fail = [&](const QString& error) {
    fd.reset();
    ::unlink(tmp.constData());
    r.error = error;
    return r;
  };
  // CopyStub writes its own message into r.error, which fail then keeps.
  if (!stub.isEmpty() && !CopyStub(stub, fd.get(), r.error))
    return fail(r.error);

  {
    const Utf8Locale locale;  // names are handed over as UTF-8 and flagged so
    std::unique_ptr<archive, WriterFree> a(archive_write_new());
    archive_write_set_format_zip(a.get());
    archive_write_set_options(a.get(), "zip:hdrcharset=UTF-8");
    archive_write_set_bytes_in_last_block(a.get(), 1);  // no padding after the archive
    // The writer starts at the descriptor's current offset, which is just past the stub when one
    // was copied.
    if (archive_write_open_fd(a.get(), fd.get()) != ARCHIVE_OK)
      return fail(ArchiveError(a.get()));
    for (const PayloadFile& f : listing.files) {
      const QString error = WriteEntry(a.get(), f);
      if (!error.isEmpty())
        return fail(error);
    }
    // Closing writes the end of the ZIP. The block then frees the writer before the descriptor is
    // touched again.
    if (archive_write_close(a.get()) != ARCHIVE_OK)
      return fail(ArchiveError(a.get()));
  }
  // With a stub the output is made executable (0755), otherwise 0644. fsync runs before the
  // rename, and release() hands the descriptor to close so UniqueFd does not close it again.
  if (::fchmod(fd.get(), stub.isEmpty() ? 0644 : 0755) != 0 || ::fsync(fd.get()) != 0 ||
      ::close(fd.release()) != 0)
    return fail(QStringLiteral("%1: %2").arg(output, SystemError()));
  if (::rename(tmp.constData(), QFile::encodeName(output).constData()) != 0)
    return fail(QStringLiteral("%1: %2").arg(output, SystemError()));
  // The manifest is written only after a successful rename, so a failed run never records a
  // listing.
  if (recorded.open(QIODevice::WriteOnly | QIODevice::Truncate))
    recorded.write(manifest);
  r.ok = true;
  return r;
}

}  // namespace tvx::tools
