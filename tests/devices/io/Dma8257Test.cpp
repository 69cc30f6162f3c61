/*
 * These tests drive the 8257 model as a machine does, through its register port, and as a
 * peripheral does, by asking for transfers on a channel. Memory contents, the status and mode
 * registers and the ticks charged to the processor show what each request did. The fixture creates
 * the emulation before the chips and deletes it after them. Its processor is not attached to the
 * controller at first, so the tests about stolen time attach it themselves. The last test compares
 * transfers taken as a block with the same ones made cycle by cycle.
 */
#include <gtest/gtest.h>

#include "core/AddrSpace.h"
#include "core/Emulation.h"
#include "core/Memory.h"
#include "devices/io/Dma8257.h"
#include "tests/devices/DeviceTestSupport.h"

namespace {

struct DmaFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    Dma8257* dma = nullptr;
    FlatMemory* memory = nullptr;
    ClockOnlyCpu* cpu = nullptr;

    void SetUp() override
    {
        emulation = new Emulation;
        emulation->setFrequency(16000000);
        dma = new Dma8257;
        memory = new FlatMemory;
        cpu = new ClockOnlyCpu;
        // A tenth of the emulation frequency gives the processor a divider of 10, so its clock
        // boundaries fall on multiples of 10 ticks.
        cpu->setFrequency(16000000 / 10);
        dma->attachAddrSpace(memory);
    }
    void TearDown() override
    {
        delete dma;
        delete memory;
        delete cpu;
        delete emulation;
    }

    // Each register takes two writes to one address, low byte first, so the flip-flop must stand
    // at low byte on entry; four writes leave it there again. In count, bits 15-14 select the
    // direction and the lower 14 bits hold the number of cycles minus one.
    void program(int channel, uint16_t address, uint16_t count)
    {
        dma->writeByte(channel * 2, address & 0xFF);
        dma->writeByte(channel * 2, address >> 8);
        dma->writeByte(channel * 2 + 1, count & 0xFF);
        dma->writeByte(channel * 2 + 1, count >> 8);
    }
    // Separate statements fix the order of the two reads, which matters because each one moves the
    // flip-flop. Not usable for the status at address 8, which is a single byte and changes when
    // read.
    uint16_t readReg(int addr)
    {
        uint8_t lo = dma->readByte(addr);
        uint8_t hi = dma->readByte(addr);
        return uint16_t(lo | (hi << 8));
    }
};

} // namespace

TEST_F(DmaFixture, RegistersAreWrittenAndReadLowByteFirst)
{
    program(1, 0x1234, 0x8056);
    EXPECT_EQ(readReg(2), 0x1234);
    EXPECT_EQ(readReg(3), 0x8056);
    // Unused addresses read as an open bus and ignore writes.
    EXPECT_EQ(dma->readByte(9), 0xFF);
    EXPECT_EQ(dma->readByte(15), 0xFF);
    dma->writeByte(12, 0x55);
    EXPECT_EQ(readReg(2), 0x1234);
    // Addresses wrap at 16.
    EXPECT_EQ(dma->readByte(16 + 2), 0x34);
}

TEST_F(DmaFixture, ModeWriteResetsTheByteFlipFlop)
{
    dma->writeByte(0, 0xAA); // low byte; the high byte would come next
    dma->writeByte(8, 0x01);
    // The flip-flop is back at low byte, so 0x11 replaces 0xAA and 0x22 becomes the high half.
    dma->writeByte(0, 0x11); // low byte again
    dma->writeByte(0, 0x22);
    EXPECT_EQ(readReg(0), 0x2211);
    EXPECT_EQ(dma->getMR(), 0x01);
}

