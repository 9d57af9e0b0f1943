// The converter and handheld-install libraries are loaded by name and link our layers' archives
// in: only their C entry points may be exported, never a function of our own namespace that a
// program loading them could bind to by accident.
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct Exports {
  bool read = false;
  QSet<QString> plainCode;  // defined code symbols with C names
  QStringList ours;         // defined symbols of our own namespace
};

// The library's dynamic symbol table as binutils' nm lists it.
Exports ReadExports(const QString& library) {
  QProcess nm;
  nm.start(QStringLiteral("nm"), {"-D", "--defined-only", library});
  Exports e;
  if (!nm.waitForFinished(30000) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0)
    return e;
  e.read = true;
  const QStringList lines = QString::fromLatin1(nm.readAllStandardOutput()).split(u'\n');
  for (const QString& line : lines) {
    const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 3)
      continue;
    const QString& type = parts[1];
    const QString& name = parts[2];
    if (name.contains(QStringLiteral("3tvx")))
      e.ours << name;
    else if (!name.startsWith(QStringLiteral("_Z")) && (type == u"T" || type == u"t"))
      e.plainCode << name;
  }
  return e;
}

TEST(LibraryExports, OnlyTheEntryPoints) {
  const struct {
    const char* library;
    QSet<QString> entryPoints;
  } cases[] = {
      {TVX_CONVERTER_LIBRARY,
       {"ff_SetBeginProcessFunc", "ff_SetProcessFunc", "ff_SetEndProcessFunc",
        "ff_VersionConvert"}},
      {TVX_QUEUE_LIBRARY, {"GetPalmUserListDLL", "PalmFilesInstallDLL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    const Exports e = ReadExports(QString::fromLocal8Bit(c.library));
    ASSERT_TRUE(e.read) << "nm could not read the library";
    EXPECT_EQ(e.plainCode, c.entryPoints) << QStringList(e.plainCode.values()).join(u' ').toStdString();
    EXPECT_TRUE(e.ours.isEmpty()) << e.ours.join(u'\n').toStdString();
  }
}

}  // namespace
