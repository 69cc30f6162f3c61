// The debugger window on a small 8080 machine written here: run control, breakpoints,
// the hex input line, the keys and menu commands, and what the screen shows, read as the
// text of its cells.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Cpu.h"
#include "Crt8275.h"
#include "DebugWindow.h"
#include "Dma8257.h"
#include "EmuCalls.h"
#include "Emulation.h"
#include "Memory.h"
#include "Platform.h"
#include "PngWriter.h"
#include "SysReq.h"
#include "TestHost.h"
#include "TestPlatformHost.h"

namespace {

const char* const c_machineConf =
    "Ram      ram = 0x10000\n"
    "AddrSpace addrSpace\n"
    "addrSpace.range = &ram, 0x0000, 0xFFFF\n"
    "Cpu8080  cpu\n"
    "cpu.frequency = 2000000\n"
    "cpu.addrSpace = &addrSpace\n"
    "EmuWindow window\n"
    "window.caption = \"T80\"\n";

// 0000 LXI SP,8000 / CALL 0010 / MVI A,01 / JMP 0008 ... 0010 MVI B,05 / RET
const std::vector<uint8_t> c_program = {0x31, 0x00, 0x80, 0xCD, 0x10, 0x00, 0x3E, 0x01, 0xC3, 0x08, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x05, 0xC9};

std::string fontFile()
{
    return std::string(OVRIX_DATA_DIR) + "/../resources/dbgfont/dbgfont.bin";
}

struct DebuggerFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    Platform* platform = nullptr;
    std::string base;

    void SetUp() override
    {
        TestHost::reset();
        TestPlatformHost::reset();
        base = TestHost::useTempBasePath();
        TestHost::writeFile("t80.conf", c_machineConf);
        TestHost::writeFile("dbgfont.bin", TestHost::readFile(fontFile()));
        emulation = new Emulation;
        emulation->setFrequency(16000000);
    }
    void TearDown() override
    {
        delete emulation;
        TestHost::reset();
        TestPlatformHost::reset();
    }
    void build(const std::vector<uint8_t>& program = c_program)
    {
        platform = new Platform(base + "t80.conf", "t80");
        emulation->addChild(platform);
        ASSERT_NE(platform->getCpu(), nullptr) << TestHost::logText();
        uint8_t* ram = ram8();
        std::copy(program.begin(), program.end(), ram);
    }
    uint8_t* ram8() { return dynamic_cast<Ram*>(emulation->findObject("t80.ram"))->getDataPtr(); }
    Cpu8080Compatible* cpu() { return dynamic_cast<Cpu8080Compatible*>(platform->getCpu()); }
    void run(double seconds = 0.001) { emulation->exec(uint64_t(double(emulation->getFrequency()) * seconds)); }
    // Alt+D: the request, and the run that stops for it.
    DebugWindow* openDebugger()
    {
        emuSysReq(platform->getWindow(), SysReq::Debug);
        run();
        return platform->getDebugWindow();
    }
    DebugWindow* dbg() { return platform->getDebugWindow(); }
    void key(PalKeyCode code)
    {
        emuKeyboard(dbg(), code, true, 0);
        emuKeyboard(dbg(), code, false, 0);
    }
    void keys(const std::string& text)
    {
        for (char c : text) {
            if (c >= 'A' && c <= 'Z')
                key(PalKeyCode(int(PalKeyCode::A) + (c - 'A')));
            else if (c >= '1' && c <= '9')
                key(PalKeyCode(int(PalKeyCode::Digit1) + (c - '1')));
            else if (c == '0')
                key(PalKeyCode::Digit0);
            else if (c == '\n')
                key(PalKeyCode::Enter);
        }
    }
    // The text of a row of the code section, from the breakpoint mark to the mnemonic.
    std::string codeRow(int row)
    {
        dbg()->draw();
        const DbgRegion& code = dbg()->getLayout().code;
        return dbg()->getRowText(code.y + row).substr(size_t(code.x), size_t(code.width));
    }
    int rowOf(uint16_t addr)
    {
        for (int i = 0; i < dbg()->getLayout().code.height; i++)
            if (dbg()->getCodeRowAddr(i) == addr)
                return i;
        return -1;
    }
    void moveCodeCursorTo(uint16_t addr)
    {
        int row = rowOf(addr);
        ASSERT_GE(row, 0);
        while (dbg()->getCodeCursor() < row)
            key(PalKeyCode::Down);
        while (dbg()->getCodeCursor() > row)
            key(PalKeyCode::Up);
    }
};

} // namespace

