#include "simulator/simulator_window.h"

#include "engine/model/units.h"
#include "platform/handheld_sync.h"
#include "simulator/cad_pictures.h"
#include "simulator/drawing/graphbasic.h"
#include "simulator/drawing/traversal.h"
#include "simulator/request_inbox.h"
#include "simulator/screen_message.h"
#include "simulator/screen_redraw.h"
#include "simulator/sim_request.h"
#include "simulator/sim_widgets.h"
#include "simulator/user_drawing.h"
#include "ui/about_dialog.h"
#include "ui/language_ui.h"
#include "ui/screen.h"
#include "ui/texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <QStyle>

#include <array>
#include <cmath>
#include <cstdio>

namespace tvx::sim {
namespace {

const QColor kMenuBlue(0, 102, 204);
const QColor kClockColour(247, 255, 255);

// Design sizes of the menu templates.
struct Template {
  int width, height;
};
constexpr Template kSmallTemplates[3] = {{105, 132}, {97, 133}, {81, 66}};
constexpr Template kLargeTemplates[3] = {{193, 233}, {153, 233}, {129, 121}};

// Rows of the CAD menus and the texts that name them.
constexpr int kZoomRows[] = {108, 157, 156, 158, 159, 8};
constexpr int kToolRows[] = {126, 127, 48, 92, 12, 53, 62, 64, 44, 43, -1, 172};
constexpr int kEntityRows[] = {89, 113, 124, 35, 14, 13, 55, 15, 114, 192, 24, 171};
const char kToolSeparator[] = "----------------------------";

// The own layout, in window coordinates.
constexpr QRect kOwnBody(0, 0, 200, 292);
constexpr QRect kOwnClock(146, 4, 44, 46);
constexpr QRect kOwnScreen(20, 52, 160, 160);
constexpr QRect kOwnTools(20, 214, 58, 16);
constexpr QRect kOwnStrip(20, 238, 160, 48);
constexpr QRect kOwnHome(26, 242, 40, 40);
constexpr QRect kOwnCut(134, 242, 40, 40);
constexpr QRect kOwnCadButton(20, 242, 28, 40);
constexpr QRect kOwnMenuButton(80, 242, 40, 40);

QImage BodyPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(64, 64, 72));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(110, 110, 120), 3));
  p.setBrush(QColor(48, 48, 56));
  p.drawRoundedRect(QRectF(3, 3, size.width() - 6, size.height() - 6), 18, 18);
  return image;
}

QImage StripPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(48, 48, 56));
  return image;
}

QImage ButtonPicture(QSize size, bool home) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(170, 170, 180), 2));
  p.setBrush(QColor(80, 80, 92));
  p.drawEllipse(QRectF(2, 2, size.width() - 4, size.height() - 4));
  const QPointF c(size.width() / 2.0, size.height() / 2.0);
  p.setPen(QPen(Qt::white, 2));
  if (home) {
    p.drawLine(c + QPointF(-8, 0), c + QPointF(0, -8));
    p.drawLine(c + QPointF(0, -8), c + QPointF(8, 0));
    p.drawRect(QRectF(c + QPointF(-6, 0), QSizeF(12, 8)));
  } else {
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c + QPointF(-7, -9), QSizeF(14, 18)), 3, 3);
  }
  return image;
}

int Right(const QWidget* w) {
  return w->x() + w->width();
}
int Bottom(const QWidget* w) {
  return w->y() + w->height();
}

QListWidget* MakeList(QWidget* parent, QColor background) {
  auto* list = new QListWidget(parent);
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setFocusPolicy(Qt::NoFocus);
  QPalette pal = list->palette();
  pal.setColor(QPalette::Base, background);
  pal.setColor(QPalette::Text, Qt::white);
  pal.setColor(QPalette::Disabled, QPalette::Text, Qt::white);
  pal.setColor(QPalette::Disabled, QPalette::Base, background);
  list->setPalette(pal);
  list->hide();
  return list;
}

QListWidget* MakeTemplate(QWidget* parent, const QString& face, int pixels, Template size) {
  QListWidget* list = MakeList(parent, Qt::white);
  QFont font(face);
  font.setPixelSize(pixels);
  list->setFont(font);
  list->resize(size.width, size.height);
  return list;
}

}  // namespace

