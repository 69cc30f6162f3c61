/*
 * Turns host key events into presses and releases on the emulated keyboard. KbdLayout::processKey
 * takes one of two routes by m_layout: layouts 0 and 1 translate the host key by its position,
 * while layout 2 translates the typed character, works the emulated modifiers to suit it and falls
 * back to the position when the character has no key. The second route remembers what it pressed,
 * so that a release undoes its own press; resetKeys drops that memory. The derived layouts replace
 * only the translations. KbdLayoutHelper is a clocked device that, when linked, sends key presses
 * and modifier releases after a delay.
 */
#include "core/KbdLayout.h"

#include <limits>

#include "core/Keyboard.h"

namespace {

constexpr int code(PalKeyCode c)
{
    return int(c);
}

// Relies on the enumerators of a run being consecutive: keyAt(EmuKey::A, 2) is EmuKey::C. The runs
// used here are the letters, Digit1 to Digit9, F1 to F5 and Num1 to Num9.
EmuKey keyAt(EmuKey first, int offset)
{
    return EmuKey(int(first) + offset);
}

bool isLetterKey(EmuKey key)
{
    return key >= EmuKey::A && key <= EmuKey::Z;
}

// А to я without a gap. Ё and ё lie outside this range and have no key in the character
// translation either.
bool isCyrillicLetter(unsigned ch)
{
    return ch >= 0x410 && ch <= 0x44F;
}

// Host keys 1..51 (letters to Period) by layout; None hands the key on to the fixed keys.
struct LetterTables {
    // Indexed by the host key code. Slots the constructor does not set hold the zero value, which
    // has to equal EmuKey::None for the lookup to pass over them.
    EmuKey qwerty[code(PalKeyCode::Period) + 1] = {};
    EmuKey jcuken[code(PalKeyCode::Period) + 1] = {};

    LetterTables()
    {
        for (int i = 0; i < 26; i++)
            qwerty[code(PalKeyCode::A) + i] = keyAt(EmuKey::A, i);
        // Semicolon, Comma and Period stay unset for this layout, because the switch in
        // translateCommonKeys already gives them the keys of the same name.
        qwerty[code(PalKeyCode::LeftBracket)] = EmuKey::LeftBracket;
        qwerty[code(PalKeyCode::RightBracket)] = EmuKey::RightBracket;
        qwerty[code(PalKeyCode::Backslash)] = EmuKey::Backslash;
        qwerty[code(PalKeyCode::Apostrophe)] = EmuKey::Caret;
        qwerty[code(PalKeyCode::Backquote)] = EmuKey::At;

        // Host A..Z: the Latin key that carries the Cyrillic letter of the ЙЦУКЕН position.
        static const EmuKey jcukenLetters[26] = {
            EmuKey::F,           EmuKey::I, EmuKey::S, EmuKey::W,     EmuKey::U, EmuKey::A, // A..F
            EmuKey::P,           EmuKey::R, EmuKey::LeftBracket,      EmuKey::O, EmuKey::L, // G..K
            EmuKey::D,           EmuKey::X, EmuKey::T, EmuKey::RightBracket,                // L..O
            EmuKey::Z,           EmuKey::J, EmuKey::K, EmuKey::Y,     EmuKey::E, EmuKey::G, // P..U
            EmuKey::M,           EmuKey::C, EmuKey::Caret,            EmuKey::N, EmuKey::Q, // V..Z
        };
        // Host Q, for example, sits where Й is, and Й shares its key with Latin J, so the entry
        // for Q is EmuKey::J.
        for (int i = 0; i < 26; i++)
            jcuken[code(PalKeyCode::A) + i] = jcukenLetters[i];
        jcuken[code(PalKeyCode::LeftBracket)] = EmuKey::H;  // Х
        jcuken[code(PalKeyCode::Semicolon)] = EmuKey::V;    // Ж
        jcuken[code(PalKeyCode::Apostrophe)] = EmuKey::Backslash; // Э
        jcuken[code(PalKeyCode::Comma)] = EmuKey::B;        // Б
        jcuken[code(PalKeyCode::Period)] = EmuKey::At;      // Ю
    }
};

const LetterTables& letterTables()
{
    // Built on the first call and only read afterwards, so the layouts can share it.
    static const LetterTables tables;
    return tables;
}

// U+0410..U+042F (А..Я) to the key that carries the letter.
const EmuKey cyrillicKeys[32] = {
    EmuKey::A, EmuKey::B, EmuKey::W, EmuKey::G, EmuKey::D, EmuKey::E, EmuKey::V, EmuKey::Z,   // А Б В Г Д Е Ж З
    EmuKey::I, EmuKey::J, EmuKey::K, EmuKey::L, EmuKey::M, EmuKey::N, EmuKey::O, EmuKey::P,   // И Й К Л М Н О П
    EmuKey::R, EmuKey::S, EmuKey::T, EmuKey::U, EmuKey::F, EmuKey::H, EmuKey::C, EmuKey::Caret, // Р С Т У Ф Х Ц Ч
    EmuKey::LeftBracket, EmuKey::RightBracket, EmuKey::Backspace, EmuKey::Y,                  // Ш Щ Ъ Ы
    EmuKey::X, EmuKey::Backslash, EmuKey::At, EmuKey::Q,                                      // Ь Э Ю Я
};

} // namespace

