// The debugger window on a small 8080 machine written here: run control, breakpoints,
// the hex input line, the keys and menu commands, and what the screen shows, read as the
// text of its cells.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/EmuCalls.h"
#include "core/Emulation.h"
#include "core/Memory.h"
#include "core/Platform.h"
#include "core/SysReq.h"
#include "core/Cpu.h"
#include "cpu/CpuZ80.h"
#include "cpu/DebugWindow.h"
#include "cpu/DisasmZ80.h"
#include "devices/io/Dma8257.h"
#include "devices/io/Pit8253.h"
#include "devices/storage/Fdc1793.h"
#include "devices/video/Crt8275.h"
#include "host/test/TestHost.h"
#include "host/test/TestPlatformHost.h"
#include "tests/support/PngWriter.h"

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

    // The 8253's byte flip-flop: peeks show the low byte until a read moves it on.
    Pit8253 pit;
    pit.writeByte(3, 0x34); // counter 0, low then high byte, mode 2
    pit.writeByte(0, 0x78);
    pit.writeByte(0, 0x56);
    pit.writeByte(3, 0x00); // latch counter 0
    uint8_t low = pit.peekByte(0);
    EXPECT_EQ(pit.peekByte(0), low);
    EXPECT_EQ(pit.readByte(0), low);
    uint8_t high = pit.peekByte(0);
    EXPECT_EQ(pit.readByte(0), high);

    // The WD1793's interrupt request stays up until a real status read.
    Fdc1793 fdc;
    fdc.writeByte(0, 0x08); // restore
    ASSERT_TRUE(fdc.getIntrq());
    uint8_t fdcStatus = fdc.peekByte(0);
    EXPECT_EQ(fdc.peekByte(0), fdcStatus);
    EXPECT_TRUE(fdc.getIntrq());
    EXPECT_EQ(fdc.readByte(0), fdcStatus);
    EXPECT_FALSE(fdc.getIntrq());

    // Through an address space, the peek reaches the chip's own peek.
    AddrSpace space;
    space.addRange(0xC000, 0xC001, &crt, 0);
    EXPECT_EQ(space.peekByte(0xC001), status & 0x7F);
    EXPECT_EQ(crt.getStatus(), status);
}

namespace {

const char* const c_z80Conf =
    "Ram      ram = 0x10000\n"
    "AddrSpace addrSpace\n"
    "addrSpace.range = &ram, 0x0000, 0xFFFF\n"
    "CpuZ80   cpu\n"
    "cpu.frequency = 3500000\n"
    "cpu.addrSpace = &addrSpace\n"
    "EmuWindow window\n"
    "window.caption = \"TZ80\"\n";

struct Z80DebuggerFixture : DebuggerFixture {
    void buildZ80(const std::string& conf = c_z80Conf)
    {
        TestHost::writeFile("tz80.conf", conf);
        platform = new Platform(base + "tz80.conf", "tz80");
        emulation->addChild(platform);
        ASSERT_NE(platform->getCpu(), nullptr) << TestHost::logText();
        ASSERT_EQ(platform->getCpu()->getType(), 1);
    }
    CpuZ80* z80() { return dynamic_cast<CpuZ80*>(platform->getCpu()); }
    uint8_t* z80Ram() { return dynamic_cast<Ram*>(emulation->findObject("tz80.ram"))->getDataPtr(); }
};

} // namespace

// The Z80 rows show what the core does: the ED duplicates run as what they duplicate, a
// prefix the core drops takes one byte, the DDCB register forms name the register copied to.
TEST_F(Z80DebuggerFixture, CodeRowsShowWhatTheCoreExecutes)
{
    buildZ80();
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isZ80());
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
        int length;
        bool over;
    } cases[] = {
        {{0xED, 0x4C}, "neg *", 2, false},          // the duplicate of NEG
        {{0xED, 0x77}, "db ed, 77", 2, false},      // a two-byte no-op
        {{0xED, 0x44}, "neg", 2, false},
        {{0xED, 0x00}, "db ed, 00", 2, false},      // a two-byte no-op
        {{0xDD, 0x00}, "db dd", 1, false},          // the prefix is dropped
        {{0xDD, 0x21, 0x34, 0x12}, "ld ix, 1234", 4, false},
        {{0xDD, 0xCB, 0x05, 0x00}, "rlc b=(ix+05)", 4, false},
        {{0xFD, 0xCB, 0xFE, 0x46}, "bit 0, (iy-02)", 4, false},
        {{0xED, 0xB0}, "ldir", 2, true},
        {{0xCD, 0x00, 0x10}, "call 1000", 3, true},
    };
    for (const Case& c : cases) {
        std::fill(z80Ram() + 0x100, z80Ram() + 0x108, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), z80Ram() + 0x100);
        EXPECT_EQ(d->getInstructionMnemonic(0x100), c.text) << c.text;
        EXPECT_EQ(d->getInstructionLength(0x100), c.length) << c.text;
        EXPECT_EQ(d->getInstructionOverFlag(0x100), c.over) << c.text;
    }

    // The core agrees: ED 4C is one step of two bytes.
    z80Ram()[0] = 0xED;
    z80Ram()[1] = 0x4C;
    z80()->setPC(0);
    d->update();
    key(PalKeyCode::F7);
    run();
    EXPECT_EQ(z80()->getPC(), 2);
}

