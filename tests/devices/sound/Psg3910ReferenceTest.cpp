// The event-driven sound chip against the chip stepped as before (tests/devices/sound/
// Psg3910Reference.h): the same register writes at the same master ticks, read at the same
// ticks, must give the same outputs to the last unit, on tables of edge cases, on random
// traffic and on the register writes of real programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Emulation.h"
#include "core/FileLoader.h"
#include "core/ObjectFactory.h"
#include "devices/sound/Psg3910.h"
#include "devices/sound/SoundMixer.h"
#include "tests/devices/sound/Psg3910Reference.h"
#include "tests/machines/zx/ZxFixture.h"

namespace {

// Master clock 3.5 MHz, chip clock 1.75 MHz: one step of 8 chip clocks is 16 master ticks.
const int64_t MASTER = 3500000;
const int64_t CHIP_CLOCK = 1750000;
const uint64_t STEP = 16;

// One line of a script: after `ticks` master ticks, a register write (reg 0-15), a read of
// the outputs (READ), a reset (RESET), a new chip clock of `value` x 1000 Hz (CLOCK) or a
// register select alone (SELECT).
enum { READ = -1, RESET = -2, CLOCK = -3, SELECT = -4 };
// The special codes are negative so that they can't collide with register numbers 0-15. A line
// with `ticks` 0 falls on the same master tick as the line before it, which is how several
// registers are set at one instant.
struct Op {
    uint64_t ticks;
    int reg;
    int value;
};

// Both chips get the same calls in the same order at the same master tick, so any difference in
// output comes from the counting alone. An emulation must exist before a pair is made, as the
// stepped chip reads the master clock in its constructor.
struct PsgPair {
    Psg3910 chip;
    SteppedPsg3910 reference;
    int reads = 0;
    int nonzeroReads = 0;

    PsgPair() { setClock(CHIP_CLOCK); }
    void setClock(int64_t frequency)
    {
        // The chip goes first because the stepped one copies the divider it worked out: both then
        // use the same whole number of master ticks, however the frequency was rounded. The
        // stepped chip only stores the divider, so ticks not yet stepped are counted in steps of
        // the new length at its next update.
        chip.setFrequency(frequency);
        reference.setKDiv(chip.getKDiv());
    }
    void write(int reg, uint8_t value)
    {
        // An odd address selects a register, an even one writes it. In the stepped chip the select
        // alone already runs the generators up to the present.
        chip.writeByte(1, uint8_t(reg));
        chip.writeByte(0, value);
        reference.writeByte(1, uint8_t(reg));
        reference.writeByte(0, value);
    }
    // False, with the outputs in the message, where the two differ.
    ::testing::AssertionResult read()
    {
        uint16_t out[3], expected[3];
        chip.getOutputs(out);
        reference.getOutputs(expected);
        ++reads;
        // Counted on the stepped chip's outputs, so that a test can tell a real match from two
        // silent chips agreeing on zeros.
        nonzeroReads += (expected[0] | expected[1] | expected[2]) != 0;
        for (int ch = 0; ch < 3; ch++)
            if (out[ch] != expected[ch])
                return ::testing::AssertionFailure()
                       << "channel " << ch << ": " << out[ch] << ", stepped " << expected[ch] << " (read " << reads << ")";
        return ::testing::AssertionSuccess();
    }
};

struct PsgReferenceFixture : ::testing::Test {
    Emulation* emulation = nullptr;

    void SetUp() override
    {
        TestHost::reset();
        emulation = new Emulation;
        emulation->setFrequency(MASTER);
    }
    // Pairs are locals of the test body, so they are destroyed before the emulation whose clock
    // they use.
    void TearDown() override { delete emulation; }

