#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Emulation.h"
#include "devices/sound/Psg3910.h"
#include "tests/devices/sound/SoundTestSupport.h"

namespace {

// Master clock 3.5 MHz, chip clock 1.75 MHz (the ZX Spectrum 128): one generator step
// of 8 chip clocks is 16 master ticks.
const int64_t MASTER = 3500000;
const int64_t CHIP_CLOCK = 1750000;
const uint64_t STEP_TICKS = 16;

const double LOG_AMPS[16] = {0.0,    0.0137, 0.0205, 0.0291, 0.0424, 0.0618, 0.0847, 0.1369,
                             0.1691, 0.2647, 0.3527, 0.4499, 0.5704, 0.6837, 0.8482, 1.0};

void setReg(Psg3910* psg, int reg, uint8_t value)
{
    psg->writeByte(1, uint8_t(reg));
    psg->writeByte(0, value);
}

// The 4-bit level nearest to an output.
int levelOf(int out)
{
    int best = 0;
    for (int i = 1; i < 16; i++)
        if (std::abs(out - LOG_AMPS[i] * 16383) < std::abs(out - LOG_AMPS[best] * 16383))
            best = i;
    return best;
}

// The chip alone, read step by step: nothing else asks for its outputs.
struct PsgFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    Psg3910* psg = nullptr;

    void SetUp() override
    {
        TestHost::reset();
        emulation = new Emulation;
        emulation->setFrequency(MASTER);
        psg = new Psg3910;
        ASSERT_TRUE(psg->setFrequency(CHIP_CLOCK));
        // Construction rounded the step grid with a divider of 1: start on the new grid.
        emulation->exec(STEP_TICKS * 4);
        psg->reset();
        read();
    }
    void TearDown() override { delete emulation; }

    void steps(uint64_t n) { emulation->exec(n * STEP_TICKS); }
    uint16_t read(int channel = 0)
    {
        uint16_t out[3];
        psg->getOutputs(out);
        return out[channel];
    }
    // Channel A's level over each of n steps, one hex digit a step.
    std::string levels(int n)
    {
        std::string s;
        for (int i = 0; i < n; i++) {
            steps(1);
            s += "0123456789ABCDEF"[levelOf(read())];
        }
        return s;
    }
};

} // namespace

TEST_F(PsgFixture, SixteenEnvelopeShapes)
{
    // Envelope period 1: a level every two steps. The level changes at the envelope's next
    // step after the shape is written; 48 envelope steps are shown.
    const std::string down = "FEDCBA9876543210", up = "0123456789ABCDEF";
    const std::string zeros(32, '0'), fifteens(32, 'F');
    const struct {
        int shape;
        std::string expected;
    } rows[] = {
        {0, down + zeros},      {1, down + zeros},      {2, down + zeros},      {3, down + zeros},
        {4, up + zeros},        {5, up + zeros},        {6, up + zeros},        {7, up + zeros},
        {8, down + down + down}, {9, down + zeros},     {10, down + up + down}, {11, down + fifteens},
        {12, up + up + up},     {13, up + fifteens},    {14, up + down + up},   {15, up + zeros},
    };
    for (const auto& row : rows) {
        psg->reset();
        setReg(psg, 7, 0x3F); // tone and noise off: the channel holds its level
        setReg(psg, 8, 0x10); // channel A follows the envelope
        setReg(psg, 11, 1);
        setReg(psg, 13, uint8_t(row.shape));
        read();
        std::string perStep = levels(2 * 48 + 1);
        std::string perEnvelopeStep;
        for (size_t i = 1; i < perStep.size(); i += 2)
            perEnvelopeStep += perStep[i];
        EXPECT_EQ(perStep[0], '0') << "shape " << row.shape << ": the old level until the next envelope step";
        EXPECT_EQ(perEnvelopeStep, row.expected) << "shape " << row.shape;
    }
}

