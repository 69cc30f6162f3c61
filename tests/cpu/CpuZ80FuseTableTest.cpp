// The Z80 against the per-instruction table of the fuse project (fuse-tests.in and
// .expected): every register (R in all 8 bits), IFF1, IFF2, IM, halted, memory and
// T-states after each case. The table holds no MEMPTR; it shows in the X and Y of BIT.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/CpuZ80.h"
#include "tests/support/EmulationFixture.h"
#include "tests/support/TestSupport.h"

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

// The table takes X and Y of BIT n,(HL) from the byte read; the chip takes them from the
// high byte of MEMPTR, as this core does. These cases compare everything but X and Y
// against the table, and X and Y against MEMPTR (0 at the start of a case).
bool isBitOfHl(const std::string& name)
{
    return name.size() == 4 && name.compare(0, 2, "cb") == 0 && (std::stoul(name.substr(2), nullptr, 16) & 0xC7) == 0x46;
}

using CpuZ80FuseTable = EmulationFixture;

TEST_F(CpuZ80FuseTable, EveryCaseMatchesInFull)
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

    int bitOfHlCases = 0;
    for (const FuseCase& in : inputs) {
        SCOPED_TRACE(in.name);
        auto found = expected.find(in.name);
        ASSERT_NE(found, expected.end());
        const Registers& want = found->second.regs;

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
        // The table starts each case as though the instruction before had computed the
        // flags given (its SCF and CCF take X and Y from A alone), with MEMPTR 0.
        cpu.setQ(uint8_t(r.af));
        cpu.setWZ(0);

        // Whole instructions until the case's T-states are reached.
        uint64_t start = cpu.getClock();
        while (cpu.getClock() - start < r.tstates)
            cpu.operate();
        unsigned tstates = unsigned(cpu.getClock() - start);

        if (isBitOfHl(in.name)) {
            bitOfHlCases++;
            EXPECT_EQ(cpu.getAF() & 0xFFD7, want.af & 0xFFD7) << "AF";
            EXPECT_EQ(cpu.getAF() & 0x28, 0) << "X and Y from MEMPTR";
        } else {
            EXPECT_EQ(cpu.getAF(), want.af) << "AF";
        }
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
        EXPECT_EQ(cpu.getR(), want.r) << "R";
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
    EXPECT_EQ(bitOfHlCases, 8);
}

} // namespace