TForSimulator::TForSimulator(Options options, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      options_(std::move(options)),
      programFolder_(options_.programFolder) {
  setObjectName(QStringLiteral("ForSimulator"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  skins_ = std::make_unique<Skins>(*this, SkinFolderOf(programFolder_), options_.store);

  BuildControls();

  // The drawing surface is as large as the screen, so a skin only moves the control.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize full = screen ? screen->size() : QSize(1024, 768);
  canvasImage_ =
      QImage(full.expandedTo(QSize(kOwnScreen.width(), kOwnScreen.height())), QImage::Format_RGB32);
  canvasImage_.fill(Qt::white);
  imaTrab->SetPicture(&canvasImage_);

  const SimulatorTarget start = TargetOfArguments(options_.arguments);
  SimUser = start.user;
  SimUserFolder = start.folder;
  SimfileFolder = HandheldSync::sideFileFolder(SimUser);

  CreateDrawingGlobals();
  SetMode(ModePan);

  language_ = std::make_unique<ui::TLanguage>(
      QString::fromLatin1(kSettingsKey), QString::fromLatin1(kProductWord), nullptr, nullptr, this,
      [this] { TranslateMenus(); }, options_.store, programFolder_);
  language_->Start();
  TranslateMenus();

  BuildMenus();
  OwnLayout();
  BuildSkins();
  AddAboutMenuItems();
  CentreOnScreen(*this);

  Timer1 = new QTimer(this);
  Timer1->setSingleShot(false);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TForSimulator::Timer1Timer);
  Timer1->start();

  if (options_.listen) {
    inbox_ = new RequestInbox(this);
    connect(inbox_, &RequestInbox::arrived, this, &TForSimulator::ProcessRequests,
            Qt::QueuedConnection);
    inbox_->Open();
  }
}

TForSimulator::~TForSimulator() {
  FormClose();
}

TGraphbasic& TForSimulator::Display() {
  return *DisplayWindow;
}

bool TForSimulator::Listening() const {
  return inbox_ && inbox_->IsOpen();
}

void TForSimulator::BuildControls() {
  Image1 = new TPicture(this);
  Image1->installEventFilter(this);
  Labelrelogio = new QLabel(this);
  QFont clock(QStringLiteral("Tahoma"));
  clock.setPixelSize(19);
  Labelrelogio->setFont(clock);
  QPalette clockPalette = Labelrelogio->palette();
  clockPalette.setColor(QPalette::WindowText, kClockColour);
  Labelrelogio->setPalette(clockPalette);
  Labelrelogio->setAttribute(Qt::WA_TranslucentBackground);
  Labelrelogio->setWordWrap(true);
  Labelrelogio->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  imaTrab = new TPicture(this, Qt::white);
  PaintBox1 = new TPaintBox(this);
  PaintBox1->OnDown = [this](QMouseEvent* e) {
    HideCadMenus();
    if (e->button() == Qt::LeftButton)
      imaTrabMouseDown(e->position().toPoint().x(), e->position().toPoint().y());
  };
  PaintBox1->OnMove = [this](QMouseEvent* e) {
    imaTrabMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
  };
  PaintBox1->OnUp = [this](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
      imaTrabMouseUp(e->position().toPoint().x(), e->position().toPoint().y());
  };

  ImaComplementoCAD = new TPicture(this, Qt::white);
  imaCADbutton = new TPicture(this, Qt::white);
  imaCADSel = new TPicture(this, Qt::white);
  ShapeCAD = new TShape(this, Qt::black, 2);
  imaPalmbarra = new TPicture(this);
  imacasa = new TPicture(this);
  imaskin = new TPicture(this);
  imaCADTambotao = new TPicture(this);
  imamenu = new TPicture(this);
  imaCADTambotao->hide();
  imamenu->hide();
  for (QWidget* w : {static_cast<QWidget*>(imaCADbutton), static_cast<QWidget*>(imaPalmbarra),
                     static_cast<QWidget*>(imacasa), static_cast<QWidget*>(imaskin)})
    w->installEventFilter(this);

  // Skin authoring sits beyond every picture the window can take.
  Button1 = new QPushButton(QStringLiteral("Button1"), this);
  Button1->setGeometry(kMaxPictureSide + 8, 8, 75, 25);
  connect(Button1, &QPushButton::clicked, this, [this] { skins_->Button1Click(); });

  sha_zoom = new TShape(this, Qt::white, 1);
  sha_zoom->hide();

  Label3 = new QLabel(this);
  Label3->setFont(ScreenMessageFont());
  Label3->hide();

  MenuEntidades = MakeList(this, kMenuBlue);
  Menutools = MakeList(this, kMenuBlue);
  menuZoom = MakeList(this, kMenuBlue);
  MenuEntidades->setEnabled(false);
  Menutools->setEnabled(false);
  for (int id : kEntityRows)
    MenuEntidades->addItem(Msg(id));
  for (int id : kToolRows)
    Menutools->addItem(id < 0 ? QString::fromLatin1(kToolSeparator) : Msg(id));
  for (int id : kZoomRows)
    menuZoom->addItem(Msg(id));
  for (QListWidget* menu : {MenuEntidades, Menutools, menuZoom})
    connect(menu, &QListWidget::itemClicked, this, &TForSimulator::menuZoomClick);

  ListBox2 = MakeTemplate(this, QStringLiteral("Small Fonts"), 9, kSmallTemplates[0]);
  ListBox3 = MakeTemplate(this, QStringLiteral("Small Fonts"), 9, kSmallTemplates[1]);
  ListBox4 = MakeTemplate(this, QStringLiteral("Small Fonts"), 9, kSmallTemplates[2]);
  ListBox5 = MakeTemplate(this, QStringLiteral("Tahoma"), 16, kLargeTemplates[0]);
  ListBox6 = MakeTemplate(this, QStringLiteral("Tahoma"), 16, kLargeTemplates[1]);
  ListBox7 = MakeTemplate(this, QStringLiteral("Tahoma"), 16, kLargeTemplates[2]);

  // Front to back: menus over the tool bar over the screen over the picture.
  Image1->lower();
  for (QWidget* w :
       std::initializer_list<QWidget*>{imaPalmbarra, imacasa, imaskin, Labelrelogio, imaTrab,
                                       PaintBox1, sha_zoom, ImaComplementoCAD, imaCADbutton,
                                       imaCADSel, ShapeCAD, MenuEntidades, Menutools, menuZoom})
    w->raise();
}

void TForSimulator::BuildMenus() {
  PopupMenu1 = new QMenu(this);
  Skin1 = PopupMenu1->addMenu(QStringLiteral("Skin"));
}

void TForSimulator::AddAboutMenuItems() {
  Skin1->addSeparator();
  QAction* about = Skin1->addAction(Msg(139), this, &TForSimulator::SobreSistemaClick);
  about->setObjectName(QStringLiteral("SobreSistema"));
}

void TForSimulator::OwnLayout() {
  Image1->setGeometry(kOwnBody);
  Image1->SetImage(BodyPicture(kOwnBody.size()));
  Labelrelogio->setGeometry(kOwnClock);
  imaTrab->setGeometry(kOwnScreen);
  imaCADbutton->setGeometry(kOwnTools);
  ShapeCAD->setGeometry(kOwnTools.adjusted(-1, -1, 1, 1));
  imaPalmbarra->setGeometry(kOwnStrip);
  imaPalmbarra->SetImage(StripPicture(kOwnStrip.size()));
  imacasa->setGeometry(kOwnHome);
  imacasa->SetImage(ButtonPicture(kOwnHome.size(), true));
  imaskin->setGeometry(kOwnCut);
  imaskin->SetImage(ButtonPicture(kOwnCut.size(), false));
  imaCADTambotao->setGeometry(kOwnCadButton);
  imamenu->setGeometry(kOwnMenuButton);
  ApplyLayout(true);
  // The frame of the tool bar takes in the mode icon.
  ShapeCAD->setGeometry(QRect(QPoint(imaCADbutton->x() - 1, imaCADbutton->y() - 1),
                              QPoint(Right(imaCADSel), Bottom(imaCADbutton))));
}

void TForSimulator::ApplyLayout(bool smallMenus) {
  smallCells_ = smallMenus;
  // A screen area larger than the display still gets a whole drawing surface.
  if (canvasImage_.width() < imaTrab->width() || canvasImage_.height() < imaTrab->height()) {
    canvasImage_ = QImage(canvasImage_.size().expandedTo(imaTrab->size()), QImage::Format_RGB32);
    canvasImage_.fill(Qt::white);
    imaTrab->SetPicture(&canvasImage_);
  }
  Display().SetDeviceWidth(imaTrab->width());
  Display().SetDeviceHeight(imaTrab->height());
  Display().UpdateScale();

  const QSize cell = smallMenus ? kSmallCell : kLargeCell;
  imaCADSel->setGeometry(Right(imaCADbutton) + 3, imaCADbutton->y(), cell.width(), cell.height());
  // An array, not an initializer list: a list's items would end with the conditional.
  const std::array<QListWidget*, 3> templates =
      smallMenus ? std::array<QListWidget*, 3>{ListBox2, ListBox3, ListBox4}
                 : std::array<QListWidget*, 3>{ListBox5, ListBox6, ListBox7};
  auto from = templates.begin();
  for (QListWidget* menu : {MenuEntidades, Menutools, menuZoom}) {
    menu->setFont((*from)->font());
    menu->resize((*from)->size());
    menu->setFrameShape((*from)->frameShape());
    menu->hide();
    ++from;
  }
  SizeCadMenus();
  PaintBox1->setGeometry(imaTrab->geometry());
  FitWindowToContents();
  ZoomExtents(imaTrab->width(), imaTrab->height());
  ClearAndRedraw();
  BuildHotSpots();
}

void TForSimulator::FitWindowToContents() {
  // The picture, and whatever of the screen area and tool bar lies outside it: a window
  // without a picture still shows its screen.
  QRect covered = Image1->geometry();
  for (const QWidget* w :
       {static_cast<const QWidget*>(imaTrab), static_cast<const QWidget*>(imaCADbutton),
        static_cast<const QWidget*>(imaCADSel)})
    covered = covered.united(w->geometry());
  setFixedSize(QSize(std::max(covered.right() + 1, 1), std::max(covered.bottom() + 1, 1)));
}

void TForSimulator::TranslateMenus() {
  setWindowTitle(QStringLiteral("Tarvix CAD for Palm - ") + Msg(207).remove(u'.'));
  const auto fill = [](QListWidget* menu, const int* ids, int count) {
    if (!menu)
      return;
    for (int i = 0; i < count && i < menu->count(); ++i)
      if (ids[i] >= 0)
        menu->item(i)->setText(Msg(ids[i]));
  };
  fill(menuZoom, kZoomRows, std::size(kZoomRows));
  fill(Menutools, kToolRows, std::size(kToolRows));
  fill(MenuEntidades, kEntityRows, std::size(kEntityRows));
  if (Skin1 && !Skin1->actions().isEmpty())
    Skin1->actions().last()->setText(Msg(139));
  if (ListBox7)
    SizeCadMenus();
}

void TForSimulator::SizeCadMenus() {
  const std::array<QListWidget*, 3> templates =
      smallCells_ ? std::array<QListWidget*, 3>{ListBox2, ListBox3, ListBox4}
                  : std::array<QListWidget*, 3>{ListBox5, ListBox6, ListBox7};
  const std::array<QListWidget*, 3> menus{MenuEntidades, Menutools, menuZoom};
  for (std::size_t i = 0; i < menus.size(); ++i) {
    QListWidget* menu = menus[i];
    // The rows' own sizes in the menu's font: a text wider than its row is cut with "...".
    const QFontMetrics metrics(menu->font());
    const int margin = menu->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, menu) + 1;
    int width = 0;
    int height = 0;
    for (int row = 0; row < menu->count(); ++row) {
      width = std::max(width, metrics.horizontalAdvance(menu->item(row)->text()) + 2 * margin);
      height += std::max(menu->sizeHintForRow(row), metrics.height());
    }
    const int frame = 2 * menu->frameWidth();
    menu->resize(std::max(templates[i]->width(), width + frame + 2),
                 std::max(templates[i]->height(), height + frame));
  }
  PlaceCadMenus();
}

void TForSimulator::PlaceCadMenus() {
  const int cell = imaCADSel->width();
  const auto place = [this](QListWidget* menu, int left) {
    // Above the tool bar, and inside the window even where a long text widened it.
    const int x = std::max(std::min(left, width() - menu->width()), 0);
    const int y = std::max(imaCADbutton->y() - menu->height(), 0);
    menu->move(x, y);
  };
  place(MenuEntidades, imaCADbutton->x());
  place(Menutools, imaCADbutton->x() + cell);
  place(menuZoom, imaCADbutton->x() + 2 * cell);
}

void TForSimulator::BuildHotSpots() {
  HotSpots.clear();
  const auto box = [](const QWidget* w) { return TARegion{w->x(), w->y(), Right(w), Bottom(w)}; };
  HotSpots << box(imamenu);
  HotSpots << TARegion{imacasa->x(), imacasa->y(), imacasa->x() + imaskin->width(),
                       imacasa->y() + imaskin->height()};
  HotSpots << TARegion{imaPalmbarra->x(), imaCADTambotao->y(),
                       imaPalmbarra->x() + imaCADTambotao->width(), Bottom(imaCADTambotao)};
  HotSpots << box(imaskin);
  const int cell = imaCADSel->width();
  TARegion spot{imaCADbutton->x(), imaCADbutton->y(), imaCADbutton->x() + cell,
                Bottom(imaCADbutton)};
  for (int k = 0; k < 3; ++k) {
    HotSpots << spot;
    spot.Left = spot.Right + 1;
    spot.Right = spot.Left + cell;
  }

  ImaComplementoCAD->setGeometry(Right(imaCADbutton), imaCADbutton->y(),
                                 imaTrab->width() - imaCADbutton->width() + 1,
                                 imaCADbutton->height());
  imaCADSel->ClearPicture();
  DrawCadToolbar(-1);
}

int TForSimulator::HotSpotAt(QPoint p) const {
  for (int i = 0; i < HotSpots.size(); ++i) {
    const TARegion& r = HotSpots[i];
    if (p.x() >= r.Left && p.x() <= r.Right && p.y() >= r.Top && p.y() <= r.Bottom)
      return i;
  }
  return -1;
}

void TForSimulator::HotSpotAction(int index) {
  DrawCadToolbar(-1);
  switch (index) {
    case 1:
    case 2:
      close();
      break;
    case 3:
      skins_->ToggleSkinFlag();
      dragging_ = false;
      break;
    case 4:
    case 5:
    case 6:
      DrawCadToolbar(index - 4);
      ToggleCadMenu(index);
      break;
    default:
      break;
  }
}

void TForSimulator::DrawCadToolbar(int cell) {
  const QSize size = smallCells_ ? kSmallCell : kLargeCell;
  const int w = size.width();
  QImage bar(3 * w + 1, std::max(imaCADbutton->height(), size.height() + 1), QImage::Format_RGB32);
  bar.fill(Qt::white);
  {
    QPainter p(&bar);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, 3 * w, 11);  // the outline (0, 0)-(3w + 1, 12)
    for (int k = 0; k < 3; ++k)
      p.drawImage(QPoint(k * w, 1), CadCellImage(k == cell ? k + 3 : k, size));
  }
  imaCADbutton->resize(3 * w + 1, imaCADbutton->height());
  imaCADbutton->SetImage(bar);
  imaCADSel->SetImage(ModeIcon(ModeIconIndex(), imaCADSel->size()));
}

