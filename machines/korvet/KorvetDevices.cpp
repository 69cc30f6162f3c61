// Korvet keyboard (two matrices read straight from memory addresses) and its host layout,
// the system PPI (floppy drive, head and motor bits, video pages, status inputs), the
// second PPI (two-bit sound, timer-sound gate, printer), the floppy motor's 3 s timeout,
// the timer sound and the AY reached through a PPI.

#include <cstring>

#include "core/Platform.h"
#include "devices/io/PrnWriter.h"
#include "devices/sound/SoundSource.h"
#include "devices/storage/Fdc1793.h"
#include "devices/tape/WavReader.h"
#include "host/Pal.h"
#include "machines/korvet/Korvet.h"

// ---- Keyboard ----

namespace {

using K = EmuKey;

const EmuKey c_matrix1[8][8] = {
    {K::At, K::A, K::B, K::C, K::D, K::E, K::F, K::G},
    {K::H, K::I, K::J, K::K, K::L, K::M, K::N, K::O},
    {K::P, K::Q, K::R, K::S, K::T, K::U, K::V, K::W},
    {K::X, K::Y, K::Z, K::LeftBracket, K::Backslash, K::RightBracket, K::Caret, K::Underscore},
    {K::Digit0, K::Digit1, K::Digit2, K::Digit3, K::Digit4, K::Digit5, K::Digit6, K::Digit7},
    {K::Digit8, K::Digit9, K::Colon, K::Semicolon, K::Comma, K::Minus, K::Period, K::Slash},
    {K::Enter, K::ClearScreen, K::AuxF12, K::Insert, K::Delete, K::Backspace, K::Tab, K::Space},
    {K::Shift, K::RusLat, K::AuxF10, K::Esc, K::AuxF11, K::Ctrl, K::AuxF8, K::Shift},
};
const EmuKey c_matrix2[3][8] = {
    {K::Pad0, K::Pad7, K::Down, K::Pad9, K::Left, K::Menu, K::Right, K::Home},
    {K::Up, K::Pad3, K::None, K::None, K::None, K::None, K::PadPoint, K::None},
    {K::F1, K::F2, K::F3, K::F4, K::F5, K::None, K::None, K::None},
};

} // namespace

KorvetKeyboard::KorvetKeyboard()
{
    m_resetKeysOnReset = true;
}

// The held keys and the last select values are cleared together, so no line reads as pressed until
// processKey sets a bit again.
void KorvetKeyboard::resetKeys()
{
    memset(m_lines1, 0, sizeof m_lines1);
    memset(m_lines2, 0, sizeof m_lines2);
    m_select1 = m_select2 = 0;
}

void KorvetKeyboard::processKey(EmuKey key, bool pressed)
{
    if (key == EmuKey::None)
        return;
    auto apply = [pressed](uint8_t& line, int bit) {
        if (pressed)
            line |= uint8_t(1 << bit);
        else
            line &= uint8_t(~(1 << bit));
    };
    for (int line = 0; line < 8; line++)
        for (int bit = 0; bit < 8; bit++)
            if (c_matrix1[line][bit] == key) {
                apply(m_lines1[line], bit);
                return;
            }
    // Reached only by keys that the first matrix does not have; a key in neither matrix changes
    // nothing.
    for (int line = 0; line < 3; line++)
        for (int bit = 0; bit < 8; bit++)
            if (c_matrix2[line][bit] == key) {
                apply(m_lines2[line], bit);
                return;
            }
}

uint8_t KorvetKeyboard::readMatrix1(uint8_t select)
{
    countRead();
    m_select1 = select;
    uint8_t res = 0;
    for (int line = 0; line < 8; line++)
        if (select & (1 << line))
            res |= m_lines1[line];
    return res;
}

uint8_t KorvetKeyboard::readMatrix2(uint8_t select)
{
    countRead();
    // Only three lines exist, so the mask keeps the stored select within the range that the loop
    // looks at.
    m_select2 = select & 7;
    uint8_t res = 0;
    for (int line = 0; line < 3; line++)
        if (m_select2 & (1 << line))
            res |= m_lines2[line];
    return res;
}