// ---- KbdLayout ----

namespace {
// The position of a word is the value of m_layout that processKey and translateCommonKeys test, so
// the order must stay: qwerty 0, jcuken 1, smart 2.
const char* const LAYOUT_WORDS[] = {"qwerty", "jcuken", "smart"};
} // namespace

const EmuPropertyTable* KbdLayout::propertyTable() const
{
    using P = EmuProperties<KbdLayout>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::indexWords("layout", LAYOUT_WORDS, &KbdLayout::m_layout),
        P::link("helper", &KbdLayout::m_helper, "KbdLayoutHelper"),
    });
    return &table;
}

EmuKey KbdLayout::translateKey(PalKeyCode code)
{
    return translateCommonKeys(code);
}

EmuKey KbdLayout::translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl)
{
    (void)code;
    // translateCommonUnicodeKeys reports shift and cyrillic but knows nothing of ctrl, so it is
    // settled here.
    ctrl = false;
    return translateCommonUnicodeKeys(ch, shift, cyrillic);
}

bool KbdLayout::processSpecialKeys(PalKeyCode code, bool pressed)
{
    (void)code;
    (void)pressed;
    // False lets processKey carry on. An override that returns true swallows the press; the
    // release still takes the normal route, since processKey asks only about presses.
    return false;
}

bool KbdLayout::translateKeyEx(PalKeyCode code, EmuKey& key1, EmuKey& key2)
{
    (void)code;
    (void)key1;
    (void)key2;
    // An override returns true after filling in the keys when one host key stands for two emulated
    // ones; false makes processQwertyKey use translateKey instead.
    return false;
}