TEST_F(PsgFixture, LevelsFollowTheLogarithmicTable)
{
    setReg(psg, 7, 0x3F);
    for (int level = 0; level < 16; level++) {
        setReg(psg, 8, uint8_t(level));
        read();
        steps(10);
        EXPECT_EQ(read(), int(LOG_AMPS[level] * 16383.0)) << level;
    }
}

TEST_F(PsgFixture, AfterResetEveryChannelHoldsItsLevel)
{
    setReg(psg, 0, 1); // tone periods do not matter while register 7 is unwritten
    setReg(psg, 3, 5);
    setReg(psg, 8, 15);
    setReg(psg, 9, 7);
    read();
    steps(100);
    uint16_t out[3];
    psg->getOutputs(out);
    EXPECT_EQ(out[0], 16383);
    EXPECT_EQ(out[1], int(LOG_AMPS[7] * 16383.0));
    EXPECT_EQ(out[2], 0);
}

TEST_F(PsgFixture, TonePeriodZeroTogglesEveryStepLikeOne)
{
    setReg(psg, 7, 0x3E);
    setReg(psg, 8, 15);
    for (uint8_t period : {0, 1}) {
        setReg(psg, 0, period);
        read();
        std::string s = levels(8);
        EXPECT_TRUE(s == "F0F0F0F0" || s == "0F0F0F0F") << int(period) << ": " << s;
    }
    setReg(psg, 0, 3);
    std::string s = levels(15);
    // Period 3: three steps high, three low.
    EXPECT_NE(s.find("000FFF000"), std::string::npos) << s;
    EXPECT_NE(s.find("FFF000FFF"), std::string::npos) << s;
}

TEST_F(PsgFixture, NoiseChangesOnlyEveryTwiceNSteps)
{
    // Noise alone on channel A: the output runs in whole shift periods of 2N steps, and
    // about half of the time high. Tone and noise together: high only where both are.
    setReg(psg, 7, 0x37);
    setReg(psg, 8, 15);
    for (int n : {1, 3, 31}) {
        setReg(psg, 6, uint8_t(n));
        steps(uint64_t(2 * n)); // the new period in force
        read();
        // From the register's state after reset the noise takes a few thousand shifts to
        // even out: the share is measured over 10000 shifts at N = 1.
        int shifts = n == 1 ? 10000 : 500;
        std::string s = levels(2 * n * shifts);
        int highs = 0;
        size_t firstChange = s.find_first_not_of(s[0]);
        ASSERT_NE(firstChange, std::string::npos) << "N " << n;
        for (size_t i = 0; i < s.size(); i++) {
            highs += s[i] == 'F';
            if (i > firstChange && s[i] != s[i - 1]) {
                ASSERT_EQ((i - firstChange) % size_t(2 * n), 0u) << "N " << n << " at step " << i;
            }
        }
        if (n == 1) {
            EXPECT_NEAR(double(highs) / double(s.size()), 0.5, 0.05);
        }
    }
    setReg(psg, 6, 1);
    setReg(psg, 0, 1);
    setReg(psg, 7, 0x3F & ~0x09); // tone and noise on A
    read();
    std::string both = levels(4000);
    int highsBoth = 0;
    for (char c : both)
        highsBoth += c == 'F';
    EXPECT_NEAR(double(highsBoth) / double(both.size()), 0.25, 0.05);
}

TEST_F(PsgFixture, WriteAffectsOnlyStepsFromTheOneInProgress)
{
    setReg(psg, 7, 0x3F);
    setReg(psg, 8, 15);
    read();
    // Halfway into the eleventh step the level drops: that step was already taken.
    emulation->exec(STEP_TICKS * 10 + STEP_TICKS / 2);
    setReg(psg, 8, 0);
    emulation->exec(STEP_TICKS / 2);
    EXPECT_EQ(read(), 16383);
    steps(1);
    EXPECT_EQ(read(), 0);
}

