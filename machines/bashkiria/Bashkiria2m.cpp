/*
 * Emulates the parts of a Bashkiria-2M computer that tie its chips together: interrupt and timer
 * wiring, the bitmap display, the port circuits, the keyboard and the tone output. The renderer
 * sets the pace: it steps through the lines of a frame and calls the core's vrtc, which raises the
 * frame interrupt and asks for a redraw. Port writes feed the renderer with scroll, page and
 * palette values, and also steer the memory mapper, printer, tape and disk drive. The host's keys
 * pass through the layout into the matrix, which the program reads as memory. The timer's counters
 * are shared between the core and the sound source.
 */
#include "machines/bashkiria/Bashkiria2m.h"

#include <algorithm>
#include <cstring>

#include "core/AddrSpace.h"
#include "core/EmuWindow.h"
#include "core/Memory.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "devices/io/Pic8259.h"
#include "devices/io/PrnWriter.h"
#include "devices/storage/Fdc1793.h"
#include "host/Pal.h"

// ---- Core ----

const EmuPropertyTable* Bashkiria2mCore::propertyTable() const
{
    using P = EmuProperties<Bashkiria2mCore>;
    static const EmuPropertyTable table(PlatformCore::propertyTable(), {
        P::link("crtRenderer", &Bashkiria2mCore::m_renderer, "CrtRenderer"),
        P::link("pic", &Bashkiria2mCore::m_pic, "Pic8259"),
        P::link("pit", &Bashkiria2mCore::m_pit, "Pit8253"),
    });
    return &table;
}

void Bashkiria2mCore::vrtc(bool isActive)
{
    if (isActive)
        requestScreenUpdate();
    // IRQ 0 rises as the retrace ends, at the start of each frame.
    if (m_pic)
        m_pic->irq(0, !isActive);
}

void Bashkiria2mCore::timer(int counter, bool out)
{
    (void)counter;
    // Only a rising output is handled, so a full cycle of the output gives one update rather than
    // two.
    if (!out || !m_pit)
        return;
    // Counter 2's output clocks counter 0.
    Pit8253Counter* c0 = m_pit->getCounter(0);
    Pit8253Counter* c2 = m_pit->getCounter(2);
    // Counter 0 is moved on by the number of cycles counter 2 has gone through since its
    // statistics were last reset. This relies on tuneupPit having put counter 0 on an external
    // clock; otherwise it would also advance with time.
    c0->operateForTicks(int64_t(c2->getCycleCount()));
    if (m_pic)
        m_pic->irq(1, c0->getOut());
    // The cycles just handed to counter 0 are cleared, or the next call would count them again.
    c2->resetStats();
}

void Bashkiria2mCore::inte(bool isActive)
{
    if (!m_pic)
        return;
    // A falling signal is passed on at once. A rising one goes to the interrupt controller only if
    // the processor's own interrupt flag is set at that moment, and a processor that is not 8080
    // compatible never passes it.
    if (!isActive) {
        m_pic->inte(false);
        return;
    }
    Cpu8080Compatible* cpu = m_platform ? dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu()) : nullptr;
    if (cpu && cpu->getInte())
        m_pic->inte(true);
}

void Bashkiria2mCore::draw()
{
    if (!m_window || !m_renderer)
        return;
    m_window->drawFrame(m_renderer->getPixelData());
    m_window->endDraw();
}

// ---- Renderer ----

Bashkiria2mRenderer::Bashkiria2mRenderer()
{
    // One tick at 15625 Hz lasts 64 us, the length of one scan line, so operate can count its time
    // in whole lines.
    setFrequency(15625);
    m_picture.assign(size_t(c_width) * c_height, 0);
    // Two full-size buffers are kept: lines are drawn into m_picture while m_finished holds the
    // last complete frame, so buildFrame does not see a half-drawn one.
    m_finished.assign(size_t(c_width) * c_height, 0);
    m_frame.pixels.resize(417 * 288);
    m_prevFrame.pixels.resize(417 * 288);
    m_frame.width = m_prevFrame.width = 384;
    m_frame.height = m_prevFrame.height = 256;
    m_frame.aspectRatio = m_prevFrame.aspectRatio = 81.0 / 88.0;
}

