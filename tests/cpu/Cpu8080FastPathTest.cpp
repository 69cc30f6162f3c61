// The 8080's instruction bodies in their two expansions: in place, which works on in-place
// memory pages and takes an access to any other through the address space (or hands the
// whole instruction to the bus), against the bus, which takes every access through the
// address space. Random programs from random
// states, stepped side by side, must give the same registers, flags, interrupt state,
// memory and time after every instruction. The unit tests of the instruction set run on
// the bus only; this is what holds the two equal, with and without a wait-state stretch
// table, under a policy that charges only port instructions, and on a decoder of a
// machine's own that offers in-place pages and drops them.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/AddrSpace.h"
#include "core/Emulation.h"
#include "core/Memory.h"
#include "cpu/Cpu8080.h"
#include "core/CpuWaits.h"
#include "host/test/TestHost.h"

namespace {

// 64 KiB that a processor can only reach through readByte and writeByte.
struct PlainMemory : AddressableDevice {
    std::vector<uint8_t> data = std::vector<uint8_t>(0x10000);
    uint8_t readByte(int addr) override { return data[size_t(addr & 0xFFFF)]; }
    void writeByte(int addr, uint8_t value) override { data[size_t(addr & 0xFFFF)] = value; }
};

std::string state(Cpu8080& cpu, uint64_t startClock)
{
    std::ostringstream os;
    os << std::hex << "PC=" << cpu.getPC() << " SP=" << cpu.getSP() << " AF=" << cpu.getAF() << " BC=" << cpu.getBC()
       << " DE=" << cpu.getDE() << " HL=" << cpu.getHL() << " INTE=" << cpu.getInte() << std::dec
       << " clocks=" << (cpu.getClock() - startClock) / uint64_t(cpu.getKDiv());
    return os.str();
}

// Steps the two processors side by side over random programs: fast works on memory whose
// bytes are fastBytes (in-place pages where its decoder offers them), full on memory that
// only its calls reach. betweenSteps may change the fast side's mapping.
void compareOnRandomPrograms(Cpu8080& fast, uint8_t* fastBytes, Cpu8080& full, int programs,
                             const std::function<void(std::mt19937&)>& betweenSteps = {})
{
    PlainMemory plain;
    full.attachAddrSpace(&plain);
    const uint64_t fastStart = fast.getClock();
    const uint64_t fullStart = full.getClock();

    std::mt19937 random(8080);
    auto next16 = [&random] { return uint16_t(random()); };
    for (int program = 0; program < programs; program++) {
        // Random code and data everywhere; a third of the programs draw their bytes from the
        // opcodes the common step takes, so that long runs of it are met too.
        static const uint8_t c_common[] = {0x00, 0x01, 0x02, 0x0A, 0x11, 0x12, 0x1A, 0x21, 0x22, 0x2A, 0x31,
                                           0x32, 0x34, 0x35, 0x36, 0x3A, 0x46, 0x77, 0x86, 0x8E, 0x96, 0x9E,
                                           0xA6, 0xAE, 0xB6, 0xBE, 0xC0, 0xC1, 0xC2, 0xC4, 0xC5, 0xC8, 0xC9,
                                           0xCA, 0xCC, 0xCD, 0xD0, 0xD8, 0xE0, 0xE8, 0xE9, 0xEB, 0xF0, 0xF1,
                                           0xF5, 0xF8, 0xF9, 0xFE, 0xC7, 0xFF, 0x27, 0x07, 0x1F, 0x3F};
        bool commonOnly = program % 3 == 0;
        uint8_t* bytes = fastBytes;
        for (size_t i = 0; i < 0x10000; i++) {
            uint8_t b = uint8_t(random());
            if (commonOnly && (i & 3) == 0)
                b = c_common[b % sizeof c_common];
            bytes[i] = b;
            plain.data[i] = b;
        }
        uint16_t af = next16(), bc = next16(), de = next16(), hl = next16(), sp = next16(), pc = next16();
        bool iff = random() & 1;
        for (Cpu8080* cpu : {&fast, &full}) {
            cpu->setAF(af);
            cpu->setBC(bc);
            cpu->setDE(de);
            cpu->setHL(hl);
            cpu->setSP(sp);
            cpu->setPC(pc);
            cpu->setIFF(iff);
        }
        // Each takes its own normalised F back (bits 1, 3 and 5 fixed) from the same value.
        ASSERT_EQ(fast.getAF(), full.getAF());

        for (int i = 0; i < 100; i++) {
            uint16_t at = full.getPC();
            uint8_t opcode = plain.data[at];
            fast.operate();
            full.operate();
            if (betweenSteps)
                betweenSteps(random);
            std::string fastState = state(fast, fastStart);
            std::string fullState = state(full, fullStart);
            ASSERT_EQ(fastState, fullState) << "program " << program << ", step " << i << ": opcode " << std::hex
                                            << int(opcode) << " at " << at;
            if (opcode == 0x76)
                break; // halted: both now idle on the full step
        }
        for (size_t a = 0; a < 0x10000; a++)
            ASSERT_EQ(bytes[a], plain.data[a]) << "program " << program << ": memory at " << std::hex << a;
    }
}

} // namespace