EmuKey KbdLayout::translateCommonKeys(PalKeyCode keyCode)
{
    int c = int(keyCode);
    const LetterTables& tables = letterTables();
    // Layout 2 takes the other branch along with layout 0, so the fallback of the smart route uses
    // the QWERTY positions.
    if (m_layout == 1) {
        if (c >= 1 && c <= code(PalKeyCode::Period) && tables.jcuken[c] != EmuKey::None)
            return tables.jcuken[c];
    } else if (c >= 1 && c <= code(PalKeyCode::Backquote) && tables.qwerty[c] != EmuKey::None) {
        return tables.qwerty[c];
    }

    // The offset within the host run is carried over: Digit4 is 3 past Digit1 and gives
    // EmuKey::Digit4. Digit0 is not part of that run and has its own case below.
    if (keyCode >= PalKeyCode::Digit1 && keyCode <= PalKeyCode::Digit9)
        return keyAt(EmuKey::Digit1, c - code(PalKeyCode::Digit1));
    if (keyCode >= PalKeyCode::F1 && keyCode <= PalKeyCode::F5)
        return keyAt(EmuKey::F1, c - code(PalKeyCode::F1));

    switch (keyCode) {
    case PalKeyCode::Digit0: return EmuKey::Digit0;
    case PalKeyCode::Enter:
    case PalKeyCode::NumEnter: return EmuKey::Enter;
    case PalKeyCode::Esc: return EmuKey::Esc;
    case PalKeyCode::Backspace: return EmuKey::Backspace;
    case PalKeyCode::Tab: return EmuKey::Tab;
    case PalKeyCode::Space: return EmuKey::Space;
    case PalKeyCode::Minus: return EmuKey::Minus;
    // A matter of position, not of the sign: the character '=' is typed with Shift and Minus, as
    // the table in translateCommonUnicodeKeys shows.
    case PalKeyCode::Equals: return EmuKey::Colon;
    case PalKeyCode::Semicolon: return EmuKey::Semicolon;
    case PalKeyCode::Comma: return EmuKey::Comma;
    case PalKeyCode::Period: return EmuKey::Period;
    case PalKeyCode::Slash: return EmuKey::Slash;
    case PalKeyCode::Insert:
    case PalKeyCode::RCtrl: return EmuKey::RusLat;
    case PalKeyCode::Right: return EmuKey::Right;
    case PalKeyCode::Left: return EmuKey::Left;
    case PalKeyCode::Down: return EmuKey::Down;
    case PalKeyCode::Up: return EmuKey::Up;
    // The numeric pad is either a joystick or a second set of arrows. Without the joystick Num5
    // has no key, and Num0 serves as RusLat; with it both are the second fire button.
    case PalKeyCode::Num2: return m_numpadJoystick ? EmuKey::JoyDown : EmuKey::Down;
    case PalKeyCode::Num4: return m_numpadJoystick ? EmuKey::JoyLeft : EmuKey::Left;
    case PalKeyCode::Num5: return m_numpadJoystick ? EmuKey::JoyFire2 : EmuKey::None;
    case PalKeyCode::Num6: return m_numpadJoystick ? EmuKey::JoyRight : EmuKey::Right;
    case PalKeyCode::Num8: return m_numpadJoystick ? EmuKey::JoyUp : EmuKey::Up;
    case PalKeyCode::Num0: return m_numpadJoystick ? EmuKey::JoyFire2 : EmuKey::RusLat;
    case PalKeyCode::LShift:
    case PalKeyCode::RShift: return EmuKey::Shift;
    default: return EmuKey::None;
    }
}

EmuKey KbdLayout::translateKeypadKeys(PalKeyCode code)
{
    // Num5 and RCtrl also appear in translateCommonKeys with other results, so for these two it
    // matters which of the methods a layout asks first.
    switch (code) {
    case PalKeyCode::NumSlash: return EmuKey::Delete;
    case PalKeyCode::NumStar: return EmuKey::Insert;
    case PalKeyCode::NumMinus: return EmuKey::ClearScreen;
    case PalKeyCode::Num1: return EmuKey::Home;
    case PalKeyCode::Num3: return EmuKey::Pad3;
    case PalKeyCode::Num5: return EmuKey::Menu;
    case PalKeyCode::Num7: return EmuKey::Pad7;
    case PalKeyCode::Num9: return EmuKey::Pad9;
    case PalKeyCode::NumPoint: return EmuKey::PadPoint;
    case PalKeyCode::LCtrl:
    case PalKeyCode::RCtrl: return EmuKey::Ctrl;
    default: return EmuKey::None;
    }
}

