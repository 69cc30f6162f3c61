/*
 * Plays a text into the machine as alternating key presses and releases. typeText decodes the
 * text, sets the first delay and wakes the device; from then on operate asks machineHasTakenKey
 * whether to go on and lets sendKey make a single event. m_pos and m_keyDown together say which
 * event comes next. finish returns the device to idle: suspended, its clock at UINT64_MAX, the
 * speed-up off.
 */
#include "core/KbdTapper.h"

#include "core/EmuKeys.h"
#include "core/Keyboard.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "host/Pal.h"

namespace {
// Code points of a UTF-8 text; the bytes of a malformed sequence are dropped one by one.
std::vector<unsigned> decodeUtf8(const std::string& text)
{
    std::vector<unsigned> out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned c = uint8_t(text[i]);
        if (c < 0x80) {
            out.push_back(c);
            i++;
            continue;
        }
        // The lead byte tells how many bytes follow, and the shifted mask keeps its payload bits:
        // for D0 99, extra is 1, D0 & 1F = 10, then 10 << 6 | 19 = 419 hex, the letter Й.
        size_t extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        unsigned cp = c & (0x3Fu >> extra);
        bool ok = extra != 0 && i + extra < text.size();
        for (size_t k = 1; ok && k <= extra; k++) {
            unsigned cc = uint8_t(text[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is skipped, so a good character right after a broken sequence is
        // still found.
        if (!ok) {
            i++;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}
} // namespace

KbdTapper::KbdTapper()
{
    setFrequency(1000);
    suspend();
    setClock(UINT64_MAX);
}

KbdTapper::~KbdTapper()
{
    if (m_isTyping)
        speedUpTemporarily(0);
}

const EmuPropertyTable* KbdTapper::propertyTable() const
{
    using P = EmuProperties<KbdTapper>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::intRange("scanReads", &KbdTapper::m_scanReads, nullptr, 0, 100000, "a number of keyboard reads"),
        P::custom(
            "keyTakenFlag",
            [](KbdTapper& tapper, const EmuValuesList& values) {
                // A zero mask is refused because its test could never find a bit set.
                if (values.size() < 2 || !values[0].isInt() || !values[1].isInt() || values[0].asInt() < 0 ||
                    values[0].asInt() > 0xFFFF || values[1].asInt() <= 0 || values[1].asInt() > 0xFF) {
                    emuLog << tapper.m_name << ": keyTakenFlag refused, expected an address and a bit mask\n";
                    return false;
                }
                tapper.m_takenFlagAddr = int(values[0].asInt());
                tapper.m_takenFlagMask = uint8_t(values[1].asInt());
                return true;
            },
            nullptr),
        // A delay of no time would type a whole text at one instant.
        P::intRange("pressTime", &KbdTapper::m_pressTime, nullptr, 1, 60000, "a positive number of milliseconds"),
        P::intRange("releaseTime", &KbdTapper::m_releaseTime, nullptr, 1, 60000, "a positive number of milliseconds"),
        P::intRange("crDelay", &KbdTapper::m_crDelay, nullptr, 1, 60000, "a positive number of milliseconds"),
        P::custom("pasting", nullptr, [](KbdTapper& tapper) { return yesNoText(tapper.m_isTyping); }),
    });
    return &table;
}

int KbdTapper::nextDelay() const
{
    // m_pos moves on only after a release, so crDelay lengthens both the wait before Enter and its
    // hold: 80 + 250 = 330 ms each by default.
    int delay = m_keyDown ? m_pressTime : m_releaseTime;
    if (m_pos < m_text.size() && m_text[m_pos] == 10)
        delay += m_crDelay;
    return delay;
}

void KbdTapper::typeText(const std::string& utf8Text)
{
    if (m_isTyping) {
        // A second paste cancels the first.
        reset();
        return;
    }
    std::vector<unsigned> text = decodeUtf8(utf8Text);
    if (text.empty())
        return;
    m_text = std::move(text);
    m_pos = 0;
    m_isTyping = true;
    m_keyDown = false;
    // The first press waits for nothing the machine has to do.
    m_waitedMs = c_maxWaitMs;
    // The idle clock stands at UINT64_MAX; a delay added before bringing it up to date would wrap
    // around.
    syncronize();
    m_curClock += uint64_t(nextDelay()) * uint64_t(m_kDiv);
    resume();
    speedUpTemporarily(c_speedUpFactor);
}

bool KbdTapper::machineHasTakenKey()
{
    Keyboard* keyboard = m_platform ? m_platform->getKeyboard() : nullptr;
    if (keyboard && keyboard->getReadCount() - m_readsAtEvent < uint64_t(m_scanReads))
        return false;
    // Before a press: the key released last has been fetched by the machine's editor.
    if (!m_keyDown && m_takenFlagAddr >= 0 && m_platform && m_platform->getCpu()) {
        AddressableDevice* memory = m_platform->getCpu()->getAddrSpace();
        if (memory && (memory->peekByte(m_takenFlagAddr) & m_takenFlagMask) != 0)
            return false;
    }
    return true;
}

void KbdTapper::sendKey()
{
    unsigned c = m_text[m_pos];
    PalKeyCode key = c == 10 ? PalKeyCode::Enter : PalKeyCode::None;
    if (m_platform)
        m_platform->processKey(key, !m_keyDown, c);
    Keyboard* keyboard = m_platform ? m_platform->getKeyboard() : nullptr;
    // Taken after the event, so that earlier reads don't count towards the wait for it.
    m_readsAtEvent = keyboard ? keyboard->getReadCount() : 0;
    m_waitedMs = 0;
    m_keyDown = !m_keyDown;
    if (!m_keyDown) {
        m_pos++;
        if (m_pos >= m_text.size())
            finish();
    }
}

void KbdTapper::finish()
{
    m_text.clear();
    m_pos = 0;
    m_isTyping = false;
    m_keyDown = false;
    suspend();
    setClock(UINT64_MAX);
    speedUpTemporarily(0);
}

void KbdTapper::operate()
{
    if (!m_isTyping) {
        finish();
        return;
    }
    // The delay has passed; the machine may not have looked at the key yet.
    if (m_waitedMs < c_maxWaitMs && !machineHasTakenKey()) {
        // Looks again a millisecond later, at most 3000 times, so a default 80 ms step ends after
        // 3080 ms at the latest.
        m_waitedMs++;
        m_curClock += uint64_t(m_kDiv);
        return;
    }
    sendKey();
    // sendKey may have finished the text, and the idle clock must then stay at UINT64_MAX.
    if (m_isTyping)
        m_curClock += uint64_t(nextDelay()) * uint64_t(m_kDiv);
}

void KbdTapper::reset()
{
    // A held key is released first, or it would stay down in the machine. If it was the last
    // character, sendKey has already called finish, and the second call sets the same state again.
    if (m_isTyping && m_keyDown)
        sendKey();
    finish();
}