TEST_F(DmaFixture, WriteTransfersUntilTerminalCountThenStopWithTcStop)
{
    const int n = 5;
    // For five bytes this is 0x4004: bits 15-14 = 01 select a write to memory, and the count is 4.
    program(0, 0x3000, uint16_t(0x4000 + n - 1));
    dma->writeByte(8, 0x41); // channel 0, TC stop
    for (int i = 0; i < n; i++) {
        uint8_t value = uint8_t(0xA0 + i);
        ASSERT_TRUE(dma->dmaRequest(0, value, 0)) << i;
        EXPECT_EQ(memory->bytes[size_t(0x3000 + i)], 0xA0 + i);
        bool tc = (i == n - 1);
        // Reading the status clears the terminal count bit, so this looks once per cycle. The bit
        // must be absent for i = 0 to 3 and appear at i = 4.
        EXPECT_EQ((dma->readByte(8) & 0x01) != 0, tc) << i;
    }
    uint8_t value = 0;
    // TC stop has cleared the channel's enable bit, so a sixth request is refused.
    EXPECT_FALSE(dma->dmaRequest(0, value, 0));
    EXPECT_EQ(dma->getMR() & 0x01, 0);
}

TEST_F(DmaFixture, ReadTransferFetchesFromMemoryAndStatusClearsOnRead)
{
    memory->bytes[0x2000] = 0x5A;
    memory->bytes[0x2001] = 0xA5;
    // 0x8001 is a read from memory of two cycles, so the second request reaches the terminal
    // count.
    program(2, 0x2000, 0x8001);
    dma->writeByte(8, 0x04);
    uint8_t value = 0;
    ASSERT_TRUE(dma->dmaRequest(2, value, 0));
    EXPECT_EQ(value, 0x5A);
    ASSERT_TRUE(dma->dmaRequest(2, value, 0));
    EXPECT_EQ(value, 0xA5);
    // The mask keeps the four terminal count bits; channel 2 is bit 2. The second read finds it
    // already cleared by the first.
    EXPECT_EQ(dma->readByte(8) & 0x0F, 0x04);
    EXPECT_EQ(dma->readByte(8) & 0x0F, 0x00);
    EXPECT_EQ(memory->writes, 0);
}

TEST_F(DmaFixture, ReadTransferThroughAPlainAddressSpace)
{
    // RAM up to 0x20FF, read in place; a device from 0x2100 on, which must still be
    // called for every byte; a RAM change after the first fetch is seen.
    Ram ram(0x2100);
    AddrSpace space;
    space.addRange(0x0000, 0x20FF, &ram, 0);
    // The last argument is the device's own address for the start of the range, so the flat memory
    // sees the same addresses as the bus.
    space.addRange(0x2100, 0x21FF, memory, 0x2100);
    dma->attachAddrSpace(&space);
    for (int i = 0; i < 4; ++i) {
        ram.writeByte(0x20FE + i, uint8_t(0x10 + i));
        memory->bytes[0x20FE + i] = uint8_t(0x80 + i);
    }
    program(2, 0x20FE, 0x8003);
    dma->writeByte(8, 0x04);
    // Addresses 0x20FE and 0x20FF come from the RAM, the second with the value stored after the
    // first fetch; 0x2100 and 0x2101 come from the device.
    const uint8_t expected[] = {0x10, 0x31, 0x82, 0x83};
    for (int i = 0; i < 4; ++i) {
        uint8_t value = 0;
        ASSERT_TRUE(dma->dmaRequest(2, value, 0)) << i;
        EXPECT_EQ(value, expected[i]) << i;
        if (i == 0)
            ram.writeByte(0x20FF, 0x31);
    }
    EXPECT_EQ(memory->reads, 2);
}

TEST_F(DmaFixture, VerifyCyclesMoveNoDataAndDisabledChannelRefuses)
{
    program(1, 0x1000, 0x0003); // bits 15-14 = 00: verify
    uint8_t value = 0x77;
    EXPECT_FALSE(dma->dmaRequest(1, value, 0)) << "channel not enabled";
    dma->writeByte(8, 0x02);
    EXPECT_TRUE(dma->dmaRequest(1, value, 0));
    EXPECT_EQ(memory->reads + memory->writes, 0);
    // One step from 0x1000: the verify cycle advances the address, while the refused request
    // before it did not.
    EXPECT_EQ(readReg(2), 0x1001);
}

TEST_F(DmaFixture, SwapRwExchangesDirections)
{
    ASSERT_TRUE(dma->setProperty("swapRW", EmuValuesList("yes")));
    program(0, 0x0100, 0x8000); // read transfer, taken as write
    dma->writeByte(8, 0x01);
    uint8_t value = 0x42;
    EXPECT_TRUE(dma->dmaRequest(0, value, 0));
    EXPECT_EQ(memory->bytes[0x0100], 0x42);
}