EmuKey KbdLayout::translateCommonUnicodeKeys(unsigned ch, bool& shift, bool& cyrillic)
{
    // Cleared first, so that the returns below need to set only the flags that apply. Here shift
    // says what the emulated keyboard needs, whatever the host's Shift is doing.
    shift = false;
    cyrillic = false;
    if (ch >= 'A' && ch <= 'Z') {
        shift = true;
        return keyAt(EmuKey::A, int(ch - 'A'));
    }
    if (ch >= 'a' && ch <= 'z')
        return keyAt(EmuKey::A, int(ch - 'a'));
    if (ch >= '1' && ch <= '9')
        return keyAt(EmuKey::Digit1, int(ch - '1'));
    // Ж is U+0416, index 6, which gives EmuKey::V with shift and cyrillic set. The lower-case
    // range below uses the same table without shift: ж is U+0436, again index 6.
    if (ch >= 0x410 && ch <= 0x42F) {
        shift = true;
        cyrillic = true;
        return cyrillicKeys[ch - 0x410];
    }
    if (ch >= 0x430 && ch <= 0x44F) {
        cyrillic = true;
        return cyrillicKeys[ch - 0x430];
    }

    struct CharKey {
        char ch;
        EmuKey key;
        bool shift;
    };
    // Follows the legends of the emulated keyboard, which differ from a host's: '"' is Shift and
    // 2, '+' is Shift and Semicolon. The entries are ASCII, so the cast to unsigned in the search
    // cannot sign-extend them.
    static const CharKey charKeys[] = {
        {' ', EmuKey::Space, false},
        {'0', EmuKey::Digit0, false},
        {'!', EmuKey::Digit1, true}, {'"', EmuKey::Digit2, true}, {'#', EmuKey::Digit3, true},
        {'$', EmuKey::Digit4, true}, {'%', EmuKey::Digit5, true}, {'&', EmuKey::Digit6, true},
        {'\'', EmuKey::Digit7, true}, {'(', EmuKey::Digit8, true}, {')', EmuKey::Digit9, true},
        {':', EmuKey::Colon, false},     {'*', EmuKey::Colon, true},
        {';', EmuKey::Semicolon, false}, {'+', EmuKey::Semicolon, true},
        {',', EmuKey::Comma, false},     {'<', EmuKey::Comma, true},
        {'-', EmuKey::Minus, false},     {'=', EmuKey::Minus, true},
        {'.', EmuKey::Period, false},    {'>', EmuKey::Period, true},
        {'/', EmuKey::Slash, false},     {'?', EmuKey::Slash, true},
        {'@', EmuKey::At, true},
        {'[', EmuKey::LeftBracket, false},
        {']', EmuKey::RightBracket, false},
        {'\\', EmuKey::Backslash, false}, {'|', EmuKey::Backslash, true},
        {'^', EmuKey::Caret, false},
    };
    for (const CharKey& entry : charKeys)
        if (ch == unsigned(entry.ch)) {
            shift = entry.shift;
            return entry.key;
        }
    // Characters without an entry, such as '_' or a control code, end here; in the smart route
    // they then go by the host key's position.
    return EmuKey::None;
}

void KbdLayout::processKey(PalKeyCode code, bool pressed, unsigned unicodeChar)
{
    if (!m_keyboard)
        return;
    if (pressed && processSpecialKeys(code, true))
        return;
    if (m_layout == 0 || m_layout == 1)
        processQwertyKey(code, pressed);
    else if (m_layout == 2)
        processSmartKey(code, pressed, unicodeChar);
}

void KbdLayout::processQwertyKey(PalKeyCode code, bool pressed)
{
    // Both start as None, which sendKey ignores, so a host key with a single translation sends
    // just one key.
    EmuKey key1 = EmuKey::None;
    EmuKey key2 = EmuKey::None;
    if (!translateKeyEx(code, key1, key2))
        key1 = translateKey(code);
    sendKey(key1, pressed);
    sendKey(key2, pressed);
}

