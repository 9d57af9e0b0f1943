#include "setup/install_wizard.h"
#include "setup/tests/installer_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tvx::setup {
namespace {

using test::InstallerHome;
using test::Rules;

// Pictures of the pages for a person to look at, beside the build's program folder.
void SavePicture(QWidget& w, const QString& name) {
  const QString folder = QStringLiteral(TVX_DIST_DIR "/../screenshots/setup");
  QDir().mkpath(folder);
  const QString path = folder + u'/' + name + QStringLiteral(".png");
  QFile::remove(path);
  QApplication::processEvents();  // the layout follows changed texts on the next pass
  EXPECT_TRUE(w.grab().save(path)) << name.toStdString();
}

struct Walk {
  InstallerHome home;
  InstallerStart start = home.start(Rules(true), {"Handheld1", "Handheld2"}, true);
  std::unique_ptr<TforInst> w;
  InstallOutcome outcome = InstallOutcome::Succeeded;

  explicit Walk(int language) {
    w = std::make_unique<TforInst>(start, [this](InstallState&, const RunHooks&) {
      return InstallRunResult{outcome, {}, false};
    });
    w->messageBox = [](QWidget*, QMessageBox::Icon, const QString&, const QString&,
                       QMessageBox::StandardButtons) { return QMessageBox::Ok; };
    w->show();
    w->cbxIdioma->setCurrentIndex(language);
    w->cbxIdiomaChange();
  }
  void toSummary() {
    w->btnAvancar1->click();
    w->Edit1->setText(QStringLiteral("/opt/tarvix/Tarvix CAD for Palm"));
    w->btnAvancar2->click();
    w->btnAvancar5->click();
    w->btnAvancar3->click();
    w->btnAvancar4->click();
  }
};

TEST(WizardPages, EveryPageInEnglish) {
  tvx::test::ensureApplication<QApplication>();
  Walk walk(1);
  TforInst& w = *walk.w;
  SavePicture(w, "welcome");
  w.btnAvancar1->click();
  w.Edit1->setText(QStringLiteral("/opt/tarvix/Tarvix CAD for Palm"));
  SavePicture(w, "folder");
  w.btnAvancar2->click();
  SavePicture(w, "shortcuts");
  w.btnAvancar5->click();
  SavePicture(w, "group");
  w.btnAvancar3->click();
  SavePicture(w, "users");
  w.btnAvancar4->click();
  ASSERT_EQ(w.page(), WizardPage::Summary);
  SavePicture(w, "summary");
  walk.outcome = InstallOutcome::Failed;
  w.BitBtn17->click();
  ASSERT_EQ(w.page(), WizardPage::Failure);
  SavePicture(w, "failure");
  w.btnVoltar8->click();
  walk.outcome = InstallOutcome::Succeeded;
  w.BitBtn17->click();
  ASSERT_EQ(w.page(), WizardPage::Success);
  SavePicture(w, "success");
}

TEST(WizardPages, WelcomeAndSummaryInPortuguese) {
  tvx::test::ensureApplication<QApplication>();
  Walk walk(0);
  SavePicture(*walk.w, "welcome-portugues");
  walk.toSummary();
  ASSERT_EQ(walk.w->page(), WizardPage::Summary);
  SavePicture(*walk.w, "summary-portugues");
}

}  // namespace
}  // namespace tvx::setup
