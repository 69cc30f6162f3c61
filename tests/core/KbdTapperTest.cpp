// Text typing: the timing of presses and releases in emulated time, line feeds, the speed-up
// and its end, a second paste, refused delays, and the Paste request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EmuKeys.h"
#include "core/KbdTapper.h"
#include "core/Keyboard.h"
#include "core/ObjectFactory.h"
#include "core/Platform.h"
#include "core/SysReq.h"
#include "host/test/TestHost.h"
#include "host/test/TestPlatformHost.h"
#include "tests/support/EmulationFixture.h"

namespace {

// One key event with its time in emulated milliseconds since typing began. Equality includes the
// time, so the tests pin the moment of an event as well as its key.
struct KeyEvent {
    EmuKey key;
    bool pressed;
    uint64_t ms;
    bool operator==(const KeyEvent& o) const { return key == o.key && pressed == o.pressed && ms == o.ms; }
};

std::ostream& operator<<(std::ostream& os, const KeyEvent& e)
{
    return os << int(e.key) << (e.pressed ? " down at " : " up at ") << e.ms << " ms";
}

// At 2 MHz a millisecond is 2000 ticks.
const int64_t c_freq = 2000000;

// A keyboard the configuration file can create by name, which logs key events with their times.
// The log and the start time are static, so tests reach them without the object, but they also
// last from one test to the next and have to be cleared.
struct KeyLog : Keyboard {
    static EmuObject* create(const EmuValuesList&) { return new KeyLog; }
    static std::vector<KeyEvent>& events()
    {
        static std::vector<KeyEvent> log;
        return log;
    }
    static uint64_t s_start;
    // The machine's program looking at its keys.
    void scan() { countRead(); }
    void resetKeys() override {}
    void processKey(EmuKey key, bool pressed) override
    {
        // Whole milliseconds, rounded down: 160000 ticks after the start are 160000 * 1000 /
        // 2000000 = 80.
        if (key != EmuKey::None)
            events().push_back({key, pressed, (g_emulation->getCurClock() - s_start) * 1000 / c_freq});
    }
};
uint64_t KeyLog::s_start = 0;

// Keeps the scheduler busy in 1 ms steps, so that runs end near their targets, and reads
// the keyboard once a step while scanning is on, as a machine polling its keys does.
struct Ticker : ActiveDevice {
    KeyLog* keyboard = nullptr;
    bool scanning = true;
    void operate() override
    {
        // Time moves on before the read, so the first read falls one step after the start.
        m_curClock += c_freq / 1000;
        if (keyboard && scanning)
            keyboard->scan();
    }
};

// Builds a platform from a small configuration file and types into it. The layout is set to smart
// because pasting from the clipboard needs that mode.
struct TapperFixture : EmulationFixture {
    Platform* platform = nullptr;
    Ticker* ticker = nullptr;
    KbdTapper* tapper = nullptr;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        TestPlatformHost::reset();
        emulation->setFrequency(c_freq);
        // The type must be registered before the platform reads the file that names it.
        ObjectFactory::get()->reg("KeyLog", KeyLog::create);
        std::string base = TestHost::useTempBasePath();
        TestHost::writeFile(base + "kt.conf", std::string("KeyLog keyboard\n"
                                                          "RkKbdLayout kbdLayout\n"
                                                          "kbdLayout.layout = smart\n"
                                                          "KbdTapper kbdTapper\n"));
        platform = new Platform(base + "kt.conf", "kt");
        emulation->addChild(platform);
        tapper = platform->getKbdTapper();
        ASSERT_NE(tapper, nullptr);
        KeyLog::events().clear();
        ticker = new Ticker;
        ticker->keyboard = dynamic_cast<KeyLog*>(platform->getKeyboard());
        ASSERT_NE(ticker->keyboard, nullptr);
    }
    void type(const std::string& text)
    {
        // Taken just before typing starts, so logged times count from the call to typeText.
        KeyLog::s_start = emulation->getCurClock();
        tapper->typeText(text);
    }
    void runMs(int ms) { emulation->exec(uint64_t(c_freq) * uint64_t(ms) / 1000); }
};

} // namespace

