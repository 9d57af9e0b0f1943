#include "simulator/skins.h"

#include "engine/message_numbers.h"
#include "platform/ini_file.h"
#include "platform/places.h"
#include "platform/window_shape.h"
#include "simulator/skin_folder.h"
#include "ui/texts.h"

#include <QActionGroup>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace tvx {
namespace {

constexpr char kAuthor[] = "Tarvix CAD for Palm";

QString SettingsSection(const char* section) {
  return SettingsStore::join(QString::fromLatin1(kSettingsKey), QString::fromLatin1(section));
}

// A name that addresses a folder right below the skin folder and nothing else.
bool IsFolderName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QChar(0));
}

// The folder's file of that name in any letter case; the name itself when there is none.
QString FileIn(const QString& folder, const char* name) {
  const QString found = Places::findCaseInsensitive(folder, QString::fromLatin1(name));
  return found.isEmpty() ? QDir(folder).filePath(QString::fromLatin1(name)) : found;
}

// A picture read only when its declared size is within bounds, so a forged header cannot
// make the reader ask for gigabytes.
QImage LoadPicture(const QString& path) {
  QImageReader reader(path);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
    return {};
  QImage img = reader.read();
  if (img.size() != size)
    return {};
  return img;
}

int RoundHalfEven(double v) {
  return static_cast<int>(std::nearbyint(v));
}

// Corner points on an arc: the angle steps in 32-bit floats from `startDeg` by 90 degrees
// over `steps`, and `count` points are taken.
void AddArc(QPolygon& out, int cx, int cy, int r, float startDeg, int steps, int count) {
  constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
  const float step = (90.0f / static_cast<float>(steps)) * kRad;
  float a = startDeg * kRad;
  for (int k = 1; k <= count; ++k) {
    a += step;
    out << QPoint(RoundHalfEven(cx + r * std::cos(static_cast<double>(a))),
                  RoundHalfEven(cy - r * std::sin(static_cast<double>(a))));
  }
}

// Writes bytes through a temporary name; the real file changes only on commit().
class PendingFile {
 public:
  explicit PendingFile(const QString& path) : file_(path) {}
  bool Write(const QImage& img, const char* format) {
    if (!file_.open(QIODevice::WriteOnly))
      return false;
    QImageWriter w(&file_, format);
    if (qstrcmp(format, "jpeg") == 0)
      w.setQuality(92);
    return w.write(img);
  }
  bool Commit() { return file_.commit(); }

 private:
  QSaveFile file_;
};

}  // namespace

Skins::Skins(SkinHost& host, QString skinFolder, SettingsStore store)
    : host_(host), skinFolder_(std::move(skinFolder)), store_(std::move(store)) {}

void Skins::ReadSkinFlag() {
  const auto text =
      store_.readText(SettingsRoot::CurrentUser, SettingsSection("SKIN"), QStringLiteral("SKIN"));
  const std::optional<int> v = text ? IniFile::parseInteger(text->trimmed()) : std::nullopt;
  skinFlag_ = v ? *v != 0 : true;
}

void Skins::WriteSkinFlag() {
  store_.writeText(SettingsRoot::CurrentUser, SettingsSection("SKIN"), QStringLiteral("SKIN"),
                   skinFlag_ ? QStringLiteral("1") : QStringLiteral("0"));
}

void Skins::ToggleSkinFlag() {
  skinFlag_ = !skinFlag_;
  ApplyWindowShape();
}

QString Skins::RememberedSkinName(const QString& fallback) const {
  return store_.readText(SettingsRoot::CurrentUser, SettingsSection("skin"),
                         QStringLiteral("filename"), fallback);
}

void Skins::SaveSkinName(const QString& name) {
  store_.writeText(SettingsRoot::CurrentUser, SettingsSection("skin"), QStringLiteral("filename"),
                   name);
}

