// The class names of the object model, the configuration and the engine.

#ifndef OVRIX_CORECLASSES_H
#define OVRIX_CORECLASSES_H

class ObjectFactory;

void registerCoreClasses(ObjectFactory& factory);

#endif // OVRIX_CORECLASSES_H
