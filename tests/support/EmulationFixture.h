// A fresh root object for each test, at the master frequency the machines run at, with the
// test host's records cleared first.

#ifndef OVRIX_EMULATIONFIXTURE_H
#define OVRIX_EMULATIONFIXTURE_H

#include <gtest/gtest.h>

#include "core/Emulation.h"
#include "host/test/TestHost.h"

struct EmulationFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    void SetUp() override
    {
        TestHost::reset();
        emulation = new Emulation;
        emulation->setFrequency(16000000);
    }
    void TearDown() override { delete emulation; }
};

#endif // OVRIX_EMULATIONFIXTURE_H
