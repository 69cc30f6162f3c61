/*
 * Passes the object factory each concrete sound class with its own name as a string; the abstract
 * bases SoundSource and MixingSoundSource have no entry, since calcValue is pure there.
 */
#include "devices/sound/SoundClasses.h"

#include "core/ObjectFactory.h"
#include "devices/sound/GsCard.h"
#include "devices/sound/Psg3910.h"
#include "devices/sound/SoundSource.h"

void registerSoundClasses(ObjectFactory& factory)
{
    factory.add<GeneralSoundSource>("GeneralSoundSource");
    factory.add<Covox>("Covox");
    factory.add<Psg3910>("Psg3910");
    factory.add<Psg3910SoundSource>("Psg3910SoundSource");
    factory.add<TurboSound>("TurboSound");
    factory.add<GsPorts>("GsPorts");
    factory.add<GsInternalPorts>("GsInternalPorts");
    factory.add<GsSoundMem>("GsSoundMem");
    factory.add<GsSoundSource>("GsSoundSource");
    factory.add<GsCardRunner>("GsCardRunner");
}
