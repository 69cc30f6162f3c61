#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Emulation.h"
#include "core/Memory.h"
#include "devices/sound/GsCard.h"
#include "tests/devices/sound/SoundTestSupport.h"

namespace {

// The card's logic wired as a configuration wires it: the host's and the card's mailbox
// outputs to each other's inputs, the card's volume outputs and the sound window's sample
// outputs to the DACs.
struct GsRig {
    GsPorts host;
    GsInternalPorts card;
    Ram ram{0x4000};
    GsSoundMem window;
    GsSoundSource dacs;
    std::vector<unsigned> pages;

    GsRig()
    {
        for (EmuObject* obj : std::vector<EmuObject*>{&host, &card, &window, &dacs})
            obj->initConnections();
        host.connect("dataOut", &card, "dataIn");
        host.connect("command", &card, "command");
        host.connect("status", &card, "status");
        card.connect("dataOut", &host, "dataIn");
        card.connect("status", &host, "status");
        for (int i = 0; i < 4; i++) {
            EmuConnectionParams indexed;
            indexed.indexed = true;
            indexed.index = i;
            card.connect("volume" + std::to_string(i), &dacs, "volume", indexed);
            window.connect("sample" + std::to_string(i), &dacs, "sample", indexed);
        }
        window.attachMemory(&ram);
    }
};

struct GsFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    void SetUp() override
    {
        TestHost::reset();
        emulation = new Emulation;
        emulation->setFrequency(12000000);
    }
    void TearDown() override { delete emulation; }
};

int leftOf(uint64_t sample)
{
    return int32_t(uint32_t(sample));
}
int rightOf(uint64_t sample)
{
    return int32_t(uint32_t(sample >> 32));
}

} // namespace

TEST_F(GsFixture, CommandFromTheHostIsTakenByTheCard)
{
    GsRig rig;
    rig.host.writeByte(1, 0x23);
    EXPECT_EQ(rig.host.readByte(1), 0x7F); // command flag set, data flag clear, bits 1-6 forced
    EXPECT_EQ(rig.card.readByte(4), 0x01);
    EXPECT_EQ(rig.card.readByte(1), 0x23);
    EXPECT_EQ(rig.card.readByte(5), 0x00); // clears the command flag
    EXPECT_EQ(rig.card.getStatus(), 0x00);
    EXPECT_EQ(rig.host.readByte(1), 0x7E); // the host's copy followed
}

TEST_F(GsFixture, DataGoesBothWaysWithItsFlag)
{
    GsRig rig;
    rig.card.writeByte(3, 0x5A);
    EXPECT_EQ(rig.card.readByte(4), 0x80);
    EXPECT_EQ(rig.host.readByte(1), 0xFE);
    EXPECT_EQ(rig.host.readByte(0), 0x5A); // clears the data flag on both sides
    EXPECT_EQ(rig.host.readByte(1), 0x7E);
    EXPECT_EQ(rig.card.readByte(4), 0x00);

    rig.host.writeByte(0, 0xC3);
    EXPECT_EQ(rig.card.readByte(4), 0x80);
    EXPECT_EQ(rig.card.readByte(2), 0xC3);
    EXPECT_EQ(rig.card.readByte(4), 0x00);
    EXPECT_EQ(rig.host.getStatus(), 0x00);
    // Writes of the card's read-only ports change nothing; reads of its write-only ones give 0.
    rig.card.writeByte(1, 0x11);
    rig.card.writeByte(4, 0x11);
    EXPECT_EQ(rig.card.readByte(4), 0x00);
    for (int port : {0, 3, 6, 7, 8, 9, 11, 15})
        EXPECT_EQ(rig.card.readByte(port), 0) << port;
    EXPECT_EQ(rig.card.readByte(0x14), 0x00); // port 4 again: the port is the low four bits
}

TEST_F(GsFixture, PagePortAndItsStatusBit)
{
    GsRig rig;
    GsInternalPorts& card = rig.card;
    ASSERT_TRUE(card.setProperty("pageBits", EmuValuesList("3")));
    struct PageSpy : EmuObject {
        std::vector<unsigned> pages;
        void initConnections() override
        {
            registerInput("page", [this](unsigned v) { pages.push_back(v); });
        }
    } spy;
    spy.initConnections();
    card.connect("memPage", &spy, "page");
    card.writeByte(0, 0x1F);
    card.writeByte(0, 0x02);
    EXPECT_EQ(spy.pages, (std::vector<unsigned>{7, 2}));
    EXPECT_EQ(card.getPage(), 2);
    // Port 10: status bit 7 is the inverse of page bit 1.
    card.writeByte(10, 0);
    EXPECT_EQ(card.readByte(4), 0x00);
    card.writeByte(0, 0x01);
    EXPECT_EQ(card.readByte(10), 0);
    EXPECT_EQ(card.readByte(4), 0x80);
    EXPECT_EQ(rig.host.readByte(1), 0xFE);
}

