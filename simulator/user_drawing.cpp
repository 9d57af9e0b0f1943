/*
 * Loads a handheld table for a HotSync user by handing LoadSimDrawing the table path and that
 * user's side-file folder, both encoded with QFile::encodeName.
 */
#include "simulator/user_drawing.h"

#include <QFile>

#include "platform/handheld_sync.h"
#include "simulator/drawing/load_drawing.h"

namespace tvx::sim {

LoadStatus LoadUserDrawing(const QString& PdbFile, DrawingModel& Model, const QString& User) {
  const QString Folder = HandheldSync::sideFileFolder(User);
  return LoadSimDrawing(QFile::encodeName(PdbFile).toStdString(), Model,
                        QFile::encodeName(Folder).toStdString());
}

}  // namespace tvx::sim