void KbdLayout::processSmartKey(PalKeyCode code, bool pressed, unsigned unicodeChar)
{
    bool shift = false;
    bool cyrillic = false;
    bool ctrl = false;
    EmuKey key;
    auto press = m_smartPresses.find(code);
    // A release is undone from the record, because its character may no longer match. Where
    // Shift+8 types '*', the press is Colon with shift; if Shift goes up first, the release
    // arrives as '8', which would name Digit8 and leave Colon down.
    if (code != PalKeyCode::None && !pressed && press != m_smartPresses.end()) {
        key = press->second.key;
        shift = press->second.shift;
        cyrillic = press->second.cyrillic;
        ctrl = press->second.ctrl;
        // Erased only after the fields are copied, since erasing invalidates the iterator.
        m_smartPresses.erase(press);
    } else if (code != PalKeyCode::None) {
        key = translateUnicodeKey(unicodeChar, code, shift, cyrillic, ctrl);
        // The record is made only for a press that has a key. A press without one removes an older
        // record of the same host key, so that its release takes the fallback route as the press
        // did.
        if (pressed && key != EmuKey::None)
            m_smartPresses[code] = {key, shift, cyrillic, ctrl};
        else if (pressed)
            m_smartPresses.erase(code);
    } else {
        // A character without a key of its own (typed text, a composed character): it
        // replaces whatever the host key pressed through the fallback.
        key = translateUnicodeKey(unicodeChar, m_lastCode, shift, cyrillic, ctrl);
        if (key != EmuKey::None && m_lastKey != EmuKey::None)
            sendKey(m_lastKey, false);
    }
    // Keys that type no listed character, such as the arrows, Enter or Shift itself, are handled
    // by position.
    if (key == EmuKey::None) {
        processFallbackKey(code, pressed);
        return;
    }
    // From here on there is no fallback press left for a later character without a key code to
    // replace.
    m_lastKey = EmuKey::None;
    m_lastCode = PalKeyCode::None;

    // The modifiers are settled before the key is sent, so that the machine already sees them down
    // when the press arrives.
    updateModifier(shift, m_shiftPressed, m_shiftedKeys, key, EmuKey::Shift, pressed);
    updateModifier(ctrl, m_ctrlPressed, m_ctrlKeys, key, EmuKey::Ctrl, pressed);

    // The state before and after the event is compared, so RusLat changes only at the edges: with
    // two Cyrillic keys overlapping, it goes down with the first and up when the last is released.
    bool cyrWasHeld = !m_cyrKeys.empty();
    if (cyrillic) {
        if (pressed)
            m_cyrKeys.insert(key);
        else
            m_cyrKeys.erase(key);
    }
    bool cyrHeld = !m_cyrKeys.empty();
    if (!m_separateRusLat) {
        if (!cyrWasHeld && cyrHeld)
            sendKey(EmuKey::RusLat, true);
        else if (cyrWasHeld && !cyrHeld)
            sendKey(EmuKey::RusLat, false);
    } else {
        // Down only for a press while a Cyrillic key is held; a Latin press with none held, or a
        // release, sends Rus up.
        sendKey(EmuKey::Rus, cyrHeld && pressed);
        if (m_lastRus && !cyrHeld)
            sendKey(EmuKey::Lat, pressed);
        if (!pressed)
            m_lastRus = cyrHeld;
    }

    if (!pressed) {
        // A key let go before its delayed press went out must not be pressed afterwards.
        if (m_helper)
            m_helper->cancelKey(key);
        sendKey(key, false);
    } else if (m_helper) {
        // Only the press waits in the helper. The modifiers above have already gone out, so they
        // lead the key by the helper's delay.
        m_helper->queueKey(key, m_keyboard);
    } else {
        sendKey(key, true);
    }
}

