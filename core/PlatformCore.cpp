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

const EmuPropertyTable* PlatformCore::propertyTable() const
{
    using P = EmuProperties<PlatformCore>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "window",
            [](PlatformCore& core, const EmuValuesList& values) {
                // A name that is no window leaves the core without one: it then draws nothing.
                core.m_window = findObjectOfClass<EmuWindow>(values[0].asString(), "EmuWindow");
                return true;
            },
            nullptr),
    });
    return &table;
}

