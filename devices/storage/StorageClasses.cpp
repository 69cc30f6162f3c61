/*
 * Ties each storage device class to the name under which the object factory knows it.
 */
#include "devices/storage/StorageClasses.h"

#include "core/ObjectFactory.h"
#include "devices/storage/AtaDrive.h"
#include "devices/storage/DiskImage.h"
#include "devices/storage/Fdc1793.h"
#include "devices/storage/RamDisk.h"
#include "devices/storage/SdCard.h"

// The names are separate string literals, so renaming a C++ class leaves its registered name as it
// was.
void registerStorageClasses(ObjectFactory& factory)
{
    factory.add<DiskImage>("DiskImage");
    factory.add<FdImage>("FdImage");
    factory.add<Fdc1793>("Fdc1793");
    factory.add<AtaDrive>("AtaDrive");
    factory.add<PpiAtaAdapter>("PpiAtaAdapter");
    factory.add<SdCard>("SdCard");
    factory.add<SdAdapter>("SdAdapter");
    factory.add<PpiSdAdapter>("PpiSdAdapter");
    factory.add<RamDisk>("RamDisk");
}