TEST_F(DmaFixture, AutoloadRestartsChannel2FromChannel3)
{
    // Autoload has to be on before channel 2 is programmed, or its registers would not be copied
    // into channel 3.
    dma->writeByte(8, 0x80 | 0x40 | 0x04); // autoload, TC stop, channel 2
    program(2, 0x7000, 0x8002);           // copied into channel 3 by autoload
    EXPECT_EQ(readReg(6), 0x7000);
    EXPECT_EQ(readReg(7), 0x8002);
    for (int i = 0; i < 3; i++)
        memory->bytes[size_t(0x7000 + i)] = uint8_t(i + 1);

    // Nothing is reprogrammed between blocks. After the third byte channel 2 takes its address and
    // count from channel 3 again, so the next request returns 1 once more.
    for (int block = 0; block < 3; block++) {
        for (int i = 0; i < 3; i++) {
            uint8_t value = 0;
            ASSERT_TRUE(dma->dmaRequest(2, value, 0)) << block << "/" << i;
            EXPECT_EQ(value, i + 1) << block << "/" << i;
        }
        // This read also clears the bit, so each block has to set it anew.
        EXPECT_EQ(dma->readByte(8) & 0x04, 0x04);
        EXPECT_NE(dma->getMR() & 0x04, 0) << "channel 2 stays enabled under autoload";
    }
}

TEST_F(DmaFixture, ChargesTheProcessorForEachCycle)
{
    dma->setFrequency(16000000 / 10); // divider 10
    dma->attachCpu(cpu);
    program(0, 0, 0x8010);
    dma->writeByte(8, 0x01);
    // A cycle lasts four clocks of 10 ticks. A time of 0 means the burst goes on; otherwise the
    // wait for the next boundary is added, as from 1003 to 1010.
    struct Case { uint64_t time; int64_t charge; } cases[] = {
        {0, 4 * 10},        // inside a burst: no alignment
        {1003, 7 + 4 * 10}, // up to the processor's next clock boundary
        {1000, 4 * 10},     // already on a boundary
    };
    for (const Case& c : cases) {
        int64_t before = cpu->charged;
        uint8_t value;
        ASSERT_TRUE(dma->dmaRequest(0, value, c.time));
        EXPECT_EQ(cpu->charged - before, c.charge) << c.time;
    }
}

TEST_F(DmaFixture, ResetClearsChannelsButKeepsLinks)
{
    program(3, 0x1111, 0x2222);
    dma->writeByte(8, 0x08);
    dma->writeByte(0, 0x12); // leaves the flip-flop at high byte
    dma->reset();
    EXPECT_EQ(dma->getMR(), 0);
    EXPECT_EQ(readReg(6), 0);
    EXPECT_EQ(readReg(7), 0);
    EXPECT_FALSE(dma->setProperty("cpu", EmuValuesList("nothing")));
}

TEST_F(DmaFixture, DebugInfoListsEnabledChannels)
{
    dma->writeByte(8, 0x80 | 0x04);
    program(2, 0x76D0, 0x8923);
    uint8_t value;
    dma->dmaRequest(2, value, 0);
    // After one transfer the address is one above its start and the count one below. The direction
    // bits of 0x8923 are left out of the count and shown as R.
    EXPECT_EQ(dma->getDebugInfo(), "DMA i8257:\nCh 2: R AL\nA:76D1/76D0\nC:0922/0923\n");
}

