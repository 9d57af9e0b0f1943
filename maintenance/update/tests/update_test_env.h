#pragma once
// An installed product laid out as the installer leaves it (program folder with its files and
// install log, product and update keys in the user's settings), an update server on
// 127.0.0.1 and a view that records what a run shows, for the updater's tests.
#include "maintenance/update/tests/folder_snapshot.h"
#include "maintenance/update/update_run.h"
#include "platform/ini_file.h"
#include "platform/tests/http_test_server.h"
#include "platform/tests/test_env.h"

#include <QDate>
#include <QDir>
#include <QUrlQuery>

#include <map>
#include <memory>
#include <ostream>
#include <vector>

// Readable failures: gtest finds these by the argument's namespace.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[' << l.join("|").toStdString() << ']';
}

namespace tvx::test {

struct ShownBox {
  update::BoxKind kind;
  QString caption;
  QString text;
  bool operator==(const ShownBox&) const = default;
  friend void PrintTo(const ShownBox& b, std::ostream* os) {
    *os << int(b.kind) << ':' << b.caption.toStdString() << ':' << b.text.toStdString();
  }
};

class RecordingView : public update::UpdateView {
 public:
  void showStatus(const QString& text) override { statuses.append(text); }
  void showRows(const std::vector<update::UpdateRow>& r) override { rows = r; }
  void showProgress(qint64 received, qint64 total) override {
    progress.emplace_back(received, total);
    if (onProgress)
      onProgress(received);
  }
  void showBox(update::BoxKind kind, const QString& caption, const QString& text) override {
    boxes.push_back({kind, caption, text});
  }
  bool askToClose(const QString&, const QString& text) override {
    asked.append(text);
    return false;
  }
  void productDone(const update::InstalledProduct&, update::DownloadResult,
                   const QString& cause) override {
    causes.append(cause);
  }
  void productProblem(const update::InstalledProduct&, const QString& cause) override {
    problems.append(cause);
  }
  void checkFailed(const update::InstalledProduct&, const QString& cause) override {
    checkCauses.append(cause);
  }
  QStringList statuses;
  std::vector<update::UpdateRow> rows;
  std::vector<std::pair<qint64, qint64>> progress;
  std::vector<ShownBox> boxes;
  QStringList asked;
  QStringList causes;    // of each product's update, empty on success
  QStringList problems;  // products that could not be checked or updated
  QStringList checkCauses;  // why the server could not be asked
  std::function<void(qint64)> onProgress;
};

// Texts by number as "T<number>", with the product name's "@" where the texts have it.
inline QString TestText(int number) {
  if (number == 165 || number == 166 || number == 194 || number == 198 || number == 199)
    return QStringLiteral("T%1 @").arg(number);
  return QStringLiteral("T%1").arg(number);
}

inline QString ZipFixture(const QString& name) {
  return QStringLiteral(TVX_TEST_DATA "/") + name;
}

class UpdateTestEnv {
 public:
  UpdateTestEnv() {
    env.set("TMPDIR", env.path("tmp"));
    server = std::make_unique<HttpTestServer>([this](const QByteArray& target) {
      const QByteArray path = target.contains('?') ? target.left(target.indexOf('?')) : target;
      if (path == "/site/tracker2.php") {
        const QByteArray code = QUrlQuery(QString::fromLatin1(target.mid(target.indexOf('?') + 1)))
                                    .queryItemValue("chave1")
                                    .toLatin1();
        return Answer(200, "<html><body>" + trackerAnswers.value(code) + "</body></html>");
      }
      if (path == "/site/email.php")
        return Answer(200, "ok");
      if (packages.contains(path))
        return packages.value(path);
      return Answer(404, "<html>not found</html>");
    });
    pointAt(*server);
    store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update", "Cliente", "cli ente&1");
  }

  // The updater asks `other` from now on.
  void pointAt(const HttpTestServer& other) {
    store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update", "Servidor",
                    QString::fromLatin1(other.base()));
  }

  // The updater asks a server of its own that answers with `answer`.
  void serveWith(HttpTestServer::Handler answer) {
    server = std::make_unique<HttpTestServer>(std::move(answer));
    pointAt(*server);
  }

  // A product installed per user into `folder` (below the temporary home) at `version`.
  QString install(const QString& name, int code, const QString& version,
                  const QString& folderName = "Tarvix CAD") {
    const QString folder = env.path("home/.local/share/tarvix/programs/" + folderName) + "/";
    writeFile(folder + "a.txt", "old a\n");
    writeFile(folder + "keep.txt", "keep\n");
    writeFile(folder + "Language/English.lce", "old lce\n");
    writeFile(folder + "instlng.lce", "texts");
    IniFile log(folder + name + ".ini", IniEncoding::Utf8);
    for (const char* f : {"a.txt", "keep.txt", "Language/English.lce"})
      log.writeString("Files", folder + f, "1");
    log.writeString("Files", folder + "instlng.lce", "0");
    log.writeString("Dir", "0", folder + "Language/");
    log.writeString("Dir", "Inst", folder);
    log.writeString("Dados", "Nome", name);
    log.writeString("Dados", QStringLiteral("Versão"), version);
    log.save();
    const QString key = "Software\\Tarvix\\" + name;
    const auto user = SettingsRoot::CurrentUser;
    store.writeText(user, key, QStringLiteral("Diretório"), folder);
    store.writeText(user, key, "CodProduto", QString::number(code));
    store.writeText(user, key, "Class", "");
    store.writeText(user, key, QStringLiteral("Versão"), version);
    store.writeText(user, key, "INIFile", name);
    store.writeBinary32(user, key, "HKEY", 0x80000001u);
    store.writeText(user, "Software\\Tarvix\\Update", QStringLiteral("Diretório"),
                    env.path("home/.local/share/tarvix/programs/Update/"));
    store.writeText(user, "Software\\Tarvix\\Update", "Prox", "2026-01-01");
    return folder;
  }

  QString version(const QString& name) {
    return store.readText(SettingsRoot::CurrentUser, "Software\\Tarvix\\" + name,
                          QStringLiteral("Versão"), QString());
  }
  QString nextCheck() {
    return store.readText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Update", "Prox", QString());
  }
  QStringList leftovers() {
    return QDir(env.path("tmp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
  }
  int requestsFor(const QByteArray& prefix) const {
    int n = 0;
    for (const QByteArray& t : server->targets)
      n += t.startsWith(prefix) ? 1 : 0;
    return n;
  }

  TempEnv env;
  SettingsStore store;
  QMap<QByteArray, QByteArray> trackerAnswers;  // by product code
  QMap<QByteArray, HttpAnswer> packages;        // by path
  std::unique_ptr<HttpTestServer> server;
};

inline HttpAnswer ZipAnswer(const QString& fixture) {
  return Answer(200, readFile(ZipFixture(fixture)), "Content-Type: application/zip\r\n");
}

}  // namespace tvx::test
