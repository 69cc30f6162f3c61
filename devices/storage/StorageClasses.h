// The class names of devices/storage.

#ifndef OVRIX_STORAGECLASSES_H
#define OVRIX_STORAGECLASSES_H

class ObjectFactory;

void registerStorageClasses(ObjectFactory& factory);

#endif // OVRIX_STORAGECLASSES_H
