// The debugger's menu entries reach the debugger window of a running machine: a small 8080
// machine on the Qt host, stopped, stepped and run on through its debugger's menus.

#include <gtest/gtest.h>

#include "core/EmuCalls.h"
#include "core/Emulation.h"
#include "core/Memory.h"
#include "core/Platform.h"
#include "core/SysReq.h"
#include "core/Cpu.h"
#include "cpu/DebugWindow.h"
#include "gui/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

// Writes a minimal machine description to a temporary file, loads it as a platform inside an
// emulation and opens its debugger through a system request. From there the test works only
// through menu entries, which the helper below finds by menu title and entry text, giving null
// when there is no match. Step and the debug request are each followed by a slice of emulation
// before the result is read from the program counter or the window.
QAction* menuAction(MainWindow* window, const QString& menu, const QString& entry)
{
    for (QAction* top : window->menuBar()->actions())
        if (top->menu() && top->text() == menu)
            for (QAction* action : top->menu()->actions())
                if (action->text() == entry)
                    return action;
    return nullptr;
}

} // namespace

TEST(DebuggerCommands, MenuEntriesDriveTheDebuggerOfARunningMachine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string conf = dir.path().toStdString() + "/t80.conf";
    FILE* f = std::fopen(conf.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // One RAM block of 0x10000 bytes fills the whole range 0x0000 to 0xFFFF, so the processor has
    // memory behind any address it reaches.
    std::fputs("Ram ram = 0x10000\n"
               "AddrSpace addrSpace\n"
               "addrSpace.range = &ram, 0x0000, 0xFFFF\n"
               "Cpu8080 cpu\n"
               "cpu.frequency = 2000000\n"
               "cpu.addrSpace = &addrSpace\n"
               "EmuWindow window\n"
               "window.caption = \"T80\"\n",
               f);
    // Closing flushes the buffered text, which has to be on disk before the platform reads the
    // file.
    std::fclose(f);

    Emulation emulation;
    emulation.setFrequency(16000000);
    auto* platform = new Platform(conf, "t80");
    emulation.addChild(platform);
    auto* cpu = dynamic_cast<Cpu8080Compatible*>(platform->getCpu());
    // The cast gives null if the configured processor is of another type, and the test uses the
    // pointer from here on.
    ASSERT_NE(cpu, nullptr);
    cpu->setPC(0x0000); // NOPs all the way

    emuSysReq(platform->getWindow(), SysReq::Debug);
    emulation.exec(16000);
    DebugWindow* debugger = platform->getDebugWindow();
    ASSERT_NE(debugger, nullptr);
    MainWindow* window = debugger->getMainWindow();
    ASSERT_NE(window, nullptr);
    // The debugger has a main window of its own, so its menus are looked up there and not in the
    // machine's window.
    EXPECT_NE(window, platform->getWindow()->getMainWindow());
    EXPECT_EQ(window->getWindowType(), int(PalWindowType::Debugger));
    EXPECT_EQ(emuGetDebugger(debugger), debugger);

    QAction* step = menuAction(window, "Debug", "Step");
    ASSERT_NE(step, nullptr);
    step->trigger();
    emulation.exec(16000);
    // A NOP is one byte long, so one step moves the counter from 0 to 1. The exact value also
    // shows that the machine stayed stopped during both slices of emulation, apart from that step.
    EXPECT_EQ(cpu->getPC(), 0x0001);

    QAction* data = menuAction(window, "Section", "Data (D)");
    ASSERT_NE(data, nullptr);
    data->trigger();
    EXPECT_EQ(debugger->getMode(), DebugWindow::ActiveMode::Dump);
    step->trigger(); // a code-section command: nothing while the dump has the focus
    emulation.exec(16000);
    EXPECT_EQ(cpu->getPC(), 0x0001);

    QAction* run = menuAction(window, "Debug", "Run");
    ASSERT_NE(run, nullptr);
    run->trigger();
    // Checked before any further emulation: triggering Run drops the debug request and hides the
    // window at once.
    EXPECT_EQ(emulation.getDebugRequest(), nullptr);
    EXPECT_FALSE(debugger->isVisible());
    emulation.exec(16000);
    // The step left the counter at 1, so a larger value means the processor is running freely
    // again.
    EXPECT_GT(cpu->getPC(), 0x0001);
}
