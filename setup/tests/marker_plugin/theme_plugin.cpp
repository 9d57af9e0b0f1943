// A platform theme plugin for the offscreen platform that Qt cannot use (the theme plugin's base
// class is private to Qt), so Qt takes the platform's own theme. Loaded as any window application
// starts there, before its first window.
#include "setup/tests/marker_plugin/loaded_marker.h"

#include <QObject>

class MarkerThemePlugin : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE
                        "theme_plugin.json")
};

#include "theme_plugin.moc"
