/*
 * Passes calls from the host and the GUI on to the global emulation object, or to the window they
 * name. Calls needing the emulation do nothing, or return a neutral value, while g_emulation is
 * null, so the host may call them before it is set.
 */
#include "core/EmuCalls.h"

#include "core/EmuConfig.h"
#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "core/Platform.h"

namespace {
// The cast is unchecked: each window passed in must really be an EmuWindow.
EmuWindow* coreWindow(PalWindow* wnd)
{
    return static_cast<EmuWindow*>(wnd); // a null pointer stays null
}
} // namespace

void emuKeyboard(PalWindow* wnd, PalKeyCode key, bool pressed, unsigned unicodeKey)
{
    if (g_emulation)
        g_emulation->processKey(coreWindow(wnd), key, pressed, unicodeKey);
}

void emuResetKeys(PalWindow* wnd)
{
    if (g_emulation)
        g_emulation->resetKeys(coreWindow(wnd));
}

void emuSysReq(PalWindow* wnd, SysReq sysReq)
{
    if (g_emulation)
        g_emulation->sysReq(coreWindow(wnd), sysReq);
}

void emuFocusWnd(PalWindow* wnd)
{
    if (g_emulation)
        g_emulation->setWndFocus(coreWindow(wnd));
}

void emuDropFile(PalWindow* wnd, const char* fileName)
{
    if (g_emulation && fileName)
        g_emulation->dropFile(coreWindow(wnd), fileName);
}

void emuEmulationCycle()
{
    if (g_emulation)
        g_emulation->mainLoopCycle();
}

std::vector<PlatformInfo>& emuGetPlatforms()
{
    // The function returns a reference, so it needs a list that outlives the call when there is no
    // configuration.
    static std::vector<PlatformInfo> noPlatforms;
    if (!g_emulation || !g_emulation->getConfig())
        return noPlatforms;
    return g_emulation->getConfig()->getPlatformInfos();
}

void emuSelectPlatform(const std::string& platformObjName)
{
    if (g_emulation)
        g_emulation->newPlatform(platformObjName);
}

double emuGetEmulationSpeedFactor()
{
    return g_emulation ? g_emulation->getEmulationSpeedFactor() : 0;
}

void emuExitFullscreenMode(PalWindow* wnd)
{
    // Needs only the window, not the emulation; a null window is ignored.
    if (EmuWindow* window = coreWindow(wnd))
        window->setFullScreen(false);
}

bool emuSetPropertyValue(const std::string& objName, const std::string& propName, const std::string& value)
{
    // An unknown object and a missing emulation both give false, as a refused value may.
    EmuObject* obj = g_emulation ? g_emulation->findObject(objName) : nullptr;
    if (!obj)
        return false;
    EmuValuesList values;
    values.addValue(value);
    return obj->setProperty(propName, values);
}

std::string emuGetPropertyValue(const std::string& objName, const std::string& propName)
{
    EmuObject* obj = g_emulation ? g_emulation->findObject(objName) : nullptr;
    // An empty result can mean a missing object as well as an empty property value.
    return obj ? obj->getPropertyStringValue(propName) : "";
}

Platform* emuGetPlatform(PalWindow* wnd)
{
    EmuWindow* window = coreWindow(wnd);
    return window ? window->getPlatform() : nullptr;
}
