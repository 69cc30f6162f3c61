/*
 * Registers the Vector machine's classes with the object factory, each under a string equal to its
 * C++ class name.
 */
#include "machines/MachineClasses.h"

#include "core/ObjectFactory.h"
#include "machines/vector/Vector.h"

void registerVectorClasses(ObjectFactory& factory)
{
    factory.add<VectorCore>("VectorCore");
    factory.add<VectorAddrSpace>("VectorAddrSpace");
    factory.add<VectorRamDiskSelector>("VectorRamDiskSelector");
    factory.add<VectorEramSelector>("VectorEramSelector");
    factory.add<VectorColorRegister>("VectorColorRegister");
    factory.addPlain<VectorIoSpace>("VectorIoSpace");
    // VectorPpi8255Circuit's property links spell this name and "VectorKeyboard" as strings too,
    // so a rename has to cover both places.
    factory.add<VectorRenderer>("VectorRenderer");
    factory.add<VectorKeyboard>("VectorKeyboard");
    factory.add<VectorKbdLayout>("VectorKbdLayout");
    factory.add<VectorPpi8255Circuit>("VectorPpi8255Circuit");
    factory.add<VectorPpi8255Circuit2>("VectorPpi8255Circuit2");
    // Not interchangeable with the Z80 variant: 11 clocks gain 5 here, but there 1 unless the
    // opcode is a special case.
    factory.add<VectorCpuWaits>("VectorCpuWaits");
    factory.add<VectorZ80CpuWaits>("VectorZ80CpuWaits");
    factory.add<VectorFddControlRegister>("VectorFddControlRegister");
    factory.add<VectorHddRegisters>("VectorHddRegisters");
    factory.add<VectorFileLoader>("VectorFileLoader");
}