int TForSimulator::ModeIconIndex() const {
  switch (DisplayWindow ? DisplayWindow->Mode : ModePan) {
    case ModeZoomWindow:
      return 4;
    case ModeZoomIn:
      return 1;
    case ModeZoomOut:
      return 2;
    case ModeZoomDrag:
      return 3;
    default:
      return 0;
  }
}

void TForSimulator::ToggleCadMenu(int index) {
  PlaceCadMenus();
  if (!MenuEntidades->isVisible() && !Menutools->isVisible() && !menuZoom->isVisible()) {
    QListWidget* menu = index == 4 ? MenuEntidades : index == 5 ? Menutools : menuZoom;
    menu->clearSelection();
    menu->setCurrentRow(-1);
    menu->show();
    menu->raise();
  } else {
    HideCadMenus();
  }
}

void TForSimulator::HideCadMenus() {
  MenuEntidades->hide();
  Menutools->hide();
  menuZoom->hide();
}

void TForSimulator::menuZoomClick() {
  panLine_ = false;
  PaintBox1->SetLine(std::nullopt);
  HideCadMenus();
  const QList<QListWidgetItem*> selected = menuZoom->selectedItems();
  int row = selected.isEmpty() ? menuZoom->count() : menuZoom->row(selected.first());
  switch (row) {
    case 1:
      SetMode(ModeZoomIn);
      break;
    case 2:
      SetMode(ModeZoomOut);
      break;
    case 3:
      SetMode(ModeZoomDrag);
      break;
    case 4:
      SetMode(ModeZoomWindow);
      break;
    case 5:
      ZoomExtents(imaTrab->width(), imaTrab->height());
      ClearAndRedraw();
      SetMode(ModePan);
      row = 0;
      break;
    default:
      SetMode(ModePan);
      break;
  }
  if (row >= 0 && row < kModeIconCount)
    imaCADSel->SetImage(ModeIcon(row, imaCADSel->size()));
  else
    imaCADSel->SetImage(ModeIcon(0, imaCADSel->size()));
}

