// The class names of the chips, sound, media and tape, each folder's in turn.

#ifndef OVRIX_DEVICECLASSES_H
#define OVRIX_DEVICECLASSES_H

class ObjectFactory;

void registerDeviceClasses(ObjectFactory& factory);

#endif // OVRIX_DEVICECLASSES_H
