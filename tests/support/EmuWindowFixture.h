// An emulator window on the test host, shown, under a fresh root object (and a
// configuration object when no test left one behind).

#ifndef OVRIX_EMUWINDOWFIXTURE_H
#define OVRIX_EMUWINDOWFIXTURE_H

#include <gtest/gtest.h>

#include "core/EmuConfig.h"
#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "host/test/TestHost.h"
#include "host/test/TestWindow.h"

struct EmuWindowFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    EmuWindow* window = nullptr;
    EmuConfig* config = nullptr;

    void SetUp() override
    {
        emulation = new Emulation;
        if (!EmuObject::findObj("config")) {
            config = new EmuConfig;
            config->setName("config");
        }
        TestHost::reset();
        TestWindow::reset();
        window = new EmuWindow;
        window->init();
        window->show();
    }
    void TearDown() override
    {
        delete window;
        delete config;
        delete emulation;
    }
    TestWindowState& host() { return *TestWindow::state(window); }
};

#endif // OVRIX_EMUWINDOWFIXTURE_H