void TForSimulator::SetMode(int mode) {
  Display().Mode = static_cast<uint8_t>(mode);
}

void TForSimulator::ShowCadToolbar(bool visible) {
  for (QWidget* w : {static_cast<QWidget*>(ImaComplementoCAD), static_cast<QWidget*>(imaCADSel),
                     static_cast<QWidget*>(imaCADbutton), static_cast<QWidget*>(ShapeCAD)})
    w->setVisible(visible);
}

void TForSimulator::BeginCanvas() {
  canvas_.begin(canvasImage_);
}

void TForSimulator::EndCanvas() {
  canvas_.end();
  imaTrab->update();
}

bool TForSimulator::ZoomExtents(int width, int height) {
  if (width <= 0 || height <= 0 || !DrawingModel)
    return false;
  Display().SetDeviceWidth(width);
  Display().SetDeviceHeight(height);
  return ZoomToDrawing(canvas_, canvasImage_, Display(), *DrawingModel, FreeScreenArea());
}

TPixelArea TForSimulator::FreeScreenArea() const {
  const QRect screen = imaTrab->geometry();
  int top = 0;
  int bottom = screen.height() - 1;
  // The tool bar lies over the bottom of the screen, the clock may lie over its top.
  for (const QWidget* w :
       {static_cast<const QWidget*>(ImaComplementoCAD), static_cast<const QWidget*>(imaCADbutton),
        static_cast<const QWidget*>(imaCADSel), static_cast<const QWidget*>(ShapeCAD),
        static_cast<const QWidget*>(Labelrelogio)}) {
    const QRect over = w->geometry().intersected(screen).translated(-screen.topLeft());
    if (over.isEmpty())
      continue;
    if (over.center().y() >= screen.height() / 2)
      bottom = std::min(bottom, over.top() - 1);
    else
      top = std::max(top, over.bottom() + 1);
  }
  if (bottom < top)
    return {0, 0, screen.width() - 1, screen.height() - 1};
  return {0, top, screen.width() - 1, bottom};
}