TEST_F(GsFixture, SoundWindowLatchesSamplesOnlyFromItsUpperHalf)
{
    GsRig rig;
    for (int i = 0; i < 0x4000; i++)
        rig.ram.writeByte(i, 0x80);
    rig.ram.writeByte(0x1F00, 0x00);
    rig.ram.writeByte(0x3300, 0xFF);
    rig.card.writeByte(6, 0x3F);
    rig.card.writeByte(9, 0xFF); // six bits: 63
    EXPECT_EQ(rig.window.readByte(0x2000), 0x80); // DAC 0 at silence
    rig.window.readByte(0x2300);                  // DAC 3 too
    rig.dacs.getSample();
    EXPECT_EQ(rig.window.readByte(0x1F00), 0x00); // below the upper half: nothing latched
    EXPECT_EQ(rig.window.peekByte(0x3300), 0xFF);  // a look latches nothing either
    emulation->exec(1200);
    EXPECT_EQ(rig.dacs.getSample(), 0u);
    rig.window.writeByte(0x2000, 0x12); // writes go to the memory alone
    EXPECT_EQ(rig.ram.readByte(0x2000), 0x12);
    emulation->exec(1200);
    EXPECT_EQ(rig.dacs.getSample(), 0u);
    // 0x3300: DAC (0x33 & 3) = 3, on the right.
    rig.window.readByte(0x3300);
    emulation->exec(1200);
    uint64_t sample = rig.dacs.getSample();
    EXPECT_EQ(leftOf(sample), 16255 / 4);
    EXPECT_EQ(rightOf(sample), 16255);
}

TEST_F(GsFixture, DacLevelsAtFullVolume)
{
    struct Row {
        const char* name;
        int channel;
        uint8_t sample;
        int volume;
        int left, right; // stereo
    };
    const Row rows[] = {
        {"0 at full volume: -16383 on the left", 0, 0x00, 63, -16383, -16383 / 4},
        {"255 at full volume", 1, 0xFF, 63, 16255, 16255 / 4},
        {"channel 2 is right", 2, 0x00, 63, -16383 / 4, -16383},
        {"channel 3 is right", 3, 0xFF, 63, 16255 / 4, 16255},
        {"volume 0 is silent whatever the sample", 0, 0x00, 0, 0, 0},
        {"volume beyond six bits is cut to them", 0, 0x00, 0xFF, -16383, -16383 / 4},
        {"128 is silence", 1, 0x80, 63, 0, 0},
    };
    for (const Row& row : rows) {
        GsRig rig;
        for (int i = 0; i < 4; i++)
            rig.dacs.setSample(i, 0x80);
        rig.dacs.setVolume(row.channel, row.volume);
        rig.dacs.setSample(row.channel, row.sample);
        rig.dacs.getSample();
        emulation->exec(1200);
        uint64_t sample = rig.dacs.getSample();
        EXPECT_EQ(leftOf(sample), row.left) << row.name;
        EXPECT_EQ(rightOf(sample), row.right) << row.name;
    }
    GsRig rig;
    ASSERT_TRUE(rig.dacs.setProperty("mixing", EmuValuesList("mono")));
    EXPECT_EQ(rig.dacs.getPropertyStringValue("mixing"), "mono");
    for (int i = 0; i < 4; i++) {
        rig.dacs.setVolume(i, 63);
        rig.dacs.setSample(i, 0);
    }
    rig.dacs.getSample();
    emulation->exec(1200);
    uint64_t sample = rig.dacs.getSample();
    EXPECT_EQ(leftOf(sample), -16383 * 4 * 100 / 160);
    EXPECT_EQ(leftOf(sample), rig.dacs.getMinimumSampleValue());
    EXPECT_EQ(rightOf(sample), leftOf(sample));
    EXPECT_EQ(rig.dacs.getSample(), 0u); // no time has passed
    EXPECT_FALSE(rig.dacs.setProperty("mixing", EmuValuesList("surround")));
}

TEST_F(GsFixture, LongPeriodsIntegrateInSixtyFourBits)
{
    // At full throttle a sample period spans millions of master ticks: 128 x 63 x 3e6
    // does not fit 32 bits.
    GsRig rig;
    rig.dacs.setVolume(0, 63);
    rig.dacs.getSample();
    emulation->exec(3000000);
    EXPECT_EQ(leftOf(rig.dacs.getSample()), -16383);
}

TEST_F(GsFixture, ChannelIndicesOutsideTheFourDacsAreIgnored)
{
    GsRig rig;
    rig.dacs.setSample(4, 0x00);
    rig.dacs.setSample(-1, 0x00);
    rig.dacs.setVolume(4, 63);
    rig.dacs.setVolume(-7, 63);
    rig.dacs.getSample();
    emulation->exec(1200);
    EXPECT_EQ(rig.dacs.getSample(), 0u);
    GsSoundMem bare;
    EXPECT_EQ(bare.readByte(0x2000), 0xFF); // no memory behind the window
    bare.writeByte(0x2000, 1);
}

namespace {

struct GsSoundFixture : SoundFixture {
    GsSoundFixture() { masterFrequency = 12000000; }
};

} // namespace

TEST_F(GsSoundFixture, SampleReadThroughTheWindowReachesTheMixer)
{
    // DAC 0 at full volume starts at 0 (full negative); the card reads 0xFF through the
    // window: full positive. The mixer at volume 6 halves both.
    GsRig rig;
    rig.card.writeByte(6, 63);
    rig.ram.writeByte(0x2000, 0xFF);
    runSeconds(0.01);
    TestHost::clearSamples();
    runSeconds(0.01);
    ASSERT_FALSE(TestHost::samples().empty());
    EXPECT_EQ(channel(false).back(), -16383 >> 1);
    EXPECT_EQ(channel(true).back(), (-16383 / 4) >> 1);
    rig.window.readByte(0x2000);
    runSeconds(0.01);
    EXPECT_EQ(channel(false).back(), 16255 >> 1);
    EXPECT_EQ(channel(true).back(), (16255 / 4) >> 1);
}
