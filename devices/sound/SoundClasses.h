// The class names of devices/sound.

#ifndef OVRIX_SOUNDCLASSES_H
#define OVRIX_SOUNDCLASSES_H

class ObjectFactory;

void registerSoundClasses(ObjectFactory& factory);

#endif // OVRIX_SOUNDCLASSES_H
