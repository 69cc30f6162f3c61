// The Z80 against the per-instruction table of the fuse project (fuse-tests.in and
// .expected): registers, memory and T-states after each case. Where this core
// deliberately does not model a published behaviour, a rule by prefix and opcode group
// says what is not compared, and why; every other case must match in full.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CpuZ80.h"
#include "EmulationFixture.h"
#include "TestSupport.h"

namespace {

struct FlatMemory : AddressableDevice {
    uint8_t bytes[0x10000] = {};
    uint8_t readByte(int addr) override { return bytes[addr & 0xFFFF]; }
    void writeByte(int addr, uint8_t value) override { bytes[addr & 0xFFFF] = value; }
};

// The table's ports read the high byte of their address.
struct PortBus : AddressableDevice {
    uint8_t readByte(int addr) override { return uint8_t(addr >> 8); }
    void writeByte(int, uint8_t) override {}
};

struct Registers {
    unsigned af, bc, de, hl, af2, bc2, de2, hl2, ix, iy, sp, pc;
    unsigned i, r, iff1, iff2, im, halted, tstates;
};

struct FuseCase {
    std::string name;
    Registers regs{};
    std::vector<std::pair<unsigned, std::vector<uint8_t>>> memory;
};

bool readRegisters(std::istream& in, Registers& r)
{
    std::string l1, l2;
    if (!std::getline(in, l1) || !std::getline(in, l2))
        return false;
    int n = std::sscanf(l1.c_str(), "%x %x %x %x %x %x %x %x %x %x %x %x", &r.af, &r.bc, &r.de, &r.hl, &r.af2,
                        &r.bc2, &r.de2, &r.hl2, &r.ix, &r.iy, &r.sp, &r.pc);
    int m = std::sscanf(l2.c_str(), "%x %x %u %u %u %u %u", &r.i, &r.r, &r.iff1, &r.iff2, &r.im, &r.halted, &r.tstates);
    return n == 12 && m == 7;
}

// Memory lines "addr b1 b2 ... -1" up to a line "-1" (input) or a blank line (expected).
void readMemory(std::istream& in, FuseCase& c)
{
    std::string line;
    while (std::getline(in, line) && !line.empty() && line != "-1") {
        std::istringstream words(line);
        std::string word;
        words >> word;
        unsigned addr = unsigned(std::stoul(word, nullptr, 16));
        std::vector<uint8_t> bytes;
        while (words >> word && word != "-1")
            bytes.push_back(uint8_t(std::stoul(word, nullptr, 16)));
        c.memory.push_back({addr, bytes});
    }
}

std::vector<FuseCase> readInputs(const std::string& path)
{
    std::vector<FuseCase> cases;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        FuseCase c;
        c.name = line;
        if (!readRegisters(in, c.regs))
            break;
        readMemory(in, c);
        cases.push_back(c);
    }
    return cases;
}

std::map<std::string, FuseCase> readExpected(const std::string& path)
{
    std::map<std::string, FuseCase> cases;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        FuseCase c;
        c.name = line;
        // Bus events (indented lines) are skipped: the core does not model the bus by cycle.
        std::streampos pos = in.tellg();
        while (std::getline(in, line) && !line.empty() && line[0] == ' ')
            pos = in.tellg();
        in.seekg(pos);
        if (!readRegisters(in, c.regs))
            break;
        readMemory(in, c);
        cases[c.name] = c;
    }
    return cases;
}

// What a rule leaves out of the comparison.
enum Skip : unsigned { SkipNone = 0, SkipAll = 1, SkipR = 2, SkipXY = 4 };

struct Rule {
    const char* reason;
    unsigned skip;
};

const Rule c_rules[] = {
    {"a DD or FD prefix without an index form is dropped at no cost (and R counts the byte behind it twice)", SkipAll},
    {"DD CB / FD CB with a register code other than 6 acts on the register alone", SkipAll},
    {"DD CB / FD CB counts three R increments, not two", SkipR},
    {"BIT n,(HL) and BIT n,(IX+d) take X and Y from no internal address register: 0", SkipXY},
    {"the ED duplicates of NEG, RETN, IM 0 and the ED NOPs 77 and 7F run as the ED byte alone", SkipAll},
    {"block I/O sets only Z and N, and OTIR/OTDR output all bytes in one step", SkipAll},
};
enum RuleIndex { DroppedPrefix, IndexedCbRegister, IndexedCbR, BitMemoryXY, EdDuplicate, BlockIo, RuleCount };

