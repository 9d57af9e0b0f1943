/*
 * Reads the installed products and the updater's own values from the settings store, and writes
 * back versions and the next check date. Products are the subkeys under kTarvixKey that pass
 * IsProductKeyName and hold a Versão value. ProductsRoot picks the root they are read from, and
 * the other functions take that root. Update values such as the server, customer code and transfer
 * limits are looked up in the given root first, then in the current user's. SyncMachineVersions
 * works on a list already read, and changes both that list and the user's settings.
 */
#include "maintenance/update/installed_products.h"

#include "platform/trusted_folder.h"
#include "setup/common/setup_utilities.h"

#include <unistd.h>

#include <algorithm>

namespace tvx::update {
namespace {

// Value names inside a product key: the version, whose presence marks a key as a product, and the
// install folder.
const QString kVersion = QStringLiteral("Versão");
const QString kFolder = QStringLiteral("Diretório");

// The settings path of one product, below the products key.
QString ProductKey(const QString& name) {
  return SettingsStore::join(QString::fromLatin1(kTarvixKey), name);
}

// The real path of a folder that passes the walk for this user; empty otherwise.
QString RealFolder(const QString& path) {
  if (path.isEmpty())
    return {};
  // The folder is judged for the effective user. Any verdict but ok gives an empty path, which
  // SyncMachineVersions never counts as a match.
  const TrustedFolder folder = OpenTrustedFolder(path, ::geteuid());
  return folder.ok() ? folder.folder : QString();
}

// A non-empty value in `root` wins. An empty or absent one falls back to the current user's value,
// unless `root` already is the current user. Example: with Servidor empty under LocalMachine but
// set for the user, the user's value is returned.
QString UpdateValue(const SettingsStore& store, SettingsRoot root, const QString& name) {
  const QString key = QString::fromLatin1(kUpdateKey);
  if (auto v = store.readText(root, key, name); v && !v->isEmpty())
    return *v;
  if (root != SettingsRoot::CurrentUser)
    if (auto v = store.readText(SettingsRoot::CurrentUser, key, name); v && !v->isEmpty())
      return *v;
  return {};
}

}  // namespace

bool IsProductKeyName(const QString& name) {
  // The name is compared lowercased, so "Update" or "KELVARO" are excluded as well.
  const QString lower = name.toLower();
  return lower != QLatin1String("kelvaro") && lower != QLatin1String("update") &&
         !lower.contains(QLatin1String("dumitex"));
}

std::vector<InstalledProduct> ReadInstalledProducts(const SettingsStore& store, SettingsRoot root) {
  std::vector<InstalledProduct> products;
  // Subkeys are taken in the store's order, and the result keeps that order.
  for (const QString& name : store.subkeys(root, QString::fromLatin1(kTarvixKey))) {
    const QString key = ProductKey(name);
    // A key that has no version value is skipped, even when its name would be a product name.
    if (!IsProductKeyName(name) || !store.valueExists(root, key, kVersion))
      continue;
    InstalledProduct p;
    p.ProductName = name;
    p.Folder = store.readText(root, key, kFolder, QString());
    p.CurrentVersion = store.readText(root, key, kVersion, QString());
    // A missing or non-numeric CodProduto leaves the code at 0.
    bool ok = false;
    const int code = store.readText(root, key, QStringLiteral("CodProduto"), QString()).toInt(&ok);
    p.ProductCode = ok ? code : 0;
    p.WindowClass = store.readText(root, key, QStringLiteral("Class"), QString());
    p.LogName = store.readText(root, key, QStringLiteral("INIFile"), QString());
    products.push_back(p);
  }
  return products;
}

// Both roots are read in full. The machine root wins only when the user has no products and the
// machine has at least one.
SettingsRoot ProductsRoot(const SettingsStore& store) {
  if (ReadInstalledProducts(store, SettingsRoot::CurrentUser).empty() &&
      !ReadInstalledProducts(store, SettingsRoot::LocalMachine).empty())
    return SettingsRoot::LocalMachine;
  return SettingsRoot::CurrentUser;
}

void SyncMachineVersions(SettingsStore& store, std::vector<InstalledProduct>& products) {
  const auto machine = SettingsRoot::LocalMachine;
  // Without the machine's products key there is nothing to sync.
  if (!store.keyExists(machine, QString::fromLatin1(kTarvixKey)))
    return;
  for (InstalledProduct& p : products) {
    const QString key = ProductKey(p.ProductName);
    if (!store.keyExists(machine, key))
      continue;
    const QString machineVersion =
        store.readText(machine, key, kVersion, QStringLiteral("0.0.0.0"));
    const QString machineFolder = RealFolder(store.readText(machine, key, kFolder, QString()));
    const QString userFolder =
        RealFolder(store.readText(SettingsRoot::CurrentUser, key, kFolder, QString()));
    // The user's version is replaced only when the versions differ and both keys resolve to the
    // same real folder. Because an empty folder never counts, two unresolvable folders are not
    // taken as equal. Example: user 1.0 and machine 1.2, both naming one canonical folder, make
    // the user key and the list entry 1.2.
    if (setup::CompareVersions(p.CurrentVersion, machineVersion) != setup::VersionOrder::Equal &&
        !machineFolder.isEmpty() && machineFolder == userFolder) {
      // The list entry changes only after the write succeeds, so the list and the settings stay in
      // step.
      if (store.writeText(SettingsRoot::CurrentUser, key, kVersion, machineVersion) ==
          SettingsStatus::Ok)
        p.CurrentVersion = machineVersion;
    }
  }
}

QString UpdateServer(const SettingsStore& store, SettingsRoot root) {
  const QString server = UpdateValue(store, root, QStringLiteral("Servidor"));
  // With no server set in either root, kDefaultServer is used.
  return server.isEmpty() ? QString::fromLatin1(kDefaultServer) : server;
}

HttpLimits PackageLimits(const SettingsStore& store, SettingsRoot root, HttpLimits limits) {
  bool ok = false;
  // Non-numeric, zero or negative values keep the defaults passed in `limits`.
  const qint64 seconds = UpdateValue(store, root, QStringLiteral("TempoLimite")).toLongLong(&ok);
  // The value is capped at one day before it is turned into milliseconds, so the int cannot
  // overflow. Example: 100000 seconds gives 86400000 ms.
  if (ok && seconds > 0)
    limits.totalMs = int(std::min<qint64>(seconds, 24 * 3600) * 1000);
  const qint64 rate = UpdateValue(store, root, QStringLiteral("TaxaMinima")).toLongLong(&ok);
  if (ok && rate > 0)
    limits.minBytesPerSecond = rate;
  return limits;
}

QString CustomerCode(const SettingsStore& store, SettingsRoot root) {
  return UpdateValue(store, root, QStringLiteral("Cliente"));
}

// The value is written only to the given root's update key, even though UpdateValue reads with a
// fallback to the current user.
SettingsStatus ScheduleNextCheck(SettingsStore& store, SettingsRoot root, int days, QDate today) {
  return store.writeText(root, QString::fromLatin1(kUpdateKey), QStringLiteral("Prox"),
                         setup::DateText(today.addDays(days)));
}

SettingsStatus WriteProductVersion(SettingsStore& store, SettingsRoot root,
                                   const QString& productName, const QString& version) {
  return store.writeText(root, ProductKey(productName), kVersion, version);
}

}  // namespace tvx::update
