// The class names of the processors and what reads their state.

#ifndef OVRIX_CPUCLASSES_H
#define OVRIX_CPUCLASSES_H

class ObjectFactory;

void registerCpuClasses(ObjectFactory& factory);

#endif // OVRIX_CPUCLASSES_H
