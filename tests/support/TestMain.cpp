// main of the core and long tests: every class registered, as the program has them,
// before the first test.

#include <gtest/gtest.h>

#include "core/ObjectFactory.h"
#include "machines/MachineClasses.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    registerAllClasses(*ObjectFactory::get());
    return RUN_ALL_TESTS();
}
