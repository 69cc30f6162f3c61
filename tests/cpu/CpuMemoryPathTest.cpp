// The processor's own memory path: pages of plain RAM and ROM read and written in place,
// everything else through the address space. Whatever the map, the processor must see
// exactly what the address space's readByte and writeByte give.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AddrSpace.h"
#include "core/Emulation.h"
#include "core/Memory.h"
#include "cpu/Cpu8080.h"
#include "host/Pal.h"
#include "host/test/TestHost.h"

namespace {

// Answers reads with a byte made from the address, records writes.
struct Probe : AddressableDevice {
    uint8_t readByte(int addr) override { return uint8_t(0xA0 ^ addr ^ (addr >> 8)); }
    void writeByte(int addr, uint8_t value) override { writes.push_back({addr, value}); }
    std::vector<std::pair<int, uint8_t>> writes;
};

EmuValuesList values(const std::string& text)
{
    EmuValuesList list;
    list.addValue(text);
    return list;
}

// One memory map, built twice from the same seed: the processor works on one twin, the
// address space's own calls on the other.
struct Machine {
    AddrSpace space;
    std::vector<std::unique_ptr<Ram>> rams;
    std::unique_ptr<Rom> rom;
    Probe probe;

    explicit Machine(uint32_t seed)
    {
        auto random = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % unsigned(n));
        };
        rom = std::make_unique<Rom>(0x800, palGetBasePath() + "rom.bin", 0);
        int nRanges = 1 + random(7);
        for (int r = 0; r < nRanges; ++r) {
            AddressableDevice* device = &probe;
            int kind = random(5);
            if (kind >= 2) {
                rams.push_back(std::make_unique<Ram>(unsigned(0x100 << random(9))));
                Ram* ram = rams.back().get();
                for (unsigned i = 0; i < ram->getSize(); ++i)
                    ram->writeByte(int(i), uint8_t(i * 13 + unsigned(r)));
                if (random(2))
                    ram->setProperty("addrMask", values(std::to_string(ram->getSize() - 1)));
                device = ram;
            } else if (kind == 1) {
                device = rom.get();
                if (random(2))
                    rom->setProperty("addrMask", values("0x7FF"));
            }
            int first = random(4) == 0 ? random(0x10000) : random(0x100) * 0x100 + random(3) - 1;
            int last = first + random(0x60) * 0x100 + 0xFF + random(3) - 1;
            int offset = random(3) == 0 ? random(0x1000) : 0;
            switch (random(4)) {
            case 0: space.addReadRange(first, last, device, offset); break;
            case 1: space.addWriteRange(first, last, device, offset); break;
            default: space.addRange(first, last, device, offset); break;
            }
        }
        // Its own mask: none, one that keeps whole pages, one that splits them.
        static const char* const c_masks[] = {"0", "0", "0x7FFF", "0x3FFF", "0xFEFF", "0xFFFE"};
        space.setProperty("addrMask", values(c_masks[random(6)]));
    }

    std::vector<uint8_t> memoryContents() const
    {
        std::vector<uint8_t> bytes;
        for (const auto& ram : rams)
            bytes.insert(bytes.end(), ram->getDataPtr(), ram->getDataPtr() + ram->getSize());
        bytes.insert(bytes.end(), rom->getDataPtr(), rom->getDataPtr() + rom->getSize());
        return bytes;
    }
};

struct CpuMemoryPath : ::testing::Test {
    Emulation* emulation = nullptr;
    std::string savedBase;
    void SetUp() override
    {
        savedBase = palGetBasePath();
        emulation = new Emulation;
        emulation->setFrequency(16000000);
        TestHost::useTempBasePath();
        std::vector<uint8_t> image(0x800);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = uint8_t(i * 5 + 3);
        TestHost::writeFile("rom.bin", image);
    }
    void TearDown() override
    {
        delete emulation;
        TestHost::setBasePath(savedBase);
    }
};

} // namespace

