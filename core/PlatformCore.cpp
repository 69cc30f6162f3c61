#include "PlatformCore.h"

#include "Emulation.h"
#include "EmuWindow.h"
#include "Pal.h"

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
        EmuObject* obj = findObj(values[0].asString());
        m_window = dynamic_cast<EmuWindow*>(obj);
        if (!m_window)
            emuLog << m_name << ": \"window\" expects an EmuWindow, found "
                   << (obj ? "another kind of object" : "no object") << " named " << values[0].asString() << "\n";
        return true;
    }
    return false;
}