bool Bashkiria2mRenderer::attachScreenMemory(Ram* ram)
{
    // The size is checked once here because drawLine indexes the memory with no checks. Its
    // highest address is on the second page: 0x9000 + 0xFF + 47 * 256 + 0x4000 = 0xFFFF.
    if (!ram || ram->getSize() < c_requiredMemory)
        return false;
    // Only the raw pointer is kept, so the memory must outlive its use by the renderer.
    m_screen = ram->getDataPtr();
    return true;
}

const EmuPropertyTable* Bashkiria2mRenderer::propertyTable() const
{
    using P = EmuProperties<Bashkiria2mRenderer>;
    static const EmuPropertyTable table(BitmapCrtRenderer::propertyTable(), {
        memoryProperty("screenMemory", &Bashkiria2mRenderer::attachScreenMemory, "Bashkiria2mRenderer",
                       int(c_requiredMemory)),
        P::custom("crtMode", nullptr, [](Bashkiria2mRenderer&) { return "384×256@50.08Hz"; }),
    });
    return &table;
}

// Sets one of four palette entries from an inverted byte, two bits per level: bits 0-1 give the
// grey, bits 2-3, 4-5 and 6-7 the high, middle and low colour bytes. For example, 0xF3 inverts to
// 0x0C, which gives grey 0 and colour 0xFF0000. Both forms are stored so that drawLine can choose
// between them by m_colorOutput without a new palette write.
void Bashkiria2mRenderer::setPalette(int index, uint8_t value)
{
    static const uint32_t levels[4] = {0x00, 0x5A, 0xB4, 0xFF};
    unsigned w = uint8_t(~value);
    uint32_t g = levels[w & 3];
    m_grey[index & 3] = g << 16 | g << 8 | g;
    m_color[index & 3] = levels[(w >> 2) & 3] << 16 | levels[(w >> 4) & 3] << 8 | levels[(w >> 6) & 3];
}

void Bashkiria2mRenderer::drawLine(uint32_t* row, int line)
{
    unsigned rowAddr = (m_screenPage ? 0x9000 : 0x1000) + ((unsigned(line) + m_scroll) & 0xFF);
    const uint32_t* pal = m_colorOutput ? m_color : m_grey;
    for (int c = 0; c < 48; c++) {
        // Screen memory runs down the columns: neighbouring rows are one byte apart and
        // neighbouring groups of 8 pixels are 256 bytes apart. The second bit plane lies 0x4000
        // above the first.
        uint8_t p0 = m_screen[rowAddr + unsigned(c) * 256];
        uint8_t p1 = m_screen[rowAddr + unsigned(c) * 256 + 0x4000];
        // Bit 0 is the leftmost pixel. The second plane supplies the high bit of the palette
        // index, so p1 bit 1 and p0 bit 0 choose entry 2.
        for (int k = 0; k < 8; k++)
            row[c * 8 + k] = pal[((p1 >> k) & 1) << 1 | ((p0 >> k) & 1)];
    }
}

// Does one step of the frame and moves m_curClock to the time of the next: 256 steps of one line
// each, one step that covers the whole retrace, and a last step that takes no time and starts the
// next frame.
void Bashkiria2mRenderer::operate()
{
    // The picture lines 0-255, then the retrace of 56 lines: 312 lines of 64 us a frame.
    if (m_line < 256) {
        if (m_screen)
            drawLine(m_picture.data() + size_t(c_top + m_line) * c_width + c_left, m_line);
        // The clock advances even when no screen memory is attached, so the frame interrupts keep
        // their rate.
        m_curClock += m_kDiv;
        m_line++;
    } else if (m_line == 256) {
        if (m_platform && m_platform->getCore())
            m_platform->getCore()->vrtc(true);
        m_curClock += uint64_t(m_kDiv) * 56;
        // 312 marks the retrace as done; the values between 257 and 311 are not used.
        m_line = 312;
    } else {
        // The swap must come before renderFrame, since buildFrame copies from m_finished. It
        // exchanges the buffers without copying pixels, and the next frame is drawn over the older
        // one.
        m_finished.swap(m_picture);
        renderFrame();
        // The scroll is taken over once a frame, so a write to the latch in mid-frame does not
        // tear the picture. The page and palette, by contrast, are read anew for each line.
        m_scroll = m_scrollLatch;
        if (m_platform && m_platform->getCore())
            m_platform->getCore()->vrtc(false);
        m_line = 0; // drawn at this same instant
    }
}