TEST_F(PsgFixture, RegistersReadBackAndTwoReadsAtOnceGiveSilence)
{
    setReg(psg, 7, 0x3F);
    setReg(psg, 8, 15);
    psg->writeByte(1, 0x1B); // register 11: the low four bits select
    EXPECT_EQ(psg->readByte(1), 11);
    psg->writeByte(0, 0x42);
    EXPECT_EQ(psg->readByte(0), 0x42);
    psg->writeByte(1, 14);
    psg->writeByte(0, 0x99); // stored only
    EXPECT_EQ(psg->readByte(0), 0x99);
    steps(3);
    EXPECT_EQ(read(), 16383);
    EXPECT_EQ(read(), 0);
}

TEST_F(PsgFixture, SourceScalesInSixtyFourBits)
{
    // Volume has no range check: 100000 % of a full channel A in stereo is 24574 x 1000,
    // which a 32-bit product would have wrapped before the division.
    psg->setName("ay");
    Psg3910SoundSource source;
    ASSERT_TRUE(source.setProperty("psg", EmuValuesList("ay")));
    ASSERT_TRUE(source.setProperty("volume", EmuValuesList("100000")));
    setReg(psg, 7, 0x3F);
    setReg(psg, 8, 15);
    read();
    steps(10);
    uint64_t sample = source.getSample();
    EXPECT_EQ(int32_t(uint32_t(sample)), 16383 * 3 / 2 * 1000);
    EXPECT_EQ(int32_t(uint32_t(sample >> 32)), 16383 / 2 * 1000);
}

TEST_F(PsgFixture, TurboSoundSelectsAChipAtTheRegisterAddress)
{
    auto* second = new Psg3910;
    second->setName("psg2");
    psg->setName("psg1");
    TurboSound ts;
    EXPECT_TRUE(ts.setProperty("psg1", EmuValuesList("psg1")));
    EXPECT_EQ(ts.readByte(1), 0);
    EXPECT_TRUE(ts.setProperty("psg2", EmuValuesList("psg2")));
    EXPECT_FALSE(ts.setProperty("name", EmuValuesList("ts")));
    ts.writeByte(1, 0xFF); // chip 1
    ts.writeByte(1, 7);
    ts.writeByte(0, 0xFE); // data, not a chip select
    EXPECT_EQ(second->readByte(0), 0xFE);
    EXPECT_EQ(psg->readByte(1), 0);
    EXPECT_EQ(ts.readByte(1), 7);
    ts.writeByte(1, 0xFE); // chip 0
    ts.writeByte(1, 9);
    EXPECT_EQ(psg->readByte(1), 9);
    EXPECT_EQ(ts.readByte(1), 9);
    ts.writeByte(1, 0xFF);
    ts.reset();
    EXPECT_EQ(ts.readByte(1), 9); // chip 0 again
    TurboSound empty;
    EXPECT_EQ(empty.readByte(0), 0xFF);
    empty.writeByte(0, 1); // no chip: nothing happens
}

namespace {

struct PsgSoundFixture : SoundFixture {
    Psg3910* psg = nullptr;
    Psg3910SoundSource* source = nullptr;

    PsgSoundFixture() { masterFrequency = MASTER; }
    void SetUp() override
    {
        SoundFixture::SetUp();
        psg = new Psg3910;
        psg->setName("ay");
        ASSERT_TRUE(psg->setFrequency(CHIP_CLOCK));
        source = new Psg3910SoundSource;
        ASSERT_TRUE(source->setProperty("psg", EmuValuesList("ay")));
    }
};

// "sox FILE -n EFFECTS stat" prints one "Name:   value" line per figure on its error
// stream; with "stat -freq" first the power spectrum, one "frequency power" line a bin.
struct SoxStat {
    std::vector<std::string> lines;
    SoxStat(const std::string& path, const std::string& effects)
    {
        std::string command = "sox '" + path + "' -n " + effects + " 2>&1";
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char line[256];
            while (fgets(line, sizeof line, pipe))
                lines.push_back(line);
            pclose(pipe);
        }
    }
    double value(const std::string& name) const
    {
        for (const std::string& text : lines)
            if (text.compare(0, name.size(), name) == 0 && text.find(':') != std::string::npos)
                return std::atof(text.c_str() + text.find(':') + 1);
        return -1;
    }
    double strongestFrequency() const
    {
        double best = -1, bestPower = -1;
        for (const std::string& text : lines) {
            double frequency = 0, power = 0;
            if (std::sscanf(text.c_str(), "%lf %lf", &frequency, &power) == 2 && frequency > 0 && power > bestPower) {
                best = frequency;
                bestPower = power;
            }
        }
        return best;
    }
};

