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