TEST_F(DebuggerFixture, DebugRequestOpensTheWindowAtPcAndFreezesTheMachine)
{
    build();
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isFontLoaded());
    EXPECT_EQ(d->getCaption(), "Debug: T80");
    EXPECT_EQ(d->getWindowType(), PalWindowType::Debugger);
    uint16_t pc = cpu()->getPC();
    EXPECT_EQ(d->getCodeRowAddr(d->getPcRow()), pc);
    EXPECT_EQ(d->getPcRow(), 7);
    // The request stays pending: no run moves the machine on.
    uint64_t clock = cpu()->getClock();
    run(0.01);
    EXPECT_EQ(cpu()->getClock(), clock);
    EXPECT_EQ(emulation->getDebugRequest(), platform->getCpu());
}

TEST_F(DebuggerFixture, StepsOverCallsRunsToARowAndSkips)
{
    build();
    cpu()->setPC(0x0000);
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(cpu()->getPC(), 0x0000);
    EXPECT_EQ(codeRow(7), "  >0000: 31 00 80   LXI SP, 8000     ");
    EXPECT_EQ(codeRow(8), "   0003: CD 10 00   CALL 0010        ");

    key(PalKeyCode::F7); // step: the window stays, the next run does one instruction
    EXPECT_TRUE(d->isVisible());
    run();
    EXPECT_EQ(cpu()->getPC(), 0x0003);
    EXPECT_EQ(cpu()->getSP(), 0x8000);
    // The PC row follows the program counter down.
    EXPECT_EQ(d->getPcRow(), 8);

    // A breakpoint on the CALL itself does not fire when it is left.
    ASSERT_EQ(d->getCodeCursor(), 8);
    key(PalKeyCode::F9); // with the default swap, F9 toggles the breakpoint
    ASSERT_EQ(d->getBreakpointCount(), 1);
    EXPECT_EQ(codeRow(8).substr(0, 3), " *>");
    key(PalKeyCode::F8); // over the CALL
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->hasTempBreakpoint());
    run(0.01);
    EXPECT_EQ(cpu()->getPC(), 0x0006);
    EXPECT_EQ(cpu()->getBC() >> 8, 0x05);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->hasTempBreakpoint());

    // Skip: the MVI does not run.
    uint16_t af = cpu()->getAF();
    key(PalKeyCode::U);
    EXPECT_EQ(cpu()->getPC(), 0x0008);
    EXPECT_EQ(cpu()->getAF(), af);

    // Here on the current instruction runs until the processor comes back to it.
    key(PalKeyCode::F4);
    EXPECT_FALSE(d->isVisible());
    run(0.01);
    EXPECT_EQ(cpu()->getPC(), 0x0008);
    EXPECT_TRUE(d->isVisible());

    // Run leaves from a breakpoint without stopping on it, and stops on it next time.
    key(PalKeyCode::Esc);
    cpu()->setPC(0x0003);
    d->update();
    EXPECT_EQ(d->getCodeRowAddr(d->getCodeCursor()), 0x0003);
    key(PalKeyCode::F5); // with the default swap, F5 runs
    EXPECT_EQ(emulation->getDebugRequest(), nullptr);
    run(0.01);
    EXPECT_EQ(cpu()->getPC(), 0x0008); // the loop: 0003 is not passed again
    cpu()->setPC(0x0003);
    run(0.001);
    EXPECT_EQ(cpu()->getPC(), 0x0003);
    EXPECT_EQ(emulation->getDebugRequest(), platform->getCpu());
}

TEST_F(DebuggerFixture, SkipOnTheLastBytesWrapsToTheStartOfMemory)
{
    build();
    ram8()[0xFFFF] = 0xC3; // JMP: three bytes, the last two at 0000 and 0001
    cpu()->setPC(0xFFFF);
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    d->skip();
    EXPECT_EQ(cpu()->getPC(), 0x0002);
}

