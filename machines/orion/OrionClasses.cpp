/*
 * Makes the Orion classes known to the object factory, each under a string equal to its C++ name;
 * a class left out here cannot be created by that name.
 */
#include "machines/MachineClasses.h"

#include "core/ObjectFactory.h"
#include "machines/orion/Orion.h"

void registerOrionClasses(ObjectFactory& factory)
{
    factory.add<OrionCore>("OrionCore");
    factory.add<OrionRenderer>("OrionRenderer");
    factory.add<OrionMemPageSelector>("OrionMemPageSelector");
    factory.add<OrionScreenSelector>("OrionScreenSelector");
    factory.add<OrionColorModeSelector>("OrionColorModeSelector");
    factory.add<OrionFddControlRegister>("OrionFddControlRegister");
    factory.add<OrionFddQueryRegister>("OrionFddQueryRegister");
    factory.add<OrionFileLoader>("OrionFileLoader");
}
