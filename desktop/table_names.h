#pragma once

#include <QString>

namespace tvx {

// Blanks, dots and commas would upset the handheld's database names.
QString SafeFileName(const QString& name);

// SafeFileName, with the dot of the drawing extension put back:
// "my house.dwg" -> "my_house.dwg". Also the database name inside the table file.
QString PdbBaseName(const QString& name);

// Name shown in the file lists for a table file: "house_dwg.pdb" and
// "house.dwg.pdb" both show as "house.dwg".
QString TableDisplayName(const QString& fileName);

// 0 DWG, 1 DXF, 2 DWT, 3 anything else; also the icon index in the lists.
int FileKindOfExtension(const QString& name);

// Byte count in kilobytes of 1000, halves to even, with " KB".
QString SizeText(qint64 bytes);

}  // namespace tvx
