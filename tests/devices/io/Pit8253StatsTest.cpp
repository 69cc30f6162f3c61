// The timer's statistics, which the sound sources read at every sample, do not depend on
// how often the counters are brought up to date in between, and the sound of real firmware
// driving the timer stays what it was: the levels of each sample pinned by a checksum.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/Emulation.h"
#include "core/ObjectFactory.h"
#include "devices/io/Pit8253.h"
#include "devices/sound/SoundMixer.h"
#include "machines/korvet/Korvet.h"
#include "machines/rk/Mikrosha.h"
#include "tests/machines/MachineFixture.h"
#include "tests/support/EmulationFixture.h"

namespace {

using PitStatsFixture = EmulationFixture;

} // namespace

// Two timers get the same writes, gate changes and new clocks; one is asked for its counts
// at random ticks in between (each read brings it up to date), the other only at the sample
// ticks. Their statistics and outputs agree at every sample, and all of them together are
// what the timer gave before its updates took shortcuts (the checksum).
TEST_F(PitStatsFixture, StatisticsDoNotDependOnHowOftenTheCountersAreUpdated)
{
    Pit8253 dense, sparse;
    for (Pit8253* pit : {&dense, &sparse})
        ASSERT_TRUE(pit->setFrequency(2000000)); // 8 master ticks a counter clock
    uint32_t seed = 77;
    uint32_t checksum = 2166136261u;
    auto mix = [&checksum](uint64_t value) {
        for (int k = 0; k < 8; k++) {
            checksum ^= uint32_t(value >> (8 * k)) & 0xFF;
            checksum *= 16777619u;
        }
    };
    auto random = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int sample = 0; sample < 20000; sample++) {
        uint32_t what = random(40);
        int counter = int(random(3));
        if (what == 0) {
            static const int modes[] = {0, 2, 3, 4};
            uint8_t control = uint8_t((counter << 6) | 0x30 | (modes[random(4)] << 1) | (random(8) == 0 ? 1 : 0));
            uint8_t low = uint8_t(random(2) ? random(8) : random(256)), high = uint8_t(random(3) ? 0 : random(256));
            for (Pit8253* pit : {&dense, &sparse}) {
                pit->writeByte(3, control);
                pit->writeByte(counter, low);
            }
            emulation->exec(random(20));
            for (Pit8253* pit : {&dense, &sparse})
                pit->writeByte(counter, high);
        } else if (what == 1) {
            bool gate = random(2);
            for (Pit8253* pit : {&dense, &sparse})
                pit->setGate(counter, gate);
        } else if (what == 2 && random(20) == 0) {
            int64_t clock = random(2) ? 2000000 : 1777778;
            for (Pit8253* pit : {&dense, &sparse})
                ASSERT_TRUE(pit->setFrequency(clock));
        }
        uint64_t span = 1 + random(random(10) == 0 ? 20000 : 400);
        for (uint64_t done = 0; done < span;) {
            uint64_t step = std::min<uint64_t>(span - done, 1 + random(37));
            emulation->exec(step);
            done += step;
            dense.peekByte(int(random(3)));
        }
        for (int i = 0; i < 3; i++) {
            Pit8253Counter* a = dense.getCounter(i);
            Pit8253Counter* b = sparse.getCounter(i);
            a->updateState();
            b->updateState();
            uint64_t elapsedA, highA, elapsedB, highB;
            a->getStats(elapsedA, highA);
            b->getStats(elapsedB, highB);
            ASSERT_EQ(highA, highB) << "sample " << sample << ", counter " << i;
            ASSERT_EQ(elapsedA, elapsedB) << "sample " << sample << ", counter " << i;
            ASSERT_EQ(a->getOut(), b->getOut()) << "sample " << sample << ", counter " << i;
            ASSERT_EQ(a->getCycleCount(), b->getCycleCount()) << "sample " << sample << ", counter " << i;
            mix(highB);
            mix(elapsedB);
            mix(b->getCycleCount() * 2 + (b->getOut() ? 1 : 0));
            a->resetStats();
            b->resetStats();
        }
    }
    EXPECT_EQ(checksum, 0x716de5cau);
}

// ---- Real firmware: the levels a timer sound source gives at each sample ----

