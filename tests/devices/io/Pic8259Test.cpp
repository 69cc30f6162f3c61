#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Emulation.h"
#include "core/Memory.h"
#include "core/PlatformCore.h"
#include "cpu/Cpu8080.h"
#include "devices/io/Pic8259.h"
#include "host/test/TestHost.h"

namespace {

// The machine core passes the processor's INTE output to the controller.
struct PicCore : PlatformCore {
    Pic8259* pic = nullptr;
    void inte(bool isActive) override { pic->inte(isActive); }
};

// An 8080 at 2 MHz with 64 KiB of RAM and an 8259 at ports 0 (even) and 1 (odd).
//
//   0000  main: LXI SP,8000h; LXI H,4000h (the log); the test's port writes;
//         then wait until the byte at 3000h is nonzero, EI, and loop
//   1000  vectors (interval 8, base 1000h): PUSH PSW; MVI A,level; JMP 2000h
//   2000  handler: log the level, EI, a delay, log level | 80h, the test's OCW2, return
struct PicRig {
    Ram memory{0x10000};
    Pic8259 pic;
    Cpu8080 cpu;
    PicCore core;
    uint16_t pc = 0;

    static const uint16_t LOG = 0x4000;
    static const uint16_t FLAG = 0x3000;
    static const uint16_t VECTORS = 0x1000;
    static const uint16_t HANDLER = 0x2000;

    PicRig()
    {
        core.pic = &pic;
        cpu.setFrequency(2000000);
        cpu.attachAddrSpace(&memory);
        cpu.attachIoAddrSpace(&pic);
        cpu.attachCore(&core);
        pic.attachCpu(&cpu);
    }
    void put(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            memory.writeByte(pc++, b);
    }
    void putAt(uint16_t addr, std::initializer_list<uint8_t> bytes)
    {
        pc = addr;
        put(bytes);
    }
    // Main program: the port writes (port, value), then the wait for the flag.
    void program(const std::vector<std::pair<int, uint8_t>>& writes)
    {
        pc = 0;
        put({0x31, 0x00, 0x80, 0x21, 0x00, 0x40}); // LXI SP,8000h; LXI H,4000h
        for (auto& w : writes)
            put({0x3E, w.second, 0xD3, uint8_t(w.first)}); // MVI A,v; OUT p
        uint16_t wait = pc;
        put({0x3A, 0x00, 0x30, 0xB7, 0xCA, uint8_t(wait), uint8_t(wait >> 8)}); // LDA; ORA A; JZ
        uint16_t loop = uint16_t(pc + 1);
        put({0xFB, 0xC3, uint8_t(loop), uint8_t(loop >> 8)}); // EI; JMP $
        cpu.reset();
    }
    // Logging handlers behind vectors of interval 8 at 1000h; eoi is the OCW2 they end with.
    void handlers(uint8_t eoi)
    {
        for (int level = 0; level < 8; level++)
            putAt(uint16_t(VECTORS + 8 * level), {0xF5, 0x3E, uint8_t(level), 0xC3, 0x00, 0x20});
        putAt(HANDLER, {0xC5, 0x4F, 0x77, 0x23, 0xFB, // PUSH B; MOV C,A; MOV M,A; INX H; EI
                        0x06, 0x20,                   // MVI B,20h
                        0x05, 0xC2, 0x07, 0x20,       // DCR B; JNZ $-1
                        0x79, 0xF6, 0x80, 0x77, 0x23, // MOV A,C; ORI 80h; MOV M,A; INX H
                        0x3E, eoi, 0xD3, 0x00,        // MVI A,eoi; OUT 0
                        0xC1, 0xF1, 0xC9});           // POP B; POP PSW; RET
    }
    void run(int states) { g_emulation->exec(uint64_t(states) * uint64_t(cpu.getKDiv())); }
    void enable()
    {
        memory.writeByte(FLAG, 1);
        run(400);
    }
    std::string log()
    {
        std::string out;
        char buf[4];
        for (uint16_t a = LOG; memory.readByte(a) != 0xFF && a < LOG + 64; a++) {
            snprintf(buf, sizeof buf, "%02X ", memory.readByte(a));
            out += buf;
        }
        return out;
    }
    void clearLog()
    {
        for (int i = 0; i < 64; i++)
            memory.writeByte(LOG + i, 0xFF);
    }
    // Runs until the log holds n entries (or 20000 states have passed).
    void runUntilLogged(size_t n)
    {
        for (int i = 0; i < 2000 && log().size() < n * 3; i++)
            run(10);
    }
};

struct PicFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    void SetUp() override
    {
        TestHost::reset();
        emulation = new Emulation;
        emulation->setFrequency(2000000);
    }
    void TearDown() override { delete emulation; }
};

