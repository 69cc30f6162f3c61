/*
 * Checks that PlatformCore passes its "tapeOut" input to a virtual method and accepts only a
 * window object for its "window" property. The inputs exist only after initConnections, so that
 * call comes before the lookup by name.
 */
#include <gtest/gtest.h>

#include "core/EmuWindow.h"
#include "core/PlatformCore.h"
#include "tests/support/EmulationFixture.h"

namespace {

using PlatformCoreFixture = EmulationFixture;

// Counts the calls and then hands the level to the base class, which stores what getTapeOut
// returns.
struct TapeCore : PlatformCore {
    int calls = 0;
    void tapeOut(bool isActive) override
    {
        ++calls;
        PlatformCore::tapeOut(isActive);
    }
};

} // namespace

TEST_F(PlatformCoreFixture, TapeOutInputReachesTheVirtualSlot)
{
    TapeCore core;
    core.initConnections();
    EmuInput* input = core.getInputByName("tapeOut");
    ASSERT_NE(input, nullptr);
    // Any nonzero level counts as active: 0 gives false and 5 gives true.
    input->setValue(0);
    EXPECT_FALSE(core.getTapeOut());
    input->setValue(5);
    EXPECT_TRUE(core.getTapeOut());
    EXPECT_EQ(core.calls, 2);
    core.reset();
    EXPECT_TRUE(core.getTapeOut()) << "the level survives a reset";
}

TEST_F(PlatformCoreFixture, WindowPropertyTakesOnlyAWindow)
{
    PlatformCore core;
    // The property name is known, so the result is true even though no such object exists; the
    // window just stays null.
    EXPECT_TRUE(core.setProperty("window", EmuValuesList("nowhere")));
    EXPECT_EQ(core.getWindow(), nullptr);

    PlatformCore other;
    other.setName("other");
    EXPECT_TRUE(core.setProperty("window", EmuValuesList("other")));
    EXPECT_EQ(core.getWindow(), nullptr) << "a core is no window";

    EmuWindow window;
    window.setName("window");
    EXPECT_TRUE(core.setProperty("window", EmuValuesList("window")));
    EXPECT_EQ(core.getWindow(), &window);
    EXPECT_FALSE(core.setProperty("colour", EmuValuesList("red")));
}
