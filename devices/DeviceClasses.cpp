/*
 * Hands the caller's factory in turn to the registration function of each device folder, so one
 * call covers them all.
 */
#include "devices/DeviceClasses.h"

#include "devices/io/IoClasses.h"
#include "devices/sound/SoundClasses.h"
#include "devices/storage/StorageClasses.h"
#include "devices/tape/TapeClasses.h"
#include "devices/video/VideoClasses.h"

void registerDeviceClasses(ObjectFactory& factory)
{
    registerIoClasses(factory);
    registerSoundClasses(factory);
    registerStorageClasses(factory);
    registerTapeClasses(factory);
    registerVideoClasses(factory);
}