SkinStatus Skins::ApplySkin(const QString& name) {
  const QString folder =
      IsFolderName(name) ? Places::findCaseInsensitive(skinFolder_, name) : QString();
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return SkinStatus::NoFolder;
  const QString iniPath = Places::findCaseInsensitive(folder, QStringLiteral("skin.ini"));
  if (iniPath.isEmpty())
    return SkinStatus::NoLayout;
  const IniFile ini(iniPath);
  if (ini.loadStatus() != IniStatus::Ok)
    return SkinStatus::NoLayout;
  const QImage picture = LoadPicture(FileIn(folder, "skin.JPG"));
  if (picture.isNull())
    return SkinStatus::NoPicture;
  const QImage strip = LoadPicture(FileIn(folder, "PalmButton.JPG"));

  SkinLayout current;
  for (int i = 0; i < kSkinPartCount; ++i)
    current.rects[i] = host_.partBounds(static_cast<SkinPart>(i));
  SkinLayout layout = ReadSkinLayout(ini, current);
  // The mode icon and the white strip follow the tool bar, whatever the file says.
  const QRect tools = layout[SkinPart::CADTools];
  layout[SkinPart::CADSel].moveLeft(tools.left() + tools.width() + 3);
  layout[SkinPart::CADExt].moveLeft(tools.left() + tools.width());
  for (QRect& r : layout.rects)
    r = ClampToPicture(r, picture.size());
  const QRect screen = layout[SkinPart::Screen];
  if (screen.width() < kMinScreenSide || screen.height() < kMinScreenSide)
    return SkinStatus::ScreenTooSmall;

  // A mask that cannot be read, has another size than the picture or keeps nothing would
  // cut the window away: the skin then counts as having none.
  QRegion mask;
  if (layout.Mask) {
    const QImage bits = LoadPicture(FileIn(folder, "skinS.bmp"));
    if (bits.size() == picture.size())
      mask = MaskRegion(bits);
  }

  currentSkinName_ = QFileInfo(folder).fileName();
  picture_ = picture;
  strip_ = strip;
  layoutMask_ = layout.Mask;
  maskRegion_ = mask;
  skinHasMask_ = !mask.isEmpty();

  host_.showSkin(picture_, strip_, layout, screen.height() < kLargeMenuHeight);
  ApplyWindowShape();
  CheckItem(currentSkinName_);
  return SkinStatus::Ok;
}

bool Skins::BuildSkinMenu(QMenu* host) {
  QStringList names = SubfolderNames(skinFolder_);
  if (names.isEmpty())
    names = {QStringLiteral("Treo"), QStringLiteral("TX hor")};
  group_ = new QActionGroup(host);
  group_->setExclusive(true);
  for (const QString& name : names) {
    // The text doubles "&" so that Qt shows it instead of taking it as an accelerator.
    QAction* item = host->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
    item->setData(name);
    item->setCheckable(true);
    group_->addAction(item);
    QObject::connect(item, &QAction::triggered, host, [this, item] { ApplyChosenSkin(item); });
  }

  // The remembered skin, else the second item's, else the first's.
  QStringList tries{RememberedSkinName(names.size() > 1 ? names[1] : names[0])};
  if (names.size() > 1)
    tries << names[1];
  tries << names[0];
  tries.removeDuplicates();
  for (const QString& name : tries) {
    if (ApplySkin(name) == SkinStatus::Ok) {
      if (name != tries.first())
        SaveSkinName(name);
      return true;
    }
  }
  CheckItem(QString());
  return false;
}

void Skins::ApplyChosenSkin(QAction* item) {
  const QString name = item->data().toString();
  const bool chosen =
      IsFolderName(name) &&
      !Places::findCaseInsensitive(QDir(skinFolder_).filePath(name), QStringLiteral("skin.ini"))
           .isEmpty() &&
      ApplySkin(name) == SkinStatus::Ok;
  if (chosen)
    SaveSkinName(name);
  else
    CheckItem(currentSkinName_);  // the radio group checked the item on its own
}

