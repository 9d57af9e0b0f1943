/*
 * Fills DesktopPlaces from the Places helpers: the user's XDG home folders, or the first system
 * data and config folders when the effective user id is 0.
 */
#include "platform/desktop_places.h"

#include "platform/places.h"

#include <unistd.h>

namespace tvx {

DesktopPlaces DesktopPlaces::forUser() {
  return {false, Places::dataHome(), Places::configHome()};
}

DesktopPlaces DesktopPlaces::forMachine() {
  return {true, Places::firstDataDir(), Places::firstConfigDir()};
}

DesktopPlaces DesktopPlaces::forRunningUser() {
  return RunsForTheMachine() ? forMachine() : forUser();
}

bool RunsForTheMachine() {
  return ::geteuid() == 0;
}

}  // namespace tvx
