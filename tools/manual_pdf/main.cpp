// manual_pdf SOURCE.md TARGET.pdf
// Renders one of our Markdown manuals to an A4 PDF with Qt's own text layout
// and PDF writer, at build time. Exits 1 when the source cannot be read or
// the PDF cannot be written.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: manual_pdf SOURCE.md TARGET.pdf\n");
    return 2;
  }
  // No display at build time: Qt's offscreen platform lays out the text.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  QFile source(QString::fromLocal8Bit(argv[1]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "manual_pdf: cannot read %s\n", argv[1]);
    return 1;
  }
  QTextDocument document;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(10.5);
  document.setDefaultFont(font);
  document.setMarkdown(QString::fromUtf8(source.readAll()));

  const QString target = QString::fromLocal8Bit(argv[2]);
  {
    QPdfWriter writer(target);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
    writer.setCreator(QStringLiteral("Tarvix CAD"));
    document.print(&writer);
  }
  if (QFile(target).size() == 0) {
    std::fprintf(stderr, "manual_pdf: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