QString TForSimulator::ScreenText() const {
  const int text = TextOfOutcome(outcome_);
  return text == 0 ? QString() : Msg(text);
}

void TForSimulator::ClearAndRedraw() {
  if (!DrawingModel)
    return;
  RedrawScreen(canvas_, canvasImage_, Display(), *DrawingModel);
  if (outcome_ != LoadOutcome::Shown) {
    const TPixelArea free = FreeScreenArea();
    PaintScreenMessage(canvasImage_,
                       QRect(QPoint(free.Left, free.Top), QPoint(free.Right, free.Bottom)),
                       ScreenText(), screenDetail_, ScreenMessageFont());
  }
  imaTrab->update();
}

void TForSimulator::ShowLoadOutcome(const QString& path, LoadOutcome outcome) {
  outcome_ = outcome;
  screenDetail_ = QFileInfo(path).fileName();
  if (outcome != LoadOutcome::Shown)
    std::fprintf(stderr, "%s\n", ErrorLine(path, outcome, ScreenText()).toLocal8Bit().constData());
}

void TForSimulator::ShowOptimizingNotice() {
  optimizingShown_ = true;
  ShowCadToolbar(false);
  BeginCanvas();
  canvas_.setPenColour(0);
  canvas_.setBrush(0xFFFFFF, true);
  canvas_.rectangle(0, 0, imaTrab->width(), imaTrab->height());
  EndCanvas();
  QPainter p(&canvasImage_);
  p.setFont(Label3->font());
  p.setPen(Qt::black);
  const QString text = Msg(105);
  const QFontMetrics fm(Label3->font());
  p.drawText(QPoint((imaTrab->width() - fm.horizontalAdvance(text)) / 2,
                    imaTrab->height() / 2 + fm.ascent()),
             text);
  p.end();
  imaTrab->update();
}

