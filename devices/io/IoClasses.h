// The class names of devices/io.

#ifndef OVRIX_IOCLASSES_H
#define OVRIX_IOCLASSES_H

class ObjectFactory;

void registerIoClasses(ObjectFactory& factory);

#endif // OVRIX_IOCLASSES_H
