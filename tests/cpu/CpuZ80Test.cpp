// Z80 core: reset, timing of taken and not-taken branches, ports, interrupts and EI,
// HALT, the undocumented behaviour of the chip (dropped prefixes, ED duplicates, DD CB
// register forms, MEMPTR, the Q latch, block I/O flags and timing) and the opcode fetch
// that an address decoder can see.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/AddrSpace.h"
#include "core/Memory.h"
#include "core/PlatformCore.h"
#include "core/CpuWaits.h"
#include "cpu/CpuZ80.h"
#include "tests/support/EmulationFixture.h"

namespace {

// 64 KiB that records, for every read, whether it was an opcode fetch (M1).
struct M1Memory : AddressableDevice {
    explicit M1Memory(CpuZ80* cpu) : cpu(cpu) {}
    uint8_t readByte(int addr) override
    {
        reads.push_back({addr, cpu->getM1()});
        return bytes[addr & 0xFFFF];
    }
    void writeByte(int addr, uint8_t value) override { bytes[addr & 0xFFFF] = value; }
    CpuZ80* cpu;
    uint8_t bytes[0x10000] = {};
    std::vector<std::pair<int, bool>> reads;
};

// Records port accesses; reads answer 0x5A.
struct Ports : AddressableDevice {
    uint8_t readByte(int addr) override
    {
        reads.push_back(addr);
        return 0x5A;
    }
    void writeByte(int addr, uint8_t value) override { writes.push_back({addr, value}); }
    std::vector<int> reads;
    std::vector<std::pair<int, uint8_t>> writes;
};

// Records each INTE report with whether the processor would take an interrupt then.
struct InteCore : PlatformCore {
    explicit InteCore(CpuZ80* cpu) : cpu(cpu) {}
    void inte(bool isActive) override { reports.push_back({isActive, cpu->getInte()}); }
    CpuZ80* cpu;
    std::vector<std::pair<bool, bool>> reports;
};

struct CpuZ80Fixture : EmulationFixture {
    CpuZ80 cpu;
    M1Memory memory{&cpu};
    Ports ports;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        cpu.attachAddrSpace(&memory);
        cpu.attachIoAddrSpace(&ports);
        cpu.suspend();
        cpu.reset();
    }
    void load(uint16_t addr, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            memory.bytes[addr++] = b;
    }
    // One operate(); returns its T-states.
    int step()
    {
        uint64_t before = cpu.getClock();
        cpu.operate();
        return int((cpu.getClock() - before) / uint64_t(cpu.getKDiv()));
    }
};

TEST_F(CpuZ80Fixture, ResetClearsTheRegisterFile)
{
    cpu.setAF(0x1234);
    cpu.setAF2(0x1111);
    cpu.setIX(0x2222);
    cpu.setR(0x85);
    cpu.setIM(2);
    cpu.reset();
    for (unsigned v : {unsigned(cpu.getAF()), unsigned(cpu.getBC()), unsigned(cpu.getDE()), unsigned(cpu.getHL()),
                       unsigned(cpu.getAF2()), unsigned(cpu.getBC2()), unsigned(cpu.getDE2()), unsigned(cpu.getHL2()),
                       unsigned(cpu.getIX()), unsigned(cpu.getIY()), unsigned(cpu.getSP()), unsigned(cpu.getI()),
                       unsigned(cpu.getR()), unsigned(cpu.getIM())})
        EXPECT_EQ(v, 0u);
}

TEST_F(CpuZ80Fixture, TakenAndNotTakenBranches)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint16_t af, bc;
        int clocks;
    };
    const Case cases[] = {
        {"JR NZ taken", {0x20, 0x10}, 0x0000, 0, 12},   {"JR NZ not taken", {0x20, 0x10}, 0x0040, 0, 7},
        {"DJNZ taken", {0x10, 0x10}, 0, 0x0200, 13},    {"DJNZ not taken", {0x10, 0x10}, 0, 0x0100, 8},
        {"RET C taken", {0xD8}, 0x0001, 0, 11},         {"RET C not taken", {0xD8}, 0x0000, 0, 5},
        {"CALL Z taken", {0xCC, 0, 0x80}, 0x0040, 0, 17}, {"CALL Z not taken", {0xCC, 0, 0x80}, 0x0000, 0, 10},
    };
    for (const Case& c : cases) {
        cpu.reset();
        cpu.setSP(0x9000);
        for (size_t i = 0; i < c.code.size(); i++)
            memory.bytes[i] = c.code[i];
        cpu.setAF(c.af);
        cpu.setBC(c.bc);
        EXPECT_EQ(step(), c.clocks) << c.name;
    }
}

TEST_F(CpuZ80Fixture, PortNumbersWithAndWithout16BitPorts)
{
    load(0, {0xDB, 0xFE, 0xED, 0xAB});
    for (const char* wide : {"no", "yes"}) {
        ASSERT_TRUE(cpu.setProperty("16bitPorts", EmuValuesList(wide)));
        ports.reads.clear();
        ports.writes.clear();
        cpu.reset();
        cpu.setAF(0x7F00);
        cpu.setBC(0x0510);
        cpu.setHL(0x4000);
        memory.bytes[0x4000] = 0x99;
        step();
        step();
        bool on = wide[0] == 'y';
        EXPECT_EQ(ports.reads, std::vector<int>{on ? 0x7FFE : 0xFE}) << wide;
        // OUTD: B counts down before the port is formed.
        EXPECT_EQ(ports.writes, (std::vector<std::pair<int, uint8_t>>{{on ? 0x0410 : 0x10, 0x99}})) << wide;
        EXPECT_EQ(cpu.getBC(), 0x0410);
    }
    EXPECT_FALSE(cpu.setProperty("16bitPorts", EmuValuesList("maybe")));
}

TEST_F(CpuZ80Fixture, Mode2VectorHasLowByteFF)
{
    load(0, {0xFB, 0x00, 0x00});
    load(0x39FF, {0x34, 0x12});
    cpu.setSP(0x8000);
    cpu.setI(0x39);
    cpu.setIM(2);
    step(); // EI
    step(); // the instruction behind it
    uint64_t before = cpu.getClock();
    cpu.intRst(7);
    EXPECT_EQ(cpu.getPC(), 0x1234);
    EXPECT_EQ(cpu.getClock() - before, 19u * uint64_t(cpu.getKDiv()));
    EXPECT_EQ(memory.bytes[0x7FFE], 0x02); // the pushed PC
    EXPECT_EQ(memory.bytes[0x7FFF], 0x00);
}

