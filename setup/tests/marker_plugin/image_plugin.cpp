// An image-format plugin for PNG pictures that reads none: Qt goes on to its own reader. Loaded
// wherever a program reads a PNG file, as the installer does with the programs' pictures.
#include "setup/tests/marker_plugin/loaded_marker.h"

#include <QImageIOPlugin>

class MarkerImagePlugin : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "image_plugin.json")

 public:
  Capabilities capabilities(QIODevice*, const QByteArray&) const override { return {}; }
  QImageIOHandler* create(QIODevice*, const QByteArray&) const override { return nullptr; }
};

#include "image_plugin.moc"
