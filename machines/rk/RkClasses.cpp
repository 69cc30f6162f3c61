/*
 * Gives an object factory the names and C++ types of the RK family's devices in one function. In
 * each call the template argument picks the type and the string is the name it is entered under,
 * so the two are independent and a renamed class can keep its old name. The function holds no
 * state and works only on the factory it is passed. The headers are included because the types
 * must be known at each call.
 */
#include "machines/MachineClasses.h"

#include "core/ObjectFactory.h"
#include "machines/rk/Apogey.h"
#include "machines/rk/Kr04.h"
#include "machines/rk/Mikro80.h"
#include "machines/rk/Mikrosha.h"
#include "machines/rk/Palmira.h"
#include "machines/rk/Partner.h"
#include "machines/rk/Rk86.h"
#include "machines/rk/RkFdd.h"
#include "machines/rk/RkFileLoader.h"
#include "machines/rk/RkRomDisk.h"
#include "machines/rk/RkSdController.h"
#include "machines/rk/Ut88.h"

void registerRkClasses(ObjectFactory& factory)
{
    factory.add<RkKeyboard>("RkKeyboard");
    // The two 8255 circuits that add a keyboard to the tape lines are entered, while their common
    // base RkTapePpi8255Circuit has no entry of its own here.
    factory.add<RkPpi8255Circuit>("RkPpi8255Circuit");
    factory.add<Kr03Ppi8255Circuit>("Kr03Ppi8255Circuit");
    factory.add<Rk86Core>("Rk86Core");
    factory.add<Rk86Renderer>("Rk86Renderer");
    factory.add<RkRivezirerRenderer>("RkRivezirerRenderer");
    factory.add<RkRamFontRenderer>("RkRamFontRenderer");
    factory.add<KrKeyboard>("KrKeyboard");
    // The same class under a second name: objects made as Kr04Keyboard or as KrKeyboard run the
    // same code, so a change to KrKeyboard reaches both.
    factory.add<KrKeyboard>("Kr04Keyboard");
    factory.add<RkFileLoader>("RkFileLoader");
    factory.add<RkRomDisk>("RkRomDisk");
    factory.add<ExtRkRomDisk>("ExtRkRomDisk");
    factory.add<ApogeyRomDisk>("ApogeyRomDisk");
    factory.add<RomDiskPageSelector>("RomDiskPageSelector");
    // The floppy interface takes two objects, the 8255 and the data register. They are joined
    // later through the controller's fddRegister property.
    factory.add<RkFddController>("RkFddController");
    factory.add<RkFddRegister>("RkFddRegister");
    factory.add<Mikro80Core>("Mikro80Core");
    factory.add<Mikro80Renderer>("Mikro80Renderer");
    factory.add<Mikro80TapeRegister>("Mikro80TapeRegister");
    factory.add<Ut88Core>("Ut88Core");
    factory.add<Ut88Renderer>("Ut88Renderer");
    factory.add<Ut88AddrSpaceMapper>("Ut88AddrSpaceMapper");
    factory.add<Ut88MemPageSelector>("Ut88MemPageSelector");
    factory.add<RkSdController>("RkSdController");
    factory.add<ApogeyCore>("ApogeyCore");
    factory.add<ApogeyRenderer>("ApogeyRenderer");
    factory.add<MikroshaCore>("MikroshaCore");
    factory.add<MikroshaRenderer>("MikroshaRenderer");
    factory.add<MikroshaPpi8255Circuit>("MikroshaPpi8255Circuit");
    factory.add<MikroshaPpi2Circuit>("MikroshaPpi2Circuit");
    factory.add<MikroshaPit8253SoundSource>("MikroshaPit8253SoundSource");
    factory.add<KristaKbdLayout>("KristaKbdLayout");
    factory.add<PalmiraCore>("PalmiraCore");
    factory.add<PalmiraRenderer>("PalmiraRenderer");
    factory.add<PalmiraConfigRegister>("PalmiraConfigRegister");
    factory.add<PartnerAddrSpace>("PartnerAddrSpace");
    factory.add<Kr04Core>("Kr04Core");
    factory.add<Kr04Renderer>("Kr04Renderer");
    factory.add<Kr04Ppi8255Circuit>("Kr04Ppi8255Circuit");
    factory.add<Kr04PpiColor8255Circuit>("Kr04PpiColor8255Circuit");
    factory.add<Kr04Pit8253SoundSource>("Kr04Pit8253SoundSource");
    factory.add<Kr04CpuWaits>("Kr04CpuWaits");
    factory.add<Kr04FileLoader>("Kr04FileLoader");
    factory.add<PartnerAddrSpaceSelector>("PartnerAddrSpaceSelector");
    factory.add<PartnerModuleSelector>("PartnerModuleSelector");
    factory.add<PartnerMcpgSelector>("PartnerMcpgSelector");
    factory.add<PartnerFddControlRegister>("PartnerFddControlRegister");
    factory.add<PartnerCore>("PartnerCore");
    factory.add<PartnerRenderer>("PartnerRenderer");
    factory.add<PartnerMcpgRenderer>("PartnerMcpgRenderer");
    factory.add<PartnerPpi8255Circuit>("PartnerPpi8255Circuit");
    factory.add<PartnerRamUpdater>("PartnerRamUpdater");
}