TEST_F(DmaFixture, PercentageOfStolenTimeEveryThirdRead)
{
    dma->setFrequency(16000000 / 10);
    dma->attachCpu(cpu);
    program(0, 0, 0x8FFF);
    dma->writeByte(8, 0x01);
    cpu->setClock(1000);
    EXPECT_EQ(dma->getPropertyStringValue("percentage"), "") << "the first read only starts the count";
    // Stolen ticks move this processor's clock too, so the measured span becomes 4000 + 400 ticks,
    // and 400 / 4400 is 9.1 %.
    cpu->setClock(cpu->getClock() + 4000); // the processor's own time goes on
    uint8_t value;
    for (int i = 0; i < 10; i++)
        dma->dmaRequest(0, value, 0); // 10 x 40 ticks stolen
    EXPECT_EQ(dma->getPropertyStringValue("percentage"), "");
    EXPECT_EQ(dma->getPropertyStringValue("percentage"), "");
    EXPECT_EQ(dma->getPropertyStringValue("percentage"), "9.1") << "400 of 4400 ticks";
}

TEST_F(DmaFixture, ReadRunIsTakenWholeOnlyClearOfTerminalCountAndPageEdges)
{
    Ram ram(0x4000);
    AddrSpace space;
    space.addRange(0x0000, 0x3FFF, &ram, 0);
    space.addRange(0x4000, 0x40FF, memory, 0x4000);
    for (int i = 0; i < 0x4000; ++i)
        ram.writeByte(i, uint8_t(i * 7));
    space.readByte(0); // the space lays out its in-place pages on first use
    // An eight-byte run fits count 8, which is nine cycles, but with count 7 its last byte would
    // be the terminal cycle. From 0x10FC it would end at 0x1103, beyond the page edge at 0x1100.
    struct Case {
        const char* what;
        uint8_t mode;
        uint16_t address, count;
        int n;
        bool isWhole;
    } cases[] = {
        {"inside a page", 0x04, 0x1010, 0x8020, 8, true},
        {"ends on the last count", 0x04, 0x1010, 0x8008, 8, true},
        {"reaches the terminal count", 0x04, 0x1010, 0x8007, 8, false},
        {"past the terminal count under autoload", 0x84, 0x1010, 0xBFFF, 8, false},
        {"crosses a page", 0x04, 0x10FC, 0x8020, 8, false},
        {"memory not in place", 0x04, 0x4000, 0x8020, 8, false},
        {"write transfer", 0x04, 0x1010, 0x4020, 8, false},
        {"channel disabled", 0x02, 0x1010, 0x8020, 8, false},
    };
    for (const Case& c : cases) {
        // Two controllers with the same programming: one takes the run as a block, the other is
        // the reference and goes cycle by cycle.
        Dma8257 whole, single;
        for (Dma8257* d : {&whole, &single}) {
            d->setFrequency(16000000 / 10);
            d->attachAddrSpace(&space);
            d->attachCpu(cpu);
            d->writeByte(8, c.mode);
            d->writeByte(4, c.address & 0xFF);
            d->writeByte(4, c.address >> 8);
            d->writeByte(5, c.count & 0xFF);
            d->writeByte(5, c.count >> 8);
        }
        // A null pointer means the run cannot be taken as a block. Otherwise the bytes are read
        // through the pointer, and the commit brings the registers and the charge up to date.
        const uint8_t* run = whole.peekReadRun(2, c.n);
        ASSERT_EQ(run != nullptr, c.isWhole) << c.what;
        if (!run)
            continue;
        const uint64_t time = 1003;
        uint64_t wholeCharge = 0, singleCharge = 0;
        whole.commitReadRun(2, c.n, time, wholeCharge);
        for (int i = 0; i < c.n; ++i) {
            uint8_t value = 0;
            // Only the first cycle carries the time, so the wait for the processor's clock
            // boundary is counted once for the run.
            ASSERT_TRUE(single.dmaCycle(2, value, i == 0 ? time : 0, singleCharge)) << c.what;
            EXPECT_EQ(value, run[i]) << c.what << " " << i;
        }
        EXPECT_EQ(wholeCharge, singleCharge) << c.what;
        // Address and count need two reads each. The status gets a single one, since a second
        // would find its terminal count bits cleared.
        for (int reg : {4, 5, 8}) {
            uint16_t a = uint16_t(whole.readByte(reg) | (reg == 8 ? 0 : whole.readByte(reg) << 8));
            uint16_t b = uint16_t(single.readByte(reg) | (reg == 8 ? 0 : single.readByte(reg) << 8));
            EXPECT_EQ(a, b) << c.what << " register " << reg;
        }
    }
}