namespace {

// FNV-1a over the levels of the samples, and how many were not silent.
struct LevelLog {
    uint32_t hash = 2166136261u;
    int heard = 0;
    int samples = 0;
    void add(int value)
    {
        for (int k = 0; k < 4; k++) {
            hash ^= uint32_t(value >> (8 * k)) & 0xFF;
            hash *= 16777619u;
        }
        heard += value != 0;
        ++samples;
    }
};
LevelLog g_levels;

class LoggedKorvetSource : public KorvetPit8253SoundSource
{
public:
    int calcValue() override
    {
        int value = KorvetPit8253SoundSource::calcValue();
        g_levels.add(value);
        return value;
    }
};

class LoggedMikroshaSource : public MikroshaPit8253SoundSource
{
public:
    int calcValue() override
    {
        int value = MikroshaPit8253SoundSource::calcValue();
        g_levels.add(value);
        return value;
    }
};

struct PitFirmwareFixture : MachineFixture {
    // The levels were pinned with the mixer served event by event. The lazy one gives the
    // machine's own samples alike, but a run of it ends at a processor step rather than at a
    // sample, so what the test writes between runs lands a step apart.
    void useEagerMixer()
    {
        auto* mixer = dynamic_cast<SoundMixer*>(emulation->getSoundMixer());
        ASSERT_NE(mixer, nullptr);
        mixer->setLazy(false);
        mixer->setTakingSteadySamples(false);
    }
    void SetUp() override
    {
        g_levels = LevelLog();
        ObjectFactory::get()->addPlain<LoggedMikroshaSource>("MikroshaPit8253SoundSource");
        ObjectFactory::get()->addPlain<LoggedKorvetSource>("KorvetPit8253SoundSource");
    }
    void TearDown() override
    {
        MachineFixture::TearDown();
        ObjectFactory::get()->addPlain<MikroshaPit8253SoundSource>("MikroshaPit8253SoundSource");
        ObjectFactory::get()->addPlain<KorvetPit8253SoundSource>("KorvetPit8253SoundSource");
    }
};

} // namespace

TEST_F(PitFirmwareFixture, MikroshaMonitorSoundsAsBefore)
{
    OVRIX_REQUIRE_TESTDATA(rom, "mikrosha/mikrosha.rom");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    prepare();
    putTestDataFile("mikrosha/mikrosha.rom", rom);
    putTestDataFile("mikrosha/font.bin", font);
    start("mikrosha");
    ASSERT_NE(platform, nullptr) << TestHost::logText();
    useEagerMixer();
    run(1.0);
    type("DF800,F81F\n");
    run(1.0);
    // The monitor's key clicks on counter 2, heard while the speaker gate is open.
    EXPECT_GT(g_levels.heard, 1000);
    EXPECT_EQ(g_levels.samples, 159361);
    EXPECT_EQ(g_levels.hash, 0x8b809276u) << "the levels of the samples changed";
}

// The Korvet on its ROM, its timer and sound PPI written as a program plays a tune: counter 0
// in mode 3 at several counts, one of them written mid-count, the sound gate (PPI 2 port C
// bit 3) opened and closed between and within notes.
TEST_F(PitFirmwareFixture, KorvetTimerTuneSoundsAsBefore)
{
    OVRIX_REQUIRE_TESTDATA(rom, "korvet/korvet20.rom");
    OVRIX_REQUIRE_TESTDATA(fnt, "korvet/korvet2.fnt");
    prepare();
    putTestDataFile("korvet/korvet20.rom", rom);
    putTestDataFile("korvet/korvet2.fnt", fnt);
    putTestDataFile("korvet/korvet_map.bin", OVRIX_KORVET_MAP);
    start("korvet");
    ASSERT_NE(platform, nullptr) << TestHost::logText();
    useEagerMixer();
    auto* pit = dynamic_cast<Pit8253*>(EmuObject::findObj("korvet.pit"));
    auto* ppi2 = dynamic_cast<AddressableDevice*>(EmuObject::findObj("korvet.ppi2"));
    ASSERT_NE(pit, nullptr);
    ASSERT_NE(ppi2, nullptr);
    run(2.0);
    const struct {
        int count;     // 0: the gate alone changes
        double gateOn; // seconds
        double gateOff;
    } notes[] = {{1000, 0.1, 0.02}, {757, 0.05, 0.0}, {0, 0.07, 0.03}, {3, 0.02, 0.01}, {4545, 0.2, 0.05}, {2, 0.03, 0.0}};
    for (const auto& note : notes) {
        if (note.count) {
            pit->writeByte(3, 0x36); // counter 0, low then high byte, mode 3
            pit->writeByte(0, uint8_t(note.count));
            run(0.0001);
            pit->writeByte(0, uint8_t(note.count >> 8));
        }
        ppi2->writeByte(3, 0x07); // port C bit set/reset: bit 3 on
        run(note.gateOn / 2);
        pit->writeByte(3, 0x36);
        pit->writeByte(0, uint8_t(note.count + 7));
        pit->writeByte(0, uint8_t((note.count + 7) >> 8)); // mid-count: taken at the next cycle
        run(note.gateOn / 2);
        ppi2->writeByte(3, 0x06); // bit 3 off
        run(note.gateOff);
    }
    EXPECT_GT(g_levels.heard, 10000);
    EXPECT_EQ(g_levels.samples, 123865);
    EXPECT_EQ(g_levels.hash, 0x7512d8a4u) << "the levels of the samples changed";
}