TEST_F(CpuZ80Fixture, InterruptsLeaveHalt)
{
    load(0x100, {0x76});
    struct Case {
        bool call;
        uint16_t target;
    };
    for (Case c : {Case{false, 0x38}, Case{true, 0x1234}}) {
        cpu.reset();
        cpu.setPC(0x100);
        cpu.setSP(0x8000);
        cpu.setIFF(true);
        cpu.setIM(1);
        EXPECT_EQ(step(), 4);
        EXPECT_EQ(step(), 4);
        EXPECT_TRUE(cpu.isHalted());
        EXPECT_EQ(cpu.getPC(), 0x100);
        uint64_t clock = cpu.getClock();
        if (c.call)
            cpu.intCall(c.target);
        else
            cpu.intRst(7);
        EXPECT_EQ(cpu.getPC(), c.target);
        EXPECT_EQ(memory.bytes[0x7FFE] | memory.bytes[0x7FFF] << 8, 0x101); // behind the HALT
        // intRst keeps the processor's clock; intCall restarts it from the current time.
        uint64_t base = c.call ? emulation->getCurClock() : clock;
        EXPECT_EQ(cpu.getClock(), base + uint64_t(cpu.getKDiv()) * (c.call ? 19 : 13));
        EXPECT_FALSE(cpu.isHalted());
    }
}

TEST_F(CpuZ80Fixture, EiTakesEffectAfterTheNextInstructionAndDiCancelsIt)
{
    InteCore core(&cpu);
    cpu.attachCore(&core);
    cpu.setSP(0x8000);
    cpu.setIM(1);
    load(0, {0xFB, 0xED, 0x5F, 0x00, 0xFB, 0xF3, 0x00, 0x00});
    step(); // EI
    EXPECT_FALSE(cpu.getInte());
    cpu.intRst(7);
    EXPECT_EQ(cpu.getPC(), 1) << "accepted during the EI delay";
    step(); // LD A,R: IFF2 is already set
    EXPECT_TRUE(cpu.getAF() & 0x04);
    EXPECT_TRUE(cpu.getInte());
    // Every INTE report agrees with whether an interrupt would be taken then.
    ASSERT_FALSE(core.reports.empty());
    for (const auto& report : core.reports)
        EXPECT_EQ(report.first, report.second);
    EXPECT_EQ(core.reports.back(), (std::pair<bool, bool>{true, true}));

    // EI with interrupts on: refused for the next instruction, and the core hears so.
    core.reports.clear();
    cpu.setPC(4);
    step(); // EI
    EXPECT_FALSE(cpu.getInte());
    EXPECT_EQ(core.reports, (std::vector<std::pair<bool, bool>>{{false, false}}));

    cpu.setPC(4);
    cpu.setIFF(false);
    step(); // EI
    step(); // DI
    step();
    step();
    EXPECT_FALSE(cpu.getInte());
    cpu.intRst(7);
    EXPECT_EQ(cpu.getPC(), 8) << "EI then DI must leave interrupts disabled";
}

TEST_F(CpuZ80Fixture, EdCodesWithoutAnInstructionOfTheirOwnRunAsTheChipDoes)
{
    struct Case {
        const char* name;
        uint8_t op;
        int imIn;
        int clocks;
        uint16_t pcOut;
        uint8_t aOut;
        int imOut, iffOut;
    };
    // A = 1, IFF2 alone set, a return address 0x1234 on the stack.
    const Case cases[] = {
        {"ED 77 is a no-op, not LD (HL),A", 0x77, 1, 8, 2, 0x01, 1, 2},
        {"ED 7F is a no-op", 0x7F, 1, 8, 2, 0x01, 1, 2},
        {"ED 00 is a no-op", 0x00, 1, 8, 2, 0x01, 1, 2},
        {"ED 4C is NEG", 0x4C, 1, 8, 2, 0xFF, 1, 2},
        {"ED 7C is NEG", 0x7C, 1, 8, 2, 0xFF, 1, 2},
        {"ED 55 is RETN", 0x55, 1, 14, 0x1234, 0x01, 1, 3},
        {"ED 7D is RETN", 0x7D, 1, 14, 0x1234, 0x01, 1, 3},
        {"ED 66 is IM 0", 0x66, 1, 8, 2, 0x01, 0, 2},
        {"ED 6E is IM 0", 0x6E, 2, 8, 2, 0x01, 0, 2},
        {"ED 76 is IM 1", 0x76, 2, 8, 2, 0x01, 1, 2},
        {"ED 7E is IM 2", 0x7E, 0, 8, 2, 0x01, 2, 2},
    };
    for (const Case& c : cases) {
        cpu.reset();
        std::fill(std::begin(memory.bytes), std::end(memory.bytes), 0);
        load(0, {0xED, c.op});
        load(0x8000, {0x34, 0x12});
        cpu.setSP(0x8000);
        cpu.setAF(0x0100);
        cpu.setHL(0x4000);
        cpu.setIM(c.imIn);
        cpu.setIFF1IFF2(false, true);
        EXPECT_EQ(step(), c.clocks) << c.name;
        EXPECT_EQ(cpu.getPC(), c.pcOut) << c.name;
        EXPECT_EQ(cpu.getAF() >> 8, c.aOut) << c.name;
        EXPECT_EQ(cpu.getIM(), c.imOut) << c.name;
        EXPECT_EQ(cpu.getIFF(), c.iffOut) << c.name;
        EXPECT_EQ(cpu.getR(), 2) << c.name;
        EXPECT_EQ(memory.bytes[0x4000], 0) << c.name;
    }
}

