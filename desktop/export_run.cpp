#include "desktop/export_run.h"

#include "desktop/hotsync_users.h"
#include "desktop/table_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tvx {

namespace {

std::filesystem::path Native(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

QString ReceivedTablePath(const QString& userFolder, const QString& caption)
{
    QString name = caption;
    if (name.size() > 4 && name[name.size() - 4] == u'.')
        name[name.size() - 4] = u'_';
    return BackupFolderOf(userFolder) + name + QStringLiteral(".pdb");
}

bool ExportReceivedTable(const QString& caption, const ExportJob& job)
{
    if (caption.size() <= 4 || job.UserFolder.isEmpty())
        return false;
    QDir().mkpath(job.TempFolder);
    const QString dxf =
        QDir(job.TempFolder).filePath(caption.left(caption.size() - 4) + QStringLiteral(".dxf"));
    const QString table = ReceivedTablePath(job.UserFolder, caption);
    if (!ConvertPdbToDxf(Native(table), Native(dxf), Native(job.TemplateFile))) {
        QFile::remove(dxf);
        return false;
    }
    QDir().mkpath(job.ExportFolder);
    ExportDxfAsVersion(Native(dxf), Native(job.ExportFolder), FileKindOfExtension(caption),
                       job.ExportVersion, job.ExportFormat,
                       job.Convert);
    return true;
}

}  // namespace tvx
