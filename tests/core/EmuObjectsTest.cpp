#include <gtest/gtest.h>

#include "Emulation.h"
#include "EmuObjects.h"

namespace {

struct RootFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    void SetUp() override
    {
        emulation = new Emulation;
        emulation->setFrequency(16000000);
    }
    void TearDown() override { delete emulation; }
};

struct Recorder : EmuObject {
    std::vector<unsigned> values;
    void initConnections() override
    {
        registerInput("in", [this](unsigned v) { values.push_back(v); });
        out = registerOutput("out");
    }
    EmuOutput* out = nullptr;
};

} // namespace

TEST_F(RootFixture, FindsObjectsByNameInRegistrationOrder)
{
    EXPECT_EQ(emulation->findObject("emulation"), emulation);
    auto* a = new Recorder;
    a->setName("x");
    auto* b = new Recorder;
    b->setName("x");
    EXPECT_EQ(EmuObject::findObj("x"), a);
    delete a;
    EXPECT_EQ(EmuObject::findObj("x"), b);
    delete b;
    EXPECT_EQ(EmuObject::findObj("x"), nullptr);
}

TEST_F(RootFixture, FrequencyGivesRoundedDivider)
{
    struct Case { int64_t master, freq; int kDiv; } cases[] = {
        {16000000, 16000000, 1}, {16000000, 16000000 / 3, 3}, {16000000, 2000000, 8},
        {2000000, 1500000, 1},   {2000000, 1000001, 2},
    };
    for (const Case& c : cases) {
        emulation->setFrequency(c.master);
        Recorder obj;
        EXPECT_TRUE(obj.setProperty("frequency", EmuValuesList(std::to_string(c.freq))));
        EXPECT_EQ(obj.getKDiv(), c.kDiv) << c.freq << " of " << c.master;
    }
}

TEST_F(RootFixture, UnusableFrequencyIsRefusedAndKeepsDivider)
{
    Recorder obj;
    ASSERT_TRUE(obj.setProperty("frequency", EmuValuesList("4000000")));
    for (const char* text : {"0", "-5", "abc", "40000000"}) {
        EXPECT_FALSE(obj.setProperty("frequency", EmuValuesList(text))) << text;
        EXPECT_EQ(obj.getKDiv(), 4) << text;
    }
    EXPECT_FALSE(obj.setProperty("frequency", EmuValuesList()));
}

TEST_F(RootFixture, ConnectionsApplyXorMaskAndShift)
{
    Recorder src, dst;
    src.initConnections();
    dst.initConnections();
    EmuConnectionParams range;
    range.mask = 0xF0;
    range.shift = 4;
    ASSERT_TRUE(src.connect("out", &dst, "in", range));
    EmuConnectionParams invertedBit1;
    invertedBit1.mask = 0x2;
    invertedBit1.xorMask = 0x2;
    invertedBit1.shift = 1;
    ASSERT_TRUE(src.connect("out", &dst, "in", invertedBit1));
    EmuConnectionParams invertedAll;
    invertedAll.xorMask = 0xFFFFFFFF;
    ASSERT_TRUE(src.connect("out", &dst, "in", invertedAll));
    EXPECT_FALSE(src.connect("missing", &dst, "in"));
    EXPECT_FALSE(src.connect("out", &dst, "missing"));
    src.out->setValue(0xA5);
    EXPECT_EQ(dst.values, (std::vector<unsigned>{0xA, 1, ~0xA5u}));
}
