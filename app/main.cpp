// The program: every class registered, then the start-up of the core on the Qt host.

#include "core/ObjectFactory.h"
#include "machines/MachineClasses.h"

int emuMain(int argc, char** argv);

int main(int argc, char** argv)
{
    registerAllClasses(*ObjectFactory::get());
    return emuMain(argc, argv);
}
