#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/Emulation.h"
#include "core/Memory.h"
#include "core/ObjectIndex.h"
#include "core/Scheduler.h"
#include "core/PlatformCore.h"
#include "cpu/Cpu8080.h"
#include "devices/io/Pit8253.h"
#include "tests/devices/sound/SoundTestSupport.h"

namespace {

// Master clock 8 MHz, timer clock 2 MHz: four master ticks per counter clock.
const int64_t MASTER = 8000000;
const uint64_t KDIV = 4;

struct TimerSpy : PlatformCore {
    std::vector<std::pair<uint64_t, bool>> edges[3]; // master tick, new level
    void timer(int counter, bool out) override { edges[counter].push_back({masterClock(), out}); }
};

struct PitFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    Pit8253* pit = nullptr;
    TimerSpy* core = nullptr;

    void SetUp() override
    {
        TestHost::reset();
        emulation = new Emulation;
        emulation->setFrequency(MASTER);
        pit = new Pit8253;
        ASSERT_TRUE(pit->setFrequency(MASTER / int64_t(KDIV)));
        core = new TimerSpy;
        core->setName("core");
        pit->setName("pit");
    }
    void TearDown() override { delete emulation; }

    void clocks(uint64_t n) { emulation->exec(n * KDIV); }
    // Control word for counter c: format rl (1 LSB, 2 MSB, 3 both), mode, BCD.
    void control(int c, int rl, int mode, bool bcd = false)
    {
        pit->writeByte(3, uint8_t(c << 6 | rl << 4 | mode << 1 | (bcd ? 1 : 0)));
    }
    void load16(int c, uint16_t count)
    {
        pit->writeByte(c, uint8_t(count));
        pit->writeByte(c, uint8_t(count >> 8));
    }
    uint16_t read16(int c)
    {
        uint8_t lo = pit->readByte(c);
        uint8_t hi = pit->readByte(c);
        return uint16_t(hi << 8 | lo);
    }
    // The output after each of n counter clocks, as H and L.
    std::string wave(int c, int n)
    {
        std::string out;
        for (int i = 0; i < n; i++) {
            clocks(1);
            pit->updateState();
            out += pit->getOut(c) ? 'H' : 'L';
        }
        return out;
    }
};

} // namespace

TEST_F(PitFixture, EachModeGivesItsWaveform)
{
    // A count written at a counter-clock edge; the first two clocks load it (the chip
    // takes one: the emulation counts the clock in progress at the write too).
    struct Row {
        const char* name;
        int mode;
        uint16_t count;
        const char* expected; // after clocks 1, 2, 3 ...
    };
    const Row rows[] = {
        {"0 interrupt on terminal count, 5", 0, 5, "LLLLLLHHHHHH"},
        {"1 one-shot: never triggered", 1, 3, "HHHHHHHHHHHH"},
        {"2 rate generator, 4: low one clock in four", 2, 4, "HHHHLHHHLHHH"},
        {"3 square wave, 4: high 2, low 2", 3, 4, "HHHLLHHLLHHL"},
        {"3 square wave, 5: high 3, low 2", 3, 5, "HHHHLLHHHLLH"},
        {"3 square wave, 2: high 1, low 1", 3, 2, "HHLHLHLHLHLH"},
        {"3 square wave, 3: high 2, then the long low half", 3, 3, "HHHLLLLLLLLL"},
        {"4 software strobe, 3: one low clock, once", 4, 3, "HHHHLHHHHHHH"},
        {"5 hardware strobe: never triggered", 5, 3, "HHHHHHHHHHHH"},
        {"6 reads as mode 2", 6, 4, "HHHHLHHHLHHH"},
        {"7 reads as mode 3", 7, 4, "HHHLLHHLLHHL"},
    };
    for (const Row& row : rows) {
        control(0, 3, row.mode);
        load16(0, row.count);
        EXPECT_EQ(wave(0, 12), row.expected) << row.name;
    }
}

TEST_F(PitFixture, ModeSetSetsTheOutput)
{
    const struct {
        int mode;
        bool out;
    } rows[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}};
    for (const auto& row : rows) {
        control(1, 3, row.mode);
        EXPECT_EQ(pit->getOut(1), row.out) << "mode " << row.mode;
    }
}

