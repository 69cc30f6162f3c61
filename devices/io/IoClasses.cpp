/*
 * Registers the port, DMA, interrupt and timer chip classes, with the timer's helper and sound
 * sources, under text names in the given factory.
 */
#include "devices/io/IoClasses.h"

#include "core/ObjectFactory.h"
#include "devices/io/Dma8257.h"
#include "devices/io/Pic8259.h"
#include "devices/io/Pit8253.h"
#include "devices/io/Ppi8255.h"

void registerIoClasses(ObjectFactory& factory)
{
    factory.add<Ppi8255>("Ppi8255");
    factory.add<Dma8257>("Dma8257");
    factory.add<Pic8259>("Pic8259");
    factory.add<Pit8253>("Pit8253");
    // Pit8253::setProperty passes this same string when it looks up a helper.
    factory.add<Pit8253Helper>("Pit8253Helper");
    factory.add<Pit8253SoundSource>("Pit8253SoundSource");
    factory.add<RkPit8253SoundSource>("RkPit8253SoundSource");
}