TEST_F(DebuggerFixture, BreakpointKeysFollowTheSwapOption)
{
    struct Case {
        const char* swap;
        PalKeyCode toggle;
        PalKeyCode run;
    } cases[] = {{"yes", PalKeyCode::F9, PalKeyCode::F5}, {"no", PalKeyCode::F5, PalKeyCode::F9}};
    build();
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swap);
        ASSERT_TRUE(emuSetPropertyValue("emulation", "debugSwapF5F9", c.swap));
        d->draw(); // the options are copied when the window draws
        key(c.toggle);
        EXPECT_EQ(d->getBreakpointCount(), 1);
        d->sendCmd(DebugCommand::Breakpoint);
        EXPECT_EQ(d->getBreakpointCount(), 0);
        key(c.toggle);
        EXPECT_EQ(d->getBreakpointCount(), 1);
        key(c.toggle);
        d->draw();
        std::string hint = d->getRowText(d->getLayout().hint.y);
        EXPECT_NE(hint.find(std::string(c.run == PalKeyCode::F5 ? "F5-Run" : "F9-Run")), std::string::npos) << hint;
        key(c.run);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(emulation->getDebugRequest(), nullptr);
        openDebugger();
        ASSERT_TRUE(d->isVisible());
    }
}

TEST_F(DebuggerFixture, BreakpointAddedByAddressStopsTheMachineThere)
{
    build();
    cpu()->setPC(0x0000);
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    key(PalKeyCode::A); // the address of the cursor row, typed over
    EXPECT_EQ(d->getMode(), DebugWindow::ActiveMode::Input);
    EXPECT_EQ(d->getInputText(), "0000");
    keys("0010\n");
    d->draw();
    EXPECT_EQ(d->getCodeRowAddr(d->getCodeCursor()), 0x0010);
    EXPECT_EQ(codeRow(d->getCodeCursor()).substr(3), "0010: 06 05      MVI B, 05        ");
    key(PalKeyCode::F9);
    EXPECT_EQ(d->getBreakpointAddr(0), 0x0010);
    d->run();
    run(0.01);
    EXPECT_EQ(cpu()->getPC(), 0x0010);
    EXPECT_TRUE(d->isVisible());
    // The breakpoints section lists it; Enter there shows its row in the code section.
    key(PalKeyCode::B);
    EXPECT_EQ(d->getMode(), DebugWindow::ActiveMode::Breakpoints);
    const DbgRegion& bp = d->getLayout().breakpoints;
    d->draw();
    EXPECT_EQ(d->getRowText(bp.y).substr(size_t(bp.x + 1), 5), "x0010");
    key(PalKeyCode::Tab); // from the breakpoints to the code, not to the dump
    EXPECT_EQ(d->getMode(), DebugWindow::ActiveMode::Code);
}

TEST_F(DebuggerFixture, RegistersFlagsAndBytesTypedInAreSeenByTheMachine)
{
    build();
    cpu()->setPC(0x0000);
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);

    // HL := 1234 through the registers section.
    key(PalKeyCode::R);
    for (int i = 0; i < 3; i++)
        key(PalKeyCode::Down);
    key(PalKeyCode::Enter);
    EXPECT_EQ(d->getInputText(), "0000");
    keys("1234\n");
    d->draw();
    EXPECT_EQ(cpu()->getHL(), 0x1234);
    const DbgRegion& regs = d->getLayout().registers;
    EXPECT_EQ(d->getRowText(regs.y + 3).substr(size_t(regs.x + 1), 9), "HL = 1234");
    EXPECT_EQ(d->getCell(regs.x + 6, regs.y + 3).fg, 14); // changed since the last stop

    // Carry set through the flags section.
    key(PalKeyCode::F);
    key(PalKeyCode::Digit1);
    EXPECT_EQ(cpu()->getAF() & 1, 1);
    key(PalKeyCode::Space);
    EXPECT_EQ(cpu()->getAF() & 1, 0);

    // Bytes typed one after the other in the dump: 0040 := 12, 0041 := 34, then Esc.
    key(PalKeyCode::D);
    key(PalKeyCode::A);
    keys("0040\n");
    d->draw();
    EXPECT_EQ(d->getDumpCursor(), 0x0040);
    key(PalKeyCode::Enter);
    keys("12\n");
    d->draw();
    EXPECT_EQ(ram8()[0x40], 0x12);
    EXPECT_EQ(d->getMode(), DebugWindow::ActiveMode::Input);
    EXPECT_EQ(d->getDumpCursor(), 0x0041);
    keys("34\n");
    d->draw();
    EXPECT_EQ(ram8()[0x41], 0x34);
    key(PalKeyCode::Esc);
    d->draw();
    EXPECT_EQ(d->getMode(), DebugWindow::ActiveMode::Dump);
    EXPECT_EQ(ram8()[0x42], 0x00);

    // An empty input gives 0.
    key(PalKeyCode::Enter);
    key(PalKeyCode::Delete);
    key(PalKeyCode::Delete);
    EXPECT_EQ(d->getInputText(), "");
    key(PalKeyCode::Enter);
    d->draw();
    EXPECT_EQ(ram8()[0x42], 0x00);
    key(PalKeyCode::Esc);

    // The machine sees the new HL: step an instruction that uses it.
    std::vector<uint8_t> code = {0x7E}; // MOV A,M
    ram8()[0x1234] = 0x5A;
    ram8()[0x0000] = code[0];
    cpu()->setPC(0x0000);
    key(PalKeyCode::Esc);
    key(PalKeyCode::F7);
    run();
    EXPECT_EQ(cpu()->getAF() >> 8, 0x5A);
}