TEST_F(PitFixture, GateHoldsTheCountInModesZeroAndFour)
{
    control(0, 1, 0);
    pit->writeByte(0, 4);
    clocks(3); // two loading clocks and one count
    pit->setGate(0, false);
    EXPECT_EQ(wave(0, 10), "LLLLLLLLLL");
    pit->setGate(0, true);
    EXPECT_EQ(wave(0, 4), "LLHH");

    control(1, 1, 4);
    pit->writeByte(1, 2);
    clocks(2);
    pit->setGate(1, false);
    EXPECT_EQ(wave(1, 5), "HHHHH");
    pit->setGate(1, true);
    EXPECT_EQ(wave(1, 4), "HLHH");
}

TEST_F(PitFixture, GateInModesTwoAndThreeForcesHighAndRestartsWithoutAnEdge)
{
    for (int mode : {2, 3}) {
        pit->setProperty("core", EmuValuesList("0", "core"));
        control(0, 1, mode);
        pit->writeByte(0, 4);
        clocks(2 + 3); // mode 2: count at 1, output low; mode 3: in the low half
        pit->updateState();
        ASSERT_FALSE(pit->getOut(0)) << mode;
        core->edges[0].clear();
        pit->setGate(0, false);
        EXPECT_TRUE(pit->getOut(0)) << mode;
        EXPECT_EQ(wave(0, 6), "HHHHHH") << mode;
        // The rising gate reloads the count: the output stays high into a new cycle, with
        // no drop at the edge itself.
        pit->setGate(0, true);
        EXPECT_TRUE(pit->getOut(0)) << mode;
        EXPECT_EQ(wave(0, 6), mode == 2 ? "HHHHLH" : "HHHLLH") << mode;
        ASSERT_GE(core->edges[0].size(), 2u) << mode;
        EXPECT_TRUE(core->edges[0][0].second) << mode; // the forced high
        EXPECT_FALSE(core->edges[0][1].second) << mode;
        EXPECT_EQ(core->edges[0][1].first - core->edges[0][0].first, (6 + (mode == 2 ? 5 : 4)) * KDIV) << mode;
    }
}

TEST_F(PitFixture, ZeroCountIsTheLongestPeriod)
{
    const struct {
        bool bcd;
        int64_t period;
    } rows[] = {{false, 0x10000}, {true, 10000}};
    for (const auto& row : rows) {
        control(2, 3, 2, row.bcd);
        load16(2, 0);
        clocks(2);
        Pit8253Counter* counter = pit->getCounter(2);
        counter->updateState();
        counter->resetStats();
        clocks(uint64_t(row.period) * 3 - 1);
        counter->updateState();
        EXPECT_EQ(counter->getCycleCount(), 2u) << row.bcd;
        clocks(1);
        counter->updateState();
        EXPECT_EQ(counter->getCycleCount(), 3u) << row.bcd;
    }
}

TEST_F(PitFixture, CountsReadBackInBinaryAndBcd)
{
    // Mode 0 with 0x0100: binary 256 clocks, BCD 100. After the two loading clocks and 25
    // counts the counter holds 231 or 75.
    const struct {
        bool bcd;
        uint16_t expected;
        uint64_t toTerminal;
    } rows[] = {{false, 231, 256 - 25}, {true, 0x0075, 100 - 25}};
    for (const auto& row : rows) {
        control(0, 3, 0, row.bcd);
        load16(0, 0x0100);
        clocks(2 + 25);
        EXPECT_EQ(read16(0), row.expected) << row.bcd;
        clocks(row.toTerminal - 1);
        pit->updateState();
        EXPECT_FALSE(pit->getOut(0)) << row.bcd;
        clocks(1);
        pit->updateState();
        EXPECT_TRUE(pit->getOut(0)) << row.bcd;
        // Counting goes on past the terminal count, wrapping at the format's range.
        clocks(1);
        EXPECT_EQ(read16(0), row.bcd ? 0x9999 : 0xFFFF) << row.bcd;
    }
}

