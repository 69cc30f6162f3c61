/*
 * Enters the Spectrum's classes in the object factory, each under the name by which it is then
 * asked for.
 */
#include "machines/MachineClasses.h"

#include "core/ObjectFactory.h"
#include "machines/zx/Zx.h"

void registerZxClasses(ObjectFactory& factory)
{
    factory.add<ZxCore>("ZxCore");
    factory.add<ZxPorts>("ZxPorts");
    factory.add<ZxKeyboard>("ZxKeyboard");
    factory.add<ZxKbdLayout>("ZxKbdLayout");
    // AddrSpace's create would make a plain address space.
    factory.addPlain<ZxBdiAddrSpace>("ZxBdiAddrSpace");
    factory.add<ZxRenderer>("ZxRenderer");
    factory.add<ZxVidMemAdapter>("ZxVidMemAdapter");
    // The two tape hooks cannot be default-constructed, as each needs its address, so each
    // declares its own create that takes the parameters.
    factory.add<ZxTapeInHook>("ZxTapeInHook");
    factory.add<ZxTapeOutHook>("ZxTapeOutHook");
    factory.add<ZxFileLoader>("ZxFileLoader");
}