    // A failed assertion here leaves only this function, not the test that called it, so callers
    // that go on afterwards must check HasFatalFailure().
    void play(PsgPair& pair, const std::vector<Op>& ops, const std::string& name)
    {
        for (size_t i = 0; i < ops.size(); i++) {
            const Op& op = ops[i];
            emulation->exec(op.ticks);
            if (op.reg == READ) {
                ASSERT_TRUE(pair.read()) << name << ", line " << i;
            } else if (op.reg == RESET) {
                pair.chip.reset();
                pair.reference.reset();
            } else if (op.reg == CLOCK) {
                pair.setClock(int64_t(op.value) * 1000);
            } else if (op.reg == SELECT) {
                pair.chip.writeByte(1, uint8_t(op.value));
                pair.reference.writeByte(1, uint8_t(op.value));
            } else {
                pair.write(op.reg, uint8_t(op.value));
            }
        }
    }
};

// Reads every `every` ticks, n of them.
std::vector<Op> reads(int n, uint64_t every)
{
    return std::vector<Op>(size_t(n), Op{every, READ, 0});
}

// Lets a script be written as writes + reads + writes. The left side is taken by value, so a chain
// goes on appending to its own temporary.
std::vector<Op> operator+(std::vector<Op> a, const std::vector<Op>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(PsgReferenceFixture, EdgeCasesGiveTheSteppedOutputs)
{
    const uint64_t half = STEP / 2;
    // In the values, register 7 has a set bit for what is off: bits 0-2 the tones, bits 3-5 the
    // noise. So 0x38 leaves three tones, 0x3E only channel 0's tone, 0x07 only noise, and 0x3F
    // neither, which makes the channel's level itself the output. Bit 0x10 in registers 8-10 hands
    // the level to the envelope. In register 13, 0x0A falls and rises in turn, while 0x01, lacking
    // bit 0x08, falls once and stays at 0.
    const struct {
        const char* name;
        // The ticks matter as much as the values. In the second row the period drops from 200 to 2
        // and goes to 250 one tick later: the 2 counts only if a step begins within that tick, and
        // then a count already past 2 wraps at once.
        std::vector<Op> ops;
    } rows[] = {
        {"tone periods 0 and 1, read each step and across many",
         std::vector<Op>{{1, 7, 0x38}, {0, 0, 0}, {0, 2, 1}, {0, 8, 15}, {0, 9, 9}} + reads(40, STEP) + reads(20, 333)},
        {"tone period lowered below the count and raised again in one step",
         std::vector<Op>{{1, 7, 0x3E}, {0, 8, 13}, {0, 0, 200}} + reads(5, 1000) +
             std::vector<Op>{{3, 0, 2}, {1, 0, 250}, {half, 0, 3}} + reads(30, 7)},
        {"noise periods 0, 1 and 31, changed mid-read",
         std::vector<Op>{{1, 7, 0x07}, {0, 8, 15}, {0, 9, 6}, {0, 10, 0x0F}, {0, 6, 0}} + reads(10, 100) +
             std::vector<Op>{{50, 6, 1}, {500, 6, 31}, {1300, 6, 2}} + reads(30, 4001)},
        {"noise and tone together on one channel, noise alone on another",
         std::vector<Op>{{1, 7, 0x36}, {0, 0, 3}, {0, 6, 2}, {0, 8, 12}, {0, 9, 15}} + reads(50, 97) + reads(5, 30000)},
        {"writes on step boundaries and one tick either side",
         std::vector<Op>{{STEP * 3 - 1, 7, 0x3E}, {1, 8, 15}, {1, 0, 1}, {STEP - 1, 8, 7}, {STEP, 8, 3}, {STEP + 1, 8, 0}} +
             reads(6, STEP) + std::vector<Op>{{STEP - 1, 8, 15}, {0, READ, 0}, {1, READ, 0}, {1, READ, 0}}},
        {"envelope period 0 and 1, every shape, read within steps",
         std::vector<Op>{{1, 7, 0x3F}, {0, 8, 0x10}, {0, 9, 0x10}, {0, 11, 0}, {0, 13, 0x0A}} + reads(40, 5) +
             std::vector<Op>{{0, 11, 1}, {0, 13, 0x0D}} + reads(70, 11) + std::vector<Op>{{0, 13, 0x08}} + reads(10, 777)},
        {"envelope as the waveform, tone and noise off: runs across reads, then held",
         std::vector<Op>{{1, 7, 0x3F}, {0, 8, 0x10}, {0, 10, 0x10}, {0, 11, 2}, {0, 13, 0x0A}} + reads(30, 2000) +
             std::vector<Op>{{5, 11, 0}, {0, 13, 0x0C}} + reads(20, 123) + std::vector<Op>{{9, 13, 0x01}} +
             reads(10, 3000) + std::vector<Op>{{0, 9, 0x1F}, {0, 7, 0x3D}, {0, 2, 40}, {0, 13, 0x0E}} + reads(30, 700)},
        {"envelope held: the level settles, a new shape moves it again",
         std::vector<Op>{{1, 7, 0x3E}, {0, 0, 5}, {0, 8, 0x10}, {0, 11, 3}, {0, 13, 0x09}} + reads(20, 200) +
             std::vector<Op>{{10, 13, 0x0B}} + reads(20, 300) + std::vector<Op>{{10, 13, 0x04}} + reads(20, 150)},
        {"silence, then the generators heard from where they ran",
         std::vector<Op>{{1, 7, 0x00}, {0, 0, 7}, {0, 2, 0x33}, {0, 6, 5}, {0, 11, 4}} + reads(30, 999) +
             std::vector<Op>{{17, 8, 0x0F}, {3, 9, 0x10}, {0, 10, 0x0A}} + reads(40, 61)},
        {"reset mid-step and mid-read",
         std::vector<Op>{{1, 7, 0x30}, {0, 0, 9}, {0, 8, 15}, {0, 9, 0x10}} + reads(5, 100) +
             std::vector<Op>{{5, RESET, 0}, {3, READ, 0}, {STEP, 7, 0x3E}, {0, 8, 15}} + reads(20, 33)},
        {"a select alone crossing a step, then a reset or a new clock: both start from the select's step",
         std::vector<Op>{{1, 7, 0x3E}, {0, 0, 4}, {0, 8, 15}} + reads(3, 40) +
             std::vector<Op>{{STEP + 3, SELECT, 8}, {2, RESET, 0}, {0, 7, 0x3E}, {0, 0, 4}, {0, 8, 15}} + reads(10, 9) +
             std::vector<Op>{{STEP * 2 + 5, SELECT, 0}, {1, CLOCK, 1000}} + reads(20, 41)},
        {"a new chip clock mid-tone",
         std::vector<Op>{{1, 7, 0x3E}, {0, 0, 4}, {0, 8, 15}} + reads(10, 50) + std::vector<Op>{{7, CLOCK, 875}} +
             reads(20, 50) + std::vector<Op>{{3, CLOCK, 1750}} + reads(20, 50)},
        {"period registers high bytes, 12-bit tone and 16-bit envelope",
         std::vector<Op>{{1, 7, 0x3C}, {0, 1, 0x0F}, {0, 0, 0xFF}, {0, 3, 0x01}, {0, 8, 15}, {0, 9, 0x10}, {0, 12, 0x01},
                         {0, 13, 0x0E}} +
             reads(30, 50000)},
    };
    // Each row gets a new pair, but the master clock runs on from row to row. Where a row starts
    // within a step therefore depends on the ticks used by the rows before it, and a row added in
    // the middle moves the later ones.
    for (const auto& row : rows) {
        PsgPair pair;
        play(pair, row.ops, row.name);
        // Without this the loop would go on to the next row after a mismatch, since the assertion
        // in play() returns only from play().
        if (HasFatalFailure())
            return;
        EXPECT_GT(pair.nonzeroReads, 0) << row.name << ": nothing heard";
    }
}

// Random writes, selects and now and then a reset at random ticks, read at random intervals
// from within a step to thousands of steps: short periods and audible levels most of the time.
TEST_F(PsgReferenceFixture, RandomTrafficGivesTheSteppedOutputs)
{
    PsgPair pair;
    // The fixed seed repeats the same traffic on each run, so a failing line number can be reached
    // again. The arithmetic wraps at 32 bits, and the low 8 bits are dropped because the low bits
    // of such a generator repeat after few steps. The result is 0 to range - 1, so range must not
    // be 0.
    uint32_t seed = 2024;
    auto random = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < 300000; i++) {
        if (random(6) == 0) {
            // Registers 0-13 only: the stepped chip does nothing with 14 and 15 beyond storing
            // them.
            int reg = int(random(14));
            uint8_t value = uint8_t(random(256));
            // Half of the tone writes are cut down, the low byte to 0-7 and the high one to 0, so
            // a channel whose last two writes were both cut has a period of at most 7 steps and
            // wraps often. The others can give up to 4095.
            if (reg <= 5 && random(2))
                value &= reg & 1 ? 0x00 : 0x07;
            if (reg == 6 && random(2))
                value &= 0x03;
            // The same for the envelope: the low byte cut to 0-3 and the high one to 0, otherwise
            // a period could run to 65535 and the level would hardly move between reads.
            if ((reg == 11 || reg == 12) && random(2))
                value &= reg == 11 ? 0x03 : 0x00;
            // Two writes in three add no ticks and so land exactly on the tick of the last read,
            // the others 0 to 15 ticks later, within a step's length.
            emulation->exec(random(3) == 0 ? random(STEP) : 0);
            pair.write(reg, value);
        }
        // A select with no data after it still brings the chip up to the present, so it can split
        // a step. A reset is tried only after one, about once in 1000 rounds, or some 300 times in
        // the whole run.
        if (random(25) == 0) {
            uint8_t reg = uint8_t(random(16));
            emulation->exec(random(STEP * 2));
            pair.chip.writeByte(1, reg);
            pair.reference.writeByte(1, reg);
            emulation->exec(random(STEP * 2));
            if (random(40) == 0) {
                pair.chip.reset();
                pair.reference.reset();
            }
        }
        // One read in ten comes within 16 ticks, one within 48000 (3000 steps), the rest within
        // 640 (40 steps). The added 1 keeps the interval from being empty, for which the stepped
        // chip gives plain zeros.
        uint32_t kind = random(10);
        emulation->exec(kind == 0 ? 1 + random(STEP) : kind == 1 ? 1 + random(STEP * 3000) : 1 + random(STEP * 40));
        ASSERT_TRUE(pair.read()) << "line " << i;
    }
    // At least a third of the 300000 reads must carry sound, or the match would say little.
    EXPECT_GT(pair.nonzeroReads, 100000);
}

// ---- Real programs: every chip of a machine shadowed by a stepped one ----

namespace {

// Stands in for the machine's chip and passes each write, reset and clock change on to a stepped
// twin. Live chips are listed in the order they were made, which is how a sound source finds its
// own.
class ShadowedPsg3910 : public Psg3910
{
public:
    ShadowedPsg3910() { s_chips.push_back(this); }
    ~ShadowedPsg3910() override { s_chips.erase(std::find(s_chips.begin(), s_chips.end(), this)); }
    // Samples due are taken before the divider changes, as they belong to the old clock. The
    // twin's divider is copied only after the chip has set its own.
    bool setFrequency(int64_t freq) override
    {
        SoundMixer::catchUpSound();
        bool ok = Psg3910::setFrequency(freq);
        reference.setKDiv(getKDiv());
        return ok;
    }
    // The lazy mixer's samples due are taken first, from both chips as they were.
    void reset() override
    {
        SoundMixer::catchUpSound();
        Psg3910::reset();
        reference.reset();
    }
    // The catch-up comes before either chip is touched: a sample taken between the two writes
    // would compare chips holding different registers and count a false mismatch.
    void writeByte(int addr, uint8_t value) override
    {
        SoundMixer::catchUpSound();
        reference.writeByte(addr, value);
        Psg3910::writeByte(addr, value);
        // Only data writes count; selects, at odd addresses, do not.
        writes += addr & 1 ? 0 : 1;
    }

