#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/Cpu.h"
#include "core/Emulation.h"
#include "devices/sound/Psg3910.h"
#include "devices/sound/SoundMixer.h"
#include "devices/sound/SoundSource.h"
#include "host/Pal.h"
#include "host/test/TestHost.h"

namespace {

// Drives a beeper line as a square wave: high for halfPeriod master ticks, then low.
struct SquareWave : ActiveDevice {
    GeneralSoundSource* beeper;
    uint64_t halfPeriod;
    int level = 0;
    SquareWave(GeneralSoundSource* source, uint64_t ticks) : beeper(source), halfPeriod(ticks) {}
    void operate() override
    {
        level ^= 1;
        beeper->setValue(level);
        m_curClock += halfPeriod;
    }
};

// A source whose level the test sets directly.
struct ConstantSource : SoundSource {
    int level = 0;
    int minimum = 0;
    int calcValue() override { return level; }
    int getMinimumSampleValue() override { return minimum; }
};

std::string join(const std::vector<int>& values)
{
    std::string out;
    for (int v : values)
        out += std::to_string(v) + " ";
    return out;
}

struct MixerFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    SoundMixer* mixer = nullptr;

    void SetUp() override
    {
        TestHost::reset();
        palStart(); // the host takes samples only once it runs
        emulation = new Emulation;
        emulation->setFrequency(4800000);
        // The root owns the mixer once it creates one; until then the test provides it.
        mixer = dynamic_cast<SoundMixer*>(emulation->findObject("soundMixer"));
        if (!mixer)
            mixer = new SoundMixer;
        ASSERT_TRUE(mixer->setFrequency(4800000));
        mixer->setVolume(5);
        // These tests drive the mixer's events by hand (operate, suspend, syncronize): the
        // mixer served by the scheduler. The lazy one is compared with it below.
        mixer->setLazy(false);
    }
    void TearDown() override
    {
        delete emulation;
        TestHost::reset();
    }

    // Moves emulated time on without the mixer taking samples.
    void advance(uint64_t ticks)
    {
        mixer->suspend();
        emulation->exec(ticks);
        mixer->resume();
        mixer->syncronize();
    }

    // A beeper toggled every halfWave master ticks, heard at the mixer's current period:
    // full-scale samples while high, silence while low, the same on both channels.
    void expectSquareWave(const std::string& name, uint64_t halfWave, int samplesPerHalfWave)
    {
        auto* beeper = new GeneralSoundSource;
        beeper->initConnections();
        advance(0);
        // The wave starts with the mixer's next sample; that sample closes the window before
        // the wave and is left out. Ties go to the mixer, registered first.
        auto* wave = new SquareWave(beeper, halfWave);
        TestHost::clearSamples();

        const int halfWaves = 4;
        uint64_t ticksPerSample = uint64_t(mixer->getTicksPerSample());
        // Runs carry the previous run's overshoot: run on a little past the last half wave.
        emulation->exec(ticksPerSample * uint64_t(samplesPerHalfWave * halfWaves) + 2 * halfWave);

        std::vector<int> expected;
        for (int h = 0; h < halfWaves; h++)
            for (int s = 0; s < samplesPerHalfWave; s++)
                expected.push_back(h % 2 == 0 ? 0x3FFF >> 2 : 0);
        std::vector<int> left = leftSamples(1);
        ASSERT_GE(left.size(), expected.size()) << name;
        left.resize(expected.size());
        EXPECT_EQ(join(left), join(expected)) << name;
        for (const TestHost::Sample& sample : TestHost::samples())
            ASSERT_EQ(sample.left, sample.right) << name;

        delete wave;
        delete beeper;
    }

    std::vector<int> leftSamples(size_t from = 0) const
    {
        std::vector<int> out;
        for (size_t i = from; i < TestHost::samples().size(); i++)
            out.push_back(TestHost::samples()[i].left);
        return out;
    }
};

} // namespace

TEST_F(MixerFixture, BeeperSquareWaveBecomesStereoSamplesAtEverySpeed)
{
    // A 1 kHz tone of emulated time at a 4.8 MHz master clock (2400 ticks per half wave),
    // heard through a 48 kHz output: the effective frequency sets the sample period, so a
    // faster emulation packs more of the tone into each host second.
    struct Row {
        const char* name;
        int64_t master;
        int64_t effective;
        uint64_t halfWave;
        int samplesPerHalfWave;
    };
    const Row rows[] = {
        {"normal speed", 4800000, 4800000, 2400, 24},
        {"speed grade x2", 4800000, 9600000, 2400, 12},
        {"speed grade x0.5", 4800000, 2400000, 2400, 48},
        // 200000 master ticks per sample: the 32-bit product high time x 0x3FFF overflows.
        {"full throttle x400", 24000000, 9600000000LL, 400000, 2},
    };
    for (const Row& row : rows) {
        emulation->setFrequency(row.master);
        ASSERT_TRUE(mixer->setFrequency(row.effective)) << row.name;
        expectSquareWave(row.name, row.halfWave, row.samplesPerHalfWave);
    }
}