// The emulated modifier follows the set of held keys that need it; a key that needs it not
// while the host modifier is held lets the emulated one go for as long as the key is down.
void KbdLayout::updateModifier(bool needed, bool hostHeld, std::set<EmuKey>& keys, EmuKey key, EmuKey modifier,
                               bool pressed)
{
    // The set keeps the modifier down across overlapping keys: with '!' and '"' both held, Shift
    // goes down for the first and is let go only when the set is empty again.
    if (needed) {
        bool wasEmpty = keys.empty();
        if (pressed)
            keys.insert(key);
        else
            keys.erase(key);
        if (wasEmpty && !keys.empty()) {
            // A release still queued from the previous key would otherwise lift the modifier while
            // the new key needs it.
            if (m_helper)
                m_helper->cancelModifierRelease(modifier);
            sendKey(modifier, true);
        } else if (!wasEmpty && keys.empty()) {
            // The helper declines when its release delay is zero or negative; the modifier is then
            // let go at once.
            if (!m_helper || !m_helper->queueModifierRelease(modifier, m_keyboard))
                sendKey(modifier, false);
        }
    } else if (hostHeld) {
        // In RkKbdLayout '@' needs no shift. Typed with Shift+2 on the host, it lifts the emulated
        // Shift on the press and puts it back on the release.
        sendKey(modifier, !pressed);
    }
}

void KbdLayout::processFallbackKey(PalKeyCode code, bool pressed)
{
    EmuKey key = translateKey(code);
    if (key == EmuKey::Shift) {
        // Keys typed as shifted characters would otherwise stay down: their releases come
        // as unshifted characters that no longer name them.
        if (!pressed && m_shiftPressed && !m_shiftedKeys.empty()) {
            for (EmuKey shiftedKey : m_shiftedKeys) {
                if (m_helper)
                    m_helper->cancelKey(shiftedKey);
                sendKey(shiftedKey, false);
            }
            // With the set empty, the later releases of these keys find nothing to remove, so
            // updateModifier does not send Shift up a second time.
            m_shiftedKeys.clear();
        }
        // Records the host's own Shift, which updateModifier needs to know when a character must
        // be typed without it.
        m_shiftPressed = pressed;
    } else if (key == EmuKey::Ctrl) {
        m_ctrlPressed = pressed;
    }
    sendKey(key, pressed);
    // Modifiers are not remembered, or a composed character arriving next would release them in
    // place of an ordinary key. For a host key without a translation m_lastKey becomes None, but
    // m_lastCode still names it for translating that character.
    if (pressed && key != EmuKey::Shift && key != EmuKey::Ctrl && key != EmuKey::RusLat) {
        m_lastKey = key;
        m_lastCode = code;
    }
}

void KbdLayout::sendKey(EmuKey key, bool pressed)
{
    // Dropping None here lets callers pass on a translation without testing it.
    if (key != EmuKey::None && m_keyboard)
        m_keyboard->processKey(key, pressed);
}

void KbdLayout::resetKeys()
{
    if (m_keyboard)
        m_keyboard->resetKeys();
    // A press still waiting in the helper would come after the release of everything.
    if (m_helper)
        m_helper->cancel();
    // The records go without sending any releases, as the keyboard has just been told to reset its
    // keys. A release arriving later finds no record in m_smartPresses and is translated from its
    // character.
    m_shiftPressed = false;
    m_lastKey = EmuKey::None;
    m_lastCode = PalKeyCode::None;
    m_shiftedKeys.clear();
    m_cyrKeys.clear();
    m_ctrlKeys.clear();
    m_smartPresses.clear();
}

// ---- RkKbdLayout ----

EmuKey RkKbdLayout::translateKey(PalKeyCode code)
{
    // The common keys come first, so the cases below count only for host keys these leave at None.
    EmuKey key = translateCommonKeys(code);
    if (key != EmuKey::None)
        return key;
    switch (code) {
    case PalKeyCode::Home: return EmuKey::Home;
    case PalKeyCode::PageUp: return EmuKey::ClearScreen;
    case PalKeyCode::PageDown: return EmuKey::LineFeed;
    case PalKeyCode::LCtrl: return EmuKey::Ctrl;
    default: return EmuKey::None;
    }
}