// Copies the finished picture into the frame to be shown, either whole with its border or cut down
// to the 384 by 256 screen area. In the second case each row starts c_left pixels in and c_top
// lines down, while the source stride stays c_width.
void Bashkiria2mRenderer::buildFrame()
{
    swapBuffers();
    const int width = m_visibleArea ? c_width : 384;
    const int height = m_visibleArea ? c_height : 256;
    uint32_t* pixels = prepareFrame(width, height);
    m_frame.aspectRatio = m_visibleArea ? 128.0 / 139.0 : 81.0 / 88.0;
    const int left = m_visibleArea ? 0 : c_left;
    const int top = m_visibleArea ? 0 : c_top;
    for (int y = 0; y < height; y++)
        std::memcpy(pixels + size_t(y) * size_t(width), m_finished.data() + size_t(top + y) * c_width + left,
                    size_t(width) * sizeof(uint32_t));
}

// ---- Registers and circuits ----

const EmuPropertyTable* Bashkiria2mPalette::propertyTable() const
{
    using P = EmuProperties<Bashkiria2mPalette>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        // A palette is no memory: it takes none of a device's address properties.
        P::link("crtRenderer", &Bashkiria2mPalette::m_renderer, "Bashkiria2mRenderer"),
    });
    return &table;
}

void Bashkiria2mPalette::writeByte(int addr, uint8_t value)
{
    // Only the two low address bits count, so the four entries repeat throughout the device's
    // address range.
    if (m_renderer)
        m_renderer->setPalette(addr & 3, value);
}

const EmuPropertyTable* Bashkiria2mPpi8255Circuit1::propertyTable() const
{
    using P = EmuProperties<Bashkiria2mPpi8255Circuit1>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("renderer", &Bashkiria2mPpi8255Circuit1::m_renderer, "Bashkiria2mRenderer"),
        P::custom(
            "mapper",
            [](Bashkiria2mPpi8255Circuit1& circuit, const EmuValuesList& values) {
                if (!setLinkProperty(values, circuit.m_mapper, "AddrSpaceMapper"))
                    return false;
                // The memory map changes seldom (a program switches it, not every byte): the
                // processor may read the chosen map's memories in place.
                circuit.m_mapper->setSeenThrough(true);
                return true;
            },
            nullptr),
    });
    return &table;
}

void Bashkiria2mPpi8255Circuit1::setPortB(uint8_t value)
{
    // The value goes to the latch rather than to the scroll in use, and shows from the next frame.
    if (m_renderer)
        m_renderer->setScrollLatch(value);
}

// Splits one output byte among several devices: bit 7 picks the screen page, bit 6 drives the tape
// output, bit 4 is the printer strobe and bits 0-2 choose the memory map.
void Bashkiria2mPpi8255Circuit1::setPortC(uint8_t value)
{
    if (m_renderer)
        m_renderer->setScreenPage(value >> 7);
    if (m_platform && m_platform->getCore())
        m_platform->getCore()->tapeOut(value & 0x40);
    bool strobe = value & 0x10;
    // A character is printed on the falling edge only: writing 0x10 and then 0x00 prints once, and
    // a further 0x00 prints nothing. Port A holds the character inverted, so 0xBE prints as 0x41,
    // and it must be set before the strobe falls.
    if (m_prevStrobe && !strobe)
        sendToPrinter(uint8_t(~m_portA));
    m_prevStrobe = strobe;
    if (m_mapper)
        m_mapper->setCurPage(value & 7);
}

const EmuPropertyTable* Bashkiria2mPpi8255Circuit2::propertyTable() const
{
    using P = EmuProperties<Bashkiria2mPpi8255Circuit2>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("fdc", &Bashkiria2mPpi8255Circuit2::m_fdc, "Fdc1793"),
    });
    return &table;
}

