// What the host and the GUI call into the running emulation. Windows travel as the
// host's PalWindow pointers; each function finds the core window that contains it.

#ifndef OVRIX_EMUCALLS_H
#define OVRIX_EMUCALLS_H

#include <string>
#include <vector>

#include "core/PlatformInfo.h"

class PalWindow;
class Platform;
enum class PalKeyCode;
enum class SysReq : int;

void emuKeyboard(PalWindow* wnd, PalKeyCode key, bool pressed, unsigned unicodeKey = 0);
// The host calls it before every modal file dialog, so no key stays held behind it.
void emuResetKeys(PalWindow* wnd);
void emuSysReq(PalWindow* wnd, SysReq sysReq);
void emuFocusWnd(PalWindow* wnd);
void emuDropFile(PalWindow* wnd, const char* fileName);
void emuEmulationCycle();
std::vector<PlatformInfo>& emuGetPlatforms();
void emuSelectPlatform(const std::string& platformObjName);
// 0 while paused, -1 at full throttle, else the speed factor in force.
double emuGetEmulationSpeedFactor();
void emuExitFullscreenMode(PalWindow* wnd);
// The value goes to the property whole, as one value, commas and all.
bool emuSetPropertyValue(const std::string& objName, const std::string& propName, const std::string& value);
std::string emuGetPropertyValue(const std::string& objName, const std::string& propName);

Platform* emuGetPlatform(PalWindow* wnd);

#endif // OVRIX_EMUCALLS_H
