#include "desktop/export_run.h"

#include "desktop/hotsync_users.h"
#include "desktop/table_names.h"
#include "engine/cad_converter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tvx {

namespace {

std::filesystem::path Native(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString FromNative(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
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
                       job.Convert ? job.Convert : TCadConvert(ExportCadConvert));
    return true;
}

std::int32_t ExportCadConvert(bool AsDxf, std::int32_t VersionCode,
                              const std::filesystem::path& Source,
                              const std::filesystem::path& Target)
{
    if (!AsDxf || VersionCode != CadVersion2000)
        return ConvertCadVersion(AsDxf, VersionCode, Source, Target);
    QFile in(FromNative(Source));
    QSaveFile out(FromNative(Target));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return CadConverterTargetFailed;
    if (out.write(in.readAll()) < 0 || !out.commit())
        return CadConverterTargetFailed;
    return CadConvertDone;
}

}  // namespace tvx
