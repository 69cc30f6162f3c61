/*
 * Fills the object factory with the classes of the Specialist, Specialist MX and Eureka machines,
 * each under a string equal to its C++ class name, so that objects can be made by name.
 */
#include "machines/MachineClasses.h"

#include "core/ObjectFactory.h"
#include "machines/specialist/Eureka.h"
#include "machines/specialist/Specialist.h"
#include "machines/specialist/SpecialistMx.h"

// The string and the template argument on a line must name the same class; SpecRomDisk and the
// SpecMx classes come from SpecialistMx.h.
void registerSpecialistClasses(ObjectFactory& factory)
{
    factory.add<SpecCore>("SpecCore");
    factory.add<SpecRenderer>("SpecRenderer");
    factory.add<SpecVideoRam>("SpecVideoRam");
    factory.add<SpecPpi8255Circuit>("SpecPpi8255Circuit");
    factory.add<SpecKeyboard>("SpecKeyboard");
    factory.add<SpecKbdLayout>("SpecKbdLayout");
    factory.add<SpecFileLoader>("SpecFileLoader");
    factory.add<Sp580FileLoader>("Sp580FileLoader");
    factory.add<SpecMxMemPageSelector>("SpecMxMemPageSelector");
    factory.add<SpecMxColorRegister>("SpecMxColorRegister");
    factory.add<SpecMxFddControlRegisters>("SpecMxFddControlRegisters");
    factory.add<SpecMxPit8253SoundSource>("SpecMxPit8253SoundSource");
    factory.add<SpecRomDisk>("SpecRomDisk");
    factory.add<SpecMxFileLoader>("SpecMxFileLoader");
    factory.add<EurekaCore>("EurekaCore");
    factory.add<EurekaRenderer>("EurekaRenderer");
    factory.add<EurekaPpi8255Circuit>("EurekaPpi8255Circuit");
}