TEST_F(CpuZ80Fixture, IndexedCbFormsActOnMemoryAndCopyTheResultToTheRegister)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint8_t memOut, bOut, aOut, fOut;
        int clocks;
    };
    // IX = IY = 0x27FB, so (IX+5) is 0x2800 and holds 0x81; B = 0x55, A = 0, F = 0.
    const Case cases[] = {
        {"RLC (IX+5),B", {0xDD, 0xCB, 0x05, 0x00}, 0x03, 0x03, 0x00, 0x05, 23},
        {"RLC (IX+5)", {0xDD, 0xCB, 0x05, 0x06}, 0x03, 0x55, 0x00, 0x05, 23},
        {"RES 0,(IY+5),A", {0xFD, 0xCB, 0x05, 0x87}, 0x80, 0x55, 0x80, 0x00, 23},
        {"SET 7,(IX+5),A", {0xDD, 0xCB, 0x05, 0xFF}, 0x81, 0x55, 0x81, 0x00, 23},
        // BIT tests memory whatever the register code; X and Y from the high byte of IX+d.
        {"BIT 7,(IX+5) with register code 0", {0xDD, 0xCB, 0x05, 0x78}, 0x81, 0x55, 0x00, 0xB8, 20},
        {"BIT 1,(IY+5)", {0xFD, 0xCB, 0x05, 0x4E}, 0x81, 0x55, 0x00, 0x7C, 20},
    };
    for (const Case& c : cases) {
        cpu.reset();
        std::copy(c.code.begin(), c.code.end(), memory.bytes);
        memory.bytes[0x2800] = 0x81;
        cpu.setIX(0x27FB);
        cpu.setIY(0x27FB);
        cpu.setBC(0x5500);
        EXPECT_EQ(step(), c.clocks) << c.name;
        EXPECT_EQ(memory.bytes[0x2800], c.memOut) << c.name;
        EXPECT_EQ(cpu.getBC() >> 8, c.bOut) << c.name;
        EXPECT_EQ(cpu.getAF(), c.aOut << 8 | c.fOut) << c.name;
        EXPECT_EQ(cpu.getR(), 2) << c.name << ": two M1 cycles, DD and CB";
        EXPECT_EQ(cpu.getWZ(), 0x2800) << c.name;
    }
}

TEST_F(CpuZ80Fixture, MemptrAsEachInstructionLeavesIt)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint16_t wz;
    };
    // A = 0x12, BC = 0x1FFF, DE = 0x3456, HL = 0x4000, IX = 0x5000, SP = 0x8000 holding
    // 0x5678, MEMPTR 0x0100 before.
    const Case cases[] = {
        {"LD A,(nn)", {0x3A, 0x34, 0x12}, 0x1235},
        {"LD (nn),A: A over the low byte of nn + 1", {0x32, 0xFF, 0x12}, 0x1200},
        {"LD A,(BC)", {0x0A}, 0x2000},
        {"LD (DE),A", {0x12}, 0x1257},
        {"LD HL,(nn)", {0x2A, 0x00, 0x60}, 0x6001},
        {"LD (nn),DE", {0xED, 0x53, 0xFF, 0xFF}, 0x0000},
        {"ADD HL,DE", {0x19}, 0x4001},
        {"SBC HL,BC", {0xED, 0x42}, 0x4001},
        {"ADD IX,BC", {0xDD, 0x09}, 0x5001},
        {"JP nn", {0xC3, 0x34, 0x12}, 0x1234},
        {"JP NZ,nn not taken", {0x3C, 0xC2, 0x34, 0x12}, 0x1234},
        {"CALL nn", {0xCD, 0x00, 0x30}, 0x3000},
        {"JR d", {0x18, 0x10}, 0x0012},
        {"JR NZ,d not taken", {0x3C, 0x20, 0x10}, 0x0100},
        {"RET", {0xC9}, 0x5678},
        {"RST 38", {0xFF}, 0x0038},
        {"JP (HL) keeps it", {0xE9}, 0x0100},
        {"IN A,(n): A and n, plus 1", {0xDB, 0xFF}, 0x1300},
        {"OUT (n),A: A over the low byte of n + 1", {0xD3, 0xFF}, 0x1200},
        {"IN B,(C)", {0xED, 0x40}, 0x2000},
        {"OUT (C),A", {0xED, 0x79}, 0x2000},
        {"EX (SP),HL", {0xE3}, 0x5678},
        {"LD A,(IX-1)", {0xDD, 0x7E, 0xFF}, 0x4FFF},
        {"RLD", {0xED, 0x6F}, 0x4001},
        {"CPI", {0xED, 0xA1}, 0x0101},
        {"CPD", {0xED, 0xA9}, 0x00FF},
        {"LDIR going on: behind its ED byte", {0xED, 0xB0}, 0x0001},
        {"LDI", {0xED, 0xA0}, 0x0100},
        {"INI: BC before, plus 1", {0xED, 0xA2}, 0x2000},
        {"OUTD: BC after, minus 1", {0xED, 0xAB}, 0x1EFE},
    };
    for (const Case& c : cases) {
        cpu.reset();
        std::fill(std::begin(memory.bytes), std::end(memory.bytes), 0);
        std::copy(c.code.begin(), c.code.end(), memory.bytes);
        load(0x8000, {0x78, 0x56});
        cpu.setAF(0x1200);
        cpu.setBC(0x1FFF);
        cpu.setDE(0x3456);
        cpu.setHL(0x4000);
        cpu.setIX(0x5000);
        cpu.setSP(0x8000);
        cpu.setWZ(0x0100);
        bool leadingIncA = c.code[0] == 0x3C;
        if (leadingIncA)
            cpu.setAF(0xFF00); // INC A gives 0: Z set, so NZ is not taken
        step();
        if (leadingIncA)
            step();
        EXPECT_EQ(cpu.getWZ(), c.wz) << c.name;
    }

    // An accepted interrupt leaves MEMPTR at its target.
    cpu.reset();
    cpu.setSP(0x8000);
    cpu.setIFF(true);
    cpu.setIM(1);
    cpu.intRst(7);
    EXPECT_EQ(cpu.getWZ(), 0x0038);
}

TEST_F(CpuZ80Fixture, BitOfMemoryTakesXAndYFromMemptr)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint8_t fOut;
    };
    // HL = 0x4000 holding 0xFF (bits 3 and 5 set): X and Y never come from the byte.
    const Case cases[] = {
        {"LD A,(2834h) then BIT 0,(HL): from 0x28", {0x3A, 0x34, 0x28, 0xCB, 0x46}, 0x38},
        {"LD A,(0034h) then BIT 0,(HL): from 0x00", {0x3A, 0x34, 0x00, 0xCB, 0x46}, 0x10},
        {"BIT 0,(IX+8) with IX 0x27F8: from 0x28", {0xDD, 0xCB, 0x08, 0x46}, 0x38},
        {"BIT 0,A with A 0xFF: from A", {0x3E, 0xFF, 0xCB, 0x47}, 0x38},
    };
    for (const Case& c : cases) {
        cpu.reset();
        std::fill(std::begin(memory.bytes), std::end(memory.bytes), 0);
        std::copy(c.code.begin(), c.code.end(), memory.bytes);
        memory.bytes[0x4000] = 0xFF;
        memory.bytes[0x2800] = 0xFF;
        cpu.setHL(0x4000);
        cpu.setIX(0x27F8);
        while (cpu.getPC() < c.code.size())
            step();
        EXPECT_EQ(cpu.getAF() & 0xFF, c.fOut) << c.name;
    }
}

