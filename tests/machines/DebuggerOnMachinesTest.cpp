// The debugger on machines with their real ROMs: the character columns in the code page of
// the machine they show (the ZX Spectrum's text is ASCII, the RK-86's its own 7-bit set
// with Cyrillic at 0x60-0x7F), and a breakpoint on the ZX's tape hook stopping the machine
// before the hook's file dialog.

#include <gtest/gtest.h>

#include <string>

#include "core/SysReq.h"
#include "core/Cpu.h"
#include "cpu/DebugWindow.h"
#include "tests/machines/MachineFixture.h"
#include "tests/machines/zx/ZxFixture.h"
#include "tests/support/TestSupport.h"

namespace {

struct CodePageFixture : MachineFixture {
    DebugWindow* dbg() { return platform->getDebugWindow(); }
    bool openDebugger()
    {
        emuSysReq(platform->getWindow(), SysReq::Debug);
        run(0.01);
        return dbg() != nullptr;
    }

    void key(PalKeyCode code)
    {
        emuKeyboard(dbg(), code, true, 0);
        emuKeyboard(dbg(), code, false, 0);
        dbg()->draw();
    }
    // The dump's character column of the 16 bytes from addr (a multiple of 16).
    std::string dumpCharacters(uint16_t addr)
    {
        if (!openDebugger())
            return "no debugger";
        key(PalKeyCode::D);
        key(PalKeyCode::A);
        for (char c : DebugWindow::int2Hex(addr, 4))
            key(machine_fixture::keyFor(c));
        key(PalKeyCode::Enter);
        const DbgRegion& dump = dbg()->getLayout().dump;
        dbg()->draw();
        return dbg()->getRowText(dump.y + 1).substr(size_t(dump.x + 59), 16);
    }
};

} // namespace

TEST_F(CodePageFixture, EachMachineShowsItsTextInItsOwnCodePage)
{
    struct Case {
        const char* machine;
        const char* romFile;   // test data
        const char* romName;   // as the configuration reads it
        const char* codePage;
        uint16_t addr;
        const char* expected;  // getRowText shows the machine's own glyphs beyond ASCII as '?'
    } cases[] = {
        // The copyright line in lowercase ASCII.
        {"zx", "zx/48.rom", "zx/48.rom", "ascii", 0x1540, "Sinclair Researc"},
        // The title at FF5B, "RADIO" in the monitor's Cyrillic capitals at 0x60-0x7F.
        {"rk86", "rk86/mon32.bin", "rk86/mon32.bin", "rk", 0xFF50, "?????"},
    };
    for (const Case& c : cases) {
        OVRIX_REQUIRE_TESTDATA(rom, c.romFile);
        prepare();
        putTestDataFile(c.romName, rom);
        if (std::string(c.machine) == "rk86")
            putTestDataFile("rk86/font.bin", testDataFile("rk86/rk_font.bin"));
        putTestDataFile("dbgfont.bin", std::string(OVRIX_DATA_DIR) + "/../resources/dbgfont/dbgfont.bin");
        start(c.machine);
        ASSERT_NE(platform, nullptr) << c.machine << TestHost::logText();
        run(0.5);
        EXPECT_EQ(emuGetPropertyValue(c.machine, "codePage"), c.codePage) << c.machine;
        std::string shown = dumpCharacters(c.addr);
        EXPECT_EQ(shown.substr(shown.size() - std::string(c.expected).size()), c.expected) << c.machine;
    }
}

struct ZxDebuggerFixture : ZxFixture {
    DebugWindow* dbg() { return platform->getDebugWindow(); }
    void key(PalKeyCode code)
    {
        emuKeyboard(dbg(), code, true, 0);
        emuKeyboard(dbg(), code, false, 0);
        dbg()->draw();
    }
};

// LD-BYTES is served by the tape hook behind its first instructions (0559 in the 48 ROM),
// which asks for a tape file; a breakpoint there stops the machine first.
TEST_F(ZxDebuggerFixture, BreakpointOnTheTapeHookStopsBeforeItsFileDialog)
{
    OVRIX_REQUIRE_TESTDATA(rom, "zx/48.rom");
    ASSERT_TRUE(startZx("zx", {{"zx/48.rom", "zx/48.rom"}}, "zx/48.rom")) << TestHost::logText();
    run(2.0);
    ASSERT_EQ(emuGetPropertyValue("zx.tapeInHook", "enabled"), "yes");
    emuSysReq(platform->getWindow(), SysReq::Debug);
    run(0.01);
    ASSERT_NE(dbg(), nullptr);
    key(PalKeyCode::A);
    for (char c : std::string("0559"))
        key(machine_fixture::keyFor(c));
    key(PalKeyCode::Enter);
    dbg()->sendCmd(DebugCommand::Breakpoint);
    ASSERT_EQ(dbg()->getBreakpointCount(), 1);
    EXPECT_EQ(dbg()->getBreakpointAddr(0), 0x0559);
    dbg()->sendCmd(DebugCommand::Run);
    typeZx("J\"\"\n"); // LOAD ""
    run(0.5);
    EXPECT_TRUE(dbg()->isVisible());
    EXPECT_EQ(dynamic_cast<Cpu8080Compatible*>(platform->getCpu())->getPC(), 0x0559);
    EXPECT_TRUE(TestHost::fileDialogRequests().empty());

    // Resumed, the hook asks for the tape (cancelled here: the ROM's own routine runs on).
    dbg()->sendCmd(DebugCommand::Run);
    run(0.1);
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 1u);
    EXPECT_NE(TestHost::fileDialogRequests()[0].filter.find("*.tap"), std::string::npos);
}
