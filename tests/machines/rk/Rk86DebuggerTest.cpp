// The debugger on the RK-86 with its real monitor, driven through the debugger's own key
// and command handling, and checked by the text of its cells.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/EmuWindow.h"
#include "core/SysReq.h"
#include "core/Cpu.h"
#include "cpu/DebugWindow.h"
#include "cpu/Disasm8080.h"
#include "devices/video/Crt8275.h"
#include "tests/machines/MachineFixture.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestSupport.h"

namespace {

using machine_fixture::keyFor;
using machine_fixture::readFile;

struct Rk86DebuggerFixture : MachineFixture {
    std::string rom;

    void boot()
    {
        rom = readFile(testDataFile("rk86/mon32.bin"));
        prepare();
        putTestDataFile("rk86/mon32.bin", testDataFile("rk86/mon32.bin"));
        putTestDataFile("rk86/font.bin", testDataFile("rk86/rk_font.bin"));
        putTestDataFile("dbgfont.bin", std::string(OVRIX_DATA_DIR) + "/../resources/dbgfont/dbgfont.bin");
        start("rk86");
        run(1.0);
    }
    Cpu8080Compatible* cpu() { return dynamic_cast<Cpu8080Compatible*>(platform->getCpu()); }
    DebugWindow* dbg() { return platform->getDebugWindow(); }
    void key(PalKeyCode code)
    {
        emuKeyboard(dbg(), code, true, 0);
        emuKeyboard(dbg(), code, false, 0);
        dbg()->draw();
    }
    void hex(const std::string& digits)
    {
        for (char c : digits)
            key(keyFor(c));
    }
    std::string row(int y)
    {
        dbg()->draw();
        return dbg()->getRowText(y);
    }
    // The code row of PC, from its address on.
    std::string pcRow()
    {
        const DbgRegion& code = dbg()->getLayout().code;
        return row(code.y + dbg()->getPcRow()).substr(size_t(code.x + 3), size_t(code.width - 3));
    }
    std::string romInstruction(uint16_t addr)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(rom.data()) + (addr - 0xF800);
        std::string text = DebugWindow::int2Hex(addr, 4) + ": ";
        for (int i = 0; i < i8080GetInstructionLength(bytes); i++)
            text += DebugWindow::int2Hex(bytes[i], 2) + " ";
        text.resize(17, ' ');
        return text + i8080GetInstructionMnemonic(bytes);
    }
    void stepTo(uint16_t addr)
    {
        for (int i = 0; i < 400 && cpu()->getPC() != addr; i++) {
            key(PalKeyCode::F7);
            run(0.0001);
        }
        ASSERT_EQ(cpu()->getPC(), addr);
    }
    void gotoCodeAddr(uint16_t addr)
    {
        key(PalKeyCode::A);
        hex(DebugWindow::int2Hex(addr, 4));
        key(PalKeyCode::Enter);
    }
};

} // namespace