namespace {

// Host time passes as the machine runs: each operation costs the host some nanoseconds.
struct HostLoad : ActiveDevice {
    uint64_t step;
    int64_t nanoseconds;
    HostLoad(uint64_t ticks, int64_t ns) : step(ticks), nanoseconds(ns) {}
    void operate() override
    {
        TestHost::advanceCounter(nanoseconds);
        m_curClock += step;
    }
};

} // namespace

TEST_F(MixerFixture, RootSetsThePeriodAtNormalSpeedSpeedGradesAndFullThrottle)
{
    emulation->setSoundMixer(mixer);
    struct Row { const char* name; int grade; int64_t ticksPerSample; int samplesPerHalfWave; };
    const Row rows[] = {
        {"normal speed", 0, 100, 24},
        {"speed grade +12 (x2)", 12, 200, 12},
        {"speed grade -12 (x1/2)", -12, 50, 48},
    };
    for (const Row& row : rows) {
        emulation->setSpeedByGrade(row.grade);
        EXPECT_EQ(mixer->getTicksPerSample(), row.ticksPerSample) << row.name;
        expectSquareWave(row.name, 2400, row.samplesPerHalfWave);
    }

    // Full throttle: the root runs pass after pass for seven eighths of each 2 ms cycle and
    // gives the mixer the average pass count times the master frequency. At 24 MHz and about
    // 280 passes a sample period is far beyond 131072 master ticks.
    emulation->setSpeedByGrade(0);
    emulation->setFrequency(24000000);
    emulation->fullThrottleOn();
    auto* load = new HostLoad(48000, 6250);
    for (int cycle = 0; cycle < 30; cycle++) {
        TestHost::setCounter(1000000000 + int64_t(cycle) * 2000000);
        emulation->mainLoopCycle();
    }
    delete load;
    int passes = emulation->getAvgPasses();
    ASSERT_GT(passes, 200);
    EXPECT_EQ(mixer->getTicksPerSample(), passes * int64_t(24000000) / 48000);
    ASSERT_GT(mixer->getTicksPerSample(), 131072);
    expectSquareWave("full throttle", uint64_t(2 * mixer->getTicksPerSample()), 2);
}

TEST_F(MixerFixture, SampleRateOfZeroIsRefusedAndTheStreamKeepsItsPeriod)
{
    emulation->setSoundMixer(mixer);
    emulation->setSampleRate(0);
    EXPECT_EQ(mixer->getSampleRate(), 48000);
    EXPECT_EQ(mixer->getTicksPerSample(), 100);
    uint64_t start = mixer->getClock();
    mixer->operate();
    EXPECT_EQ(mixer->getClock() - start, 100u);

    emulation->setSampleRate(44100);
    EXPECT_EQ(mixer->getSampleRate(), 44100);
    EXPECT_EQ(mixer->getTicksPerSample(), 4800000 / 44100);
}

TEST_F(MixerFixture, MasterVolumeScalesTheSumOrMeasuresFromTheMinimum)
{
    struct Row { int volume; int level; int minimum; int expected; };
    const Row rows[] = {
        {5, 0x3FFF, 0, 0x0FFF},          // shift 2
        {6, 0x3FFF, 0, 0x1FFF},          // shift 1
        {1, 0x3FFF, 0, 0x00FF},          // shift 6
        {6, -0x3FFF, 0, -0x2000},        // arithmetic shift
        {7, 0x3FFF, 0, 0x3FFF - 0x8000}, // re-centred on the signed range
        {7, 0, 0x1000, 0x1000 - 0x8000}, // distance from the source's own minimum
        {7, 0, -0x1000, 0x1000 - 0x8000},
    };
    auto* source = new ConstantSource;
    for (const Row& row : rows) {
        mixer->setVolume(row.volume);
        EXPECT_EQ(mixer->getVolume(), row.volume);
        source->level = row.level;
        source->minimum = row.minimum;
        TestHost::clearSamples();
        mixer->operate();
        ASSERT_EQ(TestHost::samples().size(), 1u);
        EXPECT_EQ(TestHost::samples()[0].left, row.expected) << "volume " << row.volume << " level " << row.level;
        EXPECT_EQ(TestHost::samples()[0].right, row.expected);
    }
    mixer->setVolume(0);
    EXPECT_EQ(mixer->getVolume(), 7);
    mixer->setVolume(8);
    EXPECT_EQ(mixer->getVolume(), 7);
}

