#pragma once

#include <QString>

namespace tvx {

class SettingsStore;

// The program's settings, kept under the desktop key of the current user.
struct DeskSettings {
  bool LayersOnly = true;           // CADTOHH\layers
  int ExportFormat = 2;             // HHTOCAD\DWGDXF: 0 DWG, 1 DXF, 2 as received
  int ExportVersion = 8;            // HHTOCAD\Version: position in the version list
  QString ExportFolder;             // HHTOCAD\Dir
  bool ShowSimulatorNotice = true;  // Simulator\check
};

inline constexpr int kExportVersionCount = 9;

// The user's desktop folder + "Export - Tarvix CAD for Palm/".
QString DefaultExportFolder();

// Reads the settings (defaults for what is absent or unreadable) and creates
// the export folder with its missing parents.
DeskSettings LoadSettings(SettingsStore& store);
void SaveSettings(SettingsStore& store, const DeskSettings& s);

// User\Access: position of the chosen HotSync user.
int LoadUserAccess(const SettingsStore& store);
void SaveUserAccess(SettingsStore& store, int position);

}  // namespace tvx