TEST_F(CpuZ80Fixture, ScfAndCcfTakeXAndYFromTheQLatch)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint8_t fOut;
    };
    // A = 0 throughout; CP 28h leaves X and Y set in F (from its operand) but not in A.
    const Case cases[] = {
        {"CP 28h, SCF: the flags were just computed, X and Y from A", {0xFE, 0x28, 0x37}, 0x81},
        {"CP 28h, NOP, SCF: F left alone, X and Y from A OR F", {0xFE, 0x28, 0x00, 0x37}, 0xA9},
        {"CP 28h, CCF", {0xFE, 0x28, 0x3F}, 0x90},
        {"CP 28h, LD B,A, CCF", {0xFE, 0x28, 0x47, 0x3F}, 0xB8},
        {"POP AF moves F without computing it", {0xF1, 0x37}, 0x29},
        {"SCF computes the flags for the next SCF", {0xF1, 0x37, 0x37}, 0x01},
    };
    for (const Case& c : cases) {
        cpu.reset();
        std::fill(std::begin(memory.bytes), std::end(memory.bytes), 0);
        std::copy(c.code.begin(), c.code.end(), memory.bytes);
        load(0x8000, {0x28, 0x00}); // F = 0x28, A = 0 for POP AF
        cpu.setSP(0x8000);
        while (cpu.getPC() < c.code.size())
            step();
        EXPECT_EQ(cpu.getAF(), c.fOut) << c.name;
    }
}

TEST_F(CpuZ80Fixture, BlockIoSetsEveryFlag)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint16_t bcIn, hlIn;
        uint8_t memIn;
        uint16_t afOut, bcOut;
    };
    // The port reads 0x5A.
    const Case cases[] = {
        // k = 0x5A + (C + 1) & 0xFF = 0x5A: no carry; B = 0; P of 2 XOR 0 odd.
        {"INI", {0xED, 0xA2}, 0x01FF, 0x4000, 0, 0x0040, 0x00FF},
        // k = 0x5A + 0xFE = 0x158: H and C; B = 0x0F gives X; P of 0 XOR 0x0F even.
        {"IND", {0xED, 0xAA}, 0x10FF, 0x4000, 0, 0x001D, 0x0FFF},
        // The byte's bit 7 gives N; k = 0x80 + L after the step (0x00).
        {"OUTI", {0xED, 0xA3}, 0x0210, 0x40FF, 0x80, 0x0002, 0x0110},
        // k = 0xF0 + L after the step (0xFE) = 0x1EE: H and C; B = 0x80 gives S; P of 6 XOR 0x80 odd.
        {"OUTD", {0xED, 0xAB}, 0x8110, 0x40FF, 0xF0, 0x0093, 0x8010},
    };
    for (const Case& c : cases) {
        cpu.reset();
        std::copy(c.code.begin(), c.code.end(), memory.bytes);
        memory.bytes[c.hlIn] = c.memIn;
        cpu.setBC(c.bcIn);
        cpu.setHL(c.hlIn);
        EXPECT_EQ(step(), 16) << c.name;
        EXPECT_EQ(cpu.getAF(), c.afOut) << c.name;
        EXPECT_EQ(cpu.getBC(), c.bcOut) << c.name;
    }
}

// Records the processor's clock (in T-states) at each port write.
struct TimedPorts : AddressableDevice {
    explicit TimedPorts(CpuZ80* cpu) : cpu(cpu) {}
    void writeByte(int, uint8_t value) override
    {
        writes.push_back({int(cpu->getClock() / uint64_t(cpu->getKDiv())), value});
    }
    CpuZ80* cpu;
    std::vector<std::pair<int, uint8_t>> writes;
};

TEST_F(CpuZ80Fixture, OtirSendsOneByteAStepAndTakesAnInterruptBetweenBytes)
{
    TimedPorts timed(&cpu);
    cpu.attachIoAddrSpace(&timed);
    load(0x100, {0xED, 0xB3});
    load(0x4000, {0x11, 0x22, 0x33});
    cpu.setPC(0x100);
    cpu.setSP(0x8000);
    cpu.setBC(0x0310);
    cpu.setHL(0x4000);
    cpu.setIM(1);
    cpu.setIFF(true);
    int start = int(cpu.getClock() / uint64_t(cpu.getKDiv()));

    EXPECT_EQ(step(), 21);
    EXPECT_EQ(cpu.getPC(), 0x100) << "held on the instruction while it repeats";
    // An interrupt between two bytes returns to the OTIR, which goes on where it was.
    cpu.intRst(7);
    EXPECT_EQ(cpu.getPC(), 0x38);
    EXPECT_EQ(memory.bytes[0x7FFE] | memory.bytes[0x7FFF] << 8, 0x100);
    cpu.ret();
    EXPECT_EQ(step(), 21);
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(cpu.getPC(), 0x102);
    EXPECT_EQ(cpu.getBC(), 0x0010);
    EXPECT_EQ(cpu.getHL(), 0x4003);
    // One byte at each step: 21 T-states apart, and the interrupt's 13 between the first two.
    std::vector<std::pair<int, uint8_t>> expected = {{start, 0x11}, {start + 21 + 13, 0x22}, {start + 21 + 13 + 21, 0x33}};
    EXPECT_EQ(timed.writes, expected);
}

TEST_F(CpuZ80Fixture, ADroppedPrefixCostsFourTStatesAndOneR)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        std::vector<int> stepClocks;
        uint8_t r;
    };
    const Case cases[] = {
        {"DD 00: the prefix, then NOP, in one step", {0xDD, 0x00}, {8}, 2},
        {"DD 3C: INC A as itself", {0xDD, 0x3C}, {8}, 2},
        {"DD ED 44: NEG as itself", {0xDD, 0xED, 0x44}, {12}, 3},
        {"FD DD 21: the second prefix takes the next step", {0xFD, 0xDD, 0x21, 0x34, 0x12}, {4, 14}, 3},
        {"DD 21 34 12 is LD IX,nn", {0xDD, 0x21, 0x34, 0x12}, {14}, 2},
    };
    for (const Case& c : cases) {
        cpu.reset();
        std::fill(std::begin(memory.bytes), std::end(memory.bytes), 0);
        std::copy(c.code.begin(), c.code.end(), memory.bytes);
        for (size_t i = 0; i < c.stepClocks.size(); i++)
            EXPECT_EQ(step(), c.stepClocks[i]) << c.name << " step " << i;
        EXPECT_EQ(cpu.getPC(), uint16_t(c.code.size())) << c.name;
        EXPECT_EQ(cpu.getR(), c.r) << c.name;
    }
    cpu.reset();
    load(0, {0xDD, 0x3C});
    step();
    EXPECT_EQ(cpu.getAF() >> 8, 1);
}