TEST_F(Z80DebuggerFixture, RegistersOfBothSetsAndTheFullLayoutOnly)
{
    buildZ80();
    // 0000 LD IX,1234 / LD IY,5678 / EXX / JR 0008 at 0008
    const std::vector<uint8_t> program = {0xDD, 0x21, 0x34, 0x12, 0xFD, 0x21, 0x78, 0x56, 0x18, 0xFE};
    std::copy(program.begin(), program.end(), z80Ram());
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    z80()->setPC(0);
    d->update();
    for (int i = 0; i < 2; i++) {
        key(PalKeyCode::F7);
        run();
    }
    d->draw();
    const DbgRegion& regs = d->getLayout().registers;
    EXPECT_EQ(d->getRowText(regs.y + 4).substr(size_t(regs.x + 12), 10), "IX  = 1234");
    EXPECT_EQ(d->getRowText(regs.y + 5).substr(size_t(regs.x + 12), 10), "IY  = 5678");
    EXPECT_EQ(d->getRowText(regs.y).substr(size_t(regs.x + 12), 6), "AF' = ");
    EXPECT_EQ(d->getRowText(regs.y + 7).substr(size_t(regs.x + 1), 4), "I  =");
    const DbgRegion& flags = d->getLayout().flags;
    EXPECT_EQ(d->getRowText(flags.y + 2).substr(size_t(flags.x + 1), 4), "PV =");
    EXPECT_EQ(d->getRowText(flags.y + 5).substr(size_t(flags.x + 2), 3), "N =");
    const DbgRegion& hex = d->getLayout().hex;
    EXPECT_EQ(d->getRowText(hex.y + 7).substr(size_t(hex.x + 1), 10), "  IX= 1234");

    // The code row of PC, in the Z80's own mnemonics.
    const DbgRegion& code = d->getLayout().code;
    EXPECT_EQ(d->getRowText(code.y + d->getPcRow()).substr(size_t(code.x + 2), 27), ">0008: 18 FE        jr 0008");

    // BC' := ABCD through the second column of the registers section.
    key(PalKeyCode::R);
    key(PalKeyCode::Right);
    key(PalKeyCode::Down);
    EXPECT_EQ(d->getRegCursor(), 7);
    key(PalKeyCode::Enter);
    keys("ABCD\n");
    d->draw();
    EXPECT_EQ(z80()->getBC2(), 0xABCD);

    // No mini layout and no 8080 keys on a Z80.
    key(PalKeyCode::Esc);
    key(PalKeyCode::M);
    EXPECT_FALSE(d->isMini());
    d->draw();
    std::string hint = d->getRowText(d->getLayout().hint.y);
    EXPECT_NE(hint.find("U-Skip"), std::string::npos) << hint;
    EXPECT_EQ(hint.find("Z-Mnemo"), std::string::npos) << hint;
    EXPECT_EQ(hint.find("M-Mini"), std::string::npos) << hint;
}

