/*
 * Feeds host key presses and releases to the keyboard layouts and checks which emulated key events
 * reach the machine's matrix, and in what order. A host event carries a key code and a character;
 * the qwerty and jcuken modes are tested by code alone, smart mode by the character with the code
 * as a fallback. A recording keyboard sits at the far end and keeps both the event sequence and
 * the keys still held. The later tests put a helper between layout and keyboard, which holds the
 * main key back in emulated time, so they run the emulation before looking at the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Emulation.h"
#include "core/KbdLayout.h"
#include "core/Keyboard.h"
#include "host/test/TestHost.h"

namespace {

using P = PalKeyCode;
using K = EmuKey;

// Records what the layout does to the machine's matrix.
struct RecordingKeyboard : Keyboard {
    struct Event {
        EmuKey key;
        bool pressed;
        bool operator==(const Event& other) const { return key == other.key && pressed == other.pressed; }
    };
    std::vector<Event> events;
    // The state the events add up to: a repeated press changes nothing here, while the event list
    // keeps it.
    std::set<EmuKey> held;
    int resets = 0;

    void resetKeys() override
    {
        // A reset empties the held keys but leaves the event list alone, so tests that go on after
        // one clear the list themselves.
        resets++;
        held.clear();
    }
    void processKey(EmuKey key, bool pressed) override
    {
        // A translation that ends in None may still arrive here. Dropping it lets an empty event
        // list stand for "no key was reached", however the layout got there.
        if (key == EmuKey::None)
            return;
        events.push_back({key, pressed});
        if (pressed)
            held.insert(key);
        else
            held.erase(key);
    }
};

// Turns events into text such as "+62 +11 -62 -11 " for Shift and A. Tests compare these strings,
// so a failure prints both whole sequences.
std::string describe(const std::vector<RecordingKeyboard::Event>& events)
{
    std::ostringstream out;
    for (const auto& e : events)
        out << (e.pressed ? "+" : "-") << int(e.key) << " ";
    return out.str();
}

// A machine layout of the kind machine code writes: it can turn the joystick pad and the
// separate Rus/Lat keys on, and notes the host code the smart translation was asked about.
struct TestLayout : KbdLayout {
    void setNumpadJoystick(bool on) { m_numpadJoystick = on; }
    void setSeparateRusLat(bool on) { m_separateRusLat = on; }
    PalKeyCode lastUnicodeCode = PalKeyCode::None;
    // Notes the code and then lets the base class translate, so the notes do not change which keys
    // come out.
    EmuKey translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl) override
    {
        lastUnicodeCode = code;
        return KbdLayout::translateUnicodeKey(ch, code, shift, cyrillic, ctrl);
    }
};

// Gives each test a fresh emulation and keyboard. The emulation must come first, since the objects
// made after it are left to be deleted with it; a test that deletes a layout itself does so before
// TearDown.
struct LayoutFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    RecordingKeyboard* keyboard = nullptr;

    void SetUp() override
    {
        emulation = new Emulation;
        // At 16 MHz a microsecond is 16 master ticks, the figure the helper tests count with.
        emulation->setFrequency(16000000);
        keyboard = new RecordingKeyboard;
    }
    void TearDown() override { delete emulation; }

    // Makes a layout of the given class, joined to the recording keyboard and switched to the
    // given mode. A fatal ASSERT cannot be used in a function that returns a value, so a refused
    // mode marks the test as failed and the layout is returned all the same.
    template <class Layout>
    Layout* makeLayout(const char* mode)
    {
        auto* layout = new Layout;
        layout->setKeyboard(keyboard);
        EXPECT_TRUE(layout->setProperty("layout", EmuValuesList(mode)));
        return layout;
    }

    // The key a single host key press reaches (None when it reaches none).
    EmuKey pressOnce(KbdLayout* layout, PalKeyCode code)
    {
        // Leftovers from an earlier key would be taken for this one's events.
        keyboard->events.clear();
        // Character 0 leaves the host code alone to decide the key.
        layout->processKey(code, true, 0);
        layout->processKey(code, false, 0);
        if (keyboard->events.empty())
            return EmuKey::None;
        // A plain key gives one press and one release. A modifier sent along with it would raise
        // the count and fail here instead of being returned as the key.
        EXPECT_EQ(keyboard->events.size(), 2u) << describe(keyboard->events);
        return keyboard->events[0].key;
    }
};

} // namespace

// Pins the numeric values of both enumerations at the ends of their runs. Inserting a name inside
// a run moves its end: with P::A at 1, P::Z must be 26. The two number their digits differently:
// the host codes put Digit0 after Digit9, at 36, while the emulated keys start with Digit0 at 1.
TEST(KeyCodes, NumbersAreTheSharedInterface)
{
    struct Row { int value; int expected; };
    const Row rows[] = {
        {int(P::A), 1},          {int(P::Z), 26},         {int(P::Digit1), 27},   {int(P::Digit9), 35},
        {int(P::Digit0), 36},    {int(P::Enter), 37},     {int(P::Backquote), 49}, {int(P::Slash), 52},
        {int(P::CapsLock), 53},  {int(P::F1), 54},        {int(P::F12), 65},      {int(P::ScrollLock), 67},
        {int(P::Up), 78},        {int(P::NumLock), 79},   {int(P::NumEnter), 84}, {int(P::Num1), 85},
        {int(P::Num9), 93},      {int(P::Num0), 94},      {int(P::NumPoint), 95}, {int(P::LShift), 96},
        {int(P::RCtrl), 99},     {int(P::LAlt), 100},     {int(P::LMeta), 102},   {int(P::Menu), 104},
        {int(K::Digit0), 1},     {int(K::Digit9), 10},    {int(K::A), 11},        {int(K::Z), 36},
        {int(K::LeftBracket), 37}, {int(K::At), 41},      {int(K::Slash), 47},    {int(K::Backspace), 52},
        {int(K::F1), 53},        {int(K::F5), 57},        {int(K::Left), 58},     {int(K::Down), 61},
        {int(K::Shift), 62},     {int(K::RusLat), 64},    {int(K::ClearScreen), 67}, {int(K::F6), 68},
        {int(K::F11), 73},       {int(K::SpecCtrl), 74},  {int(K::Menu), 87},     {int(K::LvovF6), 88},
        {int(K::LvovF12), 94},   {int(K::LvovNumSlash), 97}, {int(K::Lat), 98},   {int(K::Rus), 99},
        {int(K::Ms7007ClearScreen), 103}, {int(K::Num0), 104}, {int(K::Num9), 113}, {int(K::NumEnter), 118},
        {int(K::Equals), 119},   {int(K::Yo), 124},       {int(K::JoyUp), 125},   {int(K::JoyFire2), 130},
    };
    // The rows hold bare numbers, so the index is what leads from a failure back to its entry.
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++)
        EXPECT_EQ(rows[i].value, rows[i].expected) << "row " << i;
}

// Checks both code-driven modes from one table. Rows expecting None matter as much as the others:
// they show that a key such as F6 or Home has no meaning in the base layout, which the machine
// layouts may then add.
TEST_F(LayoutFixture, QwertyAndJcukenFixedAndLetterKeys)
{
    struct Row { const char* mode; PalKeyCode code; EmuKey expected; };
    const Row rows[] = {
        {"qwerty", P::A, K::A},                 {"qwerty", P::Z, K::Z},
        {"qwerty", P::Apostrophe, K::Caret},    {"qwerty", P::Backquote, K::At},
        {"qwerty", P::Equals, K::Colon},        {"qwerty", P::RCtrl, K::RusLat},
        {"qwerty", P::Insert, K::RusLat},       {"qwerty", P::Semicolon, K::Semicolon},
        {"qwerty", P::Comma, K::Comma},         {"qwerty", P::Period, K::Period},
        {"qwerty", P::LeftBracket, K::LeftBracket}, {"qwerty", P::RightBracket, K::RightBracket},
        {"qwerty", P::Backslash, K::Backslash}, {"qwerty", P::Slash, K::Slash},
        {"qwerty", P::Digit0, K::Digit0},       {"qwerty", P::Digit1, K::Digit1},
        {"qwerty", P::Digit9, K::Digit9},       {"qwerty", P::Minus, K::Minus},
        {"qwerty", P::Enter, K::Enter},         {"qwerty", P::NumEnter, K::Enter},
        {"qwerty", P::Esc, K::Esc},             {"qwerty", P::Tab, K::Tab},
        {"qwerty", P::Backspace, K::Backspace}, {"qwerty", P::Space, K::Space},
        {"qwerty", P::F1, K::F1},               {"qwerty", P::F5, K::F5},
        {"qwerty", P::F6, K::None},             {"qwerty", P::Left, K::Left},
        {"qwerty", P::Up, K::Up},               {"qwerty", P::Num5, K::None},
        {"qwerty", P::Num0, K::RusLat},         {"qwerty", P::Num8, K::Up},
        {"qwerty", P::Num2, K::Down},           {"qwerty", P::Num4, K::Left},
        {"qwerty", P::Num6, K::Right},          {"qwerty", P::LShift, K::Shift},
        {"qwerty", P::RShift, K::Shift},        {"qwerty", P::LCtrl, K::None},
        {"qwerty", P::Home, K::None},
        {"jcuken", P::F, K::A},                 {"jcuken", P::Comma, K::B},
        {"jcuken", P::Period, K::At},           {"jcuken", P::RightBracket, K::None},
        {"jcuken", P::Backslash, K::None},      {"jcuken", P::Backquote, K::None},
        {"jcuken", P::LeftBracket, K::H},       {"jcuken", P::Semicolon, K::V},
        {"jcuken", P::Apostrophe, K::Backslash}, {"jcuken", P::Equals, K::Colon},
        {"jcuken", P::Digit5, K::Digit5},       {"jcuken", P::Slash, K::Slash},
        {"jcuken", P::RCtrl, K::RusLat},        {"jcuken", P::LShift, K::Shift},
    };
    // Both layouts write to the same keyboard; pressOnce clears the events before each row, so
    // they do not mix.
    auto* qwerty = makeLayout<KbdLayout>("qwerty");
    auto* jcuken = makeLayout<KbdLayout>("jcuken");
    for (const Row& row : rows) {
        KbdLayout* layout = std::string(row.mode) == "qwerty" ? qwerty : jcuken;
        EXPECT_EQ(pressOnce(layout, row.code), row.expected) << row.mode << " host key " << int(row.code);
    }
}

TEST_F(LayoutFixture, JcukenLettersFollowTheCyrillicArrangement)
{
    // Host keys A..Z in jcuken mode; each emulated key carries the Cyrillic letter shown.
    //                      A  B  C  D  E  F  G  H  I  J  K  L  M  N  O  P  Q  R  S  T  U  V  W  X  Y  Z
    const char* cyrillic = "Ф  И  С  В  У  А  П  Р  Ш  О  Л  Д  Ь  Т  Щ  З  Й  К  Ы  Е  Г  М  Ц  Ч  Н  Я";
    // Indexed by host letter, so host F, at index 5, gives K::A, the key carrying the Cyrillic
    // letter on that host key. Host I, O and X land on the bracket and caret keys. The Latin
    // letters left over, B, H and V, sit on host punctuation keys and are checked in the table of
    // the previous test.
    const EmuKey expected[26] = {K::F, K::I, K::S, K::W, K::U, K::A, K::P, K::R, K::LeftBracket,
                                 K::O, K::L, K::D, K::X, K::T, K::RightBracket, K::Z, K::J, K::K,
                                 K::Y, K::E, K::G, K::M, K::C, K::Caret, K::N, K::Q};
    auto* layout = makeLayout<KbdLayout>("jcuken");
    // Stepping through the codes by addition needs the host letters to be consecutive, which the
    // test of the key numbers guards.
    for (int i = 0; i < 26; i++)
        EXPECT_EQ(pressOnce(layout, PalKeyCode(int(P::A) + i)), expected[i])
            << "host " << char('A' + i) << " (" << cyrillic << ")";
}

// With the joystick flag on, the numeric pad's 2, 4, 6 and 8 stop acting as cursor keys and 0
// stops being Rus/Lat. 0 and 5 share one fire button, 1 still reaches nothing, and the separate
// Down key keeps its cursor meaning.
TEST_F(LayoutFixture, NumpadGivesJoystickWhenMachineAsksForIt)
{
    struct Row { PalKeyCode code; EmuKey expected; };
    const Row rows[] = {
        {P::Num2, K::JoyDown}, {P::Num4, K::JoyLeft}, {P::Num5, K::JoyFire2},
        {P::Num6, K::JoyRight}, {P::Num8, K::JoyUp},  {P::Num0, K::JoyFire2},
        {P::Num1, K::None},    {P::Down, K::Down},
    };
    auto* layout = makeLayout<TestLayout>("qwerty");
    // The flag is set after the mode and before the first key, as the rows expect it from the
    // start.
    layout->setNumpadJoystick(true);
    for (const Row& row : rows)
        EXPECT_EQ(pressOnce(layout, row.code), row.expected) << "host key " << int(row.code);
}

// Compares the keys the two machine layouts add to the base one. The same host key can differ
// between them: Num0 stays Rus/Lat on the first but is a key of its own on the second, where
// NumEnter is also distinct from Enter. F8 and Menu both reach one key there.
TEST_F(LayoutFixture, RkAndKrLayoutsAddTheirKeys)
{
    struct Row { bool kr; PalKeyCode code; EmuKey expected; };
    const Row rows[] = {
        {false, P::Home, K::Home},         {false, P::PageUp, K::ClearScreen},
        {false, P::PageDown, K::LineFeed}, {false, P::LCtrl, K::Ctrl},
        {false, P::End, K::None},          {false, P::Delete, K::None},
        {false, P::A, K::A},               {false, P::F8, K::None},
        {false, P::Num0, K::RusLat},       {false, P::NumSlash, K::None},
        {true, P::F8, K::LvovNumSlash},    {true, P::Menu, K::LvovNumSlash},
        {true, P::F9, K::Underscore},      {true, P::NumSlash, K::NumSlash},
        {true, P::NumMinus, K::NumMinus},  {true, P::NumPlus, K::NumPlus},
        {true, P::NumEnter, K::NumEnter},  {true, P::NumPoint, K::NumPoint},
        {true, P::Num0, K::Num0},          {true, P::Num1, K::Num1},
        {true, P::Num9, K::Num9},          {true, P::Delete, K::Rus},
        {true, P::Home, K::Home},          {true, P::LCtrl, K::Ctrl},
        {true, P::Enter, K::Enter},        {true, P::Z, K::Z},
    };
    auto* rk = makeLayout<RkKbdLayout>("qwerty");
    auto* kr = makeLayout<KrKbdLayout>("qwerty");
    // The choice between the two pointers compiles because one of the layout classes derives from
    // the other.
    for (const Row& row : rows)
        EXPECT_EQ(pressOnce(row.kr ? kr : rk, row.code), row.expected)
            << (row.kr ? "kr" : "rk") << " host key " << int(row.code);
}

TEST_F(LayoutFixture, KeysWithoutMeaningReachNothingInAnyLayout)
{
    // The bare numbers are gaps between named codes: 66 lies between F12 at 65 and ScrollLock at
    // 67, 101 and 103 lie on either side of LMeta at 102.
    const int codes[] = {0, 66, 101, 103, int(P::CapsLock), int(P::LAlt), int(P::LMeta)};
    // The layouts are owned here and go when the test body ends, which is before TearDown deletes
    // the emulation.
    std::vector<std::unique_ptr<KbdLayout>> layouts;
    // Three classes in three modes give nine layouts, and each is tried with all seven codes.
    // Smart mode is included because, without a character, it falls back to the code.
    for (const char* mode : {"qwerty", "jcuken", "smart"}) {
        layouts.emplace_back(makeLayout<KbdLayout>(mode));
        layouts.emplace_back(makeLayout<RkKbdLayout>(mode));
        layouts.emplace_back(makeLayout<KrKbdLayout>(mode));
    }
    for (auto& layout : layouts)
        for (int c : codes) {
            // Cleared for each code so that a failure names the one that caused it.
            keyboard->events.clear();
            layout->processKey(PalKeyCode(c), true, 0);
            layout->processKey(PalKeyCode(c), false, 0);
            EXPECT_TRUE(keyboard->events.empty())
                << layout->getPropertyStringValue("layout") << " host code " << c << ": " << describe(keyboard->events);
        }
}

namespace {

// One call from the host. A character of 0 means that the key produced none, and a code of None
// means that the character came without its key.
struct HostEvent {
    PalKeyCode code;
    bool pressed;
    unsigned ch;
};

// One typing sequence and the complete list of events it must give. Repeated modifier presses are
// part of the expectation, since the comparison is by sequence and not by held keys.
struct SmartCase {
    const char* name;
    int layoutKind; // 0 base, 1 RK, 2 base with separate Rus/Lat keys
    std::vector<HostEvent> host;
    std::vector<RecordingKeyboard::Event> expected;
};

} // namespace

// Smart mode looks up the character, not the key's place. Modifiers go out before the key on the
// press and again on the release, so 'A' on the base layout gives Shift down, A down, Shift up, A
// up. In the RK cases Latin letters take no Shift in either case and Cyrillic ones take it in
// both.
TEST_F(LayoutFixture, SmartModeChoosesKeysAndModifiersFromTheCharacter)
{
    const bool down = true, up = false;
    // For ':' the emulated Shift must be up although the host's is down: the press sends Shift up,
    // Colon down, and the release puts Shift back before Colon goes up. For two overlapping
    // shifted keys Shift goes down with the first and up with the last. A release goes by what its
    // press sent, so a ';' arriving after host Shift is gone still releases Colon. Once two
    // Cyrillic keys have overlapped, the last release adds Lat up; a lone one does not.
    const SmartCase cases[] = {
        {"base: capital A holds Shift around A", 0,
         {{P::A, down, 'A'}, {P::A, up, 'A'}},
         {{K::Shift, down}, {K::A, down}, {K::Shift, up}, {K::A, up}}},
        {"base: ':' under host Shift lets the emulated Shift go while the key is down", 0,
         {{P::LShift, down, 0}, {P::Semicolon, down, ':'}, {P::Semicolon, up, ':'}, {P::LShift, up, 0}},
         {{K::Shift, down}, {K::Shift, up}, {K::Colon, down}, {K::Shift, down}, {K::Colon, up}, {K::Shift, up}}},
        {"base: Shift stays down while any shifted key is held", 0,
         {{P::A, down, 'A'}, {P::B, down, 'B'}, {P::A, up, 'A'}, {P::B, up, 'B'}},
         {{K::Shift, down}, {K::A, down}, {K::B, down}, {K::A, up}, {K::Shift, up}, {K::B, up}}},
        {"base: releasing host Shift releases the shifted keys still held", 0,
         {{P::LShift, down, 0}, {P::Digit2, down, '"'}, {P::Digit1, down, '!'}, {P::LShift, up, 0}},
         {{K::Shift, down}, {K::Shift, down}, {K::Digit2, down}, {K::Digit1, down},
          {K::Digit1, up}, {K::Digit2, up}, {K::Shift, up}}},
        {"base: Shift let go before ';' still releases the ':' that the press pressed", 0,
         {{P::LShift, down, 0}, {P::Semicolon, down, ':'}, {P::LShift, up, 0}, {P::Semicolon, up, ';'}},
         {{K::Shift, down}, {K::Shift, up}, {K::Colon, down}, {K::Shift, up}, {K::Colon, up}}},
        {"base: a release without its character releases what the press pressed", 0,
         {{P::A, down, 'A'}, {P::A, up, 0}},
         {{K::Shift, down}, {K::A, down}, {K::Shift, up}, {K::A, up}}},
        {"base: small Cyrillic letter presses the Rus/Lat switch around its key", 0,
         {{P::Z, down, 0x44F}, {P::Z, up, 0x44F}},
         {{K::RusLat, down}, {K::Q, down}, {K::RusLat, up}, {K::Q, up}}},
        {"base: keys without a character go the fallback path", 0,
         {{P::Enter, down, '\r'}, {P::Enter, up, '\r'}, {P::Up, down, 0}, {P::Up, up, 0}},
         {{K::Enter, down}, {K::Enter, up}, {K::Up, down}, {K::Up, up}}},
        {"base: a character without a key replaces the last fallback key", 0,
         {{P::F1, down, 0}, {P::None, down, 'x'}, {P::None, up, 'x'}},
         {{K::F1, down}, {K::F1, up}, {K::X, down}, {K::X, up}}},
        {"base: no code and no character reach nothing", 0,
         {{P::None, down, 0}, {P::None, up, 0}},
         {}},
        {"rk: small Latin letter is unshifted", 1,
         {{P::A, down, 'a'}, {P::A, up, 'a'}},
         {{K::A, down}, {K::A, up}}},
        {"rk: capital Latin letter is unshifted too", 1,
         {{P::A, down, 'A'}, {P::A, up, 'A'}},
         {{K::A, down}, {K::A, up}}},
        {"rk: small Cyrillic letter takes Shift", 1,
         {{P::F, down, 0x430}, {P::F, up, 0x430}},
         {{K::Shift, down}, {K::A, down}, {K::Shift, up}, {K::A, up}}},
        {"rk: capital Cyrillic letter takes Shift", 1,
         {{P::F, down, 0x410}, {P::F, up, 0x410}},
         {{K::Shift, down}, {K::A, down}, {K::Shift, up}, {K::A, up}}},
        {"rk: Ш takes Shift on the [ key", 1,
         {{P::I, down, 0x448}, {P::I, up, 0x448}},
         {{K::Shift, down}, {K::LeftBracket, down}, {K::Shift, up}, {K::LeftBracket, up}}},
        {"rk: underscore is Shift + Backspace", 1,
         {{P::Minus, down, '_'}, {P::Minus, up, '_'}},
         {{K::Shift, down}, {K::Backspace, down}, {K::Shift, up}, {K::Backspace, up}}},
        {"rk: '@' has no Shift", 1,
         {{P::Digit2, down, '@'}, {P::Digit2, up, '@'}},
         {{K::At, down}, {K::At, up}}},
        {"rk: host Ctrl is a fallback key", 1,
         {{P::LCtrl, down, 0}, {P::LCtrl, up, 0}},
         {{K::Ctrl, down}, {K::Ctrl, up}}},
        {"separate switch keys: Cyrillic letter presses Rus", 2,
         {{P::Z, down, 0x44F}, {P::Z, up, 0x44F}},
         {{K::Rus, down}, {K::Q, down}, {K::Rus, up}, {K::Q, up}}},
        {"separate switch keys: letting go of the last Cyrillic key also releases Lat", 2,
         {{P::Z, down, 0x44F}, {P::Period, down, 0x44E}, {P::Z, up, 0x44F}, {P::Period, up, 0x44E}},
         {{K::Rus, down}, {K::Q, down}, {K::Rus, down}, {K::At, down},
          {K::Rus, up}, {K::Q, up}, {K::Rus, up}, {K::Lat, up}, {K::At, up}}},
    };
    for (const SmartCase& c : cases) {
        KbdLayout* layout;
        if (c.layoutKind == 1) {
            // Each case gets a new layout, because held keys, the state of host Shift and the last
            // fallback code would otherwise carry over into the next.
            layout = makeLayout<RkKbdLayout>("smart");
        } else {
            // The flag is reached through the test's own class; afterwards the base pointer is
            // enough for every kind.
            auto* test = makeLayout<TestLayout>("smart");
            test->setSeparateRusLat(c.layoutKind == 2);
            layout = test;
        }
        // The keyboard is shared by all the cases, so its list must start empty here.
        keyboard->events.clear();
        for (const HostEvent& e : c.host)
            layout->processKey(e.code, e.pressed, e.ch);
        EXPECT_EQ(describe(keyboard->events), describe(c.expected)) << c.name;
        // Deleted before the next case makes its own, so one layout of this test exists at a time.
        delete layout;
    }
}

TEST_F(LayoutFixture, CharacterWithoutCodeIsTranslatedWithTheLastFallbackCode)
{
    auto* layout = makeLayout<TestLayout>("smart");
    // The press arrives in two calls: the code without a character first, then the character
    // without a code. The first is handled as a fallback key and remembered, and the second is
    // translated as if it had come with F2.
    layout->processKey(P::F2, true, 0);
    layout->processKey(P::None, true, 0x439);
    EXPECT_EQ(layout->lastUnicodeCode, P::F2);
    // The release is translated too, and by then there is no remembered code left to pass.
    layout->processKey(P::None, false, 0x439);
    EXPECT_EQ(layout->lastUnicodeCode, P::None) << "a translated key forgets the fallback key";
}

TEST_F(LayoutFixture, MachineLayoutHooksComeFirst)
{
    // Overrides the two hooks a machine layout can use: one that takes a key press over
    // altogether, and one that supplies up to two emulated keys for a host code.
    struct HookLayout : KbdLayout {
        int specials = 0;
        bool processSpecialKeys(PalKeyCode code, bool pressed) override
        {
            // Counts the calls and not just the keys it handles, so the test can tell whether a
            // release came this way.
            specials++;
            return code == PalKeyCode::F11 && pressed;
        }
        // Setting both keys makes one host key act as a combination. The first is sent before the
        // second on the press and on the release alike, which is why Shift is put in key1.
        bool translateKeyEx(PalKeyCode code, EmuKey& key1, EmuKey& key2) override
        {
            if (code != PalKeyCode::F12)
                return false;
            key1 = EmuKey::Shift;
            key2 = EmuKey::Digit0;
            return true;
        }
    };
    auto* layout = makeLayout<HookLayout>("qwerty");
    layout->processKey(P::F11, true, 0);
    EXPECT_TRUE(keyboard->events.empty()) << "a handled special key is not translated";
    layout->processKey(P::F11, false, 0);
    // Must be checked before F12 is pressed, since that press passes through the special keys as
    // well and would raise the count to 2.
    EXPECT_EQ(layout->specials, 1) << "releases never reach the special keys";
    layout->processKey(P::F12, true, 0);
    layout->processKey(P::F12, false, 0);
    EXPECT_EQ(describe(keyboard->events),
              describe({{K::Shift, true}, {K::Digit0, true}, {K::Shift, false}, {K::Digit0, false}}));
}

// A refused value returns false and leaves the mode as it was: after dvorak and Smart the layout
// still reads smart. The second refusal shows that mode names are matched with their case. A
// property name the layout does not know is refused in the same way.
TEST_F(LayoutFixture, LayoutPropertyAcceptsThreeModes)
{
    auto* layout = makeLayout<RkKbdLayout>("qwerty");
    EXPECT_EQ(layout->getPropertyStringValue("layout"), "qwerty");
    EXPECT_TRUE(layout->setProperty("layout", EmuValuesList("jcuken")));
    EXPECT_EQ(layout->getPropertyStringValue("layout"), "jcuken");
    EXPECT_TRUE(layout->setProperty("layout", EmuValuesList("smart")));
    EXPECT_EQ(layout->getPropertyStringValue("layout"), "smart");
    EXPECT_FALSE(layout->setProperty("layout", EmuValuesList("dvorak")));
    EXPECT_FALSE(layout->setProperty("layout", EmuValuesList("Smart")));
    EXPECT_EQ(layout->getPropertyStringValue("layout"), "smart");
    EXPECT_EQ(layout->getPropertyStringValue("helper"), "");
    EXPECT_FALSE(layout->setProperty("volume", EmuValuesList("3")));
}

TEST_F(LayoutFixture, HelperNamingNoHelperIsRefusedAndPressesGoOutAtOnce)
{
    auto* layout = makeLayout<KbdLayout>("smart");
    // An object that exists under the given name but is of the wrong type. It takes the second way
    // to fail, apart from a name that finds nothing.
    auto* other = new RecordingKeyboard;
    other->setName("kbd");
    // Both messages looked for below must come from this test's two attempts.
    TestHost::clearLog();
    EXPECT_FALSE(layout->setProperty("helper", EmuValuesList("missing")));
    EXPECT_EQ(layout->getHelper(), nullptr);
    EXPECT_FALSE(layout->setProperty("helper", EmuValuesList("kbd")));
    EXPECT_EQ(layout->getHelper(), nullptr);
    EXPECT_NE(TestHost::logText().find("Object missing not found, expected KbdLayoutHelper"), std::string::npos);
    EXPECT_NE(TestHost::logText().find("Object kbd is not KbdLayoutHelper"), std::string::npos);
    // With no helper the press is passed on within this call, so no time has to be run before
    // looking.
    layout->processKey(P::B, true, 'b');
    EXPECT_EQ(keyboard->held, std::set<EmuKey>{K::B});
}

TEST_F(LayoutFixture, PlatformWithoutKeyboardDropsKeys)
{
    // Made without makeLayout so that it is never given a keyboard. Presses, releases and a reset
    // must all pass without one, and the fixture's keyboard shows that nothing reached it by
    // another way.
    auto* layout = new RkKbdLayout;
    layout->setProperty("layout", EmuValuesList("smart"));
    layout->processKey(P::A, true, 'A');
    layout->processKey(P::A, false, 'A');
    layout->resetKeys();
    EXPECT_TRUE(keyboard->events.empty());
}

TEST_F(LayoutFixture, ResetKeysReleasesEverythingOnTheKeyboard)
{
    auto* layout = makeLayout<KbdLayout>("smart");
    layout->processKey(P::LShift, true, 0);
    layout->processKey(P::Digit1, true, '!');
    // Clears the layout's own record of host Shift and shifted keys as well as the keyboard's
    // keys. If the record stayed, releasing host Shift later would release Digit1 a second time.
    layout->resetKeys();
    EXPECT_EQ(keyboard->resets, 1);
    EXPECT_TRUE(keyboard->held.empty());
    keyboard->events.clear();
    // Host Shift counts as released and the shifted set is empty: its release does nothing
    // more than send the fallback key.
    layout->processKey(P::LShift, false, 0);
    EXPECT_EQ(describe(keyboard->events), describe({{K::Shift, false}}));
}

// The switch is on by default, so the first reset counts. With it off the count stays at 1, which
// shows that the held keys are left alone.
TEST_F(LayoutFixture, KeyboardResetReleasesKeysOnlyWhileSwitchedOn)
{
    keyboard->reset();
    EXPECT_EQ(keyboard->resets, 1);
    keyboard->m_resetKeysOnReset = false;
    keyboard->reset();
    EXPECT_EQ(keyboard->resets, 1);
}

namespace {

// The machine's processor, one event per microsecond: it keeps the emulated time continuous,
// so a run ends at its target instead of at the helper's next event.
struct ProcessorStandIn : ActiveDevice {
    // Sixteen master ticks are one microsecond at the fixture's 16 MHz.
    void operate() override { m_curClock += 16; }
};

// Adds a helper to the layout in smart mode. The tests rely on its default delay of 5000
// microseconds unless they set their own.
struct HelperFixture : LayoutFixture {
    KbdLayoutHelper* helper = nullptr;
    KbdLayout* layout = nullptr;

    void SetUp() override
    {
        LayoutFixture::SetUp();
        new ProcessorStandIn; // deleted with the root
        helper = new KbdLayoutHelper;
        // The layout finds its helper by name, so the name must be given before the property is
        // set.
        helper->setName("kbdHelper");
        layout = makeLayout<KbdLayout>("smart");
        // A fatal failure in SetUp keeps the test body from running with a layout that has no
        // helper.
        ASSERT_TRUE(layout->setProperty("helper", EmuValuesList("kbdHelper")));
        ASSERT_EQ(layout->getHelper(), helper);
    }
    // 16 MHz master clock: one helper tick (a microsecond) is 16 master ticks.
    void runMicroseconds(uint64_t us) { emulation->exec(us * 16); }
};

} // namespace

TEST_F(HelperFixture, MainKeyComesAfterTheDelayAndTheReleaseAtOnce)
{
    EXPECT_TRUE(helper->isSuspended()) << "idle until a press is queued";
    // Moves the clock off its starting point, so the check of the due time proves that it counts
    // from the press and not from zero.
    runMicroseconds(100);
    uint64_t pressTime = emulation->getCurClock();
    layout->processKey(P::A, true, 'A');
    // The modifier goes out at once and just the main key waits, so the machine sees Shift settled
    // before A.
    EXPECT_EQ(describe(keyboard->events), describe({{K::Shift, true}}));
    EXPECT_FALSE(helper->isSuspended());
    // 5000 microseconds at 16 ticks each put the key 80000 ticks after the press.
    EXPECT_EQ(helper->getClock(), pressTime + 5000 * 16);

    // The two runs bracket the due time: at 4999 the key is still up, at 5001 it is down.
    runMicroseconds(4999);
    EXPECT_EQ(keyboard->held.count(K::A), 0u);
    runMicroseconds(2);
    EXPECT_EQ(keyboard->held.count(K::A), 1u);
    EXPECT_TRUE(helper->isSuspended());

    // No release delay is set, so Shift and A both go up within this call.
    layout->processKey(P::A, false, 'A');
    EXPECT_TRUE(keyboard->held.empty());
}

TEST_F(HelperFixture, DelayIsAProperty)
{
    // An empty list of values is refused; the delay needs a number.
    EXPECT_FALSE(helper->setProperty("delay", EmuValuesList()));
    ASSERT_TRUE(helper->setProperty("delay", EmuValuesList("100")));
    layout->processKey(P::B, true, 'b');
    runMicroseconds(99);
    EXPECT_TRUE(keyboard->held.empty());
    runMicroseconds(2);
    EXPECT_EQ(keyboard->held, std::set<EmuKey>{K::B});
}

// The release comes 1000 microseconds after the press, well before the 5000 are over. It must drop
// the queued press, for otherwise A would go down later with no release left to lift it.
TEST_F(HelperFixture, KeyReleasedBeforeItsPressWentOutStaysUp)
{
    layout->processKey(P::A, true, 'A');
    runMicroseconds(1000);
    layout->processKey(P::A, false, 'A');
    runMicroseconds(10000);
    EXPECT_TRUE(keyboard->held.empty()) << describe(keyboard->events);
    EXPECT_TRUE(helper->isSuspended());
}

// Letting host Shift go releases the shifted keys, and one of them is still waiting in the helper.
// The wait of 10000 microseconds is twice the delay, so a press that had not been cancelled would
// show.
TEST_F(HelperFixture, ReleasingHostShiftCancelsAQueuedShiftedKey)
{
    layout->processKey(P::LShift, true, 0);
    layout->processKey(P::Digit1, true, '!');
    layout->processKey(P::LShift, false, 0);
    runMicroseconds(10000);
    EXPECT_TRUE(keyboard->held.empty()) << describe(keyboard->events);
}

TEST_F(HelperFixture, ResetKeysCancelsQueuedPress)
{
    layout->processKey(P::C, true, 'c');
    // The reset has to reach the helper too; clearing the keyboard alone would let C go down 5000
    // microseconds after it was typed.
    layout->resetKeys();
    runMicroseconds(10000);
    EXPECT_TRUE(keyboard->held.empty()) << describe(keyboard->events);
    EXPECT_TRUE(helper->isSuspended());
}

// The helper holds a single press. D replaces C at 1000 and starts a new wait, so it is due at
// 6000, and the run ends at 11000 with D down. C has not been released, so it would be among the
// held keys had it ever gone down.
TEST_F(HelperFixture, SecondPressBeforeTheFirstFiredReplacesIt)
{
    layout->processKey(P::C, true, 'c');
    runMicroseconds(1000);
    layout->processKey(P::D, true, 'd');
    runMicroseconds(10000);
    EXPECT_EQ(keyboard->held, std::set<EmuKey>{K::D});
}

// A release delay reverses the order on the way up: the key goes at once and its Shift 100
// microseconds later. The runs of 99 and then 2 bracket that moment, and the helper goes idle
// after it.
TEST_F(HelperFixture, WithAReleaseDelayShiftGoesUpAfterItsKey)
{
    ASSERT_TRUE(helper->setProperty("releaseDelay", EmuValuesList("100")));
    layout->processKey(P::A, true, 'A');
    runMicroseconds(6000);
    layout->processKey(P::A, false, 'A');
    EXPECT_EQ(keyboard->held, std::set<EmuKey>{K::Shift}) << "the key first";
    runMicroseconds(99);
    EXPECT_EQ(keyboard->held, std::set<EmuKey>{K::Shift});
    runMicroseconds(2);
    EXPECT_TRUE(keyboard->held.empty()) << describe(keyboard->events);
    EXPECT_TRUE(helper->isSuspended());

    // A shifted key pressed while its Shift is still going up keeps the Shift down.
    layout->processKey(P::B, true, 'B');
    runMicroseconds(6000);
    layout->processKey(P::B, false, 'B');
    // C is pressed with no time run since B's release, so the Shift is still waiting to go up.
    // That pending release must be dropped, or C would arrive unshifted.
    layout->processKey(P::C, true, 'C');
    runMicroseconds(6000);
    EXPECT_EQ(keyboard->held, (std::set<EmuKey>{K::Shift, K::C})) << describe(keyboard->events);
    layout->processKey(P::C, false, 'C');
    // Longer than the release delay of 100, so Shift has gone up by the end.
    runMicroseconds(200);
    EXPECT_TRUE(keyboard->held.empty()) << describe(keyboard->events);

    // Without a release delay the Shift goes up with its key.
    ASSERT_TRUE(helper->setProperty("releaseDelay", EmuValuesList("0")));
    layout->processKey(P::A, true, 'A');
    runMicroseconds(6000);
    layout->processKey(P::A, false, 'A');
    EXPECT_TRUE(keyboard->held.empty()) << describe(keyboard->events);
}

TEST(KbdLayoutHelperClock, HelperMadeBeforeTheMasterClockTakesItsDividerAtInit)
{
    auto* emulation = new Emulation;
    auto* helper = new KbdLayoutHelper;
    // Set after the helper is made, so the helper has to pick the frequency up in init. At 2 MHz a
    // microsecond is 2 master ticks, hence the divider of 2.
    emulation->setFrequency(2000000);
    helper->init();
    EXPECT_EQ(helper->getKDiv(), 2);
    emulation->setFrequency(16000000);
    // A second init at 16 MHz does not work the divider out again, so the frequency must be right
    // at the first one.
    helper->init();
    EXPECT_EQ(helper->getKDiv(), 2) << "a divider once taken is kept";
    delete emulation;
}