TEST_F(PitFixture, LatchHoldsTheCountUntilItIsRead)
{
    control(1, 3, 2);
    load16(1, 0x1234);
    clocks(2 + 0x34);
    pit->writeByte(3, 0x40); // latch counter 1
    clocks(0x100);
    pit->writeByte(3, 0x40); // ignored: the first latch is not read yet
    EXPECT_EQ(pit->readByte(1), 0x00);
    clocks(5);
    pit->writeByte(3, 0x40); // still ignored: the high byte is unread
    EXPECT_EQ(pit->readByte(1), 0x12);
    // Released: the live count, then a new latch takes the count of its own time.
    EXPECT_EQ(read16(1), 0x1234 - 0x34 - 0x105);
    pit->writeByte(3, 0x40);
    clocks(7);
    EXPECT_EQ(read16(1), 0x1234 - 0x34 - 0x105);
    EXPECT_EQ(read16(1), 0x1234 - 0x34 - 0x105 - 7);

    // One-byte formats read one byte and release the latch; the high-byte format reads
    // its high byte.
    control(2, 1, 2);
    pit->writeByte(2, 0x80);
    clocks(2 + 0x10);
    pit->writeByte(3, 0x80);
    clocks(3);
    EXPECT_EQ(pit->readByte(2), 0x70);
    EXPECT_EQ(pit->readByte(2), 0x6D);
    control(2, 2, 2);
    pit->writeByte(2, 0x80); // 0x8000
    clocks(2 + 0x1000);
    pit->writeByte(3, 0x80);
    clocks(0x2000);
    EXPECT_EQ(pit->readByte(2), 0x70);
    EXPECT_EQ(pit->readByte(2), 0x50);
}

TEST_F(PitFixture, OneByteFormatsLoadZeroInTheOtherByteAfterALatch)
{
    // The latch must not leak into the write buffer: the count written is MSB:00 or 00:LSB.
    const struct {
        const char* name;
        int rl;
        uint8_t value;
        uint64_t count;
    } rows[] = {{"LSB only", 1, 0x05, 0x0005}, {"MSB only", 2, 0x02, 0x0200}};
    for (const auto& row : rows) {
        control(0, row.rl, 0);
        pit->writeByte(0, 0xFF); // 0x00FF or 0xFF00
        clocks(2 + 3);
        pit->writeByte(3, 0x00); // latch: 0x00FC or 0xFEFD, unread
        pit->writeByte(0, row.value);
        clocks(2 + row.count - 1);
        pit->updateState();
        EXPECT_FALSE(pit->getOut(0)) << row.name;
        clocks(1);
        pit->updateState();
        EXPECT_TRUE(pit->getOut(0)) << row.name;
    }
}

TEST_F(PitFixture, TwoByteWriteInModeZeroStopsAtTheFirstByte)
{
    control(0, 3, 0);
    load16(0, 10);
    clocks(4);
    pit->writeByte(0, 3); // the count stops here
    clocks(20);
    pit->updateState();
    EXPECT_FALSE(pit->getOut(0));
    pit->writeByte(0, 0); // 3, from now
    EXPECT_EQ(wave(0, 5), "LLLLH");
}

TEST_F(PitFixture, NewCountTakesOverAtTheNextCycle)
{
    // Mode 2 finishes the cycle in progress; mode 3 the half in progress.
    control(0, 1, 2);
    pit->writeByte(0, 6);
    clocks(2 + 2);
    pit->writeByte(0, 3);
    EXPECT_EQ(wave(0, 10), "HHLHHLHHLH");
    control(1, 1, 3);
    pit->writeByte(1, 8);
    clocks(2 + 1);
    pit->writeByte(1, 2);
    EXPECT_EQ(wave(1, 8), "HHLHLHLH");
}

