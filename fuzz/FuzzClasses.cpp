// Every fuzz target's start: the classes registered, as the program has them, before the
// first input.

#include <cstddef>

#include "core/ObjectFactory.h"
#include "machines/MachineClasses.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    (void)argc;
    (void)argv;
    registerAllClasses(*ObjectFactory::get());
    return 0;
}