void Skins::CheckItem(const QString& name) {
  if (!group_)
    return;
  for (QAction* a : group_->actions())
    a->setChecked(!name.isEmpty() && a->data().toString().compare(name, Qt::CaseInsensitive) == 0);
}

void Skins::ApplyWindowShape() {
  QWidget& w = host_.skinWindow();
  if (skinFlag_ || picture_.isNull())
    UncutWindow(w);
  else if (skinHasMask_)
    CutWindow(w, maskRegion_);
  else
    CutWindow(w, RoundedWindowRegion(picture_.size()));
}

QPolygon Skins::RoundedWindowPolygon(const QSize& picture) {
  const int w = picture.width();
  const int h = picture.height();
  QPolygon p;
  p << QPoint(63, 0);
  AddArc(p, 63, 63, 63, 90.0f, 11, 10);
  p << QPoint(0, 63) << QPoint(0, h - 63);
  AddArc(p, 63, h - 63, 62, 180.0f, 10, 9);
  p << QPoint(63, h) << QPoint(w - 63, h);
  AddArc(p, w - 63, h - 63, 62, 270.0f, 9, 8);
  p << QPoint(w, h - 63) << QPoint(w, 63);
  AddArc(p, w - 63, 63, 63, 0.0f, 9, 8);
  p << QPoint(w - 63, 0);
  return p;
}

QRegion Skins::RoundedWindowRegion(const QSize& picture) {
  // Below 126 pixels the corner arcs cross and the alternate fill would punch holes.
  if (picture.width() < 126 || picture.height() < 126)
    return QRegion(QRect(QPoint(0, 0), picture));
  return PolygonRegion(RoundedWindowPolygon(picture));
}

SkinStatus Skins::WriteSkin() {
  if (picture_.isNull() || !IsFolderName(currentSkinName_))
    return SkinStatus::NotApplied;
  const QString folder = QDir(skinFolder_).filePath(currentSkinName_);

  // The pictures go to temporary files first: a folder that cannot be written keeps all of
  // its old files.
  PendingFile picture(FileIn(folder, "skin.JPG"));
  PendingFile strip(FileIn(folder, "PalmButton.JPG"));
  const bool hasStrip = !strip_.isNull();
  if (!picture.Write(picture_, "jpeg") || (hasStrip && !strip.Write(strip_, "jpeg")))
    return SkinStatus::WriteFailed;

  IniFile ini(FileIn(folder, "skin.ini"));
  if (ini.loadStatus() != IniStatus::Ok)
    return SkinStatus::WriteFailed;
  ini.writeString(QStringLiteral("Create"), QStringLiteral("Company"), QStringLiteral("Tarvix"));
  ini.writeString(QStringLiteral("Create"), QStringLiteral("Author"), QString::fromLatin1(kAuthor));
  ini.writeString(QStringLiteral("Create"), QStringLiteral("Data"),
                  QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
  for (const SkinPart part :
       {SkinPart::Screen, SkinPart::Home, SkinPart::CutOptions, SkinPart::CADRect, SkinPart::CADExt,
        SkinPart::CADSel, SkinPart::CADButton, SkinPart::PalmButton, SkinPart::CADTools,
        SkinPart::PalmClock, SkinPart::PalmMenu})
    WriteSkinRect(ini, QString::fromLatin1(SkinSection(part)), host_.partBounds(part));
  ini.writeBool(QStringLiteral("Skin"), QStringLiteral("Mask"), layoutMask_);
  if (ini.save() != IniStatus::Ok)
    return SkinStatus::WriteFailed;
  return picture.Commit() && (!hasStrip || strip.Commit()) ? SkinStatus::Ok
                                                           : SkinStatus::WriteFailed;
}

void Skins::WriteSkinOrWarn() {
  if (WriteSkin() == SkinStatus::WriteFailed)
    QMessageBox::warning(&host_.skinWindow(), host_.skinWindow().windowTitle(),
                         Msg(message::kSkinNotWritten));
}

}  // namespace tvx
