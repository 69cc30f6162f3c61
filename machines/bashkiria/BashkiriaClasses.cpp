/*
 * Ties the names of the Bashkiria-2M's machine, video, port, keyboard and sound classes to their
 * C++ types in the factory it is handed. Each string is spelled exactly as its type, which the
 * compiler does not check, so rename both together.
 */
#include "machines/MachineClasses.h"

#include "core/ObjectFactory.h"
#include "machines/bashkiria/Bashkiria2m.h"

void registerBashkiriaClasses(ObjectFactory& factory)
{
    factory.add<Bashkiria2mCore>("Bashkiria2mCore");
    factory.add<Bashkiria2mRenderer>("Bashkiria2mRenderer");
    factory.add<Bashkiria2mPalette>("Bashkiria2mPalette");
    factory.add<Bashkiria2mPpi8255Circuit1>("Bashkiria2mPpi8255Circuit1");
    factory.add<Bashkiria2mPpi8255Circuit2>("Bashkiria2mPpi8255Circuit2");
    factory.add<Bashkiria2mKeyboard>("Bashkiria2mKeyboard");
    factory.add<Bashkiria2mKbdMem>("Bashkiria2mKbdMem");
    factory.add<Bashkiria2mKbdLayout>("Bashkiria2mKbdLayout");
    factory.add<Bashkiria2mPit8253SoundSource>("Bashkiria2mPit8253SoundSource");
    factory.add<Bashkiria2mSpi8251>("Bashkiria2mSpi8251");
}
