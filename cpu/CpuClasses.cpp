/*
 * Registers the processor types with the object factory, each under a name.
 */
#include "cpu/CpuClasses.h"

#include "core/ObjectFactory.h"
#include "cpu/Cpu8080.h"
#include "cpu/Cpu8080StatusWordSpace.h"
#include "cpu/CpuZ80.h"

void registerCpuClasses(ObjectFactory& factory)
{
    factory.add<Cpu8080StatusWordSpace>("Cpu8080StatusWordSpace");
    // Cpu8080StatusWordSpace::create passes this same name when looking up its processor.
    factory.add<Cpu8080>("Cpu8080");
    factory.add<CpuZ80>("CpuZ80");
}
