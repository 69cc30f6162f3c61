#include "core/PlatformCore.h"

#include "core/EmuWindow.h"
#include "host/Pal.h"

PlatformCore::~PlatformCore() = default;

void PlatformCore::initConnections()
{
    EmuObject::initConnections();
    // Through the virtual slot, so that a machine core overriding tapeOut receives it.
    registerInput("tapeOut", [this](unsigned value) { tapeOut(value != 0); });
}

bool PlatformCore::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (EmuObject::setProperty(propertyName, values))
        return true;
    if (propertyName == "window") {
        // A name that is no window leaves the core without one: it then draws nothing.
        m_window = findObjectOfClass<EmuWindow>(values[0].asString(), "EmuWindow");
        return true;
    }
    return false;
}