TEST(Cpu8080FastPath, AgreesWithTheFullStepOnRandomProgramsAndStates)
{
    TestHost::reset();
    Emulation emulation;
    emulation.setFrequency(2000000);
    Ram ram(0x10000);
    AddrSpace space;
    space.addRange(0x0000, 0xFFFF, &ram, 0);
    Cpu8080 fast;
    Cpu8080 full;
    fast.attachAddrSpace(&space);
    compareOnRandomPrograms(fast, ram.getDataPtr(), full, 1000);
}

namespace {

// Extra clocks by the instruction's clocks alone, as a table or through the call.
constexpr uint8_t c_stretch[CpuWaits::c_maxStretchClocks + 1] = {0, 1, 2, 3, 0, 3, 2, 1, 0, 3, 2, 5,
                                                                  0, 3, 2, 1, 4, 7, 6, 1};
struct TableWaits : CpuWaits {
    int getCpuWaitStates(int, int, int clocks) override { return c_stretch[clocks]; }
    const uint8_t* getClockStretchTable() const override { return c_stretch; }
};
struct CalledWaits : CpuWaits {
    int getCpuWaitStates(int, int, int clocks) override { return c_stretch[clocks]; }
};
// Extra clocks for IN and OUT alone, as a machine's port decoder adds them; the policy may
// say so (portOnly), and then it is asked about port instructions only.
struct PortWaits : CpuWaits {
    bool portOnly = false;
    int getCpuWaitStates(int, int opcode, int) override { return opcode == 0xD3 || opcode == 0xDB ? 3 : 0; }
    bool chargesOnlyPortInstructions() const override { return portOnly; }
};

// A decoder that is not an address space and offers in-place pages of its memory, all but
// those it has dropped: the processor must read them afresh after every change.
struct PagedDecoder : AddressableDevice, DirectPageSource {
    std::vector<uint8_t> data = std::vector<uint8_t>(0x10000);
    uint8_t* pages[256] = {};
    PagedDecoder() { setAll(true); }
    void setAll(bool offered)
    {
        for (unsigned p = 0; p < 256; p++)
            pages[p] = offered ? &data[p << 8] : nullptr;
    }
    uint8_t readByte(int addr) override { return data[size_t(addr & 0xFFFF)]; }
    void writeByte(int addr, uint8_t value) override { data[size_t(addr & 0xFFFF)] = value; }
    uint8_t* const* getDirectReadPages() const override { return pages; }
    uint8_t* const* getDirectWritePages() const override { return pages; }
};

} // namespace

struct FreshTestHost {
    FreshTestHost() { TestHost::reset(); }
};

// The two processors under the same stretch, one by the table, the other by the call.
struct Cpu8080FastPathStretched : ::testing::Test, FreshTestHost {
    Emulation emulation;
    TableWaits table;
    CalledWaits called;
    Cpu8080 fast;
    Cpu8080 full;
    Cpu8080FastPathStretched()
    {
        emulation.setFrequency(2000000);
        fast.attachCpuWaits(&table);
        full.attachCpuWaits(&called);
    }
};

TEST_F(Cpu8080FastPathStretched, StretchesByTheWaitTableAsTheFullStepByTheCall)
{
    Ram ram(0x10000);
    AddrSpace space;
    space.addRange(0x0000, 0xFFFF, &ram, 0);
    fast.attachAddrSpace(&space);
    compareOnRandomPrograms(fast, ram.getDataPtr(), full, 300);
}

TEST_F(Cpu8080FastPathStretched, TakesTheInPlacePagesOfAnotherDecoderWhileItOffersThem)
{
    PagedDecoder decoder;
    fast.attachAddrSpace(&decoder);
    // Now and then every page is offered, none, or a random half.
    compareOnRandomPrograms(fast, decoder.data.data(), full, 300, [&decoder](std::mt19937& random) {
        unsigned choice = random() % 16;
        if (choice == 0)
            decoder.setAll(true);
        else if (choice == 1)
            decoder.setAll(false);
        else if (choice == 2)
            for (unsigned p = 0; p < 256; p++)
                decoder.pages[p] = random() & 1 ? &decoder.data[p << 8] : nullptr;
    });
}

TEST(Cpu8080FastPath, ChargesPortInstructionsAloneUnderAPolicyThatSaysSo)
{
    TestHost::reset();
    Emulation emulation;
    emulation.setFrequency(2000000);
    Ram ram(0x10000);
    AddrSpace space;
    space.addRange(0x0000, 0xFFFF, &ram, 0);
    PortWaits portOnly;
    portOnly.portOnly = true;
    PortWaits askedEveryTime;
    Cpu8080 fast;
    Cpu8080 full;
    fast.attachAddrSpace(&space);
    fast.attachCpuWaits(&portOnly);
    full.attachCpuWaits(&askedEveryTime);
    compareOnRandomPrograms(fast, ram.getDataPtr(), full, 300);
}
