/*
 * Lists a folder's subfolders in one fixed order and picks one of them by its place in that list,
 * counting from 1.
 */
#include "simulator/skin_folder.h"

#include <QDir>

#include <algorithm>

namespace tvx {

QStringList SubfolderNames(const QString& folder) {
  QStringList names =
      QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Names equal without regard to case, such as "Treo" and "treo", fall back to a case-sensitive
    // compare, so the order is total.
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

bool NthSubfolder(int n, const QString& folder, QString& name) {
  const QStringList names = SubfolderNames(folder);
  // Example: n = 0 or below gives index 0; n = 3 gives index 2.
  const qsizetype index = std::max(n, 1) - 1;
  name = index < names.size() ? names[index] : QString();
  return !name.isEmpty();
}

}  // namespace tvx
