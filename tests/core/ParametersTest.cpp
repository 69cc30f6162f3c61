#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/Parameters.h"

TEST(EmuValueTest, TextGivesIntegerAndFloatReadings)
{
    struct Case {
        const char* text;
        int64_t asInt;
        double asFloat;
    } cases[] = {
        {"12", 12, 12.0},
        {"0x1F", 31, 0.0},      // hex reads as 0.0: the float reading stops after the leading 0
        {"0xff", 255, 0.0},
        {"0X1F", 0, 0.0},       // only a lower-case x means hex
        {"0x", 0, 0.0},
        {"1.5", 1, 1.5},
        {"-3", -3, -3.0},
        {"+4", 4, 4.0},
        {" 7", 7, 7.0},         // leading blanks skipped
        {"8 ", 8, 8.0},         // the rest after the number ignored
        {"12abc", 12, 12.0},
        {"abc", 0, 0.0},
        {"", 0, 0.0},
        {"2.5e3", 2, 2500.0},
        {"99999999999999999999", std::numeric_limits<int64_t>::max(), 1e20},
        {"-99999999999999999999", std::numeric_limits<int64_t>::min(), -1e20},
    };
    for (const Case& c : cases) {
        EmuValue value{std::string(c.text)};
        EXPECT_EQ(value.asString(), c.text);
        EXPECT_TRUE(value.isInt()) << c.text;     // every value made from text counts as present
        EXPECT_TRUE(value.isFloat()) << c.text;
        EXPECT_EQ(value.asInt(), c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(value.asFloat(), c.asFloat) << c.text;
    }
}

TEST(EmuValueTest, NumberAndDefaultValues)
{
    EmuValue negative(int64_t(-5));
    EXPECT_EQ(negative.asString(), "-5");
    EXPECT_EQ(negative.asInt(), -5);
    EXPECT_TRUE(negative.isInt());
    EXPECT_FALSE(negative.isFloat());
    EXPECT_EQ(negative.asFloat(), 0.0);

    EmuValue none;
    EXPECT_FALSE(none.isInt());
    EXPECT_FALSE(none.isFloat());
    EXPECT_EQ(none.asInt(), 0);
    EXPECT_EQ(none.asString(), "");
}

TEST(EmuValuesListTest, PositionsPastTheEndReadAsMissing)
{
    EmuValuesList list("a, b"); // one value: a GUI text is never split
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].asString(), "a, b");
    EXPECT_FALSE(list[1].isInt());
    EXPECT_EQ(list[1].asInt(), 0);
    EXPECT_EQ(list[1].asString(), "");

    EmuValuesList three("1", "", "x");
    ASSERT_EQ(three.size(), 3);
    EXPECT_TRUE(three[1].isInt()); // empty text is present, unlike the placeholder
    EXPECT_EQ(three[2].asString(), "x");
    three.clearList();
    EXPECT_EQ(three.size(), 0);
    EXPECT_FALSE(three[0].isInt());
    three.addValue("0x10");
    EXPECT_EQ(three[0].asInt(), 16);
}