const EmuPropertyTable* KorvetKeyboardRegisters::propertyTable() const
{
    using P = EmuProperties<KorvetKeyboardRegisters>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("keyboard", &KorvetKeyboardRegisters::m_keyboard, "KorvetKeyboard"),
    });
    return &table;
}

uint8_t KorvetKeyboardRegisters::readByte(int addr)
{
    if (!m_keyboard)
        return 0;
    if (addr & 0x100)
        return m_keyboard->readMatrix2(uint8_t(addr & 7));
    return m_keyboard->readMatrix1(uint8_t(addr & 0xFF));
}

// ---- Layout ----

const EmuPropertyTable* KorvetKbdLayout::propertyTable() const
{
    using P = EmuProperties<KorvetKbdLayout>;
    static const EmuPropertyTable table(KbdLayout::propertyTable(), {
        P::yesNo("downAsNumpad5", &KorvetKbdLayout::m_downAsNumpad5),
    });
    return &table;
}

// Translation goes in three stages, and the first answer wins. The first switch comes before
// translateCommonKeys so that its choices take precedence; the second one handles only the codes
// that the common table left as None.
EmuKey KorvetKbdLayout::translateKey(PalKeyCode code)
{
    switch (code) {
    case PalKeyCode::Insert: return EmuKey::Insert;
    case PalKeyCode::PageUp: return EmuKey::RusLat;
    case PalKeyCode::Delete: return EmuKey::Delete;
    case PalKeyCode::Down: return m_downAsNumpad5 ? EmuKey::Menu : EmuKey::Down;
    case PalKeyCode::Num0: return EmuKey::Pad0;
    default: break;
    }
    EmuKey key = translateCommonKeys(code);
    if (key != EmuKey::None)
        return key;
    switch (code) {
    case PalKeyCode::F6: return EmuKey::Underscore;
    case PalKeyCode::F8:
    case PalKeyCode::Menu: return EmuKey::AuxF8;
    case PalKeyCode::F9: return EmuKey::AuxF11;
    case PalKeyCode::F10: return EmuKey::AuxF10;
    case PalKeyCode::F12: return EmuKey::AuxF12;
    // The keypad and the Ctrl keys, as the other keyboards of this kind.
    default: return translateKeypadKeys(code);
    }
}

EmuKey KorvetKbdLayout::translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl)
{
    (void)ctrl;
    // These three pad keys give None whatever character they carry, before any of the character
    // rules below can apply.
    if (code == PalKeyCode::NumSlash || code == PalKeyCode::NumStar || code == PalKeyCode::NumMinus)
        return EmuKey::None;
    // The Korvet types small letters with Shift: the case of letters is turned round.
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 0x0410 && ch <= 0x042F))
        return translateCommonUnicodeKeys(ch + 32, shift, cyrillic);
    if ((ch >= 'a' && ch <= 'z') || (ch >= 0x0430 && ch <= 0x044F))
        return translateCommonUnicodeKeys(ch - 32, shift, cyrillic);
    // Only characters outside the four letter ranges get here, so the corrections below never meet
    // a letter with its case turned round.
    EmuKey key = translateCommonUnicodeKeys(ch, shift, cyrillic);
    if (ch == '@')
        shift = false;
    else if (ch == '`') {
        // The grave accent shares the At key and differs only by Shift, so '@' clears shift and
        // '`' sets it. The Latin mode is forced since the key is chosen here and not by the common
        // table.
        shift = true;
        cyrillic = false;
        key = EmuKey::At;
    } else if (ch == '_') {
        shift = true;
        cyrillic = false;
        key = EmuKey::Underscore;
    }
    return key;
}

bool KorvetKbdLayout::processSpecialKeys(PalKeyCode code, bool pressed)
{
    // Only the press of F11 is taken; its release and all other keys return false.
    if (code != PalKeyCode::F11 || !pressed || !m_platform)
        return false;
    // The reset key: keys held through it stay down.
    Keyboard* keyboard = m_platform->getKeyboard();
    // The flag is lowered just for the length of the reset call and put back straight after, so a
    // reset from elsewhere still clears the keys.
    if (keyboard)
        keyboard->m_resetKeysOnReset = false;
    m_platform->reset();
    if (keyboard)
        keyboard->m_resetKeysOnReset = true;
    return true;
}

// ---- System PPI ----