bool hasIndexForm(unsigned op)
{
    static const unsigned list[] = {0x09, 0x19, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x2B, 0x2C,
                                    0x2D, 0x2E, 0x34, 0x35, 0x36, 0x39, 0x44, 0x45, 0x46, 0x4C, 0x4D, 0x4E,
                                    0x54, 0x55, 0x56, 0x5C, 0x5D, 0x5E, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75,
                                    0x77, 0x7C, 0x7D, 0x7E, 0xCB, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9};
    if (op >= 0x60 && op <= 0x6F)
        return true;
    if (op >= 0x84 && op <= 0xBE && (op & 7) >= 4 && (op & 7) <= 6)
        return true;
    for (unsigned o : list)
        if (o == op)
            return true;
    return false;
}

// The rules that apply to a case, from the opcode bytes its name spells.
std::vector<int> rulesFor(const std::string& name)
{
    std::string code = name.substr(0, name.find('_'));
    std::vector<unsigned> bytes;
    for (size_t i = 0; i + 1 < code.size(); i += 2)
        bytes.push_back(unsigned(std::stoul(code.substr(i, 2), nullptr, 16)));
    std::vector<int> rules;
    if (bytes.size() >= 2 && (bytes[0] == 0xDD || bytes[0] == 0xFD)) {
        if (!hasIndexForm(bytes[1]))
            rules.push_back(DroppedPrefix);
        else if (bytes[1] == 0xCB && bytes.size() >= 3) {
            unsigned op = bytes[2];
            if ((op & 7) != 6)
                rules.push_back(IndexedCbRegister);
            rules.push_back(IndexedCbR);
            if ((op >> 6) == 1)
                rules.push_back(BitMemoryXY);
        }
    }
    if (bytes.size() >= 2 && bytes[0] == 0xCB && (bytes[1] >> 6) == 1 && (bytes[1] & 7) == 6)
        rules.push_back(BitMemoryXY);
    if (bytes.size() >= 2 && bytes[0] == 0xED) {
        static const unsigned duplicates[] = {0x4C, 0x54, 0x55, 0x5C, 0x5D, 0x64, 0x65, 0x66, 0x6C,
                                              0x6D, 0x6E, 0x74, 0x75, 0x77, 0x7C, 0x7D, 0x7F};
        for (unsigned d : duplicates)
            if (bytes[1] == d)
                rules.push_back(EdDuplicate);
        unsigned op = bytes[1];
        if (op >= 0xA2 && (op & 0xE6) == 0xA2)
            rules.push_back(BlockIo);
    }
    return rules;
}

using CpuZ80FuseTable = EmulationFixture;