void Bashkiria2mPpi8255Circuit2::setPortC(uint8_t value)
{
    if (!m_fdc)
        return;
    // The head bit is inverted and the drive bit is not: 0x04 selects head 1 of drive 1, and 0x02
    // selects head 0 of drive 0.
    m_fdc->setHead(1 - ((value >> 1) & 1));
    m_fdc->setDrive((value >> 2) & 1);
}

// ---- Keyboard ----

namespace {

using K = EmuKey;

// The first index is the matrix row and the second is the bit within that row's byte, so moving an
// entry changes what the emulated program reads. None fills the positions with no key.
const EmuKey c_b2mMatrix[11][8] = {
    {K::U, K::A, K::T, K::L, K::W, K::Backquote, K::F, K::Tilde},
    {K::J, K::Y, K::V, K::K, K::R, K::Q, K::B, K::LeftBrace},
    {K::D, K::LeftBracket, K::E, K::N, K::C, K::H, K::Z, K::G},
    {K::RightBrace, K::X, K::O, K::RightBracket, K::I, K::P, K::S, K::M},
    {K::Digit8, K::Digit7, K::Digit6, K::Digit5, K::Digit4, K::Digit3, K::Digit2, K::Minus},
    {K::Comma, K::Semicolon, K::Equals, K::Yo, K::Digit1, K::Backslash, K::Digit0, K::Digit9},
    {K::Space, K::Tab, K::Backspace, K::Delete, K::Insert, K::AuxF12, K::ClearScreen, K::Enter},
    {K::Shift, K::AuxF8, K::Ctrl, K::AuxF11, K::Esc, K::AuxF10, K::RusLat, K::LineFeed},
    {K::Pad7, K::Right, K::Menu, K::Left, K::Pad3, K::Down, K::Home, K::Pad0},
    {K::Slash, K::PadPoint, K::Colon, K::Period, K::None, K::None, K::Pad9, K::Up},
    {K::None, K::None, K::None, K::F5, K::F4, K::F3, K::F2, K::F1},
};

} // namespace

void Bashkiria2mKeyboard::resetKeys()
{
    std::memset(m_rows, 0, sizeof m_rows);
}

void Bashkiria2mKeyboard::processKey(EmuKey key, bool pressed)
{
    // None also stands in the matrix as a filler, so without this check an unmapped key would set
    // a bit in row 9.
    if (key == EmuKey::None)
        return;
    for (int i = 0; i < 11; i++)
        for (int j = 0; j < 8; j++)
            if (c_b2mMatrix[i][j] == key) {
                // A set bit means a pressed key: A, in row 0 and column 1, sets 0x02 in m_rows[0].
                if (pressed)
                    m_rows[i] |= uint8_t(1 << j);
                else
                    m_rows[i] &= uint8_t(~(1 << j));
                return;
            }
}

// Several rows may be selected at once; their bytes are combined with OR, so a program can test
// for any key with one read. An empty mask gives 0.
uint8_t Bashkiria2mKeyboard::getMatrixData(int rowMask) const
{
    countRead();
    uint8_t res = 0;
    for (int i = 0; i < 11; i++)
        if (rowMask & (1 << i))
            res |= m_rows[i];
    return res;
}

const EmuPropertyTable* Bashkiria2mKbdMem::propertyTable() const
{
    using P = EmuProperties<Bashkiria2mKbdMem>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("kbd", &Bashkiria2mKbdMem::m_keyboard, "Bashkiria2mKeyboard"),
    });
    return &table;
}

// The address itself selects the rows. Below the 0x100 bit, address bits 0-7 stand for rows 0-7;
// with it set, bits 0-2 stand for rows 8-10. Reading 0x102 gives the mask 0x200, which is row 9.
uint8_t Bashkiria2mKbdMem::readByte(int addr)
{
    if (!m_keyboard)
        return 0xFF;
    if (addr & 0x100)
        return m_keyboard->getMatrixData((addr & 7) << 8);
    return m_keyboard->getMatrixData(addr & 0xFF);
}

const EmuPropertyTable* Bashkiria2mKbdLayout::propertyTable() const
{
    using P = EmuProperties<Bashkiria2mKbdLayout>;
    static const EmuPropertyTable table(KbdLayout::propertyTable(), {
        P::yesNo("upAsNumpad5", &Bashkiria2mKbdLayout::m_upAsNumpad5),
        // What the settings and the menu may offer: not the refused ЙЦУКЕН arrangement.
        P::custom("layouts", nullptr, [](Bashkiria2mKbdLayout&) { return "qwerty smart"; }),
    });
    return &table;
}