TEST_F(MixerFixture, MutedMixerKeepsTheStreamGoingAtTheOffset)
{
    auto* source = new ConstantSource;
    source->level = 0x3FFF;
    mixer->toggleMute();
    EXPECT_TRUE(mixer->isMuted());
    mixer->operate();
    mixer->setVolume(7);
    mixer->operate();
    mixer->toggleMute();
    mixer->operate();
    ASSERT_EQ(TestHost::samples().size(), 3u);
    EXPECT_EQ(TestHost::samples()[0].left, 0);
    EXPECT_EQ(TestHost::samples()[1].left, -0x8000);
    EXPECT_EQ(TestHost::samples()[2].left, 0x3FFF - 0x8000);
}

TEST_F(MixerFixture, VolumeSevenWithoutSourcesIsTheBottomOfTheRange)
{
    mixer->setVolume(7);
    mixer->operate();
    ASSERT_EQ(TestHost::samples().size(), 1u);
    EXPECT_EQ(TestHost::samples()[0].left, -32768);
    EXPECT_EQ(TestHost::samples()[0].right, -32768);
}

TEST_F(MixerFixture, OverloadedSumWrapsInSixteenBits)
{
    for (int i = 0; i < 5; i++)
        (new ConstantSource)->level = 0x3FFF;
    mixer->setVolume(6);
    mixer->operate();
    ASSERT_EQ(TestHost::samples().size(), 1u);
    EXPECT_EQ(TestHost::samples()[0].left, int16_t(uint16_t((5 * 0x3FFF) >> 1)));
    EXPECT_LT(TestHost::samples()[0].left, 0);
}

TEST_F(MixerFixture, FractionalPeriodAddsUpToTheFrequencyOverOneSecond)
{
    struct Row { int64_t frequency; int64_t ticksPerSample; };
    const Row rows[] = {{2000000, 41}, {2500000, 52}, {1777777, 37}, {48000, 1}, {9600000000LL, 200000}};
    for (const Row& row : rows) {
        ASSERT_TRUE(mixer->setFrequency(row.frequency));
        EXPECT_EQ(mixer->getTicksPerSample(), row.ticksPerSample);
        uint64_t start = mixer->getClock();
        for (int i = 0; i < 48000; i++)
            mixer->operate();
        EXPECT_EQ(mixer->getClock() - start, uint64_t(row.frequency)) << row.frequency;
    }
}

TEST_F(MixerFixture, UnusableFrequencyIsRefusedAndKeepsThePeriod)
{
    ASSERT_TRUE(mixer->setFrequency(2000000));
    EXPECT_FALSE(mixer->setFrequency(0));
    EXPECT_FALSE(mixer->setFrequency(-48000));
    EXPECT_EQ(mixer->getTicksPerSample(), 41);
    EXPECT_EQ(mixer->getSampleRate(), 48000);
}

TEST_F(MixerFixture, BeeperAveragesTheHighTimeOfThePeriod)
{
    auto* beeper = new GeneralSoundSource;
    beeper->initConnections();
    mixer->suspend();
    beeper->calcValue();

    struct Row { const char* name; uint64_t high; uint64_t low; int expected; };
    const Row rows[] = {
        {"high all period", 1000, 0, 0x3FFF},
        {"high half period", 500, 500, 0x1FFF},
        {"low all period", 0, 1000, 0},
        {"high a quarter", 250, 750, 0x0FFF},
    };
    for (const Row& row : rows) {
        beeper->getInputByName("input")->setValue(1);
        advance(row.high);
        beeper->setValue(0);
        advance(row.low);
        EXPECT_EQ(beeper->calcValue(), row.expected) << row.name;
    }
    beeper->setValue(1);
    advance(100);
    EXPECT_EQ(beeper->calcValue(), 0x3FFF);
    EXPECT_EQ(beeper->calcValue(), 0) << "a second request at the same time";
}