TEST_F(CpuZ80Fixture, AChainOfPrefixesStillMovesTimeOn)
{
    std::fill(std::begin(memory.bytes), std::end(memory.bytes), 0xDD);
    for (int i = 0; i < 100000; i++)
        ASSERT_GT(step(), 0) << "step " << i;
}

TEST_F(CpuZ80Fixture, OpcodeFetchesAreSeenAsM1)
{
    // LD A,(IX-1) with IX = 0 reads 0xFFFF; only the first byte is an M1 fetch.
    load(0, {0xDD, 0x7E, 0xFF});
    memory.bytes[0xFFFF] = 0x42;
    memory.reads.clear();
    step();
    EXPECT_EQ(cpu.getAF() >> 8, 0x42);
    std::vector<std::pair<int, bool>> expected = {{0, true}, {1, false}, {2, false}, {0xFFFF, false}};
    EXPECT_EQ(memory.reads, expected);
}

// An address space that decodes opcode fetches (a disk interface paging its ROM in and
// out on M1) is not a plain one: the processor must not read its RAM in place.
struct M1WatchingSpace : AddrSpace {
    explicit M1WatchingSpace(CpuZ80* cpu) : cpu(cpu) {}
    uint8_t readByte(int addr) override
    {
        if (cpu->getM1())
            fetches.push_back(addr);
        return AddrSpace::readByte(addr);
    }
    CpuZ80* cpu;
    std::vector<int> fetches;
};

TEST_F(CpuZ80Fixture, AnM1DecodingSpaceSeesEveryFetchFromRam)
{
    Ram ram(0x10000);
    M1WatchingSpace space(&cpu);
    space.addRange(0, 0xFFFF, &ram, 0);
    cpu.attachAddrSpace(&space);
    // NOP; LD A,5; JP 0x4000 / at 0x4000: NOP
    const uint8_t code[] = {0x00, 0x3E, 0x05, 0xC3, 0x00, 0x40};
    for (int i = 0; i < 6; i++)
        space.writeByte(i, code[i]);
    cpu.reset();
    for (int i = 0; i < 4; i++)
        step();
    EXPECT_EQ(space.fetches, (std::vector<int>{0x0000, 0x0001, 0x0003, 0x4000}));
}

TEST_F(CpuZ80Fixture, FlagCases)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint16_t afIn, bcIn, hlIn;
        uint8_t memIn;
        uint16_t afOut, bcOut;
    };
    const Case cases[] = {
        {"DAA after 0x15 + 0x27", {0xC6, 0x27, 0x27}, 0x1500, 0, 0x4000, 0, 0x4214, 0},
        {"SLL B", {0xCB, 0x30}, 0x0000, 0x8100, 0x4000, 0, 0x0005, 0x0300},
        {"BIT 7,(HL)", {0xCB, 0x7E}, 0x0001, 0, 0x4000, 0x80, 0x0091, 0},
        {"BIT 3,A", {0xCB, 0x5F}, 0x2800, 0, 0x4000, 0, 0x2838, 0},
        {"NEG of 0x80", {0xED, 0x44}, 0x8000, 0, 0x4000, 0, 0x8087, 0},
    };
    for (const Case& c : cases) {
        cpu.reset();
        for (size_t i = 0; i < c.code.size(); i++)
            memory.bytes[i] = c.code[i];
        memory.bytes[0x4000] = c.memIn;
        cpu.setAF(c.afIn);
        cpu.setBC(c.bcIn);
        cpu.setHL(c.hlIn);
        while (cpu.getPC() < c.code.size())
            step();
        EXPECT_EQ(cpu.getAF(), c.afOut) << c.name;
        EXPECT_EQ(cpu.getBC(), c.bcOut) << c.name;
        EXPECT_EQ(memory.bytes[0x4000], c.memIn) << c.name; // BIT writes nothing back
    }
}

TEST_F(CpuZ80Fixture, BlockInstructions)
{
    // LDIR with BC = 3: three steps of 21, 21 and 16; P/V set while BC is not 0.
    load(0, {0xED, 0xB0});
    cpu.setHL(0x4000);
    cpu.setDE(0x5000);
    cpu.setBC(3);
    load(0x4000, {1, 2, 3});
    const int clocks[] = {21, 21, 16};
    const bool pv[] = {true, true, false};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(step(), clocks[i]);
        EXPECT_EQ((cpu.getAF() & 0x04) != 0, pv[i]) << "step " << i;
    }
    EXPECT_EQ(memory.bytes[0x5002], 3);
    EXPECT_EQ(cpu.getPC(), 2);

    // CPIR stops at the first byte equal to A.
    cpu.reset();
    load(0, {0xED, 0xB1});
    load(0x4000, {9, 8, 7, 6});
    cpu.setAF(0x0700);
    cpu.setHL(0x4000);
    cpu.setBC(10);
    while (cpu.getPC() == 0)
        step();
    EXPECT_TRUE(cpu.getAF() & 0x40);
    EXPECT_EQ(cpu.getBC(), 7);
    EXPECT_EQ(cpu.getHL(), 0x4003);

    // OTIR with B = 0: 256 outputs, one a step, 21 T-states each but the last's 16.
    cpu.reset();
    load(0, {0xED, 0xB3});
    cpu.setBC(0x0020);
    cpu.setHL(0x4000);
    ports.writes.clear();
    int steps = 0, otirClocks = 0;
    while (cpu.getPC() == 0 && steps < 300) {
        otirClocks += step();
        steps++;
    }
    EXPECT_EQ(steps, 256);
    EXPECT_EQ(otirClocks, 255 * 21 + 16);
    EXPECT_EQ(ports.writes.size(), 256u);
    EXPECT_EQ(cpu.getBC(), 0x0020);
    EXPECT_EQ(cpu.getHL(), 0x4100);
    EXPECT_EQ(cpu.getPC(), 2);
}

} // namespace