const EmuPropertyTable* KorvetPpi8255Circuit::propertyTable() const
{
    using P = EmuProperties<KorvetPpi8255Circuit>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("crtRenderer", &KorvetPpi8255Circuit::m_renderer, "KorvetRenderer"),
        P::link("graphicsAdapter", &KorvetPpi8255Circuit::m_graphics, "KorvetGraphicsAdapter"),
        P::link("textAdapter", &KorvetPpi8255Circuit::m_text, "KorvetTextAdapter"),
        P::link("fdc", &KorvetPpi8255Circuit::m_fdc, "Fdc1793"),
        P::link("fddMotor", &KorvetPpi8255Circuit::m_motor, "KorvetFddMotor"),
        P::integer(
            "addr",
            [](KorvetPpi8255Circuit& circuit, int64_t addr) {
                // Port A shows the drive address inverted in bits 7-4, so it is stored ready to be
                // ORed in: 1 becomes 0xE0. The cast to unsigned comes before the shift so that no
                // negative number is shifted.
                circuit.m_addr = uint8_t((~uint64_t(addr) << 4) & 0xF0);
            },
            nullptr),
    });
    return &table;
}

// The byte is put together afresh at each read: bit 0 tape level, bit 1 retrace, bit 2 always set,
// bit 3 the attribute latched by the text adapter's last read in mode 3, bits 7-4 the inverted
// address.
int KorvetPpi8255Circuit::getPortA()
{
    int value = m_addr | 0x04;
    if (wavTapeLevel())
        value |= 0x01;
    if (m_retrace)
        value |= 0x02;
    if (m_text && m_text->getAttrLatch())
        value |= 0x08;
    return value;
}

void KorvetPpi8255Circuit::setPortB(uint8_t value)
{
    if (m_fdc) {
        // The lowest set bit wins, so 0x06 selects drive 1. With no drive bit set the former drive
        // stays selected, while the head still follows bit 4.
        for (int drive = 0; drive < 4; drive++)
            if (value & (1 << drive)) {
                m_fdc->setDrive(drive);
                break;
            }
        m_fdc->setHead((value >> 4) & 1);
    }
    bool motor = (value & 0x20) != 0;
    // Only the change of bit 5 from 0 to 1 starts the motor. Writing the port again with the bit
    // still set, for instance to change the head, does not start a new timeout.
    if (motor && !m_motorBit && m_motor)
        m_motor->on();
    m_motorBit = motor;
}

// One byte steers three devices. 0x49 gives the CPU page 1, attribute mode 0, display page 1,
// character set 0 and 32 columns. The CPU page and the displayed page are separate fields, so a
// program can draw on one page while another is shown.
void KorvetPpi8255Circuit::setPortC(uint8_t value)
{
    if (m_graphics)
        m_graphics->setCpuPage(value >> 6);
    if (m_text)
        m_text->setAttrMode((value >> 4) & 3);
    if (m_renderer) {
        m_renderer->setDisplayPage(value & 3);
        m_renderer->setCharSet((value >> 2) & 1);
        m_renderer->set32Columns((value & 0x08) != 0);
    }
}

// ---- Second PPI ----

const EmuPropertyTable* KorvetPpi8255Circuit2::propertyTable() const
{
    using P = EmuProperties<KorvetPpi8255Circuit2>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("covox", &KorvetPpi8255Circuit2::m_covox, "Covox"),
        P::link("pitSoundSource", &KorvetPpi8255Circuit2::m_pitSound, "KorvetPit8253SoundSource"),
    });
    return &table;
}

void KorvetPpi8255Circuit2::setPortC(uint8_t value)
{
    // The two sound bits drive a three-level output; the levels are kept non-negative
    // (silence in the middle) so that the DAC's integration never sees a signed value.
    static const int levels[4] = {0, 7, 7, 14};
    if (m_covox)
        m_covox->setValue(levels[value & 3]);
    if (m_pitSound)
        m_pitSound->setGate((value & 0x08) != 0);
    bool strobe = (value & 0x20) != 0;
    // The printer gets a byte on the rising edge of bit 5 only, so a strobe held over several
    // writes prints once. The data is inverted on the way: 0xBE is sent as 0x41.
    if (strobe && !m_strobe)
        sendToPrinter(uint8_t(~m_printerData));
    m_strobe = strobe;
}

