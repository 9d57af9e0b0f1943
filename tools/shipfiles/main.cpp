// shipfiles: files the installer ships that are made at build time.
//   shipfiles icons <folder>
//     dwg_icon.png, dxf_icon.png, dwt_icon.png: the desktop's pictures of the drawing kinds
//   shipfiles palm <program folder> <drawing.dxf>
//     into its "Palm Files": the drawing's handheld table and the two catalogues naming it
//   shipfiles rules <source> <output> <version>
//     the UTF-8 rules source in Windows-1252, "@VERSION@" replaced by the version
#include "desktop/categories.h"
#include "engine/language.h"
#include "engine/message_numbers.h"
#include "engine/model/units.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/side_file.h"
#include "engine/table/table_names.h"
#include "platform/text_codec.h"
#include "ui/icons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

namespace {

using namespace tvx;

int Fail(const QString& message) {
  std::fprintf(stderr, "shipfiles: %s\n", qPrintable(message));
  return 1;
}

int Icons(const QString& out) {
  QDir().mkpath(out);
  static const char* const names[] = {"dwg_icon.png", "dxf_icon.png", "dwt_icon.png"};
  for (int kind = 0; kind < 3; ++kind) {
    const QString path = QDir(out).filePath(QLatin1String(names[kind]));
    if (!KindPicture(kind).pixmap(32).save(path, "PNG"))
      return Fail(QStringLiteral("cannot write %1").arg(path));
  }
  // The desktop program's picture beside it: its menu entries' icon in every size.
  const QString program = QDir(out).filePath(QStringLiteral("tvxdesk.png"));
  if (!ProductPicture(128).save(program, "PNG"))
    return Fail(QStringLiteral("cannot write %1").arg(program));
  return 0;
}

int Palm(const QString& program, const QString& drawing) {
  const QString out = QDir(program).filePath(QStringLiteral("Palm Files"));
  QDir().mkpath(out);
  // As in the desktop: English texts name the notes layer and the uncategorised category.
  Language language(QFile::encodeName(program).toStdString(), "Tarvix CAD");
  language.SetCurrentLanguage("English");
  const std::string uncategorised = language.GetMessageText(tvx::message::kNotCategorized);
  if (uncategorised.empty())
    return Fail(QStringLiteral("%1 holds no English texts").arg(program));
  SetLanguageService(&language);
  const std::string name = QFileInfo(drawing).fileName().toStdString();
  const std::string table = PdbBaseName(name);
  // The side file stays on the desktop: it is written aside and dropped.
  QTemporaryDir side;
  ConversionContext context;
  context.SideFileFolder = QFile::encodeName(side.path()).toStdString() + "/";
  ConvertResult r;
  try {
    r = ConvertDxfToPdb(
        context, true, true, kSplitSize, kBlockRowLimit, QFile::encodeName(drawing).toStdString(),
        ToWindows1252(QString::fromStdString(name)),
        QFile::encodeName(QDir(out).filePath(QString::fromStdString(table) + ".pdb")).toStdString(),
        ToWindows1252(QString::fromStdString(table)), FileKindOfExtension(name));
  } catch (const std::exception&) {
    r.Status = ConvertStatus::Failed;
  }
  SetLanguageService(nullptr);
  if (r.Status != ConvertStatus::Ok)
    return Fail(QStringLiteral("%1: conversion status %2 %3")
                    .arg(drawing)
                    .arg(static_cast<int>(r.Status))
                    .arg(QString::fromStdString(r.Failure)));
  const CatalogueTable categories{{FromWindows1252(uncategorised), QStringLiteral("0")}};
  const CatalogueTable projects{{QString::fromStdString(table), QStringLiteral("0")}};
  if (!WriteCatalogue(QDir(out).filePath(kCategoriesFile), kCategoriesDb, categories) ||
      !WriteCatalogue(QDir(out).filePath(kProjectsFile), kProjectsDb, projects))
    return Fail(QStringLiteral("cannot write the catalogues into %1").arg(out));
  return 0;
}

int Rules(const QString& source, const QString& output, const QString& version) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    return Fail(QStringLiteral("%1: %2").arg(source, in.errorString()));
  const QByteArray bytes = in.readAll();
  QString text = QString::fromUtf8(bytes);
  if (text.toUtf8() != bytes)
    return Fail(QStringLiteral("%1 is no UTF-8 text").arg(source));
  text.replace(QLatin1String("@VERSION@"), version);
  const std::string encoded = ToWindows1252(text);
  if (FromWindows1252(encoded) != text)
    return Fail(QStringLiteral("%1 holds characters Windows-1252 lacks").arg(source));
  QSaveFile out(output);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(encoded.data(), qint64(encoded.size())) != qint64(encoded.size()) || !out.commit())
    return Fail(QStringLiteral("%1: %2").arg(output, out.errorString()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Pictures need a GUI application; a build tool never shows one.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() == 2 && args[0] == QLatin1String("icons"))
    return Icons(args[1]);
  if (args.size() == 3 && args[0] == QLatin1String("palm"))
    return Palm(args[1], args[2]);
  if (args.size() == 4 && args[0] == QLatin1String("rules"))
    return Rules(args[1], args[2], args[3]);
  std::fprintf(stderr,
               "usage: shipfiles icons FOLDER\n"
               "       shipfiles palm PROGRAM-FOLDER DRAWING.dxf\n"
               "       shipfiles rules SOURCE OUTPUT VERSION\n");
  return 2;
}
