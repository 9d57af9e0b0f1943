/*
 * Subclasses MainWindow with its constructors inherited and adds one const accessor per control,
 * each looking the control up through Child by type and object name and handing back its address.
 * The accessors keep no state, so every call repeats the lookup. A test therefore breaks when an
 * object name or a control's type changes, not when the window's members do.
 */
#pragma once
// The desktop window as the tests see it: its controls found by object name,
// as a user finds them by sight, never through the window's members.
#include "desktop/main_window.h"
#include "platform/tests/find_child.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace tvx::test {

class ProbedWindow : public MainWindow {
 public:
  using MainWindow::MainWindow;

  // Each name here must match the object name MainWindow gives that menu, action or widget.
  QMenu* fileMenu() const { return &Child<QMenu>(*this, "fileMenu"); }
  QMenu* languageMenu() const { return &Child<QMenu>(*this, "languageMenu"); }
  QMenu* categoryMenu() const { return &Child<QMenu>(*this, "categoryMenu"); }
  QAction* insertAction() const { return &Child<QAction>(*this, "insertAction"); }
  QAction* removeAction() const { return &Child<QAction>(*this, "removeAction"); }
  QAction* exportAction() const { return &Child<QAction>(*this, "exportAction"); }
  QAction* exitAction() const { return &Child<QAction>(*this, "exitAction"); }
  QAction* simulatorAction() const { return &Child<QAction>(*this, "simulatorAction"); }
  QAction* categoriesAction() const { return &Child<QAction>(*this, "categoriesAction"); }
  QAction* settingsAction() const { return &Child<QAction>(*this, "settingsAction"); }
  QAction* tutorialAction() const { return &Child<QAction>(*this, "tutorialAction"); }
  QAction* homePageAction() const { return &Child<QAction>(*this, "homePageAction"); }
  QAction* aboutAction() const { return &Child<QAction>(*this, "aboutAction"); }
  // The entries ending in Button are QAction objects of their own, with names apart from the
  // Action ones, so a test reaches the two separately.
  QAction* insertButton() const { return &Child<QAction>(*this, "insertButton"); }
  QAction* removeButton() const { return &Child<QAction>(*this, "removeButton"); }
  QAction* exportButton() const { return &Child<QAction>(*this, "exportButton"); }
  QAction* simulatorButton() const { return &Child<QAction>(*this, "simulatorButton"); }
  QAction* tutorialButton() const { return &Child<QAction>(*this, "tutorialButton"); }
  QLabel* userLabel() const { return &Child<QLabel>(*this, "userLabel"); }
  QComboBox* userBox() const { return &Child<QComboBox>(*this, "userBox"); }
  QLabel* filterLabel() const { return &Child<QLabel>(*this, "filterLabel"); }
  QComboBox* filterBox() const { return &Child<QComboBox>(*this, "filterBox"); }
  QLabel* sideLabel() const { return &Child<QLabel>(*this, "sideLabel"); }
  QTabWidget* pages() const { return &Child<QTabWidget>(*this, "pages"); }
  QTreeWidget* sendList() const { return &Child<QTreeWidget>(*this, "sendList"); }
  QTreeWidget* receivedList() const { return &Child<QTreeWidget>(*this, "receivedList"); }
  // There are two gauges, told apart only by their names fileGauge and stepGauge.
  QProgressBar* fileGauge() const { return &Child<QProgressBar>(*this, "fileGauge"); }
  QProgressBar* stepGauge() const { return &Child<QProgressBar>(*this, "stepGauge"); }
  QLabel* versionLabel() const { return &Child<QLabel>(*this, "versionLabel"); }
};

}  // namespace tvx::test