void TForSimulator::OpenDrawing(int page, const QString& name) {
  busy_ = true;
  DrawingModel->Clear();
  const QString path = DrawingPath(SimUserFolder, page, name);
  // The file that is loaded is the one measured.
  if (NeedsOptimizingNotice(path))
    ShowOptimizingNotice();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  loadedFile_ = path;
  // A failed load shows what it left, and says why it failed.
  const int32_t status = LoadUserDrawing(path, *DrawingModel, SimUser);
  ShowCadToolbar(true);
  const bool drawn = ZoomExtents(imaTrab->width(), imaTrab->height());
  ShowLoadOutcome(path, OutcomeOfLoad(path, status, drawn));
  ClearAndRedraw();
  SetMode(ModePan);
  DrawCadToolbar(-1);
  QApplication::restoreOverrideCursor();
  busy_ = false;
  // Requests or a close that came in while loading are taken up next.
  QTimer::singleShot(0, this, &TForSimulator::ProcessRequests);
}

void TForSimulator::FormActivate() {
  // Only the first time: later activations keep the user's view and any newer drawing.
  if (activatedOnce_)
    return;
  activatedOnce_ = true;
  if (options_.arguments.size() != 4 || requestSeen_)
    return;
  const SimulatorTarget target = TargetOfArguments(options_.arguments);
  if (!target.page)
    return;
  if (DrawingIsSafe(target)) {
    OpenDrawing(*target.page, target.name);
    return;
  }
  // Not opened: a folder that is missing (or not absolute), or a name that is no file name.
  const QString path = DrawingPath(target.folder, *target.page, target.name);
  const LoadOutcome missing = MissingTable(path);
  ShowLoadOutcome(path, missing == LoadOutcome::Shown ? LoadOutcome::FileMissing : missing);
  ClearAndRedraw();
}