TEST_F(PitFixture, HelperWakesTheCounterAtEachOutputChange)
{
    auto* helper = new Pit8253Helper;
    helper->setName("helper");
    EXPECT_FALSE(pit->setProperty("helper", EmuValuesList("3", "helper")));
    EXPECT_FALSE(pit->setProperty("core", EmuValuesList("-1", "core")));
    ASSERT_TRUE(pit->setProperty("helper", EmuValuesList("0", "helper")));
    ASSERT_TRUE(pit->setProperty("core", EmuValuesList("0", "core")));
    EXPECT_TRUE(helper->isSuspended());
    clocks(1);
    control(0, 1, 3);
    pit->writeByte(0, 6);
    core->edges[0].clear();
    uint64_t start = emulation->getCurClock();
    clocks(2 + 3 * 6 + 1);
    // Without any access, the core hears each change at its own counter clock.
    std::vector<std::pair<uint64_t, bool>> expected;
    for (int i = 0; i < 6; i++)
        expected.push_back({start + (2 + 3 + uint64_t(i) * 3) * KDIV, i % 2 == 1});
    // The scheduler serves the first event past its target too.
    ASSERT_GE(core->edges[0].size(), expected.size());
    core->edges[0].resize(expected.size());
    EXPECT_EQ(core->edges[0], expected);
    control(0, 1, 0);
    EXPECT_TRUE(helper->isSuspended());
}

// The timer needs a clock, a scheduler for its helper and an index for its links, and
// nothing of the root: with those alone the core hears its square wave on time.
TEST(PitWithoutRoot, RunsWithOnlyASchedulerAndAnIndex)
{
    Scheduler scheduler;
    ObjectIndex index;
    EmuContextScope context(&index, &scheduler);
    ASSERT_EQ(EmuContext::root(), nullptr);
    scheduler.setMasterFrequency(MASTER);
    Pit8253 pit;
    ASSERT_TRUE(pit.setFrequency(MASTER / int64_t(KDIV)));
    TimerSpy core;
    core.setName("core");
    Pit8253Helper helper;
    helper.setName("helper");
    ASSERT_TRUE(pit.setProperty("helper", EmuValuesList("0", "helper")));
    ASSERT_TRUE(pit.setProperty("core", EmuValuesList("0", "core")));

    scheduler.exec(KDIV);
    pit.writeByte(3, 0x16); // counter 0, low byte only, mode 3
    pit.writeByte(0, 6);
    core.edges[0].clear();
    uint64_t start = scheduler.getCurClock();
    scheduler.exec((2 + 3 * 6 + 1) * KDIV);
    std::vector<std::pair<uint64_t, bool>> expected;
    for (int i = 0; i < 6; i++)
        expected.push_back({start + (2 + 3 + uint64_t(i) * 3) * KDIV, i % 2 == 1});
    ASSERT_GE(core.edges[0].size(), expected.size());
    core.edges[0].resize(expected.size());
    EXPECT_EQ(core.edges[0], expected);
}

TEST_F(PitFixture, LongIdleSpansCountInSixtyFourBits)
{
    // Three times 2^31 clocks in one step, at full throttle or after a long pause.
    control(0, 1, 3);
    pit->writeByte(0, 4);
    clocks(2);
    Pit8253Counter* counter = pit->getCounter(0);
    counter->updateState();
    counter->setExtClock(true);
    counter->resetStats();
    counter->operateForTicks(int64_t(3) << 31);
    EXPECT_EQ(counter->getCycleCount(), (uint64_t(3) << 31) / 4);
    uint64_t elapsed = 0, high = 0;
    counter->getStats(elapsed, high);
    EXPECT_EQ(high, (uint64_t(3) << 31) / 2 * KDIV);
}

TEST_F(PitFixture, AverageOutputIsTheHighShareOfTheTime)
{
    Pit8253Counter* counter = pit->getCounter(0);
    control(0, 1, 3);
    pit->writeByte(0, 4);
    clocks(10);
    counter->updateState();
    counter->resetStats();
    EXPECT_EQ(counter->getAvgOut(), 0u);
    clocks(400);
    counter->updateState();
    EXPECT_EQ(counter->getAvgOut(), 0x3FFFu / 2);
    // Partial clocks at either end count in master ticks.
    counter->resetStats();
    emulation->exec(KDIV + 3); // into the high half: one clock and three ticks
    counter->updateState();
    EXPECT_EQ(counter->getAvgOut(), 0x3FFFu);
}