// Each state lasts 80 ms, starting with a wait before the first press: A down at 80, up at 160, B
// down at 240, up at 320. Typing runs at eight times the speed, and normal speed returns once the
// last key is up.
TEST_F(TapperFixture, TwoLettersAtTheDefaultTimes)
{
    type("AB");
    EXPECT_EQ(tapper->getPropertyStringValue("pasting"), "yes");
    EXPECT_EQ(emulation->getCurSpeedFactor(), 8.0);
    // Ends 10 ms before the last release, so pasting must still be on; the next run goes past it.
    runMs(310);
    EXPECT_EQ(tapper->getPropertyStringValue("pasting"), "yes");
    runMs(100);
    EXPECT_EQ(KeyLog::events(), (std::vector<KeyEvent>{{EmuKey::A, true, 80},
                                                      {EmuKey::A, false, 160},
                                                      {EmuKey::B, true, 240},
                                                      {EmuKey::B, false, 320}}));
    EXPECT_EQ(tapper->getPropertyStringValue("pasting"), "no");
    EXPECT_EQ(emulation->getCurSpeedFactor(), 1.0);
}

// Around the line feed each wait is 330 ms instead of 80: Enter goes down at 160 + 330 = 490 and
// up at 490 + 330 = 820.
TEST_F(TapperFixture, LineFeedPressesEnterWithTheLineFeedDelay)
{
    type("A\n");
    runMs(2000);
    EXPECT_EQ(KeyLog::events(), (std::vector<KeyEvent>{{EmuKey::A, true, 80},
                                                      {EmuKey::A, false, 160},
                                                      {EmuKey::Enter, true, 490},
                                                      {EmuKey::Enter, false, 820}}));
}

TEST_F(TapperFixture, SecondPasteStopsTheFirstAndReleasesItsKey)
{
    type("ABC");
    runMs(100); // A is held
    // Typing again while text is going out just stops it: the held A is released and XYZ is not
    // typed, so the log ends with two events.
    tapper->typeText("XYZ");
    EXPECT_EQ(tapper->getPropertyStringValue("pasting"), "no");
    EXPECT_EQ(emulation->getCurSpeedFactor(), 1.0);
    runMs(1000);
    ASSERT_EQ(KeyLog::events().size(), 2u);
    EXPECT_EQ(KeyLog::events()[1].key, EmuKey::A);
    EXPECT_FALSE(KeyLog::events()[1].pressed);
}

TEST_F(TapperFixture, ResetEndsTypingAndTheSpeedUp)
{
    emulation->fastForwardOn();
    type("AB");
    runMs(100);
    platform->reset();
    // Compared with the saved factor and not with 1, since fast forward was turned on before
    // typing.
    EXPECT_EQ(emulation->getCurSpeedFactor(), emulation->getSavedSpeedFactor());
    EXPECT_EQ(tapper->getPropertyStringValue("pasting"), "no");
}

TEST_F(TapperFixture, PlatformDeletedMidPasteLeavesNormalSpeed)
{
    type("ABCDEF");
    runMs(100);
    ASSERT_EQ(emulation->getCurSpeedFactor(), 8.0);
    // No time may be run after this, as the ticker still points to this platform's keyboard.
    delete platform;
    EXPECT_EQ(emulation->getCurSpeedFactor(), 1.0);
}

