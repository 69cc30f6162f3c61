// The layouts, the layout helper and the simple sound sources as configuration files make them.

#include "tests/core/ConfigTestSupport.h"

#include <set>

#include "core/KbdLayout.h"
#include "core/Keyboard.h"
#include "devices/sound/SoundSource.h"

using namespace configtest;

namespace {

// Keeps just the set of keys now down, so a test can compare the machine's state without caring
// about the order or repetition of events.
struct HeldKeys : Keyboard {
    std::set<EmuKey> held;
    void resetKeys() override { held.clear(); }
    void processKey(EmuKey key, bool pressed) override
    {
        if (pressed)
            held.insert(key);
        else
            held.erase(key);
    }
};

} // namespace

TEST_F(ConfigFileFixture, LayoutWithHelperAndSoundSourcesFromAConfigurationFile)
{
    readConfig("KbdLayoutHelper kbdHelper\n"
               "kbdHelper.delay = 1000\n"
               "RkKeybLayout layout\n"
               "layout.layout = smart\n"
               "layout.helper = &kbdHelper\n"
               "layout.layout = azerty\n"
               "TestRegister port\n"
               "GeneralSoundSource beeper\n"
               "beeper.volume = 50\n"
               "beeper.polarity = inverted\n"
               "connect port.out[0] -> beeper.input\n"
               "Covox covox = 8\n"
               "covox.muted = yes\n"
               "port.value = 1\n");
    // The two refused lines leave the rest of the file in force: the layout keeps smart from
    // before azerty, and covox.muted, set after the bad polarity, still reads yes.
    EXPECT_EQ(TestHost::logLines(), (std::vector<std::string>{
        "File test.conf, line 6 : Set property layout.layout failed",
        "File test.conf, line 10 : Set property beeper.polarity failed",
    }));

    auto layout = find<RkKbdLayout>("layout");
    auto helper = find<KbdLayoutHelper>("kbdHelper");
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(layout->getHelper(), helper);
    EXPECT_EQ(layout->getPropertyStringValue("layout"), "smart");

    HeldKeys keyboard;
    layout->setKeyboard(&keyboard);
    layout->processKey(PalKeyCode::A, true, 'a');
    EXPECT_TRUE(keyboard.held.empty());
    // The delay is 1000 microseconds, so 1001 of them, 16016 master ticks, end just past the
    // moment the queued key goes down.
    emulation->exec(1001 * 16); // the helper's microseconds at a 16 MHz master clock
    EXPECT_EQ(keyboard.held, std::set<EmuKey>{EmuKey::A});
    // The keyboard is local to the test and the layout outlives it, so the pointer must be taken
    // back before the test ends.
    layout->setKeyboard(nullptr);

    auto beeper = find<GeneralSoundSource>("beeper");
    ASSERT_NE(beeper, nullptr);
    uint64_t sample = beeper->getSample(); // high all along, at half volume
    // The low half of the sample is compared as a signed number: 16383 * 50 / 100 is 8191 in whole
    // numbers.
    EXPECT_EQ(int32_t(uint32_t(sample)), 0x3FFF * 50 / 100);

    auto covox = find<Covox>("covox");
    ASSERT_NE(covox, nullptr);
    EXPECT_EQ(covox->getPropertyStringValue("muted"), "yes");
}