TEST_F(CpuMemoryPath, SeesWhatTheAddressSpaceDecodes)
{
    for (uint32_t round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        Machine viaCpu(round * 7919u + 1u), viaSpace(round * 7919u + 1u);
        Cpu8080 cpu;
        cpu.attachAddrSpace(&viaCpu.space);

        for (int step = 0; step < 2; ++step) {
            int mismatches = 0;
            for (int a = 0; a < 0x10000 && mismatches < 4; ++a) {
                uint8_t got = cpu.as_input(a);
                uint8_t expected = viaSpace.space.readByte(a);
                if (got != expected) {
                    ++mismatches;
                    ADD_FAILURE() << std::hex << "read " << a << ": " << int(got) << ", expected " << int(expected);
                }
            }
            uint32_t seed = round;
            for (int k = 0; k < 3000; ++k) {
                seed = seed * 1103515245u + 12345u;
                int a = int((seed >> 8) & 0xFFFF);
                uint8_t value = uint8_t(seed >> 24);
                cpu.as_output(a, value);
                viaSpace.space.writeByte(a, value);
            }
            EXPECT_EQ(viaCpu.memoryContents(), viaSpace.memoryContents());
            EXPECT_EQ(viaCpu.probe.writes, viaSpace.probe.writes);

            // A memory that changes how it decodes, a new range over the map and a new
            // mask of the space, all after the processor has been reading in place.
            for (Machine* m : {&viaCpu, &viaSpace}) {
                if (!m->rams.empty())
                    m->rams.front()->setProperty("addrMask", values("0xFF"));
                m->space.addRange(0x4000, 0x40FF, &m->probe, 0);
            }
            cpu.as_input(0x1234);
            viaSpace.space.readByte(0x1234);
            for (Machine* m : {&viaCpu, &viaSpace})
                m->space.setProperty("addrMask", values(round % 2 ? "0xBFFF" : "0"));
        }
    }
}

namespace {

// Registers beside code in one page: each access logged with what the device sees of the
// processor at that moment.
struct Watcher : AddressableDevice {
    Cpu8080* cpu = nullptr;
    std::vector<std::string> log;
    void note(char kind, int addr, uint8_t value)
    {
        char line[80];
        snprintf(line, sizeof line, "%c %04X %02X status=%02X PC=%04X clock=%llu", kind, unsigned(addr), value,
                 cpu->getStatusWord(), cpu->getPC(), static_cast<unsigned long long>(cpu->getClock()));
        log.push_back(line);
    }
    uint8_t readByte(int addr) override
    {
        uint8_t value = uint8_t(0x40 + addr);
        note('R', addr, value);
        return value;
    }
    void writeByte(int addr, uint8_t value) override { note('W', addr, value); }
};

// The processor's space behind calls alone.
struct BusOnly : AddressableDevice {
    AddressableDevice* space = nullptr;
    uint8_t readByte(int addr) override { return space->readByte(addr); }
    void writeByte(int addr, uint8_t value) override { space->writeByte(addr, value); }
};

} // namespace

// Code in the RAM of a page that it shares with registers runs in place; the register
// accesses alone reach the bus, each with the status word, PC and clock it has when every
// access takes the bus.
TEST_F(CpuMemoryPath, RegistersBesideCodeSeeTheSameAccessesInPlace)
{
    const uint8_t program[] = {
        0x32, 0xE1, 0xFF, // STA FFE1
        0x3A, 0xE2, 0xFF, // LDA FFE2
        0x21, 0xE3, 0xFF, // LXI H,FFE3
        0x77,             // MOV M,A
        0x7E,             // MOV A,M
        0x86,             // ADD M
        0x36, 0x55,       // MVI M,55
        0x01, 0xE4, 0xFF, // LXI B,FFE4
        0x02,             // STAX B
        0x0A,             // LDAX B
        0x32, 0x40, 0xFF, // STA FF40, the RAM of the shared page
        0x3A, 0x40, 0xFF, // LDA FF40
        0x22, 0xE5, 0xFF, // SHLD FFE5
        0x34,             // INR M
        0xC3, 0x00, 0xFF, // JMP FF00
    };
    struct Run {
        std::vector<std::string> log;
        std::vector<uint8_t> ram;
        std::string registers;
    };
    auto run = [&](bool bus) {
        Ram ram(0x10000);
        for (size_t i = 0; i < sizeof program; i++)
            ram.getDataPtr()[0xFF00 + i] = program[i];
        Cpu8080 cpu;
        EXPECT_TRUE(cpu.setFrequency(2000000));
        Watcher registers;
        registers.cpu = &cpu;
        AddrSpace space;
        space.addRange(0x0000, 0xFFDF, &ram, 0);
        space.addRange(0xFFE0, 0xFFFF, &registers, 0);
        BusOnly busOnly;
        busOnly.space = &space;
        if (bus)
            cpu.attachAddrSpace(&busOnly);
        else
            cpu.attachAddrSpace(&space);
        cpu.setPC(0xFF00);
        cpu.setSP(0x8000);
        for (int step = 0; step < 3 * 15; step++)
            cpu.operate();
        char line[80];
        snprintf(line, sizeof line, "PC=%04X AF=%04X BC=%04X HL=%04X clock=%llu", cpu.getPC(), cpu.getAF(),
                 cpu.getBC(), cpu.getHL(), static_cast<unsigned long long>(cpu.getClock()));
        return Run{registers.log, std::vector<uint8_t>(ram.getDataPtr(), ram.getDataPtr() + 0x10000), line};
    };
    Run inPlace = run(false);
    Run onBus = run(true);
    ASSERT_EQ(inPlace.log.size(), 3u * 12u);
    EXPECT_EQ(inPlace.log, onBus.log);
    EXPECT_EQ(inPlace.registers, onBus.registers);
    EXPECT_TRUE(inPlace.ram == onBus.ram);
    // The first access: the STA's write of FFE1 (the registers' address 1), with PC past
    // its operands, at the clock the instruction starts.
    EXPECT_EQ(inPlace.log[0].substr(0, 9), "W 0001 00");
    EXPECT_NE(inPlace.log[0].find("PC=FF03 clock=0"), std::string::npos) << inPlace.log[0];
}

