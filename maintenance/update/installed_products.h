#pragma once
// The products the installer registered, read from the settings, and the updater's own values
// there: the update server, the customer code, the next check date and a product's version.
#include "maintenance/update/tracker_answer.h"
#include "platform/http.h"
#include "platform/settings_store.h"

#include <QDate>
#include <QString>

#include <vector>

namespace tvx::update {

inline constexpr char kTarvixKey[] = "Software\\Tarvix";
inline constexpr char kUpdateKey[] = "Software\\Tarvix\\Update";
inline constexpr char kDefaultServer[] = "https://www.tarvix.com";

// How a product's download ended; the silent run prints the value when a text is missing.
enum class DownloadResult { Updated = 0, NotFound = 1, CannotWrite = 2, Failed = 3 };

// One installed product.
struct InstalledProduct {
  QString Folder;            // install folder, from Diretório
  QString CurrentVersion;    // from Versão
  QString AvailableVersion;  // offered by the server
  QString SizeText;          // as the server writes it
  QString DownloadPath;      // the package file named, then "/atualizacao/" + that name
  QString ProductName;       // the product's key name
  QString WindowClass;       // from Class
  int ProductCode = 0;       // from CodProduto
  DownloadResult DownloadStatus = DownloadResult::Updated;  // or not tried
  QString LogName;           // from INIFile: the install log is Folder + LogName + ".ini"
  std::optional<PackageCheck> Check;  // length and digest the server announced
  bool CheckMalformed = false;
  bool QueryFailed = false;  // the server could not be asked
  bool NotUnderstood = false;  // the server's answer was not an update answer
  QString Problem;  // why the product cannot be updated now (its folder is busy or unsound)
};

// Key names that are not products: "kelvaro", "update", anything holding "dumitex".
bool IsProductKeyName(const QString& name);

// The products under the install root, in the settings' order of key names. Keys without Versão
// are not products.
std::vector<InstalledProduct> ReadInstalledProducts(const SettingsStore& store, SettingsRoot root);

// Where the installed products are: the user's own installations first; without any, the
// machine's, which root installed for every user.
SettingsRoot ProductsRoot(const SettingsStore& store);

// A per-user product whose machine-wide key names the same folder (as canonical paths) takes
// the machine-wide version.
void SyncMachineVersions(SettingsStore& store, std::vector<InstalledProduct>& products);

// Servidor and Cliente of the update key, from the install root first, then the user root.
QString UpdateServer(const SettingsStore& store, SettingsRoot root);
QString CustomerCode(const SettingsStore& store, SettingsRoot root);

// The package transfer's limits from TempoLimite (seconds, the whole transfer) and TaxaMinima
// (bytes per second), over `limits`' defaults; values below 1 are ignored.
HttpLimits PackageLimits(const SettingsStore& store, SettingsRoot root, HttpLimits limits);

// Prox := `today` + days, in the installer's date format.
SettingsStatus ScheduleNextCheck(SettingsStore& store, SettingsRoot root, int days,
                                 QDate today = QDate::currentDate());

SettingsStatus WriteProductVersion(SettingsStore& store, SettingsRoot root,
                                   const QString& productName, const QString& version);

}  // namespace tvx::update