void TForSimulator::WMCopyData(const QString& text) {
  requestSeen_ = true;
  const std::optional<SimulatorTarget> target = CheckedTarget(SplitSimulatorArgs(text));
  if (!target)
    return;
  SimUser = target->user;
  SimUserFolder = target->folder;
  SimfileFolder = HandheldSync::sideFileFolder(SimUser);
  if (!target->page)
    return;
  setEnabled(false);
  OpenDrawing(*target->page, target->name);
  setEnabled(true);
}

void TForSimulator::ProcessRequests() {
  if (busy_ || closed_)
    return;
  busy_ = true;
  while (inbox_) {
    const std::optional<QString> text = inbox_->Take();
    if (!text)
      break;
    WMCopyData(*text);
    busy_ = true;  // OpenDrawing cleared it
  }
  busy_ = false;
  if (closeWaiting_) {
    closeWaiting_ = false;
    close();
  }
}

bool TForSimulator::BandAllowed() const {
  return imaTrab->width() > 0 && imaTrab->height() > 0;
}

void TForSimulator::imaTrabMouseDown(int x, int y) {
  press_ = QPoint(x, y);
  const int mode = Display().Mode;
  if (mode == ModePan) {
    panLine_ = true;
  } else if (mode == ModeZoomWindow) {
    if (!sha_zoom->isVisible() && BandAllowed()) {
      anchor_ = QPoint(x + imaTrab->x(), y + imaTrab->y());
      const int h = static_cast<int>(5.0 * imaTrab->height() / imaTrab->width());
      sha_zoom->setGeometry(anchor_.x(), anchor_.y(), 5, h);
      sha_zoom->show();
      sha_zoom->raise();
    }
  } else if (mode == ModeZoomIn) {
    Display().ZoomInAt(x, y);
    ClearAndRedraw();
  } else if (mode == ModeZoomOut) {
    Display().ZoomOutAt(x, y);
    ClearAndRedraw();
  }
}

