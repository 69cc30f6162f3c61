/*
 * Ties the class names that configuration text uses to the C++ types behind them, with one add
 * call per name on the factory the caller passes in. The function keeps no state of its own.
 */
#include "core/CoreClasses.h"

#include "core/ObjectFactory.h"
#include "core/AddrSpace.h"
#include "core/BusModules.h"
#include "core/CpuHook.h"
#include "core/EmuConfig.h"
#include "core/EmuObjects.h"
#include "core/EmuWindow.h"
#include "core/FileLoader.h"
#include "core/KbdLayout.h"
#include "core/KbdTapper.h"
#include "core/Memory.h"

// The string is the name the factory learns, and it may differ from the type's own: EmuConfigTab
// goes in as ConfigTab.
void registerCoreClasses(ObjectFactory& factory)
{
    factory.add<EmuObjectGroup>("EmuObjectGroup");
    factory.add<EmuConfigTab>("ConfigTab");
    factory.add<EmuConfigRadioSelector>("ConfigRadioSelector");
    factory.add<EmuWindow>("EmuWindow");
    factory.add<AddrSpace>("AddrSpace");
    factory.add<AddrSpaceMapper>("AddrSpaceMapper");
    factory.add<AddrSpaceShifter>("AddrSpaceShifter");
    factory.add<AddrSpaceInverter>("AddrSpaceInverter");
    factory.add<AddrSpaceWriteSplitter>("AddrSpaceWriteSplitter");
    factory.add<Ram>("Ram");
    factory.add<Rom>("Rom");
    factory.add<NullSpace>("NullSpace");
    factory.add<RkKbdLayout>("RkKbdLayout");
    // A second name for the type above, so both spellings lead to the same class; KrKbdLayout is
    // doubled likewise.
    factory.add<RkKbdLayout>("RkKeybLayout");
    factory.add<KrKbdLayout>("KrKbdLayout");
    factory.add<KrKbdLayout>("Kr04KbdLayout");
    factory.add<KbdLayoutHelper>("KbdLayoutHelper");
    factory.add<KbdTapper>("KbdTapper");
    factory.add<Register>("Register");
    factory.add<PageSelector>("PageSelector");
    factory.add<Splitter>("Splitter");
    factory.add<Translator>("Translator");
    factory.add<PeriodicInt8080>("PeriodicInt8080");
    factory.add<Ret8080Hook>("Ret8080Hook");
}