// ICW1 0x12: edge, interval 8, single, no ICW4; ICW2 0x10: vectors at 1000h.
const std::vector<std::pair<int, uint8_t>> INIT_NESTED = {{0, 0x12}, {1, 0x10}};

} // namespace

TEST_F(PicFixture, InitialisationSequencesGiveTheCallAddresses)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> icws; // ICW1 at the even port, the rest at the odd one
        uint16_t base;
        int interval;
        uint8_t isrAfter; // 0 with automatic EOI
    };
    const Row rows[] = {
        {"interval 4, single", {0x16, 0xE0}, 0xE000, 4, 0xFF},
        {"interval 4, A7-A5 from ICW1", {0x56, 0xE0}, 0xE040, 4, 0xFF},
        {"interval 8, single", {0x12, 0x38}, 0x3800, 8, 0xFF},
        {"interval 8, A7-A6 from ICW1, A5 from the level", {0xF2, 0x38}, 0x38C0, 8, 0xFF},
        {"cascaded: ICW3 is read and ignored", {0x10, 0x20, 0x00}, 0x2000, 8, 0xFF},
        {"single with ICW4 (AEOI): no ICW3, then ICW4", {0x17, 0x20, 0x02}, 0x2000, 4, 0x00},
        {"cascaded with ICW4 (AEOI)", {0x11, 0x20, 0x00, 0x02}, 0x2000, 8, 0x00},
    };
    for (const Row& row : rows) {
        PicRig rig;
        std::vector<std::pair<int, uint8_t>> writes;
        for (size_t i = 0; i < row.icws.size(); i++)
            writes.push_back({i == 0 ? 0 : 1, row.icws[i]});
        rig.program(writes);
        // Each vector: EI; JMP $. From 7 down, every level outranks the ones in service.
        for (int level = 0; level < 8; level++) {
            uint16_t v = uint16_t(row.base + row.interval * level);
            rig.putAt(v, {0xFB, 0xC3, uint8_t(v + 1), uint8_t((v + 1) >> 8)});
        }
        rig.enable();
        for (int level = 7; level >= 0; level--) {
            rig.pic.irq(level, true);
            EXPECT_EQ(rig.cpu.getPC(), row.base + row.interval * level) << row.name << ", level " << level;
            rig.run(50);
        }
        EXPECT_EQ(rig.pic.getIsr(), row.isrAfter) << row.name;
        EXPECT_EQ(rig.pic.getImr(), 0x00) << row.name; // no init word taken as OCW1
    }
}

TEST_F(PicFixture, FullyNestedHigherLevelsInterruptLowerOnesWait)
{
    PicRig rig;
    rig.program(INIT_NESTED);
    rig.handlers(0x20); // non-specific EOI
    rig.clearLog();
    rig.enable();
    rig.pic.irq(2, true);
    rig.runUntilLogged(1);
    rig.pic.irq(5, true); // lower: waits for the end of 2
    rig.run(60);
    rig.pic.irq(1, true); // higher: interrupts 2
    rig.runUntilLogged(6);
    rig.run(100);
    EXPECT_EQ(rig.log(), "02 01 81 82 05 85 ");
    EXPECT_EQ(rig.pic.getIsr(), 0);
}

TEST_F(PicFixture, RequestsWaitWhileTheProcessorHasInterruptsOff)
{
    PicRig rig;
    rig.program(INIT_NESTED);
    rig.handlers(0x20);
    rig.clearLog();
    rig.run(200); // initialised, interrupts still off
    for (int level : {5, 3, 1})
        rig.pic.irq(level, true);
    rig.run(200);
    EXPECT_EQ(rig.pic.getIrr(), 0x2A);
    EXPECT_EQ(rig.pic.getIsr(), 0x00); // nothing taken, nothing left in service
    // Told interrupts are on while the processor still has them off: still nothing.
    rig.pic.inte(true);
    EXPECT_EQ(rig.pic.getIsr(), 0x00);
    rig.enable();
    rig.runUntilLogged(6);
    EXPECT_EQ(rig.log(), "01 81 03 83 05 85 ");
}

TEST_F(PicFixture, SetPriorityMakesTheNamedLevelTheLowest)
{
    PicRig rig;
    std::vector<std::pair<int, uint8_t>> writes = INIT_NESTED;
    writes.push_back({0, 0xC4}); // set priority: 4 lowest, 5 highest
    rig.program(writes);
    rig.handlers(0x20);
    rig.clearLog();
    rig.run(200);
    for (int level : {1, 3, 5, 7})
        rig.pic.irq(level, true);
    rig.enable();
    rig.runUntilLogged(8);
    EXPECT_EQ(rig.log(), "05 85 07 87 01 81 03 83 ");
}