// Code beside registers, by steps and by runs: a stack and data in the shared page's RAM,
// an instruction whose last operand is a register byte, and code fetched from the registers
// themselves. Every register access has the status word, PC and clock it has on the bus.
TEST_F(CpuMemoryPath, CodeBesideRegistersRunsAsOnTheBusUpToTheRegisters)
{
    struct Patch {
        uint16_t addr;
        std::vector<uint8_t> bytes;
    };
    const Patch program[] = {
        {0xFF00,
         {
             0x32, 0xE1, 0xFF, // STA FFE1
             0x21, 0xE3, 0xFF, // LXI H,FFE3
             0x7E,             // MOV A,M
             0x36, 0x55,       // MVI M,55
             0x32, 0x40, 0xFF, // STA FF40, the RAM of the shared page
             0x3A, 0x40, 0xFF, // LDA FF40
             0x34,             // INR M
             0x31, 0xD0, 0xFF, // LXI SP,FFD0, a stack in the shared page
             0xCD, 0x20, 0xFF, // CALL FF20
             0xC3, 0xDC, 0xFF, // JMP FFDC
         }},
        {0xFF20, {0xE5, 0x3C, 0xE1, 0xC9}}, // PUSH H, INR A, POP H, RET
        // MVI E,07; LXI D with its high byte in the registers' first byte; then the
        // registers' bytes (MOV B..E) run as code up to FFFF.
        {0xFFDC, {0x1E, 0x07, 0x11, 0x34}},
        {0x0000, {0xC3, 0x00, 0xFF}}, // JMP FF00
    };
    enum class Path { StepsInPlace, RunsInPlace, Bus };
    struct Run {
        std::vector<std::string> log;
        std::vector<uint8_t> ram;
        std::string registers;
    };
    const uint64_t lastClock = 40000;
    auto run = [&](Path path) {
        Ram ram(0x10000);
        for (const Patch& patch : program)
            std::copy(patch.bytes.begin(), patch.bytes.end(), ram.getDataPtr() + patch.addr);
        Cpu8080 cpu;
        EXPECT_TRUE(cpu.setFrequency(2000000));
        Watcher registers;
        registers.cpu = &cpu;
        AddrSpace space;
        space.addRange(0x0000, 0xFFDF, &ram, 0);
        space.addRange(0xFFE0, 0xFFFF, &registers, 0);
        BusOnly busOnly;
        busOnly.space = &space;
        cpu.attachAddrSpace(path == Path::Bus ? static_cast<AddressableDevice*>(&busOnly) : &space);
        cpu.setPC(0xFF00);
        Cpu* noRequest = nullptr;
        while (cpu.getClock() <= lastClock) {
            uint64_t now = 0;
            if (path != Path::RunsInPlace || !cpu.operateUntil(lastClock, now, &noRequest))
                cpu.operate();
        }
        char line[80];
        snprintf(line, sizeof line, "PC=%04X AF=%04X BC=%04X DE=%04X HL=%04X SP=%04X clock=%llu", cpu.getPC(),
                 cpu.getAF(), cpu.getBC(), cpu.getDE(), cpu.getHL(), cpu.getSP(),
                 static_cast<unsigned long long>(cpu.getClock()));
        return Run{registers.log, std::vector<uint8_t>(ram.getDataPtr(), ram.getDataPtr() + 0x10000), line};
    };
    Run onBus = run(Path::Bus);
    ASSERT_GT(onBus.log.size(), 100u);
    // The LXI's high byte, read from the registers, and the registers' first opcode fetch.
    const std::string firstLoop = onBus.log[5] + " / " + onBus.log[6];
    EXPECT_EQ(firstLoop.substr(0, 20), "R 0000 40 status=82 ") << firstLoop;
    EXPECT_NE(firstLoop.find("R 0001 41 status=A2 PC=FFE2"), std::string::npos) << firstLoop;
    for (Path path : {Path::StepsInPlace, Path::RunsInPlace}) {
        SCOPED_TRACE(path == Path::StepsInPlace ? "steps" : "runs");
        Run inPlace = run(path);
        EXPECT_EQ(inPlace.log, onBus.log);
        EXPECT_EQ(inPlace.registers, onBus.registers);
        EXPECT_TRUE(inPlace.ram == onBus.ram);
    }
}
