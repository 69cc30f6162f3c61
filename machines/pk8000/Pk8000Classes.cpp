/*
 * Enters the PK8000 classes in the object factory under strings equal to their C++ names, so that
 * a machine can be put together by name.
 */
#include "machines/MachineClasses.h"

#include "core/ObjectFactory.h"
#include "machines/pk8000/Pk8000.h"

void registerPk8000Classes(ObjectFactory& factory)
{
    factory.add<Pk8000Core>("Pk8000Core");
    factory.add<Pk8000Renderer>("Pk8000Renderer");
    factory.add<Pk8000Ppi8255Circuit2>("Pk8000Ppi8255Circuit2");
    // The five selectors are entered but their base Pk8000VideoRegister is not: its apply() is
    // pure virtual, so it has no objects.
    factory.add<Pk8000ColorSelector>("Pk8000ColorSelector");
    factory.add<Pk8000TxtBufSelector>("Pk8000TxtBufSelector");
    factory.add<Pk8000SymGenBufSelector>("Pk8000SymGenBufSelector");
    factory.add<Pk8000GrBufSelector>("Pk8000GrBufSelector");
    factory.add<Pk8000ColBufSelector>("Pk8000ColBufSelector");
    factory.add<Pk8000Mode1ColorMem>("Pk8000Mode1ColorMem");
    factory.add<Pk8000Ppi8255Circuit1>("Pk8000Ppi8255Circuit1");
    factory.add<Pk8000Keyboard>("Pk8000Keyboard");
    factory.add<Pk8000KbdLayout>("Pk8000KbdLayout");
    factory.add<Pk8000InputRegister>("Pk8000InputRegister");
    factory.add<Pk8000CpuWaits>("Pk8000CpuWaits");
    factory.add<Pk8000FddControlRegister>("Pk8000FddControlRegister");
    factory.add<Pk8000FdcStatusRegisters>("Pk8000FdcStatusRegisters");
    // This class has no default constructor; its objects are built from parameters by its static
    // create().
    factory.add<Pk8000RomDisk>("Pk8000RomDisk");
    factory.add<Pk8000RomDiskSelector>("Pk8000RomDiskSelector");
    factory.add<Pk8000FileLoader>("Pk8000FileLoader");
}