TEST_F(PicFixture, RotatingEoiMakesTheServedLevelTheLowest)
{
    struct Row {
        const char* name;
        uint8_t eoi;
        const char* expected;
        uint8_t ocw2AtInit; // 40h: no operation
    };
    const Row rows[] = {
        {"non-specific EOI: 0 interrupts 3", 0x20, "01 81 03 00 80 83 ", 0x40},
        {"rotate on non-specific EOI: 0 now ranks below 3", 0xA0, "01 81 03 83 00 80 ", 0x40},
        {"rotation in automatic EOI mode leaves ordinary EOIs alone", 0x20, "01 81 03 00 80 83 ", 0x80},
    };
    for (const Row& row : rows) {
        PicRig rig;
        std::vector<std::pair<int, uint8_t>> writes = INIT_NESTED;
        writes.push_back({0, row.ocw2AtInit});
        rig.program(writes);
        rig.handlers(row.eoi);
        rig.clearLog();
        rig.run(200);
        rig.pic.irq(1, true);
        rig.pic.irq(3, true);
        rig.enable();
        rig.runUntilLogged(3); // 3 is in service
        rig.pic.irq(0, true);
        rig.runUntilLogged(6);
        EXPECT_EQ(rig.log(), row.expected) << row.name;
    }
}

TEST_F(PicFixture, AutomaticEoiLeavesNothingInService)
{
    // Single, ICW4 with AEOI; the handlers end with a no-op OCW2. With nothing in
    // service, the lower level 5 interrupts the handler of 2.
    PicRig rig;
    rig.program({{0, 0x13}, {1, 0x10}, {1, 0x02}});
    rig.handlers(0x40);
    rig.clearLog();
    rig.enable();
    rig.pic.irq(2, true);
    rig.runUntilLogged(1);
    EXPECT_EQ(rig.pic.getIsr(), 0);
    rig.pic.irq(5, true);
    rig.runUntilLogged(4);
    EXPECT_EQ(rig.log(), "02 05 85 82 ");
    EXPECT_EQ(rig.pic.getImr(), 0x00); // ICW4 was not taken as OCW1
}

TEST_F(PicFixture, RotateOnAutomaticEoiReordersWaitingRequests)
{
    // AEOI with rotation: after 2 is served, 3 has the highest priority, so of 1 and 3
    // waiting while interrupts are off, 3 goes first. Without rotation 1 does.
    for (bool rotate : {false, true}) {
        PicRig rig;
        rig.program({{0, 0x13}, {1, 0x10}, {1, 0x02}, {0, uint8_t(rotate ? 0x80 : 0x00)}});
        rig.handlers(0x40);
        rig.clearLog();
        rig.enable();
        rig.pic.irq(2, true);
        rig.runUntilLogged(2);
        rig.run(100); // back in the main loop
        // The handler of 2 re-enabled interrupts: mask everything, raise 1 and 3, unmask.
        rig.pic.writeByte(1, 0xFF);
        rig.pic.irq(1, true);
        rig.pic.irq(3, true);
        rig.pic.writeByte(1, 0x00);
        rig.runUntilLogged(6);
        EXPECT_EQ(rig.log(), rotate ? "02 82 03 01 81 83 " : "02 82 01 03 83 81 ") << rotate;
    }
}

TEST_F(PicFixture, MaskedRequestsWaitAndComeWhenUnmasked)
{
    PicRig rig;
    std::vector<std::pair<int, uint8_t>> writes = INIT_NESTED;
    writes.push_back({1, 0x08}); // OCW1: mask level 3
    rig.program(writes);
    rig.handlers(0x20);
    rig.clearLog();
    rig.enable();
    rig.pic.irq(3, true);
    rig.run(2000);
    EXPECT_EQ(rig.log(), "");
    EXPECT_EQ(rig.pic.getIrr(), 0x08);
    rig.pic.writeByte(1, 0x00);
    rig.runUntilLogged(2);
    EXPECT_EQ(rig.log(), "03 83 ");
}

TEST_F(PicFixture, EdgeAndLevelTriggering)
{
    struct Row {
        const char* name;
        uint8_t icw1;
        const char* expectedHeld; // line 4 held high over three handler runs
    };
    const Row rows[] = {
        {"edge: a line held high requests once", 0x12, "04 84 "},
        {"level: a line held high requests again after its EOI", 0x1A, "04 84 04 84 04 84 "},
    };
    for (const Row& row : rows) {
        PicRig rig;
        rig.program({{0, row.icw1}, {1, 0x10}});
        rig.handlers(0x20);
        rig.clearLog();
        rig.enable();
        rig.pic.irq(4, true);
        rig.runUntilLogged(6);
        std::string held = rig.log();
        held.resize(std::string(row.expectedHeld).size());
        EXPECT_EQ(held, row.expectedHeld) << row.name;
        // Dropping the line ends it; raising it again is a new request in both modes.
        rig.pic.irq(4, false);
        rig.run(4000);
        std::string before = rig.log();
        rig.pic.irq(4, true);
        rig.pic.irq(4, false);
        rig.runUntilLogged(before.size() / 3 + 2);
        EXPECT_EQ(rig.log(), before + "04 84 ") << row.name;
    }
}

