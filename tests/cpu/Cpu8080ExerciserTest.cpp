#include <gtest/gtest.h>

#include "CpmStandIn.h"
#include "Cpu8080.h"
#include "Emulation.h"
#include "TestSupport.h"

namespace {

struct FlatMemory : AddressableDevice {
    uint8_t mem[65536] = {};
    uint8_t readByte(int addr) override { return mem[addr & 0xFFFF]; }
    void writeByte(int addr, uint8_t value) override { mem[addr & 0xFFFF] = value; }
};

std::string runCpm(const std::string& path, uint64_t maxTicks)
{
    Emulation* emulation = new Emulation;
    emulation->setFrequency(2000000);
    auto* mem = new FlatMemory;
    auto* cpu = new Cpu8080;
    cpu->attachAddrSpace(mem);
    auto* bdos = new CpmBdosHook;
    bdos->setName("bdos");
    auto* stop = new CpmStopHook;
    stop->setName("stop");
    cpu->addHook(bdos);
    cpu->addHook(stop);
    prepareCpmPageZero(mem);
    EXPECT_TRUE(loadCpmProgram(mem, path));
    cpu->setProperty("startAddr", EmuValuesList("0x100"));
    cpu->reset();
    uint64_t done = 0;
    while (!stop->finished && done < maxTicks) {
        emulation->exec(10000000);
        done += 10000000;
    }
    std::string out = bdos->output;
    EXPECT_TRUE(stop->finished);
    delete emulation;
    return out;
}

} // namespace

TEST(Cpu8080Exerciser, Tst8080)
{
    OVRIX_REQUIRE_TESTDATA(path, "cpu8080/TST8080.COM");
    std::string out = runCpm(path, 100000000);
    printf("[%s]\n", out.c_str());
}
TEST(Cpu8080Exerciser, Pre)
{
    OVRIX_REQUIRE_TESTDATA(path, "cpu8080/8080PRE.COM");
    std::string out = runCpm(path, 100000000);
    printf("[%s]\n", out.c_str());
}
TEST(Cpu8080Exerciser, Cputest)
{
    OVRIX_REQUIRE_TESTDATA(path, "cpu8080/CPUTEST.COM");
    std::string out = runCpm(path, 1000000000);
    printf("[%s]\n", out.c_str());
}