EmuKey RkKbdLayout::translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl)
{
    (void)code;
    (void)ctrl;
    // The character has no entry in the common table; here it is Shift with Backspace. The ctrl
    // flag is left as the caller set it, which is false in processSmartKey.
    if (ch == '_') {
        shift = true;
        cyrillic = false;
        return EmuKey::Backspace;
    }
    // Both cases of a Latin letter are typed without Shift. Setting bit 0x20 folds them together:
    // 'C' is 0x43, becomes 0x63 and gives offset 2, the same as 'c'.
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
        shift = false;
        cyrillic = false;
        return keyAt(EmuKey::A, int((ch | 0x20) - 'a'));
    }
    EmuKey key = translateCommonUnicodeKeys(ch, shift, cyrillic);
    // Latin letters have returned above, so a letter key at this point comes from a Cyrillic
    // character: ж gives V with Shift.
    if (isLetterKey(key)) {
        shift = cyrillic; // Cyrillic letters of both cases are typed with Shift
    } else if (isCyrillicLetter(ch) && (key == EmuKey::LeftBracket || key == EmuKey::RightBracket ||
                                        key == EmuKey::Backslash || key == EmuKey::Caret || key == EmuKey::At)) {
        // Ш, Щ, Э, Ч and Ю sit on sign keys and need Shift as well. Testing the character tells Ш
        // from '[', which shares its key and stays unshifted.
        shift = true;
    } else if (key == EmuKey::At) {
        shift = !shift; // '@' is the unshifted legend of that key here
    }
    cyrillic = false; // the RK keyboard switches case with Shift, not with the Rus/Lat key
    return key;
}

// ---- KrKbdLayout ----

EmuKey KrKbdLayout::translateKey(PalKeyCode code)
{
    // Taken before the inherited translation, which would turn these keys into arrows or a
    // joystick. Num7 is 6 past Num1 and gives EmuKey::Num7; Num0 is outside the run and is handled
    // in the switch.
    if (code >= PalKeyCode::Num1 && code <= PalKeyCode::Num9)
        return keyAt(EmuKey::Num1, int(code) - int(PalKeyCode::Num1));
    switch (code) {
    case PalKeyCode::F8:
    case PalKeyCode::Menu: return EmuKey::LvovNumSlash;
    case PalKeyCode::F9: return EmuKey::Underscore;
    case PalKeyCode::NumSlash: return EmuKey::NumSlash;
    case PalKeyCode::NumMinus: return EmuKey::NumMinus;
    case PalKeyCode::NumPlus: return EmuKey::NumPlus;
    case PalKeyCode::NumEnter: return EmuKey::NumEnter;
    case PalKeyCode::NumPoint: return EmuKey::NumPoint;
    case PalKeyCode::Num0: return EmuKey::Num0;
    default: break;
    }
    EmuKey key = RkKbdLayout::translateKey(code);
    // Delete has no entry in the inherited tables, so it is free to act as the Rus key.
    if (key == EmuKey::None && code == PalKeyCode::Delete)
        return EmuKey::Rus;
    return key;
}

EmuKey KrKbdLayout::translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl)
{
    // This keyboard has a key of its own for the character, so the inherited Shift with Backspace
    // is bypassed and the flags stay as the caller set them.
    if (ch == '_')
        return EmuKey::Underscore;
    return RkKbdLayout::translateUnicodeKey(ch, code, shift, cyrillic, ctrl);
}

// ---- KbdLayoutHelper ----

KbdLayoutHelper::KbdLayoutHelper()
{
    // One cycle at this frequency is a microsecond, so the two delays are counted in microseconds.
    setFrequency(1000000);
    suspend();
    // The largest clock value stands for no event pending; schedule uses it in the same way.
    setClock(std::numeric_limits<uint64_t>::max());
}

