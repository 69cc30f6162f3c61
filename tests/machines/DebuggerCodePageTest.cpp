// The debugger's character columns in the code page of the machine they show: the ZX
// Spectrum's text is ASCII, the RK-86's is its own 7-bit set with Cyrillic at 0x60-0x7F.
// Read from each machine's real ROM in the memory dump.

#include <gtest/gtest.h>

#include <string>

#include "DebugWindow.h"
#include "SysReq.h"
#include "TestSupport.h"
#include "MachineFixture.h"

namespace {

struct CodePageFixture : MachineFixture {
    DebugWindow* dbg() { return platform->getDebugWindow(); }
    void key(PalKeyCode code)
    {
        emuKeyboard(dbg(), code, true, 0);
        emuKeyboard(dbg(), code, false, 0);
        dbg()->draw();
    }
    // The dump's character column of the 16 bytes from addr (a multiple of 16).
    std::string dumpCharacters(uint16_t addr)
    {
        emuSysReq(platform->getWindow(), SysReq::Debug);
        run(0.01);
        if (!dbg())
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