bool haveSox()
{
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

} // namespace

TEST_F(PsgSoundFixture, ToneFrequencyIsClockOver16TimesThePeriod)
{
    setReg(psg, 7, 0x3E);
    setReg(psg, 8, 15);
    const int periods[] = {50, 125, 500, 0xFFF};
    for (int period : periods) {
        setReg(psg, 0, uint8_t(period));
        setReg(psg, 1, uint8_t(period >> 8));
        runSeconds(0.01);
        TestHost::clearSamples();
        runSeconds(1.0);
        double frequency = double(CHIP_CLOCK) / (16.0 * period);
        EXPECT_NEAR(levelChanges(channel(false)), 2 * frequency, 2.0) << "period " << period;
    }
}

TEST_F(PsgSoundFixture, SoxMeasuresTheToneAndItsLevel)
{
    if (!haveSox())
        GTEST_SKIP() << "sox not installed";
    setReg(psg, 7, 0x3E);
    setReg(psg, 8, 15);
    setReg(psg, 0, 125); // 875 Hz
    source->setProperty("mixing", EmuValuesList("mono"));
    runSeconds(0.01);
    TestHost::clearSamples();
    runSeconds(1.0);
    std::system(("mkdir -p '" + std::string(OVRIX_TEST_OUTPUT_DIR) + "'").c_str());
    std::string path = std::string(OVRIX_TEST_OUTPUT_DIR) + "/ay-875hz.wav";
    ASSERT_TRUE(writeWav(path, emulation->getSampleRate()));
    // The strongest bin of the spectrum, and the rough frequency of the fundamental alone
    // (sox estimates it as for a sine).
    SoxStat spectrum(path, "remix 1 stat -freq");
    EXPECT_NEAR(spectrum.strongestFrequency(), 875.0, 12.0);
    SoxStat fundamental(path, "remix 1 highpass 200 lowpass 1000 lowpass 1000 stat");
    EXPECT_NEAR(fundamental.value("Rough   frequency"), 875.0, 875.0 * 0.02);
    // A square wave between 0 and 16383, halved by the mixer at volume 6: a maximum of
    // 8191 / 32768 of full scale and a mean of half that.
    SoxStat level(path, "stat");
    EXPECT_NEAR(level.value("Maximum amplitude"), 8191.0 / 32768.0, 0.001);
    EXPECT_NEAR(level.value("Mean    amplitude"), 8191.0 / 65536.0, 0.003);
    EXPECT_NEAR(level.value("Minimum amplitude"), 0.0, 0.001);
}

TEST_F(PsgSoundFixture, MonoAndAbcStereoMixing)
{
    struct Row {
        const char* name;
        const char* mixing;
        int a, b, c; // levels 0-15 of the three channels, held
        int left, right; // before the mixer's halving at volume 6
    };
    const int full = 16383;
    const Row rows[] = {
        {"stereo: A mostly left", "stereo", 15, 0, 0, full * 3 / 2, full / 2},
        {"stereo: B in the middle", "stereo", 0, 15, 0, full, full},
        {"stereo: C mostly right", "stereo", 0, 0, 15, full / 2, full * 3 / 2},
        {"mono: the sum", "mono", 15, 15, 15, 3 * full, 3 * full},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(source->setProperty("mixing", EmuValuesList(row.mixing)));
        EXPECT_EQ(source->getPropertyStringValue("mixing"), row.mixing);
        setReg(psg, 7, 0x3F);
        setReg(psg, 8, uint8_t(row.a));
        setReg(psg, 9, uint8_t(row.b));
        setReg(psg, 10, uint8_t(row.c));
        runSeconds(0.01);
        TestHost::clearSamples();
        runSeconds(0.01);
        std::vector<int> left = channel(false), right = channel(true);
        ASSERT_FALSE(left.empty());
        EXPECT_NEAR(left.back(), row.left >> 1, 1) << row.name;
        EXPECT_NEAR(right.back(), row.right >> 1, 1) << row.name;
    }
    EXPECT_FALSE(source->setProperty("mixing", EmuValuesList("quad")));
    auto* silent = new Psg3910SoundSource;
    EXPECT_EQ(silent->getSample(), 0u);
}