namespace {

// Records the opcode bytes the processor reports; with or without a use for the tag.
struct OpcodeWaits : CpuWaits {
    explicit OpcodeWaits(bool tag) : tag(tag) {}
    int getCpuWaitStates(int, int opcode, int) override
    {
        opcodes.push_back(opcode);
        return 1;
    }
    bool usesTag() const override { return tag; }
    bool tag;
    std::vector<int> opcodes;
};

// Answers the complement of the address: not RAM, so never read in place.
struct Pattern : AddressableDevice {
    uint8_t readByte(int addr) override { return uint8_t(~addr); }
    void writeByte(int, uint8_t) override {}
};

} // namespace

// A policy that ignores the tag is given the opcode bytes from the in-place pages where
// there are any: the same bytes as through the decoder's calls, across a page and a device.
TEST_F(CpuZ80Fixture, AWaitPolicyWithoutTagSeesTheSameOpcodeBytes)
{
    std::vector<int> seen[2];
    for (bool tag : {true, false}) {
        Ram ram(0x8000);
        Pattern pattern;
        AddrSpace space;
        space.addRange(0x0000, 0x7FFF, &ram, 0);
        space.addRange(0x8000, 0xFFFF, &pattern, 0);
        // 10FE: NOP; 10FF: DD E1 (POP IX) across the page; JP 7FFE; 7FFE: NOP; 7FFF: the
        // pattern's bytes from 8000 on.
        const uint8_t code[] = {0x00, 0xDD, 0xE1, 0xC3, 0xFE, 0x7F};
        std::copy(std::begin(code), std::end(code), ram.getDataPtr() + 0x10FE);
        ram.getDataPtr()[0x7FFE] = 0x00;
        ram.getDataPtr()[0x7FFF] = 0x00;
        CpuZ80 cpu;
        OpcodeWaits waits(tag);
        cpu.attachAddrSpace(&space);
        cpu.attachCpuWaits(&waits);
        cpu.suspend();
        cpu.reset();
        cpu.setPC(0x10FE);
        cpu.setSP(0x4000);
        for (int i = 0; i < 5; i++)
            cpu.operate();
        seen[tag ? 1 : 0] = waits.opcodes;
    }
    EXPECT_EQ(seen[0], seen[1]);
    ASSERT_EQ(seen[0].size(), 5u);
    EXPECT_EQ(seen[0][1], 0xE1DD);
    EXPECT_EQ(seen[0][4], 0xFF00); // 7FFF in RAM, 8000 from the device
}

// 16-bit operands, memory words and stack words give the same bytes whether memory is
// read in place (a plain space over RAM) or through a device, also where the word crosses
// a page or the top of memory.
TEST_F(CpuZ80Fixture, WordsAcrossPagesMatchInPlaceAndThroughADevice)
{
    struct Case {
        const char* name;
        uint16_t pc;
        std::vector<uint8_t> code;
        uint16_t sp;
        std::vector<std::pair<uint16_t, uint8_t>> memory; // before the step
        uint16_t hl, de;                                   // after the step
        uint16_t spAfter;
        std::vector<std::pair<uint16_t, uint8_t>> written; // after the step
    };
    const Case cases[] = {
        {"LD HL,nn with the operand across a page", 0x12FE, {0x21, 0x34, 0x12}, 0x8000, {}, 0x1234, 0, 0x8000, {}},
        {"LD HL,nn at the page's start", 0x1300, {0x21, 0x78, 0x56}, 0x8000, {}, 0x5678, 0, 0x8000, {}},
        {"LD HL,(nn) across a page", 0x0000, {0x2A, 0xFF, 0x20}, 0x8000, {{0x20FF, 0xCD}, {0x2100, 0xAB}}, 0xABCD, 0, 0x8000, {}},
        {"LD HL,(nn) across the top of memory", 0x0000, {0x2A, 0xFF, 0xFF}, 0x8000, {{0xFFFF, 0x11}}, 0x2A11, 0, 0x8000, {}},
        {"LD (nn),DE across a page", 0x0000, {0x11, 0x78, 0x56, 0xED, 0x53, 0xFF, 0x21}, 0x8000, {}, 0, 0x5678, 0x8000,
         {{0x21FF, 0x78}, {0x2200, 0x56}}},
        {"PUSH DE across a page", 0x0000, {0x11, 0xBC, 0x9A, 0xD5}, 0x3101, {}, 0, 0x9ABC, 0x30FF, {{0x30FF, 0xBC}, {0x3100, 0x9A}}},
        {"PUSH DE within a page", 0x0000, {0x11, 0xBC, 0x9A, 0xD5}, 0x3180, {}, 0, 0x9ABC, 0x317E, {{0x317E, 0xBC}, {0x317F, 0x9A}}},
        {"PUSH DE across the bottom of memory", 0x1000, {0x11, 0xBC, 0x9A, 0xD5}, 0x0001, {}, 0, 0x9ABC, 0xFFFF, {{0xFFFF, 0xBC}, {0x0000, 0x9A}}},
        {"POP DE across a page", 0x0000, {0xD1}, 0x31FF, {{0x31FF, 0x11}, {0x3200, 0x22}}, 0, 0x2211, 0x3201, {}},
        {"POP DE across the top of memory", 0x1000, {0xD1}, 0xFFFF, {{0xFFFF, 0x33}, {0x0000, 0x44}}, 0, 0x4433, 0x0001, {}},
    };
    for (const Case& c : cases) {
        for (bool inPlace : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (inPlace ? " (in place)" : " (device)"));
            Ram ram(0x10000);
            AddrSpace space;
            space.addRange(0, 0xFFFF, &ram, 0);
            AddressableDevice* bus = inPlace ? static_cast<AddressableDevice*>(&space) : &memory;
            std::fill(std::begin(memory.bytes), std::end(memory.bytes), 0);
            for (const auto& [addr, value] : c.memory)
                bus->writeByte(addr, value);
            for (size_t i = 0; i < c.code.size(); i++)
                bus->writeByte(uint16_t(c.pc + i), c.code[i]);
            cpu.attachAddrSpace(bus);
            cpu.reset();
            cpu.setPC(c.pc);
            cpu.setSP(c.sp);
            while (cpu.getPC() < c.pc + c.code.size() && cpu.getPC() >= c.pc)
                step();
            EXPECT_EQ(cpu.getHL(), c.hl);
            EXPECT_EQ(cpu.getDE(), c.de);
            EXPECT_EQ(cpu.getSP(), c.spAfter);
            for (const auto& [addr, value] : c.written)
                EXPECT_EQ(bus->readByte(addr), value) << std::hex << addr;
        }
    }
}