    SteppedPsg3910 reference;
    int writes = 0;
    int reads = 0;
    int heardReads = 0;
    int mismatches = 0;
    static std::vector<ShadowedPsg3910*> s_chips;
};
std::vector<ShadowedPsg3910*> ShadowedPsg3910::s_chips;

// Reads its chip at each sample, as the mixer reads a chip's source: the sources and the
// chips of a configuration are made in the same order.
class ShadowedPsgSource : public Psg3910SoundSource
{
public:
    // The index is the source's place in the order of making, so the counter must be back at 0
    // before a machine is built, which SetUp() sees to.
    ShadowedPsgSource() : m_index(s_made++) {}
    uint64_t getSample() override
    {
        // A source with no chip at its index gives silence.
        if (m_index >= ShadowedPsg3910::s_chips.size())
            return 0;
        ShadowedPsg3910* chip = ShadowedPsg3910::s_chips[m_index];
        uint16_t out[3], expected[3];
        // A read ends the span that the outputs are averaged over and starts the next one. Both
        // chips must therefore be read together at the same clock; an extra read of one alone
        // would shift its spans against the other's.
        chip->getOutputs(out);
        chip->reference.getOutputs(expected);
        ++chip->reads;
        chip->heardReads += (expected[0] | expected[1] | expected[2]) != 0;
        // The three channels are added at equal weight and the sum goes to both sides. With each
        // output at most 16383, the sum is at most 49149.
        int sum = 0;
        for (int ch = 0; ch < 3; ch++) {
            chip->mismatches += out[ch] != expected[ch];
            sum += out[ch];
        }
        return packSample(sum, sum);
    }
    static size_t s_made;

private:
    size_t m_index;
};
size_t ShadowedPsgSource::s_made = 0;

// The shadowed classes are registered under the names of the real ones, so a machine's
// configuration creates them without being changed. This must be done before the machine is
// started.
struct ShadowedPsgFixture : ZxFixture {
    void SetUp() override
    {
        ObjectFactory::get()->addPlain<ShadowedPsg3910>("Psg3910");
        ObjectFactory::get()->addPlain<ShadowedPsgSource>("Psg3910SoundSource");
        ShadowedPsgSource::s_made = 0;
    }
    void TearDown() override
    {
        // The machine goes first, then the factory gets the real classes back: it is shared by the
        // whole process, and later tests would otherwise build shadowed chips.
        ZxFixture::TearDown();
        ObjectFactory::get()->addPlain<Psg3910>("Psg3910");
        ObjectFactory::get()->addPlain<Psg3910SoundSource>("Psg3910SoundSource");
    }
    // The chip the program plays on: the first (TurboSound's chip 0, or the only one).
    ShadowedPsg3910* firstChip() { return ShadowedPsg3910::s_chips.empty() ? nullptr : ShadowedPsg3910::s_chips[0]; }
    int mismatches()
    {
        int n = 0;
        for (ShadowedPsg3910* chip : ShadowedPsg3910::s_chips)
            n += chip->mismatches;
        return n;
    }
};

} // namespace

TEST_F(ShadowedPsgFixture, Zx128PlayGivesTheSteppedOutputs)
{
    OVRIX_REQUIRE_TESTDATA(rom0, "zx/128-0.rom");
    OVRIX_REQUIRE_TESTDATA(rom1, "zx/128-1.rom");
    ASSERT_TRUE(startZx("zx.128", {{"zx/128-0.rom", "zx/128-0.rom"}, {"zx/128-1.rom", "zx/128-1.rom"}}, "zx/128-1.rom"))
        << TestHost::logText();
    ShadowedPsg3910* chip = firstChip();
    ASSERT_NE(chip, nullptr);
    run(3.0);
    typeZx("~\n"); // 128 BASIC
    run(1.0);
    typeZx("play \"cdefgab\"\n");
    run(4.0);
    // The lower bounds show that the tune was really played and heard; a machine that never
    // reached BASIC could also report no mismatches.
    EXPECT_GT(chip->writes, 40);
    EXPECT_GT(chip->heardReads, 10000);
    EXPECT_EQ(mismatches(), 0) << "of " << chip->reads << " reads";
}

TEST_F(ShadowedPsgFixture, VectorBazisMusicGivesTheSteppedOutputs)
{
    OVRIX_REQUIRE_TESTDATA(rom, "vector06c/boot32k.bin");
    OVRIX_REQUIRE_TESTDATA(bazis, "vector06c/bazis.rom");
    prepare();
    putTestDataFile("vector06c/boot32k.bin", rom);
    start("vector");
    ASSERT_NE(platform, nullptr) << TestHost::logText();
    ShadowedPsg3910* chip = firstChip();
    ASSERT_NE(chip, nullptr);
    // The program is loaded into a machine already started from its boot ROM, and the chip, made
    // along with the machine, is looked up before that.
    ASSERT_TRUE(platform->getLoader()->loadFile(bazis, true));
    run(12.0);
    EXPECT_GT(chip->writes, 300);
    EXPECT_GT(chip->heardReads, 100000);
    EXPECT_EQ(mismatches(), 0) << "of " << chip->reads << " reads";
}