// While every channel is at the fixed level 0 the chip makes its steps only at the next write.
// A twin kept audible (its channel C) must come out of the silence in the same
// state: the same tone phases, noise register and envelope counter, seen on all channels
// once both turn them up.
TEST_F(PsgFixture, SilentStretchesLeaveTheGeneratorsWhereSteppingDoes)
{
    Psg3910* twin = new Psg3910;
    ASSERT_TRUE(twin->setFrequency(CHIP_CLOCK));
    struct Case {
        uint8_t regs[8]; // tone A B C (low, high), noise period, mixer
        uint8_t envelope[3]; // period (low, high), shape during the silence
        std::vector<uint64_t> readsAfter; // steps of silence before each read
    } cases[] = {
        {{0x00, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x0E}, {1, 1, 2, 7, 333}},
        {{0x07, 0x00, 0x33, 0x01, 0xFF, 0x0F, 0x01, 0x00}, {0x03, 0x00, 0x0D}, {5, 1000, 3}},
        {{0x10, 0x00, 0x0B, 0x00, 0x02, 0x00, 0x1F, 0x07}, {0x01, 0x00, 0x0B}, {12345}},
        {{0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x11, 0x38}, {0x40, 0x01, 0x00}, {99, 100, 101}},
        {{0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x0F}, {40, 3, 500}},
        {{0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}, {0x02, 0x00, 0x0C}, {1000, 77}},
    };
    for (const Case& c : cases) {
        psg->reset();
        twin->reset();
        for (Psg3910* chip : {psg, twin}) {
            for (int r = 0; r < 8; r++)
                setReg(chip, r, c.regs[r]);
            setReg(chip, 11, c.envelope[0]);
            setReg(chip, 12, c.envelope[1]);
            setReg(chip, 13, c.envelope[2]);
            setReg(chip, 8, 0);
            setReg(chip, 9, 0);
        }
        setReg(psg, 10, 0);
        setReg(twin, 10, 0x0F); // never silent: its generators move at every read
        uint16_t out[3], twinOut[3];
        for (uint64_t n : c.readsAfter) {
            steps(n);
            psg->getOutputs(out);
            twin->getOutputs(twinOut);
        }
        for (Psg3910* chip : {psg, twin}) {
            setReg(chip, 8, 0x0F);
            setReg(chip, 9, 0x10);
            setReg(chip, 10, 0x0A);
            setReg(chip, 13, 0x0A); // the shape starts over, the envelope counter runs on
        }
        for (int i = 0; i < 400; i++) {
            steps(1);
            psg->getOutputs(out);
            twin->getOutputs(twinOut);
            for (int ch = 0; ch < 3; ch++)
                ASSERT_EQ(out[ch], twinOut[ch]) << "case " << int(&c - cases) << ", step " << i << ", channel " << ch;
        }
    }
}

namespace {

// The chip as the datasheet draws it, one generator step at a time, with nothing skipped:
// the yardstick for the chip's batched stepping.
struct SteppedPsg {
    uint8_t regs[16] = {};
    uint32_t toneCounter[3] = {}, noiseCounter = 0, envelopeCounter = 0;
    bool toneOutput[3] = {}, noiseOutput = false;
    uint32_t noiseShift = 1;
    int envelopeStep = 0, envelopeLevel = 0;
    bool attack = false, alternate = false, hold = false;