TEST_F(CpuZ80FuseTable, EveryCaseMatchesOrIsCoveredByARule)
{
    OVRIX_REQUIRE_TESTDATA(inPath, "z80/fuse-tests.in");
    OVRIX_REQUIRE_TESTDATA(expectedPath, "z80/fuse-tests.expected");
    std::vector<FuseCase> inputs = readInputs(inPath);
    std::map<std::string, FuseCase> expected = readExpected(expectedPath);
    ASSERT_GT(inputs.size(), 1300u);
    ASSERT_EQ(expected.size(), inputs.size());

    emulation->setFrequency(3500000);
    FlatMemory memory;
    PortBus ports;
    CpuZ80 cpu;
    cpu.attachAddrSpace(&memory);
    cpu.attachIoAddrSpace(&ports);
    ASSERT_TRUE(cpu.setProperty("16bitPorts", EmuValuesList("yes")));
    cpu.suspend();

    int fullyCompared = 0, partlyCompared = 0;
    int perRule[RuleCount] = {};
    for (const FuseCase& in : inputs) {
        SCOPED_TRACE(in.name);
        auto found = expected.find(in.name);
        ASSERT_NE(found, expected.end());
        const Registers& want = found->second.regs;
        std::vector<int> rules = rulesFor(in.name);
        unsigned skip = SkipNone;
        for (int r : rules) {
            skip |= c_rules[r].skip;
            perRule[r]++;
        }
        if (skip & SkipAll)
            continue;
        (skip ? partlyCompared : fullyCompared)++;

        std::fill(std::begin(memory.bytes), std::end(memory.bytes), 0);
        for (const auto& block : in.memory)
            for (size_t k = 0; k < block.second.size(); k++)
                memory.bytes[(block.first + k) & 0xFFFF] = block.second[k];
        uint8_t expectMemory[0x10000];
        std::copy(std::begin(memory.bytes), std::end(memory.bytes), expectMemory);
        for (const auto& block : found->second.memory)
            for (size_t k = 0; k < block.second.size(); k++)
                expectMemory[(block.first + k) & 0xFFFF] = block.second[k];

        const Registers& r = in.regs;
        cpu.reset();
        cpu.setAF(uint16_t(r.af));
        cpu.setBC(uint16_t(r.bc));
        cpu.setDE(uint16_t(r.de));
        cpu.setHL(uint16_t(r.hl));
        cpu.setAF2(uint16_t(r.af2));
        cpu.setBC2(uint16_t(r.bc2));
        cpu.setDE2(uint16_t(r.de2));
        cpu.setHL2(uint16_t(r.hl2));
        cpu.setIX(uint16_t(r.ix));
        cpu.setIY(uint16_t(r.iy));
        cpu.setSP(uint16_t(r.sp));
        cpu.setPC(uint16_t(r.pc));
        cpu.setI(uint8_t(r.i));
        cpu.setR(uint8_t(r.r));
        cpu.setIFF1IFF2(r.iff1 != 0, r.iff2 != 0);
        cpu.setIM(int(r.im));
        cpu.setHalted(r.halted != 0);

        // Whole instructions until the case's T-states are reached.
        uint64_t start = cpu.getClock();
        while (cpu.getClock() - start < r.tstates)
            cpu.operate();
        unsigned tstates = unsigned(cpu.getClock() - start);

        uint16_t f = cpu.getAF(), wantF = uint16_t(want.af);
        if (skip & SkipXY) {
            f &= 0xFFD7;
            wantF &= 0xFFD7;
        }
        EXPECT_EQ(f, wantF) << "AF";
        EXPECT_EQ(cpu.getBC(), want.bc) << "BC";
        EXPECT_EQ(cpu.getDE(), want.de) << "DE";
        EXPECT_EQ(cpu.getHL(), want.hl) << "HL";
        EXPECT_EQ(cpu.getAF2(), want.af2) << "AF'";
        EXPECT_EQ(cpu.getBC2(), want.bc2) << "BC'";
        EXPECT_EQ(cpu.getDE2(), want.de2) << "DE'";
        EXPECT_EQ(cpu.getHL2(), want.hl2) << "HL'";
        EXPECT_EQ(cpu.getIX(), want.ix) << "IX";
        EXPECT_EQ(cpu.getIY(), want.iy) << "IY";
        EXPECT_EQ(cpu.getSP(), want.sp) << "SP";
        EXPECT_EQ(cpu.getPC(), want.pc) << "PC";
        EXPECT_EQ(cpu.getI(), want.i) << "I";
        if (!(skip & SkipR)) {
            EXPECT_EQ(cpu.getR() & 0x7F, want.r & 0x7F) << "R";
        }
        EXPECT_EQ(cpu.getIFF() & 1, int(want.iff1)) << "IFF1";
        EXPECT_EQ((cpu.getIFF() >> 1) & 1, int(want.iff2)) << "IFF2";
        EXPECT_EQ(cpu.getIM(), int(want.im)) << "IM";
        EXPECT_EQ(cpu.isHalted(), want.halted != 0) << "halted";
        EXPECT_EQ(tstates, want.tstates) << "T-states";
        for (unsigned a = 0; a < 0x10000; a++)
            if (memory.bytes[a] != expectMemory[a]) {
                ADD_FAILURE() << "memory at " << a << ": " << int(memory.bytes[a]) << ", expected " << int(expectMemory[a]);
                break;
            }
    }
    std::printf("fuse table: %zu cases, %d compared in full, %d in part\n", inputs.size(), fullyCompared, partlyCompared);
    for (int rule = 0; rule < RuleCount; rule++)
        std::printf("  %3d cases: %s\n", perRule[rule], c_rules[rule].reason);
    EXPECT_EQ(fullyCompared + partlyCompared, 843);
}

} // namespace