bool Bashkiria2mKbdLayout::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    // The machine's keyboard has no ЙЦУКЕН arrangement to follow: that layout is refused
    // and the current one stays.
    if (propertyName == "layout" && values[0].asString() == "jcuken")
        return false;
    return KbdLayout::setProperty(propertyName, values);
}

// Looks a host key up in three stages, where the first match wins. The machine's own placements
// come first so that they override the common table, and the last switch sees only keys that the
// common table does not know.
EmuKey Bashkiria2mKbdLayout::translateKey(PalKeyCode code)
{
    switch (code) {
    case PalKeyCode::Equals: return EmuKey::Equals;
    case PalKeyCode::LeftBracket: return EmuKey::LeftBrace;
    case PalKeyCode::RightBracket: return EmuKey::RightBrace;
    case PalKeyCode::Apostrophe: return EmuKey::Colon;
    case PalKeyCode::Backquote: return EmuKey::Yo;
    case PalKeyCode::F6: return EmuKey::Backquote;
    case PalKeyCode::F7: return EmuKey::Tilde;
    case PalKeyCode::F8: return EmuKey::LeftBracket;
    case PalKeyCode::F9: return EmuKey::RightBracket;
    case PalKeyCode::Insert: return EmuKey::Insert;
    case PalKeyCode::PageUp: return EmuKey::RusLat;
    case PalKeyCode::Delete: return EmuKey::Delete;
    // With the option on, the host's Up key presses Menu, which sits in the matrix apart from the
    // real Up key.
    case PalKeyCode::Up: return m_upAsNumpad5 ? EmuKey::Menu : EmuKey::Up;
    case PalKeyCode::Num0: return EmuKey::Pad0;
    default: break;
    }
    EmuKey key = translateCommonKeys(code);
    if (key != EmuKey::None)
        return key;
    switch (code) {
    case PalKeyCode::F10: return EmuKey::AuxF10;
    case PalKeyCode::F11: return EmuKey::AuxF11;
    case PalKeyCode::F12: return EmuKey::AuxF12;
    case PalKeyCode::NumPlus:
    case PalKeyCode::Menu: return EmuKey::AuxF8;
    // The keypad and the Ctrl keys, as the other keyboards of this kind.
    default: return translateKeypadKeys(code);
    }
}