TEST_F(DebuggerFixture, EditingTheInputLineAtItsEndsDoesNothing)
{
    build();
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    key(PalKeyCode::A);
    ASSERT_EQ(d->getInputPos(), 0);
    std::string text = d->getInputText();
    key(PalKeyCode::Backspace); // nothing before the first digit
    EXPECT_EQ(d->getInputText(), text);
    EXPECT_EQ(d->getInputPos(), 0);
    for (int i = 0; i < 6; i++)
        key(PalKeyCode::Right);
    EXPECT_EQ(d->getInputPos(), 3);
    key(PalKeyCode::Delete);
    EXPECT_EQ(d->getInputText(), text.substr(0, 3));
    key(PalKeyCode::Delete); // nothing after the last digit
    EXPECT_EQ(d->getInputText(), text.substr(0, 3));
    key(PalKeyCode::Backspace);
    EXPECT_EQ(d->getInputText(), text.substr(0, 2));
    // Menu commands are ignored while the line is open.
    d->sendCmd(DebugCommand::Run);
    EXPECT_TRUE(d->isVisible());
    key(PalKeyCode::Esc);
    EXPECT_EQ(d->getMode(), DebugWindow::ActiveMode::Code);
}

TEST_F(DebuggerFixture, MenuCommandsActOnlyWhereTheirKeyBelongs)
{
    build();
    cpu()->setPC(0x0000);
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    d->sendCmd(DebugCommand::Data);
    EXPECT_EQ(d->getMode(), DebugWindow::ActiveMode::Dump);
    d->sendCmd(DebugCommand::Step); // a code-section key: nothing in the dump
    run();
    EXPECT_EQ(cpu()->getPC(), 0x0000);
    d->sendCmd(DebugCommand::Code);
    d->sendCmd(DebugCommand::Step);
    run();
    EXPECT_EQ(cpu()->getPC(), 0x0003);
    d->sendCmd(DebugCommand(15)); // no such command
    d->sendCmd(DebugCommand::Mini);
    EXPECT_TRUE(d->isMini());
    d->draw();
    EXPECT_EQ(d->getFrame().width, 640);
    EXPECT_EQ(d->getFrame().height, 480);
    d->sendCmd(DebugCommand::Mini);
    EXPECT_FALSE(d->isMini());
}