// A device serving the stack sees each stack access flagged, high byte pushed first and
// low byte popped first; the operand reads around them are not flagged.
TEST_F(CpuZ80Fixture, ADeviceSeesStackAccessesInTheChipsOrder)
{
    struct StackWatch : AddressableDevice {
        explicit StackWatch(CpuZ80* cpu) : cpu(cpu) {}
        uint8_t readByte(int addr) override
        {
            if (addr >= 0x7000)
                seen.push_back({addr, false, cpu->checkForStackOperation()});
            return bytes[addr & 0xFFFF];
        }
        void writeByte(int addr, uint8_t value) override
        {
            seen.push_back({addr, true, cpu->checkForStackOperation()});
            bytes[addr & 0xFFFF] = value;
        }
        struct Access {
            int addr;
            bool write;
            bool stack;
            bool operator==(const Access& o) const { return addr == o.addr && write == o.write && stack == o.stack; }
        };
        CpuZ80* cpu;
        uint8_t bytes[0x10000] = {};
        std::vector<Access> seen;
    };
    StackWatch watch(&cpu);
    // CALL 0010 / at 0010: LD HL,(7100); RET
    const uint8_t code[] = {0xCD, 0x10, 0x00};
    std::copy(std::begin(code), std::end(code), watch.bytes);
    const uint8_t sub[] = {0x2A, 0x00, 0x71, 0xC9};
    std::copy(std::begin(sub), std::end(sub), watch.bytes + 0x10);
    cpu.attachAddrSpace(&watch);
    cpu.reset();
    cpu.setSP(0x8000);
    for (int i = 0; i < 3; i++)
        step();
    EXPECT_EQ(cpu.getPC(), 0x0003);
    const std::vector<StackWatch::Access> expected = {
        {0x7FFF, true, true}, {0x7FFE, true, true},   // CALL
        {0x7101, false, false}, {0x7100, false, false}, // LD HL,(7100)
        {0x7FFE, false, true}, {0x7FFF, false, true}, // RET
    };
    EXPECT_EQ(watch.seen, expected);
    EXPECT_FALSE(cpu.checkForStackOperation());
}

// The debugger's single step stops after one instruction, prefixed or not, whether the
// scheduler takes the processor's steps one at a time or as a run.
TEST_F(CpuZ80Fixture, StepRequestStopsAfterOneInstruction)
{
    const std::vector<uint8_t> codes[] = {{0x00}, {0xCB, 0x00}, {0xED, 0x44}, {0xDD, 0x21, 0x34, 0x12}, {0xFD, 0x00}};
    for (bool asRun : {false, true}) {
        for (const auto& code : codes) {
            SCOPED_TRACE(std::to_string(code[0]) + (asRun ? " as a run" : " one step"));
            cpu.reset();
            std::fill(std::begin(memory.bytes), std::end(memory.bytes), 0);
            std::copy(code.begin(), code.end(), memory.bytes);
            auto once = [&] {
                if (!asRun)
                    return step();
                uint64_t before = cpu.getClock();
                uint64_t now = 0;
                Cpu* noRequest = nullptr;
                cpu.operateUntil(before, now, &noRequest);
                return int((cpu.getClock() - before) / uint64_t(cpu.getKDiv()));
            };
            cpu.setStepReq();
            EXPECT_GT(once(), 0);
            EXPECT_EQ(emulation->getDebugRequest(), &cpu);
            EXPECT_FALSE(cpu.isStepRequested());
            emulation->debugRequest(nullptr);
            once();
            EXPECT_EQ(emulation->getDebugRequest(), nullptr) << "only once";
        }
    }
}

namespace {

// Records each write with the scheduler's present and the processor's clock.
struct TimedMemory : AddressableDevice {
    explicit TimedMemory(CpuZ80* cpu) : cpu(cpu) {}
    void writeByte(int addr, uint8_t value) override
    {
        writes.push_back({EmuObject::masterClock(), cpu->getClock(), addr, value});
        bytes[addr & 0xFFF] = value;
    }
    uint8_t readByte(int addr) override { return bytes[addr & 0xFFF]; }
    struct Write {
        uint64_t present, clock;
        int addr;
        uint8_t value;
        bool operator==(const Write& o) const
        {
            return present == o.present && clock == o.clock && addr == o.addr && value == o.value;
        }
    };
    CpuZ80* cpu;
    uint8_t bytes[0x1000] = {};
    std::vector<Write> writes;
};

// A device whose events split the processor's runs every `period` ticks.
struct Splitter : ActiveDevice {
    explicit Splitter(uint64_t period) : period(period) {}
    void operate() override { m_curClock += period; }
    uint64_t period;
};

// Interrupts the processor at each of its events.
struct Interrupter : ActiveDevice {
    Interrupter(CpuZ80* cpu, uint64_t period) : cpu(cpu), period(period) {}
    void operate() override
    {
        cpu->intRst(7);
        m_curClock += period;
    }
    CpuZ80* cpu;
    uint64_t period;
};

} // namespace