    void write(int reg, uint8_t value)
    {
        regs[reg] = value;
        if (reg == 13) {
            hold = value & 1;
            alternate = value & 2;
            attack = value & 4;
            if (!(value & 8)) {
                hold = true;
                alternate = attack;
            }
            envelopeStep = 0;
        }
    }
    // One step; returns the three levels (0..1) of that step.
    void step(double level[3])
    {
        if (++noiseCounter >= uint32_t(regs[6] & 0x1F) * 2) {
            noiseCounter = 0;
            noiseShift = (((noiseShift ^ (noiseShift >> 2)) & 1) << 16) | (noiseShift >> 1);
            noiseOutput = (noiseShift >> 1) & 1;
        }
        if (++envelopeCounter >= (uint32_t(regs[11]) | uint32_t(regs[12]) << 8) * 2) {
            envelopeCounter = 0;
            if (envelopeStep < 16) {
                envelopeLevel = attack ? envelopeStep : 15 - envelopeStep;
                ++envelopeStep;
            } else if (hold) {
                envelopeLevel = alternate == attack ? 0 : 15;
            } else {
                if (alternate)
                    attack = !attack;
                envelopeStep = 1;
                envelopeLevel = attack ? 0 : 15;
            }
        }
        for (int ch = 0; ch < 3; ch++) {
            uint32_t period = regs[ch * 2] | uint32_t(regs[ch * 2 + 1] & 0x0F) << 8;
            if (++toneCounter[ch] >= period) {
                toneCounter[ch] = 0;
                toneOutput[ch] = !toneOutput[ch];
            }
            bool toneOff = (regs[7] >> ch) & 1, noiseOff = (regs[7] >> (ch + 3)) & 1;
            bool isOn = (toneOff || toneOutput[ch]) && (noiseOff || noiseOutput);
            int amplitude = regs[8 + ch] & 0x10 ? envelopeLevel : regs[8 + ch] & 0x0F;
            level[ch] = isOn ? LOG_AMPS[amplitude] : 0.0;
        }
    }
};

} // namespace

// Random register writes at random moments, read at sample-like intervals: the chip that adds
// up its unchanged steps at once gives the outputs of one stepped step by step, up to the
// rounding of the last digit.
TEST_F(PsgFixture, BatchedStepsGiveTheOutputsOfSteppingOneByOne)
{
    // A chip made now starts on the step grid with no step behind it, as the yardstick does.
    Psg3910 chip;
    ASSERT_TRUE(chip.setFrequency(CHIP_CLOCK));
    SteppedPsg reference;
    reference.regs[7] = 0x3F; // reset leaves tone and noise out of every channel until a mixer write
    double sums[3] = {};
    uint32_t seed = 12345;
    auto random = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    int mismatches = 0;
    for (int sample = 0; sample < 20000; sample++) {
        if (random(8) == 0) {
            int reg = int(random(14));
            uint8_t value = uint8_t(random(256));
            // Short periods and audible levels most of the time: the cases that wrap often.
            if (reg <= 5 && random(2))
                value &= reg & 1 ? 0x00 : 0x0F;
            if ((reg == 11 || reg == 12) && random(2))
                value &= reg == 11 ? 0x07 : 0x00;
            setReg(&chip, reg, value);
            reference.write(reg, value);
        }
        uint64_t n = 1 + random(sample % 100 == 0 ? 3000 : 9);
        for (uint64_t i = 0; i < n; i++) {
            double level[3];
            reference.step(level);
            for (int ch = 0; ch < 3; ch++)
                sums[ch] += level[ch];
        }
        steps(n);
        uint16_t out[3];
        chip.getOutputs(out);
        for (int ch = 0; ch < 3; ch++) {
            int expected = int(sums[ch] / double(n) * 16383.0);
            sums[ch] = 0.0;
            ASSERT_NEAR(out[ch], expected, 1) << "sample " << sample << ", channel " << ch;
            mismatches += out[ch] != expected;
        }
    }
    EXPECT_LT(mismatches, 20);
}