TEST_F(PitFixture, MuteStopsEveryCounter)
{
    for (int c = 0; c < 3; c++) {
        control(c, 1, 3);
        pit->writeByte(c, 10);
    }
    clocks(20);
    pit->mute();
    for (int c = 0; c < 3; c++) {
        EXPECT_FALSE(pit->getOut(c));
        EXPECT_EQ(pit->getCounter(c)->getMode(), 0);
        EXPECT_FALSE(pit->getCounter(c)->isCounting());
    }
    EXPECT_EQ(wave(0, 30).find('H'), std::string::npos);
    EXPECT_EQ(pit->readByte(3), 0xFF);
}

namespace {

struct PitSoundFixture : SoundFixture {
    PitSoundFixture() { masterFrequency = 16000000; }
};

} // namespace

TEST_F(PitSoundFixture, AProgramOfThe8080PlaysASquareWave)
{
    // Counter 0 in mode 3 programmed through the ports by the processor, clocked at 2 MHz:
    // a count of 1000 is a 2 kHz tone.
    auto* memory = new Ram(0x10000);
    auto* pit = new Pit8253;
    pit->setName("pit");
    ASSERT_TRUE(pit->setFrequency(2000000));
    auto* cpu = new Cpu8080;
    ASSERT_TRUE(cpu->setFrequency(2000000));
    cpu->attachAddrSpace(memory);
    cpu->attachIoAddrSpace(pit); // ports wrap at the chip's four registers
    const uint8_t program[] = {
        0x3E, 0x36,       // MVI A,36h   counter 0, low then high byte, mode 3, binary
        0xD3, 0x03,       // OUT 03h
        0x3E, 0xE8,       // MVI A,0E8h
        0xD3, 0x00,       // OUT 00h
        0x3E, 0x03,       // MVI A,03h   1000
        0xD3, 0x00,       // OUT 00h
        0xC3, 0x0C, 0x00, // JMP $
    };
    for (size_t i = 0; i < sizeof program; i++)
        memory->writeByte(int(i), program[i]);
    cpu->reset();
    auto* source = new Pit8253SoundSource;
    ASSERT_TRUE(source->setProperty("pit", EmuValuesList("pit")));

    runSeconds(0.01); // the program has run
    TestHost::clearSamples();
    runSeconds(0.5);
    std::vector<int> left = channel(false);
    ASSERT_EQ(left.size(), 24000u);
    int changes = levelChanges(left);
    EXPECT_NEAR(changes, 2 * 1000, 2); // two per cycle, 1000 cycles in half a second
    EXPECT_EQ(channel(true), left);
}

TEST_F(PitSoundFixture, RkWiringGatesCounterZeroWithCounterTwo)
{
    // Counter 1 clocks counter 2: counter 2 in mode 0 counts cycles of counter 1 and its
    // output going high silences counter 0.
    auto* pit = new Pit8253;
    pit->setName("pit");
    ASSERT_TRUE(pit->setFrequency(2000000));
    auto* source = new RkPit8253SoundSource;
    ASSERT_TRUE(source->setProperty("pit", EmuValuesList("pit")));
    EXPECT_TRUE(pit->getCounter(2)->isExtClock());
    pit->writeByte(3, 0x36);
    pit->writeByte(0, 0xE8);
    pit->writeByte(0, 0x03); // 2 kHz
    pit->writeByte(3, 0x76);
    pit->writeByte(1, 0x40);
    pit->writeByte(1, 0x1F); // 8000: 250 cycles a second
    pit->writeByte(3, 0xB0);
    pit->writeByte(2, 50);
    pit->writeByte(2, 0); // 50 cycles of counter 1 (and two to load): 0.208 s
    runSeconds(0.1);
    // Counter 2 counts only what counter 1 hands it, however often the chip is brought
    // up to date: 25 cycles of counter 1, two of them loading the count.
    pit->updateState();
    pit->writeByte(3, 0x80);
    EXPECT_NEAR(pit->readByte(2), 50 - 23, 1);
    pit->readByte(2);
    TestHost::clearSamples();
    runSeconds(0.1);
    EXPECT_NEAR(levelChanges(channel(false)), 400, 2);
    runSeconds(0.02);
    TestHost::clearSamples();
    runSeconds(0.1);
    EXPECT_EQ(levelChanges(channel(false)), 0);
    // A machine reset mutes the timer.
    source->reset();
    EXPECT_EQ(pit->getCounter(0)->getMode(), 0);
}