// A repeating LDIR or LDDR goes on within its step while the run lasts, and the turns of
// a delay loop are added at once; each iteration must still read and write at its own
// time, and the run must leave R, MEMPTR, the flags and the clock as steps of their own
// do, interrupts taken at the same times. Compared with a run that an event every tick
// cuts into single steps.
TEST(CpuZ80BlockRun, BlockCopiesAndDelayLoopsInARunMatchOneStepAtATime)
{
    const std::vector<uint8_t> delayLoop = {0x0B, 0x78, 0xB1, 0x20, 0xFB};
    // The loops' heads have X and Y in their high byte, which BIT n,(HL) shows in F.
    const int c_codeAddr = 0x6800;
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        uint16_t source, destination, count;
        bool interrupts;
    } cases[] = {
        {"LDIR within RAM into the device", {0xED, 0xB0}, 0x2000, 0x8010, 300, false},
        {"LDDR within RAM into the device", {0xED, 0xB8}, 0x2200, 0x8300, 300, false},
        {"LDIR from the device into RAM", {0xED, 0xB0}, 0x8000, 0x3000, 200, false},
        {"LDIR of one byte", {0xED, 0xB0}, 0x2000, 0x8000, 1, false},
        {"LDIR with interrupts", {0xED, 0xB0}, 0x2000, 0x8010, 1000, true},
        {"LDIR within RAM across pages", {0xED, 0xB0}, 0x2010, 0x40F0, 1000, false},
        {"LDDR within RAM across pages", {0xED, 0xB8}, 0x2310, 0x48F0, 1000, false},
        {"LDIR filling RAM from the byte behind", {0xED, 0xB0}, 0x2000, 0x2001, 700, false},
        {"LDIR within RAM with interrupts", {0xED, 0xB0}, 0x2010, 0x40F0, 3000, true},
        {"LDIR over its own bytes", {0xED, 0xB0}, 0x2000, 0x6700, 0x200, false},
        {"delay loop", delayLoop, 0, 0, 3000, false},
        {"delay loop with interrupts", delayLoop, 0, 0, 3000, true},
        {"delay loop of two turns", delayLoop, 0, 0, 2, false},
        // HL on the byte the interrupt counts up (7800h): BIT 3,(HL); JR Z waits for the
        // eighth interrupt from 0, BIT 3,(HL); JR NZ for the eighth from 8.
        {"poll loop with JR Z until interrupts", {0xCB, 0x5E, 0x28, 0xFC}, 0x7800, 0, 0, true},
        {"poll loop with JR NZ until interrupts", {0xCB, 0x5E, 0x20, 0xFC}, 0x7800, 0, 8, true},
    };
    struct State {
        std::vector<TimedMemory::Write> writes;
        uint16_t pc, bc, de, hl, af, wz;
        std::vector<uint8_t> ram;
    };
    for (const Case& c : cases) {
        State states[2];
        for (int cut = 0; cut < 2; cut++) {
            TestHost::reset();
            Emulation emulation;
            emulation.setFrequency(14000000); // 4 ticks a T-state
            CpuZ80 cpu;
            Ram ram(0x8000);
            TimedMemory device(&cpu);
            AddrSpace space;
            space.addRange(0x0000, 0x7FFF, &ram, 0);
            space.addRange(0x8000, 0x8FFF, &device, 0);
            ASSERT_TRUE(cpu.setProperty("frequency", EmuValuesList("3500000")));
            cpu.attachAddrSpace(&space);
            cpu.reset();
            for (int i = 0; i < 0x1000; i++) {
                ram.writeByte(0x2000 + i, uint8_t(i * 7 + 1));
                device.bytes[i] = uint8_t(i * 5 + 3);
            }
            // LD A,5Ah; the body; LD A,R; LD (8FFEh),A; DI; HALT: the last write gives
            // the time the body ended and R then.
            std::vector<uint8_t> code = {0x3E, 0x5A};
            code.insert(code.end(), c.body.begin(), c.body.end());
            code.insert(code.end(), {0xED, 0x5F, 0x32, 0xFE, 0x8F, 0xF3, 0x76});
            for (size_t i = 0; i < code.size(); i++)
                ram.writeByte(int(c_codeAddr + i), code[i]);
            // At 38h: PUSH AF; PUSH HL; LD A,R; LD (8FFDh),A; LD HL,0; ADD HL,SP; INC HL;
            // INC HL; LD A,(HL); LD (8FFCh),A (F as interrupted); LD HL,7800h; INC (HL);
            // POP HL; POP AF; EI; RET.
            const uint8_t handler[] = {0xF5, 0xE5, 0xED, 0x5F, 0x32, 0xFD, 0x8F, 0x21, 0x00, 0x00, 0x39, 0x23,
                                       0x23, 0x7E, 0x32, 0xFC, 0x8F, 0x21, 0x00, 0x78, 0x34, 0xE1, 0xF1, 0xFB,
                                       0xC9};
            bool poll = c.body[0] == 0xCB;
            if (poll)
                ram.writeByte(0x7800, uint8_t(c.count));
            for (size_t i = 0; i < sizeof handler; i++)
                ram.writeByte(int(0x38 + i), handler[i]);
            cpu.setPC(c_codeAddr);
            cpu.setSP(0x7000);
            cpu.setIM(1);
            cpu.setIFF(c.interrupts);
            cpu.setBC(poll ? 0 : c.count);
            cpu.setDE(c.destination);
            cpu.setHL(c.source);
            cpu.syncronize();
            Splitter splitter(cut ? 1 : 997 * 4 + 1);
            splitter.syncronize();
            Interrupter interrupter(&cpu, 3001 * 4 + 3);
            if (c.interrupts)
                interrupter.syncronize();
            emulation.exec(uint64_t(poll ? 9 * 3001 : c.count) * 40 * 4 + 400);
            EXPECT_TRUE(cpu.isHalted()) << c.what;
            State& s = states[cut];
            s.writes = device.writes;
            s.pc = cpu.getPC();
            s.bc = cpu.getBC();
            s.de = cpu.getDE();
            s.hl = cpu.getHL();
            s.af = cpu.getAF();
            s.wz = cpu.getWZ();
            s.ram.assign(ram.getDataPtr(), ram.getDataPtr() + 0x8000);
            if (c.interrupts)
                emulation.unregisterActiveDevice(&interrupter);
            emulation.unregisterActiveDevice(&splitter);
            emulation.unregisterActiveDevice(&cpu);
        }
        size_t copied = c.body[0] == 0xED && c.destination >= 0x8000 ? c.count : 0u;
        size_t interrupts = 0;
        for (const auto& write : states[1].writes)
            interrupts += write.addr == 0xFFD;
        EXPECT_EQ(states[1].writes.size(), copied + 2 * interrupts + 1) << c.what;
        EXPECT_EQ(interrupts > 0, c.interrupts) << c.what;
        EXPECT_TRUE(states[0].writes == states[1].writes) << c.what;
        EXPECT_EQ(states[0].pc, states[1].pc) << c.what;
        EXPECT_EQ(states[0].bc, states[1].bc) << c.what;
        EXPECT_EQ(states[0].de, states[1].de) << c.what;
        EXPECT_EQ(states[0].hl, states[1].hl) << c.what;
        EXPECT_EQ(states[0].af, states[1].af) << c.what;
        EXPECT_EQ(states[0].wz, states[1].wz) << c.what;
        EXPECT_TRUE(states[0].ram == states[1].ram) << c.what;
    }
}
