#include "machines/MachineClasses.h"

#include "core/ObjectFactory.h"
#include "machines/zx/Zx.h"

void registerZxClasses(ObjectFactory& factory)
{
    factory.add<ZxCore>("ZxCore");
    factory.add<ZxPorts>("ZxPorts");
    factory.add<ZxKeyboard>("ZxKeyboard");
    factory.add<ZxKbdLayout>("ZxKbdLayout");
    factory.add<ZxBdiAddrSpace>("ZxBdiAddrSpace");
    factory.add<ZxRenderer>("ZxRenderer");
    factory.add<ZxVidMemAdapter>("ZxVidMemAdapter");
    factory.add<ZxTapeInHook>("ZxTapeInHook");
    factory.add<ZxTapeOutHook>("ZxTapeOutHook");
    factory.add<ZxFileLoader>("ZxFileLoader");
}
