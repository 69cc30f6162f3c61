// The class names of devices/tape.

#ifndef OVRIX_TAPECLASSES_H
#define OVRIX_TAPECLASSES_H

class ObjectFactory;

void registerTapeClasses(ObjectFactory& factory);

#endif // OVRIX_TAPECLASSES_H