void TForSimulator::imaTrabMouseMove(int x, int y) {
  const int sw = imaTrab->width();
  const int sh = imaTrab->height();
  if (sha_zoom->isVisible() && x > 0 && x < sw && y > 0 && y < sh) {
    int w = std::abs(imaTrab->x() + x - anchor_.x());
    int h = std::abs(imaTrab->y() + y - anchor_.y());
    const float a = static_cast<float>(sw) / static_cast<float>(sh);
    if (h < w)
      h = static_cast<int>(std::nearbyint(w / a));
    else
      w = static_cast<int>(std::nearbyint(a * h));
    const int left = imaTrab->x() + x < anchor_.x() ? anchor_.x() - w : anchor_.x();
    const int top = imaTrab->y() + y < anchor_.y() ? anchor_.y() - h : anchor_.y();
    sha_zoom->setGeometry(left, top, w, h);
  }
  if (Display().Mode == ModePan && panLine_)
    PaintBox1->SetLine(QLine(press_, QPoint(x, y)));
}

void TForSimulator::imaTrabMouseUp(int x, int y) {
  if (sha_zoom->isVisible()) {
    const int sw = imaTrab->width();
    const int sh = imaTrab->height();
    TGraphbasic& g = Display();
    const float x1 = g.ScreenToWorldX(Right(sha_zoom) - imaTrab->x());
    const float x0 = g.ScreenToWorldX(sha_zoom->x() - imaTrab->x());
    const float yb = g.ScreenToWorldY(Bottom(sha_zoom) - imaTrab->y());
    const float d = x1 - x0;
    if (sw > 0 && d > 0.1f && d * sh / sw > 0.1f)
      g.SetWindow(x0, yb, x1, yb + d * sh / sw);
    sha_zoom->hide();
    ClearAndRedraw();
  }
  if (Display().Mode == ModePan) {
    Display().PanByLine(Display().Mode, press_.x(), press_.y(), x, y);
    panLine_ = false;
    PaintBox1->SetLine(std::nullopt);
    ClearAndRedraw();
  } else if (Display().Mode == ModeZoomDrag) {
    Display().ZoomByDrag(press_.x(), press_.y(), x, y);
    ClearAndRedraw();
  }
}

void TForSimulator::Timer1Timer() {
  const QTime now = options_.clock ? options_.clock() : SystemTime();
  Timer1->setInterval(NextClockInterval(now));
  Labelrelogio->setText(ClockText(now));
}

void TForSimulator::SobreSistemaClick() {
  TFor_sobre_Programa box(this, QCoreApplication::applicationFilePath(), Msg(207).remove(u'.'));
  CentreOnScreen(box);
  box.exec();
}

bool TForSimulator::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    auto* w = static_cast<QWidget*>(watched);
    if (watched == Image1) {
      HideCadMenus();
      if (!SkinFlag() && e->button() == Qt::LeftButton) {
        dragging_ = true;
        dragStart_ = e->position().toPoint();
      }
      return false;
    }
    if (e->button() == Qt::LeftButton) {
      HotSpotAction(HotSpotAt(w->mapTo(this, e->position().toPoint())));
      return true;
    }
  } else if (watched == Image1 && event->type() == QEvent::MouseMove && dragging_) {
    const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
    move(pos() + p - dragStart_);
  } else if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
    dragging_ = false;
  }
  return QWidget::eventFilter(watched, event);
}

void TForSimulator::contextMenuEvent(QContextMenuEvent* event) {
  PopupMenu1->popup(event->globalPos());
}

void TForSimulator::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    FormActivate();
}

void TForSimulator::closeEvent(QCloseEvent* event) {
  // A close asked for while a drawing loads waits for the load.
  if (busy_) {
    closeWaiting_ = true;
    event->ignore();
    return;
  }
  FormClose();
  QWidget::closeEvent(event);
}

void TForSimulator::FormClose() {
  if (closed_)
    return;
  closed_ = true;
  if (Timer1)
    Timer1->stop();
  if (inbox_)
    inbox_->Close();
  skins_->WriteSkinFlag();
  language_.reset();
  FreeDrawingGlobals();
}

}  // namespace tvx::sim