TEST_F(MixerFixture, CovoxAveragesTheDacValue)
{
    mixer->suspend();
    auto* covox8 = new Covox(8);
    auto* covox0 = new Covox(0);
    covox8->calcValue();
    covox0->calcValue();

    covox8->setValue(255);
    covox0->setValue(255);
    advance(1000);
    EXPECT_EQ(covox8->calcValue(), 16319);
    EXPECT_EQ(covox0->calcValue(), 255 * 0x3FFF);
    EXPECT_EQ(covox8->calcValue(), 0) << "a second request at the same time";

    covox8->setValue(128);
    advance(300);
    covox8->setValue(0);
    advance(100);
    covox8->setValue(64);
    advance(600);
    EXPECT_EQ(covox8->calcValue(), int(((128 * 300 + 64 * 600) * 0x3FFF / 1000) >> 8));

    // A full-throttle period: value x ticks x 0x3FFF is far beyond 32 bits.
    advance(200000);
    EXPECT_EQ(covox8->calcValue(), int((uint64_t(64) * 0x3FFF) >> 8));
}

TEST_F(MixerFixture, SourcePropertiesSetVolumePolarityAndMute)
{
    auto* source = new ConstantSource;
    source->level = 1000;
    struct Row { const char* property; const char* value; bool accepted; int sample; };
    const Row rows[] = {
        {"volume", "50", true, 500},
        {"polarity", "negative", true, -500},
        {"polarity", "inverted", false, -500},
        {"muted", "yes", true, 0},
        {"muted", "maybe", false, 0},
        {"muted", "no", true, -500},
        {"polarity", "positive", true, 500},
        {"volume", "150", true, 1500},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(source->setProperty(row.property, EmuValuesList(row.value)), row.accepted)
            << row.property << " " << row.value;
        uint64_t sample = source->getSample();
        EXPECT_EQ(int32_t(uint32_t(sample)), row.sample) << row.property << " " << row.value;
        EXPECT_EQ(int32_t(uint32_t(sample >> 32)), row.sample) << row.property << " " << row.value;
    }
    EXPECT_EQ(source->getPropertyStringValue("muted"), "no");
    source->setMuted(true);
    EXPECT_EQ(source->getPropertyStringValue("muted"), "yes");
    EXPECT_EQ(source->getPropertyStringValue("volume"), "");
    EXPECT_EQ(source->getPropertyStringValue("polarity"), "");
}

TEST_F(MixerFixture, DeletedSourceLeavesTheMix)
{
    auto* kept = new ConstantSource;
    kept->level = 0x100;
    auto* gone = new ConstantSource;
    gone->level = 0x1000;
    delete gone;
    mixer->setVolume(6);
    mixer->operate();
    ASSERT_EQ(TestHost::samples().size(), 1u);
    EXPECT_EQ(TestHost::samples()[0].left, 0x80);
}