// The bare 48K ROM machine: ROM, RAM, the keyboard port and a 50 Hz interrupt.
TEST_F(Z80DebuggerFixture, Zx48RomStoppedShowsItsCodeAndRom)
{
    std::string romFile = std::string(OVRIX_TESTDATA_DIR) + "/zx/48.rom";
    if (!std::filesystem::exists(romFile))
        GTEST_SKIP() << "test data zx/48.rom not found under " << OVRIX_TESTDATA_DIR;
    std::string rom = TestHost::readFile(romFile);
    ASSERT_EQ(rom.size(), 0x4000u);
    emulation->setFrequency(3500000);
    buildZ80("Rom rom = \"" + romFile + "\", 0x4000\n"
             "Ram ram = 0xC000\n"
             "AddrSpace mem\n"
             "mem.range = &rom, 0, 0x3FFF\n"
             "mem.range = &ram, 0x4000, 0xFFFF\n"
             "Register ula\n"
             "ula.defaultInput = 0xFF\n"
             "AddrSpace io\n"
             "io.addrMask = 0xFF\n"
             "io.range = &ula, 0xFE, 0xFE\n"
             "CpuZ80 cpu\n"
             "cpu.addrSpace = &mem\n"
             "cpu.ioAddrSpace = &io\n"
             "cpu.16bitPorts = yes\n"
             "PeriodicInt8080 frameInt = &cpu, 7, 50\n"
             "frameInt.active = yes\n"
             "EmuWindow window\n"
             "window.caption = \"ZX\"\n");
    run(3.0);
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isZ80());
    uint16_t pc = z80()->getPC();
    EXPECT_LT(pc, 0x4000); // in the ROM, waiting for a key
    d->draw();
    const DbgRegion& code = d->getLayout().code;
    std::string row = d->getRowText(code.y + d->getPcRow());
    EXPECT_EQ(row.substr(size_t(code.x + 3), 5), DebugWindow::int2Hex(pc, 4) + ":");
    uint8_t bytes[4];
    for (int i = 0; i < 4; i++)
        bytes[i] = uint8_t(rom[size_t((pc + i) & 0x3FFF)]);
    unsigned len = 0;
    STEP_FLAG flag = STEP_FLAG::NONE;
    std::string text = cpu_disassemble_z80(pc, bytes, len, flag);
    EXPECT_NE(row.find(text), std::string::npos) << row << " / " << text;
    const DbgRegion& regs = d->getLayout().registers;
    EXPECT_EQ(d->getRowText(regs.y + 5).substr(size_t(regs.x + 1), 9), "PC = " + DebugWindow::int2Hex(pc, 4));
    EXPECT_EQ(d->getRowText(regs.y + 4).substr(size_t(regs.x + 12), 10),
              "IX  = " + DebugWindow::int2Hex(z80()->getIX(), 4));
    // The dump from 0000 is the ROM.
    const DbgRegion& dump = d->getLayout().dump;
    for (int i = 0; i < dump.height - 1; i++) {
        std::string expected = DebugWindow::int2Hex(16 * i, 4) + ": ";
        for (int k = 0; k < 16; k++)
            expected += DebugWindow::int2Hex(uint8_t(rom[size_t(16 * i + k)]), 2) + (k < 15 ? " " : "");
        EXPECT_EQ(d->getRowText(dump.y + 1 + i).substr(size_t(dump.x + 3), expected.size()), expected) << i;
    }
    // A step moves the machine on by one instruction.
    key(PalKeyCode::F7);
    run();
    EXPECT_NE(z80()->getPC(), pc);
    std::filesystem::create_directories(OVRIX_TEST_OUTPUT_DIR);
    d->draw();
    EXPECT_TRUE(writePng(std::string(OVRIX_TEST_OUTPUT_DIR) + "/debugger-z80.png", d->getFrame()));
}

TEST_F(DebuggerFixture, ClicksAndTheWheelActOnTheSectionUnderThePointer)
{
    build();
    cpu()->setPC(0x0000);
    DebugWindow* d = openDebugger();
    ASSERT_NE(d, nullptr);
    d->draw();
    d->update();
    d->draw(); // the window has taken the frame's size: window and frame pixels agree
    const DbgLayout& L = d->getLayout();
    auto at = [&](int column, int row, PalMouseKey key) {
        d->mouseClick(column * 8 + 3, row * 12 + 5, key);
        d->draw();
    };

    at(L.code.x + 10, L.code.y + 3, PalMouseKey::LeftClick);
    EXPECT_EQ(d->getCodeCursor(), 3);
    at(L.code.x + 1, L.code.y + 3, PalMouseKey::LeftDoubleClick); // the mark column
    ASSERT_EQ(d->getBreakpointCount(), 1);
    EXPECT_EQ(d->getBreakpointAddr(0), d->getCodeRowAddr(3));
    at(L.code.x, L.code.y + 8, PalMouseKey::WheelDown);
    EXPECT_EQ(d->getCodeCursor(), 4);

    at(L.dump.x + 8 + 3 * 5, L.dump.y + 2, PalMouseKey::LeftClick);
    EXPECT_EQ(d->getMode(), DebugWindow::ActiveMode::Dump);
    EXPECT_EQ(d->getDumpCursor(), 0x0015);
    at(0, 0, PalMouseKey::WheelDown); // the wheel works on the focused section anywhere
    EXPECT_EQ(d->getDumpCursor(), 0x0025);
    at(L.dump.x + 8 + 3 * 5, L.dump.y + 3, PalMouseKey::LeftDoubleClick);
    EXPECT_EQ(d->getMode(), DebugWindow::ActiveMode::Input);
    at(L.code.x + 10, L.code.y + 1, PalMouseKey::LeftClick); // ignored while the line is open
    EXPECT_EQ(d->getMode(), DebugWindow::ActiveMode::Input);
    key(PalKeyCode::Esc);

    at(L.registers.x + 6, L.registers.y + 3, PalMouseKey::LeftClick);
    EXPECT_EQ(d->getMode(), DebugWindow::ActiveMode::Regs);
    EXPECT_EQ(d->getRegCursor(), 3);
    at(L.flags.x + 6, L.flags.y + 1, PalMouseKey::LeftDoubleClick);
    EXPECT_EQ(d->getFlagCursor(), 1);
    EXPECT_EQ((cpu()->getAF() >> 6) & 1, 1); // Z toggled on

    at(L.breakpoints.x + 2, L.breakpoints.y, PalMouseKey::LeftDoubleClick);
    EXPECT_EQ(d->getMode(), DebugWindow::ActiveMode::Code);
    EXPECT_EQ(d->getCodeRowAddr(d->getCodeCursor()), d->getBreakpointAddr(0));
}