TEST_F(DebuggerFixture, ScreenHasItsFrameHintBarAndInformationBox)
{
    build();
    cpu()->setPC(0x0000);
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    d->draw();
    const DbgLayout& L = d->getLayout();
    EXPECT_EQ(L.columns, 96);
    std::string top = d->getRowText(0);
    EXPECT_EQ(top.substr(0, 3), "+==");
    EXPECT_EQ(top.substr(95), "+");
    EXPECT_EQ(d->getRowText(L.dump.y).substr(size_t(L.dump.x + 9), 6), ".0 .1 ");
    EXPECT_EQ(d->getRowText(L.dump.y + 1).substr(size_t(L.dump.x + 3), 18), "0000: 31 00 80 CD ");
    EXPECT_EQ(d->getRowText(L.stack.y).substr(size_t(L.stack.x + 1), 9), "SP     : ");
    EXPECT_EQ(d->getRowText(L.box.y).substr(size_t(L.box.x), 4), "CPU:");
    std::string hint = d->getRowText(L.hint.y);
    EXPECT_NE(hint.find("F4-Here F5-Run F7-Step F8-Over F9-B/p U-Skip Z-Mnemo M-Mini"), std::string::npos) << hint;
    EXPECT_EQ(d->getCell(int(hint.find("F4")), L.hint.y).bg, 5);
    EXPECT_EQ(d->getCell(int(hint.find("-Here")), L.hint.y).bg, 1);

    // A picture for a person to look at.
    std::filesystem::create_directories(OVRIX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(writePng(std::string(OVRIX_TEST_OUTPUT_DIR) + "/debugger-8080.png", d->getFrame()));

    // A long Z80 text (8080 mnemonics toggled to Z80) stays inside the code column of the
    // narrow layout, and the frame beside it stays whole.
    const std::vector<uint8_t> indexed = {0xDD, 0xCB, 0x80, 0xFF};
    std::copy(indexed.begin(), indexed.end(), ram8());
    d->update();
    key(PalKeyCode::M);
    key(PalKeyCode::Z);
    d->draw();
    const DbgLayout& mini = d->getLayout();
    std::string row = d->getRowText(mini.code.y + d->getPcRow());
    EXPECT_EQ(row[size_t(mini.registers.x - 1)], '|') << row;
    EXPECT_NE(row.find("set a=7, (ix-"), std::string::npos) << row;
}

TEST_F(DebuggerFixture, MissingOrShortFontGivesBlankGlyphsAndALogLine)
{
    struct Case {
        const char* name;
        std::string contents;
        bool present;
        const char* logged;
    } cases[] = {
        {"missing", "", false, "dbgfont.bin: file not found"},
        {"short", std::string(100, '\xFF'), true, "dbgfont.bin: 100 bytes, 4608 expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(base + "dbgfont.bin");
        if (c.present)
            TestHost::writeFile("dbgfont.bin", c.contents);
        TestHost::clearLog();
        build();
        DebugWindow* d = openDebugger();
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->isFontLoaded());
        EXPECT_NE(TestHost::logText().find(c.logged), std::string::npos) << TestHost::logText();
        d->draw();
        // Every glyph blank: the picture is the background colours only.
        const EmuPixelData& frame = d->getFrame();
        for (int i = 0; i < frame.width * frame.height; i++)
            ASSERT_TRUE(frame.pixelData[i] != 0xFFFFFF) << i;
        delete platform;
        platform = nullptr;
    }
}

TEST_F(DebuggerFixture, ClosingThePlatformWithBreakpointsAndAnOpenWindow)
{
    build();
    cpu()->setPC(0x0003);
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    key(PalKeyCode::F9);
    key(PalKeyCode::Down);
    key(PalKeyCode::F9);
    key(PalKeyCode::F8); // a temporary breakpoint after the CALL, the window hidden
    ASSERT_TRUE(d->hasTempBreakpoint());
    EXPECT_EQ(cpu()->getHooks().size(), 3u);
    // Closing the machine takes the debugger, its breakpoints and the request with it.
    emuSysReq(platform->getWindow(), SysReq::CloseWindow);
    EXPECT_TRUE(emulation->getPlatformList().empty());
    EXPECT_EQ(emulation->getDebugRequest(), nullptr);
    platform = nullptr;
}

TEST_F(DebuggerFixture, ClosingTheDebuggerWindowLetsTheMachineRun)
{
    build();
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    emuSysReq(d, SysReq::CloseWindow);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(emulation->getDebugRequest(), nullptr);
    // The window is no platform's own: its keys reach the debugger, not the machine.
    EXPECT_EQ(emulation->platformByWindow(d), nullptr);
}

// Reading a chip's registers from the debugger leaves the chip as it was.
TEST(DebuggerPeek, ChipRegistersReadWithoutSideEffects)
{
    TestHost::reset();
    Emulation emulation;
    emulation.setFrequency(16000000);
    Crt8275 crt;
    crt.writeByte(1, 0x20); // start display: interrupt enable and video enable set
    uint8_t status = crt.getStatus();
    EXPECT_EQ(crt.peekByte(1), status & 0x7F);
    EXPECT_EQ(crt.peekByte(1), status & 0x7F);
    EXPECT_EQ(crt.getStatus(), status);

    Dma8257 dma;
    dma.writeByte(0, 0x34);
    dma.writeByte(0, 0x12);
    // The byte flip-flop stays where it is: a peek shows the low byte every time.
    EXPECT_EQ(dma.peekByte(0), 0x34);
    EXPECT_EQ(dma.peekByte(0), 0x34);
    EXPECT_EQ(dma.readByte(0), 0x34);
    EXPECT_EQ(dma.readByte(0), 0x12);

    // Through an address space, the peek reaches the chip's own peek.
    AddrSpace space;
    space.addRange(0xC000, 0xC001, &crt, 0);
    EXPECT_EQ(space.peekByte(0xC001), status & 0x7F);
    EXPECT_EQ(crt.getStatus(), status);
}
