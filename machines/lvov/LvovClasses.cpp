/*
 * Registers the Lvov classes with the object factory under their own names, which lets a machine's
 * objects be created from text; property links use the same names for types.
 */
#include "machines/MachineClasses.h"

#include "core/ObjectFactory.h"
#include "machines/lvov/Lvov.h"

void registerLvovClasses(ObjectFactory& factory)
{
    factory.add<LvovCore>("LvovCore");
    factory.add<LvovRenderer>("LvovRenderer");
    factory.add<LvovPpi8255Circuit1>("LvovPpi8255Circuit1");
    factory.add<LvovPpi8255Circuit2>("LvovPpi8255Circuit2");
    factory.add<LvovKeyboard>("LvovKeyboard");
    factory.add<LvovKbdLayout>("LvovKbdLayout");
    factory.add<LvovCpuWaits>("LvovCpuWaits");
    factory.add<LvovCpuCycleWaits>("LvovCpuCycleWaits");
    factory.add<LvovFileLoader>("LvovFileLoader");
}
