#include <gtest/gtest.h>

#include "core/AddrSpace.h"
#include "core/Emulation.h"
#include "core/Memory.h"
#include "cpu/Cpu8080.h"
#include "cpu/Cpu8080StatusWordSpace.h"

// A read of the status-word space answers with the status of the machine cycle that
// performs it: machines decode it to tell stack and opcode reads from data reads.
TEST(StatusWordSpace, AnswersWithTheCycleInProgress)
{
    Emulation* emulation = new Emulation;
    emulation->setFrequency(2000000);
    auto* cpu = new Cpu8080;
    cpu->setName("cpu");
    auto* ram = new Ram(0x8000);
    auto* as = new AddrSpace;
    auto* statusSpace = dynamic_cast<Cpu8080StatusWordSpace*>(Cpu8080StatusWordSpace::create(EmuValuesList("cpu")));
    ASSERT_NE(statusSpace, nullptr);
    as->addRange(0x0000, 0x7FFF, ram, 0);
    as->addRange(0x8000, 0xFFFF, statusSpace, 0);
    cpu->attachAddrSpace(as);

    const uint8_t program[] = {
        0x3A, 0x00, 0x90, // LDA 9000h      data read
        0x31, 0x00, 0x90, // LXI SP,9000h
        0xC1,             // POP B          stack reads
    };
    for (size_t i = 0; i < sizeof program; ++i)
        ram->writeByte(int(i), program[i]);
    cpu->reset();
    cpu->setPC(0);
    for (int step = 0; step < 3; ++step)
        cpu->operate();
    EXPECT_EQ(cpu->getAF() >> 8, 0x82);
    EXPECT_EQ(cpu->getBC(), 0x8686);
    statusSpace->writeByte(0x8000, 0); // ignored
    EXPECT_EQ(statusSpace->readByte(0x1234), cpu->getStatusWord());

    // Only an 8080 has a status word.
    EXPECT_EQ(Cpu8080StatusWordSpace::create(EmuValuesList("ram")), nullptr);
    EXPECT_EQ(Cpu8080StatusWordSpace::create(EmuValuesList("nothing")), nullptr);
    delete statusSpace;
    delete as;
    delete ram;
    delete cpu;
    delete emulation;
}