TEST_F(PicFixture, PollTakesTheHighestRequestIntoService)
{
    PicRig rig;
    rig.program(INIT_NESTED);
    rig.run(200); // interrupts off: the program polls instead
    rig.pic.irq(6, true);
    rig.pic.irq(3, true);
    rig.pc = 0x0100;
    // MVI A,0Ch; OUT 0 (poll); IN 0; STA 5000h; IN 0; STA 5001h; JMP $
    rig.put({0x3E, 0x0C, 0xD3, 0x00, 0xDB, 0x00, 0x32, 0x00, 0x50, 0xDB, 0x00, 0x32, 0x01, 0x50, 0xC3, 0x0E, 0x01});
    rig.cpu.setPC(0x0100);
    rig.run(200);
    EXPECT_EQ(rig.memory.readByte(0x5000), 0x83);
    EXPECT_EQ(rig.memory.readByte(0x5001), 0x40); // after the poll, the IRR again: 6 waits
    EXPECT_EQ(rig.pic.getIsr(), 0x08);
    EXPECT_EQ(rig.pic.getIrr(), 0x40);
    // A second poll: 6 ranks below 3 in service, so no request is answered.
    rig.pic.writeByte(0, 0x0C);
    EXPECT_EQ(rig.pic.readByte(0), 0x00);
    rig.pic.writeByte(0, 0x0B); // read ISR
    EXPECT_EQ(rig.pic.readByte(0), 0x08);
}

TEST_F(PicFixture, SpecialMaskModeCallsTheVectorOfTheAcceptedLevel)
{
    PicRig rig;
    rig.program(INIT_NESTED);
    // Vector 2: EI; mask itself (MVI A,04h; OUT 1), enter special mask mode (MVI A,68h;
    // OUT 0) and stay (JMP $). Vector 5: EI; JMP $.
    rig.putAt(0x1010, {0xFB, 0x3E, 0x04, 0xD3, 0x01, 0xC3, 0x00, 0x11});
    rig.putAt(0x1100, {0x3E, 0x68, 0xD3, 0x00, 0xC3, 0x04, 0x11});
    rig.putAt(0x1028, {0xFB, 0xC3, 0x29, 0x10}); // vector 5: EI; JMP $
    rig.enable();
    rig.pic.irq(2, true);
    rig.run(200);
    EXPECT_EQ(rig.pic.getIsr(), 0x04);
    rig.pic.irq(5, true);
    EXPECT_EQ(rig.cpu.getPC(), 0x1028); // 5's own vector, not that of 2 in service
    EXPECT_EQ(rig.pic.getIsr(), 0x24);
    // Leaving special mask mode: 2 in service holds back 7 again.
    rig.pic.writeByte(0, 0x48);
    rig.pic.writeByte(0, 0x65); // specific EOI for 5
    rig.run(50);
    rig.pic.irq(7, true);
    EXPECT_EQ(rig.pic.getIsr(), 0x04);
    EXPECT_EQ(rig.pic.getIrr(), 0x80);
}

TEST_F(PicFixture, DebugInfoAndProperties)
{
    Pic8259 pic;
    pic.setName("pic");
    pic.writeByte(0, 0x12);
    pic.writeByte(1, 0x10);
    pic.writeByte(1, 0xA5);
    pic.irq(1, true);
    EXPECT_EQ(pic.getDebugInfo(), "PIC i8259:\nIRR 00000010\nIMR 10100101\nISR 00000000\n");
    EXPECT_EQ(pic.readByte(1), 0xA5);
    // ICW1 also returns the register read to the IRR and leaves special mask mode.
    pic.writeByte(0, 0x0B);
    EXPECT_EQ(pic.readByte(0), 0x00);
    pic.writeByte(0, 0x12);
    pic.writeByte(1, 0x10);
    pic.irq(1, false);
    pic.irq(1, true);
    EXPECT_EQ(pic.readByte(0), 0x02);
    EXPECT_TRUE(pic.setProperty("addrSpace", EmuValuesList("anything")));
    EXPECT_FALSE(pic.setProperty("cpu", EmuValuesList("nothing")));
}