namespace {

// A processor that never runs: only its pointer stands in a debug request.
struct IdleCpu : Cpu {
    IdleCpu() { suspend(); }
    int getType() override { return 0; }
    void operate() override { m_curClock += 1000000; }
};

// Calls a function at every period, from the scheduler, at an exact clock.
struct Ticker : ActiveDevice {
    uint64_t period;
    std::function<void(int)> action;
    int count = 0;
    Ticker(uint64_t start, uint64_t ticks, std::function<void(int)> f) : period(ticks), action(std::move(f))
    {
        setClock(start);
    }
    void operate() override
    {
        action(count++);
        m_curClock += period;
    }
};

// One run of every edge the lazy mixer (steady sources not asked) must take as the plain one
// does (eager, every source asked), in the given mode:
// changes at exactly a sample's clock (the period is 100 ticks and the beeper's half wave
// 150), the covox and the AY written from the scheduler, the AY reset at a sample's clock, a
// speed change from inside a run, volume, mute, a source added and removed, a source's own
// volume, a device woken behind the present, a forced run past a pending debug request, a
// run stopped for the debugger, a paused run, and full-throttle cycles re-clocking the
// mixer. What the user does is done by a device at exact clocks: between the runs it would
// land after one more step in the lazy mode, whose runs end at a device's step, never at a
// sample.
std::vector<TestHost::Sample> edgeCaseStream(bool lazy)
{
    TestHost::reset();
    palStart();
    auto* emulation = new Emulation;
    emulation->setFrequency(4800000);
    auto* mixer = new SoundMixer; // the first active device, as the root's own
    mixer->setLazy(lazy);
    mixer->setTakingSteadySamples(lazy);
    EXPECT_EQ(mixer->isLazy(), lazy);
    emulation->setSpeedByGrade(0);
    mixer->setVolume(5);

    auto* beeper = new GeneralSoundSource;
    beeper->initConnections();
    auto* covox = new Covox(1);
    auto* psg = new Psg3910;
    psg->setName("ay");
    auto* psgSource = new Psg3910SoundSource;
    EXPECT_TRUE(psgSource->setProperty("psg", EmuValuesList("ay")));
    auto* idleCpu = new IdleCpu;
    ConstantSource* extra = nullptr;

    auto* wave = new Ticker(0, 150, [&](int n) { beeper->setValue(n & 1); });
    auto* ramp = new Ticker(37, 700, [&](int n) { covox->setValue((n * 37) & 0xFF); });
    auto* music = new Ticker(0, 2000, [&](int n) {
        const uint8_t regs[][2] = {{7, 0x38}, {8, 15}, {0, uint8_t(n * 11)}, {1, uint8_t(n & 3)}};
        for (const auto& reg : regs) {
            psg->writeByte(1, reg[0]);
            psg->writeByte(0, reg[1]);
        }
        if (n == 60)
            psg->reset();
    });
    // Every 5000 ticks from 30000 on (a sample's clock at either speed).
    auto* script = new Ticker(30000, 5000, [&](int n) {
        switch (n) {
        case 0: emulation->setTemporarySpeedUpFactor(2); break; // as a recording's end sets it back
        case 1: mixer->setVolume(6); break;
        case 2: mixer->toggleMute(); break;
        case 3: mixer->toggleMute(); break;
        case 4:
            extra = new ConstantSource;
            extra->level = 0x1234;
            break;
        case 5: beeper->setVolume(50); break;
        case 6:
            mixer->catchUp(); // as the root does before a machine's objects go
            delete extra;
            extra = nullptr;
            break;
        case 7: emulation->debugRequest(idleCpu); break; // in a forced run: kept, not served
        case 8: emulation->debugRequest(nullptr); break;
        case 9: wave->setClock(wave->getClock() - 2000); break; // behind the present
        case 10: emulation->setSpeedByGrade(-5); break;
        case 11: emulation->debugRequest(idleCpu); break; // stops the run, dropped unowned
        default: break;
        }
    });

    for (int i = 0; i < 50; i++)
        emulation->exec(1234);
    emulation->setPaused(true);
    emulation->exec(5000);
    emulation->setPaused(false);
    emulation->exec(12000, true);
    for (int i = 0; i < 40; i++)
        emulation->exec(1234);

    emulation->fullThrottleOn();
    auto* load = new Ticker(0, 48000, [](int) { TestHost::advanceCounter(6250); });
    for (int cycle = 0; cycle < 10; cycle++) {
        TestHost::setCounter(1000000000 + int64_t(cycle) * 2000000);
        emulation->mainLoopCycle();
    }
    emulation->fastForwardOff();
    emulation->exec(20000);

    std::vector<TestHost::Sample> samples = TestHost::samples();
    for (EmuObject* object : std::initializer_list<EmuObject*>{load, script, music, ramp, wave, idleCpu, psgSource,
                                                               psg, covox, beeper})
        delete object;
    delete emulation;
    TestHost::reset();
    return samples;
}

} // namespace

TEST(LazyMixer, EdgeCasesGiveTheEagerMixersSamples)
{
    std::vector<TestHost::Sample> eager = edgeCaseStream(false);
    std::vector<TestHost::Sample> lazy = edgeCaseStream(true);
    ASSERT_GT(eager.size(), 2000u);
    ASSERT_EQ(lazy.size(), eager.size());
    std::set<int> levels;
    for (size_t i = 0; i < eager.size(); i++) {
        ASSERT_EQ(lazy[i].left, eager[i].left) << "sample " << i;
        ASSERT_EQ(lazy[i].right, eager[i].right) << "sample " << i;
        levels.insert(eager[i].left);
    }
    EXPECT_GT(levels.size(), 50u);
}

TEST(LazyMixer, RunOfTheRootHandsOverEverySampleOfTheRun)
{
    TestHost::reset();
    palStart();
    auto* emulation = new Emulation;
    emulation->setFrequency(4800000);
    auto* mixer = new SoundMixer;
    emulation->setSpeedByGrade(0); // the root's frequency to the mixer
    ASSERT_TRUE(mixer->isLazy());
    ASSERT_TRUE(mixer->isSuspended()) << "no events of its own";
    // 100 ticks a sample: a run of 1000 ticks from 0 ends with the sample at 1000 (the one
    // at the creation clock included).
    emulation->exec(1000);
    EXPECT_EQ(TestHost::samples().size(), 11u);
    EXPECT_EQ(mixer->getSampleClock(), 1100u);
    delete emulation;
    TestHost::reset();
}