void KbdLayoutHelper::init()
{
    // Made before the master clock was known: take the divider now.
    if (!m_hasFrequency)
        setFrequency(1000000);
}

bool KbdLayoutHelper::setFrequency(int64_t freq)
{
    // A refused frequency leaves m_hasFrequency unset, which makes init try again.
    if (!ActiveDevice::setFrequency(freq))
        return false;
    m_hasFrequency = true;
    return true;
}

const EmuPropertyTable* KbdLayoutHelper::propertyTable() const
{
    using P = EmuProperties<KbdLayoutHelper>;
    static const EmuPropertyTable table(ActiveDevice::propertyTable(), {
        P::integer("delay", &KbdLayoutHelper::m_delay, nullptr),
        P::integer("releaseDelay", &KbdLayoutHelper::m_releaseDelay, nullptr),
    });
    return &table;
}

void KbdLayoutHelper::queueKey(EmuKey key, Keyboard* keyboard)
{
    // There is one slot for a waiting press: a key queued before the last one went out takes its
    // place.
    m_key = key;
    m_keyboard = keyboard;
    resume();
    // An idle device has its clock parked at the maximum, so it is brought to the present before a
    // time is taken from it. With a divider of 8 and a delay of 1000, the press falls due 8000
    // ticks from now.
    syncronize();
    // A negative delay would put the event before the current time.
    m_pressAt = m_curClock + (m_delay > 0 ? uint64_t(m_kDiv) * uint64_t(m_delay) : 0);
    schedule();
}

void KbdLayoutHelper::cancelKey(EmuKey key)
{
    // Only the waiting key can be cancelled; once its press has gone out the slot is None, and the
    // caller's release does the rest.
    if (key != m_key)
        return;
    m_key = EmuKey::None;
    schedule();
}

bool KbdLayoutHelper::queueModifierRelease(EmuKey modifier, Keyboard* keyboard)
{
    if (m_releaseDelay <= 0)
        return false;
    // The waiting modifiers share one m_releaseAt, so queueing another one postpones those already
    // in the set.
    m_modifierReleases.insert(modifier);
    m_keyboard = keyboard;
    resume();
    syncronize();
    m_releaseAt = m_curClock + uint64_t(m_kDiv) * uint64_t(m_releaseDelay);
    schedule();
    return true;
}

void KbdLayoutHelper::cancelModifierRelease(EmuKey modifier)
{
    if (m_modifierReleases.erase(modifier))
        schedule();
}

void KbdLayoutHelper::cancel()
{
    m_key = EmuKey::None;
    m_modifierReleases.clear();
    schedule();
}

// The clock goes to the earlier of the queued press and the queued releases; idle without either.
void KbdLayoutHelper::schedule()
{
    // The maximum means that nothing waits. With a press due at 5000 and releases at 3000 the
    // clock is set to 3000, and operate then schedules the press.
    uint64_t next = std::numeric_limits<uint64_t>::max();
    if (m_key != EmuKey::None)
        next = m_pressAt;
    if (!m_modifierReleases.empty() && m_releaseAt < next)
        next = m_releaseAt;
    if (next == std::numeric_limits<uint64_t>::max())
        suspend();
    else
        resume();
    setClock(next);
}

void KbdLayoutHelper::operate()
{
    // Read once, so that both events are judged against the same moment. If both are due, the
    // press goes out before the modifiers are let go.
    const uint64_t now = m_curClock;
    if (m_key != EmuKey::None && m_pressAt <= now) {
        if (m_keyboard)
            m_keyboard->processKey(m_key, true);
        m_key = EmuKey::None;
    }
    if (!m_modifierReleases.empty() && m_releaseAt <= now) {
        if (m_keyboard)
            for (EmuKey modifier : m_modifierReleases)
                m_keyboard->processKey(modifier, false);
        m_modifierReleases.clear();
    }
    // An event not yet due gets the clock set to its time; with none left the device is suspended.
    schedule();
}