// A machine busy elsewhere does not see a key pressed or let go: the typer holds each state
// until the keyboard has been read 16 times (scanReads), or for 3 s at most.
TEST_F(TapperFixture, EachKeyWaitsUntilTheMachineHasReadItsKeyboard)
{
    const struct {
        const char* what;
        // Reads stop from busyFrom up to, but not including, busyTo. In the first case they resume
        // at 500 and sixteen of them, one a millisecond, bring A up at 516. With no reads at all,
        // a change waits its 80 ms and 3000 more: 80 + 3080 = 3160, then 6240 and 9320.
        int busyFrom, busyTo; // ms of no keyboard reads
        std::vector<KeyEvent> events;
    } cases[] = {
        {"busy while the key is held", 0, 500,
         {{EmuKey::A, true, 80}, {EmuKey::A, false, 516}, {EmuKey::B, true, 596}, {EmuKey::B, false, 676}}},
        // Ten reads came before the machine went busy: six more after it.
        {"busy after the release", 170, 900,
         {{EmuKey::A, true, 80}, {EmuKey::A, false, 160}, {EmuKey::B, true, 905}, {EmuKey::B, false, 985}}},
        {"never reading: typed on 3 s after each delay", 0, 100000,
         {{EmuKey::A, true, 80}, {EmuKey::A, false, 3160}, {EmuKey::B, true, 6240}, {EmuKey::B, false, 9320}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyLog::events().clear();
        type("AB");
        // The limit lies above the longest case, which ends at 9320, and keeps a typer that never
        // finishes from hanging the test.
        for (int ms = 0; ms < 10000 && tapper->isTyping(); ms++) {
            ticker->scanning = ms < c.busyFrom || ms >= c.busyTo;
            runMs(1);
        }
        EXPECT_EQ(KeyLog::events(), c.events);
        EXPECT_EQ(tapper->getPropertyStringValue("pasting"), "no");
    }
}

// Times must be above zero, but a read count of 0 is accepted. The key flag takes two values: it
// is refused with one missing, with a first value past 0xFFFF, or with a second value of 0. The 20
// ms set in the loop then give a press at 20 and a release at 40.
TEST_F(TapperFixture, DelaysOfNoTimeAreRefused)
{
    for (const char* property : {"pressTime", "releaseTime", "crDelay"}) {
        SCOPED_TRACE(property);
        EXPECT_FALSE(tapper->setProperty(property, EmuValuesList("0")));
        EXPECT_FALSE(tapper->setProperty(property, EmuValuesList("-5")));
        EXPECT_TRUE(tapper->setProperty(property, EmuValuesList("20")));
    }
    EXPECT_FALSE(tapper->setProperty("scanReads", EmuValuesList("-1")));
    EXPECT_TRUE(tapper->setProperty("scanReads", EmuValuesList("0")));
    EXPECT_FALSE(tapper->setProperty("keyTakenFlag", EmuValuesList("0x5C3B")));
    EXPECT_FALSE(tapper->setProperty("keyTakenFlag", EmuValuesList("0x10000", "1")));
    EXPECT_FALSE(tapper->setProperty("keyTakenFlag", EmuValuesList("0x5C3B", "0")));
    type("A");
    runMs(100);
    EXPECT_EQ(KeyLog::events(), (std::vector<KeyEvent>{{EmuKey::A, true, 20}, {EmuKey::A, false, 40}}));
}

TEST_F(TapperFixture, MalformedUtf8IsDroppedAndAnEmptyTextStartsNothing)
{
    type("\xFF\xC3");
    EXPECT_EQ(tapper->getPropertyStringValue("pasting"), "no");
    // The literal is split because a hex escape takes in every hex digit after it, and A is one.
    // The cut-off sequences on both sides are dropped and A alone is typed.
    type("\xE2\x82" "A\xC3");
    runMs(1000);
    ASSERT_EQ(KeyLog::events().size(), 2u);
    EXPECT_EQ(KeyLog::events()[0].key, EmuKey::A);
}

TEST_F(TapperFixture, PasteRequestTypesTheClipboardInSmartModeOnly)
{
    TestPlatformHost::setClipboardText("Q");
    platform->sysReq(SysReq::LayoutQwerty);
    platform->sysReq(SysReq::Paste);
    // In qwerty mode the request is ignored; the same clipboard text is typed after the switch to
    // smart.
    EXPECT_EQ(tapper->getPropertyStringValue("pasting"), "no");
    platform->sysReq(SysReq::LayoutSmart);
    // The request bypasses type(), so the start time is set here by hand.
    KeyLog::s_start = emulation->getCurClock();
    platform->sysReq(SysReq::Paste);
    EXPECT_EQ(tapper->getPropertyStringValue("pasting"), "yes");
    runMs(1000);
    ASSERT_EQ(KeyLog::events().size(), 2u);
    EXPECT_EQ(KeyLog::events()[0].key, EmuKey::Q);
}
