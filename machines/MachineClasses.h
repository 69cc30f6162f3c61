// The class names of the machine families, one function a family folder, and the whole
// emulator's classes.

#ifndef OVRIX_MACHINECLASSES_H
#define OVRIX_MACHINECLASSES_H

class ObjectFactory;

void registerBashkiriaClasses(ObjectFactory& factory);
void registerKorvetClasses(ObjectFactory& factory);
void registerLvovClasses(ObjectFactory& factory);
void registerOrionClasses(ObjectFactory& factory);
void registerPk8000Classes(ObjectFactory& factory);
void registerRkClasses(ObjectFactory& factory);
void registerSpecialistClasses(ObjectFactory& factory);
void registerVectorClasses(ObjectFactory& factory);
void registerZxClasses(ObjectFactory& factory);

void registerMachineClasses(ObjectFactory& factory);

// Every class a configuration file may name, each layer's in turn, and the engine's parts
// served by the devices (core/PlatformParts.h). The program, the tests and the tools call
// it once, before they read any configuration.
void registerAllClasses(ObjectFactory& factory);

#endif // OVRIX_MACHINECLASSES_H