TEST_F(Rk86DebuggerFixture, StopsInTheKeyboardLoopAndShowsCodeRegistersAndTheRom)
{
    OVRIX_REQUIRE_TESTDATA(romFile, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(fontFile, "rk86/rk_font.bin");
    boot();
    ASSERT_EQ(rom.size(), 0x800u);

    // Alt+D: the monitor waits for a key in its input routine (FE63, which calls the
    // keyboard status routine at FE01 until a key comes).
    emuSysReq(platform->getWindow(), SysReq::Debug);
    run(0.01);
    ASSERT_NE(dbg(), nullptr);
    ASSERT_TRUE(dbg()->isVisible());
    uint16_t pc = cpu()->getPC();
    EXPECT_GE(pc, 0xFE01);
    EXPECT_LT(pc, 0xFE72);
    EXPECT_EQ(pcRow().rfind(romInstruction(pc), 0), 0u) << pcRow();

    const DbgRegion& regs = dbg()->getLayout().registers;
    EXPECT_EQ(row(regs.y + 5).substr(size_t(regs.x + 1), 9), "PC = " + DebugWindow::int2Hex(pc, 4));
    EXPECT_EQ(row(regs.y + 4).substr(size_t(regs.x + 1), 9), "SP = " + DebugWindow::int2Hex(cpu()->getSP(), 4));
    EXPECT_EQ(row(regs.y + 3).substr(size_t(regs.x + 1), 9), "HL = " + DebugWindow::int2Hex(cpu()->getHL(), 4));

    // The dump at F800 is the monitor ROM.
    key(PalKeyCode::D);
    key(PalKeyCode::A);
    hex("F800");
    key(PalKeyCode::Enter);
    const DbgRegion& dump = dbg()->getLayout().dump;
    for (int i = 0; i < dump.height - 1; i++) {
        std::string expected = DebugWindow::int2Hex(0xF800 + 16 * i, 4) + ": ";
        for (int k = 0; k < 16; k++)
            expected += DebugWindow::int2Hex(uint8_t(rom[size_t(16 * i + k)]), 2) + (k < 15 ? " " : "");
        EXPECT_EQ(row(dump.y + 1 + i).substr(size_t(dump.x + 3), expected.size()), expected) << i;
    }
    // And so is the memory dump file, all of it.
    std::string dumpFile = base + "memory.bin";
    TestHost::pushFileDialogAnswer(dumpFile);
    key(PalKeyCode::F12);
    std::string saved = readFile(dumpFile);
    ASSERT_EQ(saved.size(), 0x10000u);
    EXPECT_EQ(saved.substr(0xF800), rom);

    // Looking at the 8275's registers does not clear its status.
    auto* crt = dynamic_cast<Crt8275*>(emulation->findObject("rk86.crt"));
    ASSERT_NE(crt, nullptr);
    uint8_t status = crt->getStatus();
    key(PalKeyCode::A);
    hex("C000");
    key(PalKeyCode::Enter);
    EXPECT_EQ(row(dump.y + 1).substr(size_t(dump.x + 3), 5), "C000:");
    EXPECT_EQ(crt->getStatus(), status);
    key(PalKeyCode::Esc);

    // A picture of the debugger for a person to look at.
    std::filesystem::create_directories(OVRIX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(writePng(std::string(OVRIX_TEST_OUTPUT_DIR) + "/rk86-debugger.png", dbg()->getFrame()));
}

TEST_F(Rk86DebuggerFixture, StepsStepsOverRunsToHereSkipsAndChangesWhatTheMachineSees)
{
    OVRIX_REQUIRE_TESTDATA(romFile, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(fontFile, "rk86/rk_font.bin");
    boot();
    emuSysReq(platform->getWindow(), SysReq::Debug);
    run(0.01);
    ASSERT_NE(dbg(), nullptr);

    // Step into the CALL of the input loop: the return address is on the stack.
    stepTo(0xFE63);
    EXPECT_EQ(pcRow().rfind("FE63: CD 01 FE   CALL FE01", 0), 0u) << pcRow();
    uint16_t sp = cpu()->getSP();
    key(PalKeyCode::F7);
    run(0.0001);
    EXPECT_EQ(cpu()->getPC(), 0xFE01);
    EXPECT_EQ(cpu()->getSP(), uint16_t(sp - 2));
    const DbgRegion& stack = dbg()->getLayout().stack;
    EXPECT_EQ(row(stack.y).substr(size_t(stack.x + 1), 13), "SP     : FE66");

    // Run to here: the row typed in, then F4.
    gotoCodeAddr(0xFE66);
    key(PalKeyCode::F4);
    EXPECT_FALSE(dbg()->isVisible());
    run(0.01);
    EXPECT_EQ(cpu()->getPC(), 0xFE66);
    EXPECT_EQ(cpu()->getSP(), sp);
    EXPECT_TRUE(dbg()->isVisible());

    // Step over the CALL: it returns to the next instruction.
    stepTo(0xFE63);
    key(PalKeyCode::F8);
    run(0.01);
    EXPECT_EQ(cpu()->getPC(), 0xFE66);
    EXPECT_EQ(cpu()->getSP(), sp);
    EXPECT_TRUE(dbg()->isVisible());

    // Skip the CALL: nothing is pushed.
    stepTo(0xFE63);
    key(PalKeyCode::U);
    EXPECT_EQ(cpu()->getPC(), 0xFE66);
    EXPECT_EQ(cpu()->getSP(), sp);

    // A byte typed into the screen memory shows on the machine's screen once it runs.
    key(PalKeyCode::D);
    key(PalKeyCode::A);
    hex("7B80");
    key(PalKeyCode::Enter);
    key(PalKeyCode::Enter);
    hex("5A");
    key(PalKeyCode::Enter);
    hex("5A");
    key(PalKeyCode::Enter);
    hex("5A");
    key(PalKeyCode::Enter);
    key(PalKeyCode::Esc);
    key(PalKeyCode::Esc);
    key(PalKeyCode::F5); // run (F5 and F9 swapped by default)
    run(0.2);
    EXPECT_NE(screen().find("ZZZ"), std::string::npos) << screen();

    // PC typed into the registers section: the monitor starts again from F800 and clears
    // its screen.
    emuSysReq(platform->getWindow(), SysReq::Debug);
    run(0.01);
    ASSERT_TRUE(dbg()->isVisible());
    key(PalKeyCode::R);
    key(PalKeyCode::PageDown);
    key(PalKeyCode::Enter);
    hex("F800");
    key(PalKeyCode::Enter);
    EXPECT_EQ(cpu()->getPC(), 0xF800);
    dbg()->run();
    run(1.0);
    EXPECT_EQ(screen().find("ZZZ"), std::string::npos) << screen();
    EXPECT_NE(screen().find("-->"), std::string::npos) << screen();
}

TEST_F(Rk86DebuggerFixture, BreakpointOnTheTapeReadEntryIsHitByTypingI)
{
    OVRIX_REQUIRE_TESTDATA(romFile, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(fontFile, "rk86/rk_font.bin");
    boot();
    emuSysReq(platform->getWindow(), SysReq::Debug);
    run(0.01);
    ASSERT_NE(dbg(), nullptr);
    // F806, the tape byte entry of the monitor's table, jumps to FB98.
    EXPECT_EQ(rom.substr(0x006, 3), std::string("\xC3\x98\xFB", 3));
    gotoCodeAddr(0xFB98);
    dbg()->sendCmd(DebugCommand::Breakpoint);
    ASSERT_EQ(dbg()->getBreakpointCount(), 1);
    EXPECT_EQ(dbg()->getBreakpointAddr(0), 0xFB98);
    const DbgRegion& code = dbg()->getLayout().code;
    EXPECT_EQ(row(code.y + dbg()->getCodeCursor()).substr(size_t(code.x), 8), " * FB98:");
    dbg()->sendCmd(DebugCommand::Run);
    EXPECT_FALSE(dbg()->isVisible());
    type("I\n");
    run(0.5);
    EXPECT_TRUE(dbg()->isVisible());
    EXPECT_EQ(cpu()->getPC(), 0xFB98);
    EXPECT_EQ(emulation->getDebugRequest(), platform->getCpu());
    EXPECT_EQ(pcRow().rfind("FB98:", 0), 0u) << pcRow();
    EXPECT_NE(screen().find("-->I"), std::string::npos) << screen();
}

// The tape hook at FB98 asks for the file to read; a breakpoint there stops the machine
// before that dialog, and the hook runs when the user resumes.
TEST_F(Rk86DebuggerFixture, BreakpointOnTheTapeReadEntryStopsBeforeTheHooksFileDialog)
{
    OVRIX_REQUIRE_TESTDATA(romFile, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(fontFile, "rk86/rk_font.bin");
    OVRIX_REQUIRE_TESTDATA(program, "rk86/BASIC.RK");
    boot();
    ASSERT_EQ(emuGetPropertyValue("rk86.tapeInHook", "enabled"), "yes");
    emuSysReq(platform->getWindow(), SysReq::Debug);
    run(0.01);
    ASSERT_NE(dbg(), nullptr);
    gotoCodeAddr(0xFB98);
    dbg()->sendCmd(DebugCommand::Breakpoint);
    ASSERT_EQ(dbg()->getBreakpointCount(), 1);
    dbg()->sendCmd(DebugCommand::Run);
    type("I\n");
    run(0.5);
    EXPECT_TRUE(dbg()->isVisible());
    EXPECT_EQ(cpu()->getPC(), 0xFB98);
    EXPECT_TRUE(TestHost::fileDialogRequests().empty()) << TestHost::fileDialogRequests()[0].title;

    // Resumed, the hook asks for the file and reads a byte from it; the monitor comes for
    // the next byte and stops at the breakpoint again, and the open file is not asked again.
    TestHost::pushFileDialogAnswer(program);
    dbg()->sendCmd(DebugCommand::Run);
    run(0.2);
    EXPECT_EQ(TestHost::fileDialogRequests().size(), 1u);
    EXPECT_TRUE(dbg()->isVisible());
    EXPECT_EQ(cpu()->getPC(), 0xFB98);
    dbg()->sendCmd(DebugCommand::Run);
    run(0.2);
    EXPECT_EQ(TestHost::fileDialogRequests().size(), 1u);
}
