/*
 * Fills an object factory with the emulator's classes by calling the registration function of each
 * layer in turn, core first and machine families last, after installing the device-backed parts of
 * the engine.
 */
#include "machines/MachineClasses.h"

#include "core/CoreClasses.h"
#include "core/PlatformParts.h"
#include "cpu/CpuClasses.h"
#include "devices/DeviceClasses.h"
#include "devices/DevicePlatformParts.h"

void registerMachineClasses(ObjectFactory& factory)
{
    // One line a family folder.
    registerBashkiriaClasses(factory);
    registerKorvetClasses(factory);
    registerLvovClasses(factory);
    registerOrionClasses(factory);
    registerPk8000Classes(factory);
    registerRkClasses(factory);
    registerSpecialistClasses(factory);
    registerVectorClasses(factory);
    registerZxClasses(factory);
}

void registerAllClasses(ObjectFactory& factory)
{
    // Static, so that the object whose address is handed to install() outlives this call.
    static DevicePlatformParts s_deviceParts;
    PlatformParts::install(&s_deviceParts);

    registerCoreClasses(factory);
    registerCpuClasses(factory);
    registerDeviceClasses(factory);
    registerMachineClasses(factory);
}
