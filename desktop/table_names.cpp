/*
 * Name helpers for table files: substituting characters for database names, recovering the drawing
 * name from a table file name, classifying extensions and formatting sizes.
 */
#include "desktop/table_names.h"

#include <cmath>

namespace tvx {

QString SafeFileName(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        if (c == u' ' || c == u'.' || c == u',')
            c = u'_';
    }
    return out;
}

QString PdbBaseName(const QString& name)
{
    QString out = SafeFileName(name);
    // Names under four characters stay as SafeFileName left them; otherwise the fourth character
    // from the end becomes a dot, whatever it held.
    if (out.size() >= 4)
        out[out.size() - 4] = u'.';
    return out;
}

QString TableDisplayName(const QString& fileName)
{
    QString out = fileName;
    const qsizetype dot = out.lastIndexOf(u'.');
    if (dot >= 0)
        out.truncate(dot);
    // Only names longer than four characters are restored, so "a_dw" stays as it is.
    if (out.size() > 4 && out[out.size() - 4] == u'_')
        out[out.size() - 4] = u'.';
    return out;
}

int FileKindOfExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder, as in "v1.2/plan", so the kind is 3.
    if (dot < 0 || dot < name.lastIndexOf(u'/'))
        return 3;
    const QString ext = name.mid(dot);
    if (ext.compare(u".DWG", Qt::CaseInsensitive) == 0)
        return 0;
    if (ext.compare(u".DXF", Qt::CaseInsensitive) == 0)
        return 1;
    if (ext.compare(u".DWT", Qt::CaseInsensitive) == 0)
        return 2;
    return 3;
}

QString SizeText(qint64 bytes)
{
    // 1500 bytes give 1.5 and "2 KB"; 2500 give 2.5 and also "2 KB" under the default rounding
    // mode.
    const double kb = std::nearbyint(static_cast<double>(bytes) / 1000.0);
    return QString::number(static_cast<qint64>(kb)) + QStringLiteral(" KB");
}

}  // namespace tvx
