/*
 * Binds the Korvet device types to text names in an ObjectFactory, in one pass and with no state
 * of its own. Several of these names, such as KorvetRenderer and KorvetKeyboard, appear again as
 * the type names given to the link properties in the device property tables, so a name changed
 * here has to be changed there too.
 */
#include "machines/MachineClasses.h"

#include "core/ObjectFactory.h"
#include "machines/korvet/Korvet.h"

void registerKorvetClasses(ObjectFactory& factory)
{
    factory.add<KorvetAddrSpace>("KorvetAddrSpace");
    factory.add<KorvetAddrSpaceSelector>("KorvetAddrSpaceSelector");
    factory.add<KorvetCpuCycleWaits>("KorvetCpuCycleWaits");
    factory.add<KorvetCore>("KorvetCore");
    factory.add<KorvetGraphicsAdapter>("KorvetGraphicsAdapter");
    factory.add<KorvetTextAdapter>("KorvetTextAdapter");
    factory.add<KorvetColorRegister>("KorvetColorRegister");
    factory.add<KorvetLutRegister>("KorvetLutRegister");
    factory.add<KorvetRenderer>("KorvetRenderer");
    factory.add<KorvetKeyboard>("KorvetKeyboard");
    factory.add<KorvetKeyboardRegisters>("KorvetKeyboardRegisters");
    factory.add<KorvetKbdLayout>("KorvetKbdLayout");
    factory.add<KorvetPpi8255Circuit>("KorvetPpi8255Circuit");
    factory.add<KorvetPpi8255Circuit2>("KorvetPpi8255Circuit2");
    factory.add<KorvetFddMotor>("KorvetFddMotor");
    factory.add<KorvetPit8253SoundSource>("KorvetPit8253SoundSource");
    factory.add<KorvetPpiPsgAdapter>("KorvetPpiPsgAdapter");
}