// Finds the key and the Shift state that type a given character. Capital Latin letters need no
// Shift and small ones do, the reverse of a usual keyboard. The fixed table is searched before the
// common one, so its entries take precedence.
EmuKey Bashkiria2mKbdLayout::translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl)
{
    (void)ctrl;
    shift = false;
    cyrillic = false;
    // The keypad's operator keys are turned away before their character is looked at; otherwise a
    // keypad '*' would become Digit8.
    if (code == PalKeyCode::NumSlash || code == PalKeyCode::NumStar || code == PalKeyCode::NumMinus ||
        code == PalKeyCode::NumPlus)
        return EmuKey::None;
    // The offset arithmetic needs the letters A to Z to be consecutive in EmuKey.
    if (ch >= 'A' && ch <= 'Z')
        return EmuKey(int(EmuKey::A) + int(ch - 'A'));
    if (ch >= 'a' && ch <= 'z') {
        shift = true;
        return EmuKey(int(EmuKey::A) + int(ch - 'a'));
    }
    struct Fixed { unsigned ch; EmuKey key; bool shift; };
    static const Fixed fixed[] = {
        {'-', K::Minus, true}, {'_', K::Minus, false}, {':', K::Colon, true}, {'"', K::Colon, false},
        {';', K::Semicolon, true}, {'\'', K::Semicolon, false}, {'=', K::Equals, true}, {'+', K::Equals, false},
        {'[', K::LeftBracket, true}, {']', K::RightBracket, true}, {'{', K::LeftBrace, true},
        {'}', K::RightBrace, true}, {'%', K::Digit5, false}, {'&', K::Digit7, false}, {'(', K::Digit9, false},
        {')', K::Digit0, false}, {'*', K::Digit8, false}, {'@', K::Digit2, false}, {'^', K::Digit6, false},
        {'`', K::Backquote, false}, {'~', K::Tilde, false},
    };
    for (const Fixed& f : fixed)
        if (f.ch == ch) {
            shift = f.shift;
            return f.key;
        }
    struct Cyr { unsigned ch; EmuKey key; };
    static const Cyr cyr[] = {
        {0x410, K::F}, {0x411, K::Backquote}, {0x412, K::D}, {0x413, K::U}, {0x414, K::L}, {0x415, K::T},
        {0x416, K::LeftBracket}, {0x417, K::P}, {0x418, K::B}, {0x419, K::Q}, {0x41A, K::R}, {0x41B, K::K},
        {0x41C, K::V}, {0x41D, K::Y}, {0x41E, K::J}, {0x41F, K::G}, {0x420, K::H}, {0x421, K::C},
        {0x422, K::N}, {0x423, K::E}, {0x424, K::A}, {0x425, K::LeftBrace}, {0x426, K::W}, {0x427, K::X},
        {0x428, K::I}, {0x429, K::O}, {0x42A, K::RightBrace}, {0x42B, K::S}, {0x42C, K::M},
        {0x42D, K::RightBracket}, {0x42E, K::Tilde}, {0x42F, K::Z}, {0x401, K::Yo},
    };
    // Small Cyrillic letters are folded to capitals, so one table serves both and both give the
    // same key without Shift: 0x44E becomes 0x42E, which is Tilde. The letter 0x451 lies outside
    // the regular range and is folded by itself.
    unsigned upper = ch >= 0x430 && ch <= 0x44F ? ch - 0x20 : ch == 0x451 ? 0x401 : ch;
    for (const Cyr& c : cyr)
        if (c.ch == upper) {
            cyrillic = true;
            return c.key;
        }
    // Codes in this range that the table lacks, such as 0x404, end here and do not reach the
    // common table.
    if (upper >= 0x401 && upper <= 0x42F)
        return EmuKey::None;
    EmuKey key = translateCommonUnicodeKeys(ch, shift, cyrillic);
    // The range test relies on Digit0 to Digit9 being consecutive in EmuKey. It looks at the key,
    // not the character, so a sign placed on a digit key has its Shift flipped too.
    bool digit = int(key) >= int(EmuKey::Digit0) && int(key) <= int(EmuKey::Digit9);
    if (digit || key == EmuKey::Period || key == EmuKey::Comma || key == EmuKey::Slash)
        shift = !shift; // digits are typed with Shift, their signs without
    return key;
}

// ---- Sound ----

void Bashkiria2mPit8253SoundSource::tuneupPit()
{
    // Counter 0 counts the cycles of counter 2 (the core's timer handling), not time.
    if (m_pit)
        m_pit->getCounter(0)->setExtClock(true);
}

// Gives the tone level as the average output of counter 1 since the previous call. The counter is
// updated before the average is read, and the reset afterwards starts the next interval; without
// it old output would blend into each new sample.
int Bashkiria2mPit8253SoundSource::calcValue()
{
    if (!m_pit)
        return 0;
    Pit8253Counter* c1 = m_pit->getCounter(1);
    c1->updateState();
    int value = int(c1->getAvgOut());
    c1->resetStats();
    return value;
}

void Bashkiria2mPit8253SoundSource::setGate(bool gate)
{
    if (m_pit)
        m_pit->getCounter(1)->setGate(gate);
}

const EmuPropertyTable* Bashkiria2mSpi8251::propertyTable() const
{
    using P = EmuProperties<Bashkiria2mSpi8251>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("soundSource", &Bashkiria2mSpi8251::m_soundSource, "Bashkiria2mPit8253SoundSource"),
    });
    return &table;
}

// Only odd addresses act here; writes to even ones are ignored. A value of 0x20 closes the gate of
// counter 1, and 0x00 opens it.
void Bashkiria2mSpi8251::writeByte(int addr, uint8_t value)
{
    // Bit 5 of the command word (RTS) gates the tone counter, active low.
    if ((addr & 1) && m_soundSource)
        m_soundSource->setGate(!(value & 0x20));
}
