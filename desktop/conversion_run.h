#pragma once

#include "platform/handheld_sync.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>

namespace tvx {

// A handheld database name holds 31 bytes of Windows-1252 text.
inline constexpr int kTableNameLimit = 31;

// Windows-1252 bytes of a name.
int TableNameBytes(const QString& name);

// Whether a drawing's file name is too long for the handheld and asks before
// being shortened (more than 32 bytes; exactly 32 is shortened unasked).
bool NeedsShorteningQuestion(const QString& fileName);

// The name the table is made from: the file name itself when it fits, else
// its start + "(n)" + extension, the first candidate whose table is not yet
// in `installFolder`, always within kTableNameLimit bytes.
QString ShortenedDrawingName(const QString& fileName, const QString& installFolder);

// Results of ConvertAndInstallFile besides the converter's own codes.
inline constexpr int kRunOk = 0;
inline constexpr int kRunSkipped = 1;
inline constexpr int kRunException = 3;

using CadConvertCall = std::function<std::int32_t(bool AsDxf, std::int32_t VersionCode,
                                                  const std::filesystem::path& Source,
                                                  const std::filesystem::path& Target)>;
using QueueCall = std::function<SyncStatus(const QString& user, const QString& path)>;

struct ConversionJob {
    bool RealUser = false;
    QString UserName;
    int Kind = 3;
    QString UserFolder;
    bool Quadrant = true;
    int SplitSize = 5740;
    int BlockRowLimit = 500;
    bool LayersOnly = true;
    QString Source;
    QString TempFolder;  // created for every file
    CadConvertCall ConvertCad;
    QueueCall Queue;
    std::function<void()> Pump;
};

struct ConversionOutcome {
    int Result = kRunOk;       // 0, the converter's code, or 3
    QString TableName;         // PdbBaseName of the drawing's name
    bool Converted = false;    // its table lies in Install (or was queued)
    int MessageId = 0;         // text the conversion asks to show
    bool QueueFailed = false;  // the table could not be queued for the next sync
    QString KeptTable;         // where the table was kept after a failed queue
};

// Converts one drawing into a table and queues it for the user's next sync
// (or copies it into Install when there is no user). The temporary files go
// except a table that could not be delivered anywhere else.
ConversionOutcome ConvertAndInstallFile(const ConversionJob& job);

}  // namespace tvx