// ---- Floppy motor ----

KorvetFddMotor::KorvetFddMotor()
{
    setFrequency(1);
    // The motor starts parked: suspended, with a clock value that no real time reaches, until on()
    // gives it a deadline.
    suspend();
    m_curClock = UINT64_MAX;
}

const EmuPropertyTable* KorvetFddMotor::propertyTable() const
{
    using P = EmuProperties<KorvetFddMotor>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::link("core", &KorvetFddMotor::m_core, "KorvetCore"),
    });
    return &table;
}

// The clock has to be synchronized before the three periods are added, because adding them to the
// parked value UINT64_MAX would wrap round to a time near zero.
void KorvetFddMotor::on()
{
    resume();
    syncronize();
    // Three periods of 1 Hz: a 64-bit product of the master clock.
    setClock(m_curClock + uint64_t(getKDiv()) * 3);
}

// Runs when the timeout is over. It parks itself before raising int7, so each start gives one
// interrupt and not a repeating one.
void KorvetFddMotor::operate()
{
    suspend();
    m_curClock = UINT64_MAX;
    if (m_core)
        m_core->int7();
}

// ---- Timer sound ----

void KorvetPit8253SoundSource::tuneupPit()
{
    // Counter 2 counts raster lines from the core, not the timer's clock.
    m_pit->getCounter(2)->setExtClock(true);
}

void KorvetPit8253SoundSource::setGate(bool gate)
{
    // The output up to this moment belongs to the old gate state, so it is collected before m_gate
    // changes.
    updateStats();
    m_gate = gate;
}

void KorvetPit8253SoundSource::updateStats()
{
    if (!m_pit)
        return;
    Pit8253Counter* counter = m_pit->getCounter(0);
    counter->updateState();
    // Output is added to the sum only while the gate is open, and the counter's statistics are
    // then cleared so that the same stretch is not added twice.
    if (m_gate) {
        m_accumulated += int(counter->getAvgOut());
        counter->resetStats();
    }
}

// A sample is what earlier gate changes gathered plus, with the gate open, the output since then.
// Taking it empties the sum and the counter statistics, so a second call starts a new sample. The
// result is capped at 0x3FFF: a sum of 0x5000 comes out as 0x3FFF.
int KorvetPit8253SoundSource::calcValue()
{
    if (!m_pit)
        return 0;
    Pit8253Counter* counter = m_pit->getCounter(0);
    counter->updateState();
    int value = m_gate ? int(counter->getAvgOut()) + m_accumulated : m_accumulated;
    m_accumulated = 0;
    for (int i = 0; i < 3; i++)
        m_pit->getCounter(i)->resetStats();
    return value > 0x3FFF ? 0x3FFF : value;
}

// ---- Sound chip through a PPI ----

const EmuPropertyTable* KorvetPpiPsgAdapter::propertyTable() const
{
    using P = EmuProperties<KorvetPpiPsgAdapter>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("psg", &KorvetPpiPsgAdapter::m_psg, "AddressableDevice"),
    });
    return &table;
}

void KorvetPpiPsgAdapter::setPortC(uint8_t value)
{
    if (m_platform && m_platform->getCore())
        m_platform->getCore()->tapeOut(value & 0x01);
}

// Bits 7-6 are the bus command: 1 reads into m_readLatch, 2 writes the data latch, 3 selects a
// register from its low four bits. The write after a command is swallowed whatever its value,
// being taken as the end of the bus cycle. So 0xC0, 0x00, 0x80, 0x00 selects a register and then
// writes it.
void KorvetPpiPsgAdapter::setPortB(uint8_t value)
{
    if (m_busCycle) {
        m_busCycle = false;
        return;
    }
    if (!m_psg)
        return;
    switch (value >> 6) {
    case 1: m_readLatch = m_psg->readByte(0); break;
    case 2: m_psg->writeByte(0, m_dataLatch); break;
    case 3: m_psg->writeByte(1, m_dataLatch & 0x0F); break;
    // Command 0 is idle: it leaves before m_busCycle is set, so the next write is still looked at.
    default: return;
    }
    m_busCycle = true;
}
