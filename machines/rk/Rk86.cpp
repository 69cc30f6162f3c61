/*
 * Supplies what the RK-86 and its relatives have in common: the core, the renderers, the keyboards
 * and the 8255 circuits. The core renders a frame when the 8275's vertical retrace begins and
 * hands the finished pixels to the window in draw(). Host keys arrive in processKey and are kept
 * as bits per matrix row. The program writes a row mask to port A and then reads the columns on
 * port B, so what it reads depends on the mask written last. Port C carries the tape signal in
 * both directions.
 */
#include "machines/rk/Rk86.h"

#include <algorithm>

#include "core/EmuWindow.h"
#include "core/Platform.h"
#include "devices/sound/SoundSource.h"
#include "devices/tape/WavReader.h"
#include "devices/video/Crt8275.h"
#include "host/Pal.h"

// ---- Core ----

const EmuPropertyTable* RkCrtCore::propertyTable() const
{
    using P = EmuProperties<RkCrtCore>;
    static const EmuPropertyTable table(PlatformCore::propertyTable(), {
        P::link("crtRenderer", &RkCrtCore::m_crtRenderer, "Crt8275Renderer"),
    });
    return &table;
}

void RkCrtCore::vrtc(bool isActive)
{
    // The callback comes for both edges of the retrace; rendering on the start alone gives one
    // picture per frame.
    if (!isActive || !m_crtRenderer)
        return;
    m_crtRenderer->renderFrame();
    requestScreenUpdate();
}

void RkCrtCore::draw()
{
    // The window or the renderer may still be unset, in which case nothing is drawn.
    if (!m_window || !m_crtRenderer)
        return;
    m_window->drawFrame(m_crtRenderer->getPixelData());
    m_window->endDraw();
}

const EmuPropertyTable* Rk86Core::propertyTable() const
{
    using P = EmuProperties<Rk86Core>;
    static const EmuPropertyTable table(RkCrtCore::propertyTable(), {
        P::link("beepSoundSource", &Rk86Core::m_beepSoundSource, "GeneralSoundSource"),
    });
    return &table;
}

void Rk86Core::inte(bool isActive)
{
    // The level of the processor's INTE output is the sound signal itself, so a program makes a
    // tone by alternating EI and DI.
    if (m_beepSoundSource)
        m_beepSoundSource->setValue(isActive ? 1 : 0);
}

// ---- Standard renderer ----

Rk86Renderer::Rk86Renderer()
{
    fntCharHeight = 8;
    fntCharWidth = 6; // glyph bits 5-0, bit 5 leftmost
    fntLcMask = 7;
    customDraw = false;
    shiftLten = false;
    shiftRvv = false;
    // Sets the remaining attribute flags, which depend on the colour mode. Called from a
    // constructor, this runs the version of this class, even when a derived class overrides it.
    setColorMode(Color1);
}

namespace {

// The position of a word is cast to Rk86ColorMode, so the order here must follow that enumeration.
const char* const COLOR_MODE_WORDS[] = {"original", "mono", "color1", "color2", "color3"};

uint32_t rgb(bool r, bool g, bool b)
{
    return (r ? 0xFF0000u : 0) | (g ? 0x00FF00u : 0) | (b ? 0x0000FFu : 0);
}

} // namespace

void Rk86Renderer::setColorMode(Rk86ColorMode mode)
{
    m_colorMode = mode;
    // The original machine takes the colour attributes from the next cell (they are latched
    // one character late), ignores reverse video and toggles the line attribute.
    shiftHglt = shiftGpa = mode != Color3;
    useRvv = mode != Original;
    ltenLatch = mode == Original;
}

void Rk86Renderer::toggleColorMode()
{
    if (m_colorMode < Original || m_colorMode > Color3)
        return;
    // Steps through the five modes and wraps from Color3 back to Original.
    setColorMode(Rk86ColorMode((int(m_colorMode) + 1) % 5));
}

const EmuPropertyTable* Rk86Renderer::propertyTable() const
{
    using P = EmuProperties<Rk86Renderer>;
    static const EmuPropertyTable table(Crt8275Renderer::propertyTable(), {
        P::indexWords(
            "colorMode", COLOR_MODE_WORDS,
            [](Rk86Renderer& renderer, int mode) { renderer.setColorMode(Rk86ColorMode(mode)); },
            &Rk86Renderer::m_colorMode),
    });
    return &table;
}

const uint8_t* Rk86Renderer::getCurFontPtr(bool, bool, bool)
{
    // The attributes do not matter here: there is one font for all cells.
    return m_font.empty() ? nullptr : m_font.data();
}

const uint8_t* Rk86Renderer::getAltFontPtr(bool, bool, bool)
{
    return m_altFont.empty() ? nullptr : m_altFont.data();
}

uint32_t Rk86Renderer::getCurFgColor(bool gpa0, bool gpa1, bool hglt)
{
    // GPA0 alone shows how the schemes differ: it gives green in Color1, cyan in Color2 and yellow
    // in Color3.
    switch (m_colorMode) {
    case Color1:
        // With no attribute set the formula below would give black on black, so plain text gets
        // light grey.
        if (!gpa0 && !gpa1 && !hglt)
            return 0xC0C0C0;
        return rgb(hglt, gpa0, gpa1);
    case Color2:
        // The attributes take components away here, so plain text is white and all three together
        // give black.
        return rgb(!gpa0, !gpa1, !hglt);
    case Color3:
        // Inverted like Color2, but HGLT controls red and GPA0 blue.
        return rgb(!hglt, !gpa1, !gpa0);
    default:
        return 0xC0C0C0;
    }
}

uint32_t Rk86Renderer::getCurBgColor(bool, bool, bool)
{
    return 0x000000;
}

uint32_t Rk86Renderer::getUnicodeSymbol(uint8_t chr, bool, bool, bool)
{
    return unicodeTable[chr & 0x7F];
}

// ---- Rivezirer renderer ----

RkRivezirerRenderer::RkRivezirerRenderer()
{
    fntCharWidth = 6;
    customDraw = true;
    shiftLten = false;
    shiftGpa = false;
}

void RkRivezirerRenderer::customDrawSymbolLine(uint32_t* pixels, uint8_t chr, int line, bool lten, bool vsp, bool,
                                               bool gpa0, bool, bool)
{
    // The line attribute is tested before blanking, so a line is drawn even in a blanked cell.
    if (lten) {
        for (int i = 0; i < 6; i++)
            pixels[i] = 0xFFFFFF;
        return;
    }
    // Without a font the cell is black; the test also keeps the read below from touching an empty
    // buffer.
    if (vsp || m_font.empty()) {
        for (int i = 0; i < 6; i++)
            pixels[i] = 0x000000;
        return;
    }
    // Bits 7 and 6 of a glyph byte carry the line's background and foreground brightness.
    uint8_t glyph = m_font[size_t((gpa0 ? 1024 : 0) + (chr & 0x7F) * 8 + (line & 7))];
    // A 0 bit in the glyph is a lit pixel. The byte 0xC1 gives five white pixels followed by a
    // black one; with bits 7 and 6 clear, 0x01 gives five light grey pixels and a dark grey one.
    uint32_t lit = (glyph & 0x40) ? 0xFFFFFF : 0xC0C0C0;
    uint32_t unlit = (glyph & 0x80) ? 0x000000 : 0x404040;
    for (int i = 0; i < 6; i++)
        pixels[i] = (glyph >> (5 - i)) & 1 ? unlit : lit;
}

// ---- RAM-font renderer ----

RkRamFontRenderer::RkRamFontRenderer()
{
    fntCharWidth = 6;
    customDraw = true;
    shiftLten = false;
    shiftGpa = false;
}

void RkRamFontRenderer::customDrawSymbolLine(uint32_t* pixels, uint8_t chr, int line, bool lten, bool vsp, bool,
                                             bool gpa0, bool, bool)
{
    // The font RAM is set up when the first cell is drawn and not in the constructor, because its
    // first half is copied from m_font as it stands at that time. Once filled, it is changed by
    // the program's loads in primaryRenderFrame and not by m_font.
    if (m_ramFont.empty()) {
        // The second half starts as a pattern until the program loads it.
        m_ramFont.assign(RAM_FONT_SIZE, 0x55);
        // Without a font file the first half starts blank (a 1 bit is background).
        std::fill(m_ramFont.begin(), m_ramFont.begin() + 1024, 0xFF);
        // A font file shorter than 1 KiB fills what it can; the characters after it stay blank.
        size_t n = std::min(m_font.size(), size_t(1024));
        std::copy(m_font.begin(), m_font.begin() + std::ptrdiff_t(n), m_ramFont.begin());
    }
    if (lten) {
        for (int i = 0; i < 6; i++)
            pixels[i] = 0xC0C0C0;
        return;
    }
    if (vsp) {
        for (int i = 0; i < 6; i++)
            pixels[i] = 0x000000;
        return;
    }
    uint8_t glyph = m_ramFont[size_t((gpa0 ? 1024 : 0) + (chr & 0x7F) * 8 + (line & 7))];
    for (int i = 0; i < 6; i++)
        pixels[i] = (glyph >> (5 - i)) & 1 ? 0x000000 : 0xC0C0C0;
}

void RkRamFontRenderer::primaryRenderFrame()
{
    // The picture is made before the screen is searched for font data, so a byte found in this
    // frame is stored after the frame has been rendered with the old font.
    Crt8275Renderer::primaryRenderFrame();
    if (!m_crt || m_ramFont.empty())
        return;

    // A program loads the font through the screen: triples of (glyph byte, marker,
    // character), the marker being a character attribute with bits 3 and 2 clear whose
    // GPA0 selects the font half. The byte goes to the scan line that carries the line
    // attribute.
    const Crt8275Frame& frame = m_crt->getFrame();
    int line = frame.nUnderlineLine;
    if (frame.isOffsetLine)
        line = line == 0 ? frame.nLines - 1 : line - 1;
    // The frame's counts are limited to the size of its symbol array before they are used as loop
    // bounds.
    const int nRows = std::min(frame.nRows, int(Crt8275Frame::MAX_ROWS));
    const int nChars = std::min(frame.nCharsPerRow, int(Crt8275Frame::MAX_CHARS));
    for (int y = 0; y < nRows; y++) {
        const Crt8275Symbol* row = frame.symbols[y];
        // Each position is tried as the start of a triple. The bound leaves room for the two cells
        // that follow, and a row of fewer than three characters gives no pass at all.
        for (int i = 0; i <= nChars - 3; i++) {
            const Crt8275Symbol& marker = row[i + 1];
            if (!marker.charAttrBits32Clear)
                continue;
            size_t index = size_t((marker.gpa0 ? 1024 : 0) + row[i + 2].chr * 8 + line);
            // Underline lines above 7 would reach past the 2 KiB font: such bytes are dropped.
            if (index < m_ramFont.size())
                m_ramFont[index] = row[i].chr;
        }
    }
}

// ---- Keyboards ----

namespace {

using K = EmuKey;

// The first index is the row selected by the mask, the second the data bit. A, for example, is bit
// 1 of row 4.
const EmuKey RK_KEYS[8][8] = {
    {K::Home, K::ClearScreen, K::Esc, K::F1, K::F2, K::F3, K::F4, K::F5},
    {K::Tab, K::LineFeed, K::Enter, K::Backspace, K::Left, K::Up, K::Right, K::Down},
    {K::Digit0, K::Digit1, K::Digit2, K::Digit3, K::Digit4, K::Digit5, K::Digit6, K::Digit7},
    {K::Digit8, K::Digit9, K::Colon, K::Semicolon, K::Comma, K::Minus, K::Period, K::Slash},
    {K::At, K::A, K::B, K::C, K::D, K::E, K::F, K::G},
    {K::H, K::I, K::J, K::K, K::L, K::M, K::N, K::O},
    {K::P, K::Q, K::R, K::S, K::T, K::U, K::V, K::W},
    {K::X, K::Y, K::Z, K::LeftBracket, K::Backslash, K::RightBracket, K::Caret, K::Space},
};

// Rows and columns are exchanged against the RK-86 for most keys: A is bit 4 of row 1 here.
const EmuKey MIKROSHA_KEYS[8][8] = {
    {K::Space, K::Up, K::Digit0, K::Digit8, K::At, K::H, K::P, K::X},
    {K::Esc, K::Down, K::Digit1, K::Digit9, K::A, K::I, K::Q, K::Y},
    {K::Tab, K::Home, K::Digit2, K::Colon, K::B, K::J, K::R, K::Z},
    {K::LineFeed, K::F1, K::Digit3, K::Semicolon, K::C, K::K, K::S, K::LeftBracket},
    {K::Enter, K::F2, K::Digit4, K::Comma, K::D, K::L, K::T, K::Backslash},
    {K::ClearScreen, K::F3, K::Digit5, K::Minus, K::E, K::M, K::U, K::RightBracket},
    {K::Left, K::F4, K::Digit6, K::Period, K::F, K::N, K::V, K::Caret},
    {K::Right, K::F5, K::Digit7, K::Slash, K::G, K::O, K::W, K::Backspace},
};

// This matrix has seven data bits. The None entries fill bit 7 and cannot match, since processKey
// turns None away first.
const EmuKey MIKRO80_KEYS[8][8] = {
    {K::Digit0, K::Digit1, K::Digit2, K::Digit3, K::Digit4, K::Digit5, K::Digit6, K::None},
    {K::Digit7, K::Digit8, K::Digit9, K::Colon, K::Semicolon, K::Comma, K::Minus, K::None},
    {K::Period, K::Slash, K::At, K::A, K::B, K::C, K::D, K::None},
    {K::E, K::F, K::G, K::H, K::I, K::J, K::K, K::None},
    {K::L, K::M, K::N, K::O, K::P, K::Q, K::R, K::None},
    {K::S, K::T, K::U, K::V, K::W, K::X, K::Y, K::None},
    {K::Z, K::LeftBracket, K::Backslash, K::RightBracket, K::Caret, K::Backspace, K::Space, K::None},
    {K::Right, K::Left, K::Up, K::Down, K::Enter, K::ClearScreen, K::Home, K::None},
};

// Control keys by bit of the control port, per matrix kind.
const EmuKey CTRL_KEYS[4][8] = {
    {K::None, K::None, K::None, K::None, K::None, K::Shift, K::Ctrl, K::RusLat},   // rk
    {K::None, K::None, K::None, K::None, K::RusLat, K::Shift, K::Ctrl, K::None},   // partner
    {K::None, K::None, K::None, K::None, K::None, K::RusLat, K::Ctrl, K::Shift},   // mikrosha
    {K::RusLat, K::Ctrl, K::Shift, K::None, K::None, K::None, K::None, K::None},   // mikro80
};

// The eleven columns do not fit a byte, so the rows of this keyboard are kept as 16-bit values.
// Shift and Ctrl are ordinary matrix keys here.
const EmuKey MS7007_KEYS[8][11] = {
    {K::NumSlash, K::Esc, K::Semicolon, K::F1, K::F2, K::F3, K::Digit4, K::F4, K::F5, K::Digit7, K::Digit8},
    {K::NumMinus, K::Tab, K::J, K::Digit1, K::Digit2, K::Digit3, K::E, K::Digit5, K::Digit6, K::LeftBracket,
     K::RightBracket},
    {K::None, K::Ctrl, K::F, K::C, K::U, K::K, K::P, K::N, K::G, K::L, K::D},
    {K::None, K::AuxF10, K::Q, K::Y, K::W, K::A, K::I, K::R, K::O, K::B, K::At},
    {K::Shift, K::RusLat, K::AuxF8, K::Caret, K::S, K::M, K::Space, K::T, K::X, K::Left, K::Comma},
    {K::Num7, K::Num0, K::Num1, K::Num4, K::NumPlus, K::Backspace, K::Right, K::Down, K::Period, K::Backslash,
     K::V},
    {K::Num8, K::NumPoint, K::Num2, K::Num5, K::Ms7007Home, K::Ms7007Spare, K::Enter, K::Up, K::Underscore, K::H,
     K::Z},
    {K::Num9, K::NumEnter, K::Num3, K::Num6, K::Ms7007ClearScreen, K::Ms7007LineFeed, K::Colon, K::Slash, K::Minus,
     K::Digit0, K::Digit9},
};

// The index of a word becomes the RkMatrix value, which also picks the row of CTRL_KEYS; the two
// lists must keep the same order.
const char* const MATRIX_WORDS[] = {"rk", "partner", "mikrosha", "mikro80"};

} // namespace

RkKeyboard::RkKeyboard()
{
    resetKeys();
}

const EmuPropertyTable* RkKeyboard::propertyTable() const
{
    using P = EmuProperties<RkKeyboard>;
    static const EmuPropertyTable table(Keyboard::propertyTable(), {
        P::indexWords("matrix", MATRIX_WORDS, [](RkKeyboard& keyboard, int kind) { keyboard.m_matrix = RkMatrix(kind); },
                      nullptr),
    });
    return &table;
}

void RkKeyboard::resetKeys()
{
    // Inside the keyboard a 1 bit means pressed; getMatrixData inverts it to the active-low form
    // that the port reads.
    for (uint8_t& row : m_keys)
        row = 0;
    m_ctrlKeys = 0;
    m_mask = 0;
}

void RkKeyboard::processKey(EmuKey key, bool pressed)
{
    // None marks unused places in the tables, so without this test it would be found there and set
    // a bit.
    if (key == EmuKey::None)
        return;
    // The Partner has no table of its own: it shares the RK-86 matrix and differs in the control
    // keys alone.
    const EmuKey(*table)[8] = m_matrix == Mikrosha ? MIKROSHA_KEYS : m_matrix == Mikro80 ? MIKRO80_KEYS : RK_KEYS;
    for (int row = 0; row < 8; row++) {
        for (int bit = 0; bit < 8; bit++) {
            if (table[row][bit] == key) {
                if (pressed)
                    m_keys[row] |= uint8_t(1 << bit);
                else
                    m_keys[row] &= uint8_t(~(1 << bit));
                return;
            }
        }
    }
    // A key that is not in the matrix may still be a control key, which is kept apart in
    // m_ctrlKeys. A key found in neither table is ignored.
    for (int bit = 0; bit < 8; bit++) {
        if (CTRL_KEYS[m_matrix][bit] == key) {
            if (pressed)
                m_ctrlKeys |= uint8_t(1 << bit);
            else
                m_ctrlKeys &= uint8_t(~(1 << bit));
            return;
        }
    }
}

uint8_t RkKeyboard::getMatrixData()
{
    countRead();
    uint8_t pressed = 0;
    // The selected rows are merged, so a program can ask with a mask of several rows whether any
    // key in them is down. On the RK-86 matrix, A held down and m_mask 0x10 give 0xFD; an empty
    // mask gives 0xFF.
    for (int row = 0; row < 8; row++)
        if (m_mask & (1 << row))
            pressed |= m_keys[row];
    uint8_t data = uint8_t(~pressed);
    // Bit 7 has no key on this matrix and reads 0, unlike a released key, which reads 1.
    if (m_matrix == Mikro80)
        data &= 0x7F;
    return data;
}

Ms7007Keyboard::Ms7007Keyboard()
{
    resetKeys();
}

void Ms7007Keyboard::resetKeys()
{
    for (uint16_t& row : m_keys)
        row = 0;
    m_mask = 0;
}

void Ms7007Keyboard::processKey(EmuKey key, bool pressed)
{
    if (key == EmuKey::None)
        return;
    // A key's first match ends the search, so each host key controls one contact.
    for (int row = 0; row < 8; row++) {
        for (int col = 0; col < 11; col++) {
            if (MS7007_KEYS[row][col] == key) {
                if (pressed)
                    m_keys[row] |= uint16_t(1 << col);
                else
                    m_keys[row] &= uint16_t(~(1 << col));
                return;
            }
        }
    }
}

uint16_t Ms7007Keyboard::getMatrixData()
{
    countRead();
    uint16_t pressed = 0;
    // Works as in RkKeyboard, but over eleven columns; bits 11 to 15 have no key and read 1.
    for (int row = 0; row < 8; row++)
        if (m_mask & (1 << row))
            pressed |= m_keys[row];
    return uint16_t(~pressed);
}

void KrKeyboard::processKey(EmuKey key, bool pressed)
{
    // Renames host keys to the names used in MS7007_KEYS and leaves the search to the base class.
    // LineFeed, Home, ClearScreen, Lat and Rus are not in that table under their own names and
    // would otherwise be dropped.
    switch (key) {
    case EmuKey::None:
        return;
    case EmuKey::LineFeed:
        key = EmuKey::Ms7007LineFeed;
        break;
    case EmuKey::Home:
        key = EmuKey::Ms7007Home;
        break;
    case EmuKey::ClearScreen:
        key = EmuKey::Ms7007ClearScreen;
        break;
    case EmuKey::LvovNumSlash:
        key = EmuKey::AuxF8;
        break;
    case EmuKey::Lat:
        key = EmuKey::RusLat;
        break;
    case EmuKey::Rus:
        key = EmuKey::AuxF10;
        break;
    // This key and NumEnter change places. Both cases start from the key as it came in, so the
    // second does not undo the first.
    case EmuKey::NumSlash:
        key = EmuKey::NumEnter;
        break;
    case EmuKey::NumEnter:
        key = EmuKey::NumSlash;
        break;
    default:
        break;
    }
    Ms7007Keyboard::processKey(key, pressed);
}

// ---- Keyboard and tape circuits ----

namespace {

WavReader* findWavReader()
{
    // The cast yields null both when there is no such object and when it is of another class;
    // getTapeIn then reports 0.
    return dynamic_cast<WavReader*>(EmuObject::findObj("wavReader"));
}

} // namespace

void RkTapePpi8255Circuit::init()
{
    m_wavReader = findWavReader();
    // A core that was attached earlier is kept; the platform's core is only the fallback.
    if (!m_core && m_platform)
        m_core = m_platform->getCore();
}

const EmuPropertyTable* RkTapePpi8255Circuit::propertyTable() const
{
    using P = EmuProperties<RkTapePpi8255Circuit>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("tapeSoundSource", &RkTapePpi8255Circuit::m_tapeSoundSource, "GeneralSoundSource"),
    });
    return &table;
}

bool RkTapePpi8255Circuit::getTapeIn()
{
    return m_wavReader && m_wavReader->getCurValue();
}

void RkTapePpi8255Circuit::setTapeOut(uint8_t portC)
{
    // Bit 0 of port C is the tape output. It goes to the sound source, so that the recording can
    // be heard, and to the core.
    bool bit = portC & 1;
    if (m_tapeSoundSource)
        m_tapeSoundSource->setValue(bit ? 1 : 0);
    if (m_core)
        m_core->tapeOut(bit);
}

const EmuPropertyTable* RkPpi8255Circuit::propertyTable() const
{
    using P = EmuProperties<RkPpi8255Circuit>;
    static const EmuPropertyTable table(RkTapePpi8255Circuit::propertyTable(), {
        P::link("rkKeyboard", &RkPpi8255Circuit::m_keyboard, "RkKeyboard"),
    });
    return &table;
}

int RkPpi8255Circuit::getPortA()
{
    return 0xFF;
}

int RkPpi8255Circuit::getPortB()
{
    // Without a keyboard the port reads 0xFF, the same as with no key down.
    return m_keyboard ? m_keyboard->getMatrixData() : 0xFF;
}

int RkPpi8255Circuit::getPortC()
{
    uint8_t ctrl = m_keyboard ? m_keyboard->getCtrlKeys() : 0xFF;
    // The tape input replaces bit 4 of the control keys. The RK-86 layout has its three control
    // keys in bits 5 to 7, so none is lost.
    return (ctrl & ~0x10) | (getTapeIn() ? 0x10 : 0);
}

void RkPpi8255Circuit::setPortA(uint8_t value)
{
    if (m_keyboard)
        m_keyboard->setMatrixMask(value);
}

void RkPpi8255Circuit::setPortB(uint8_t value)
{
    (void)value;
}

void RkPpi8255Circuit::setPortC(uint8_t value)
{
    setTapeOut(value);
}

const EmuPropertyTable* Kr03Ppi8255Circuit::propertyTable() const
{
    using P = EmuProperties<Kr03Ppi8255Circuit>;
    static const EmuPropertyTable table(RkTapePpi8255Circuit::propertyTable(), {
        P::link("keyboard", &Kr03Ppi8255Circuit::m_keyboard, "KrKeyboard"),
    });
    return &table;
}

int Kr03Ppi8255Circuit::getPortB()
{
    // The 16-bit value is active low, and columns 0 to 7 go to the port as they are.
    uint16_t data = m_keyboard ? m_keyboard->getMatrixData() : 0xFFFF;
    // Columns 8 to 10 have no data lines of their own: they pull combinations of bits 0-2.
    if (!(data & 0x100))
        data &= ~0x03;
    if (!(data & 0x200))
        data &= ~0x05;
    if (!(data & 0x400))
        data &= ~0x07;
    return data & 0xFF;
}

int Kr03Ppi8255Circuit::getPortC()
{
    // Nothing but the tape input is reported: the control keys of this keyboard are read through
    // the matrix on port B.
    return getTapeIn() ? 0x10 : 0x00;
}

void Kr03Ppi8255Circuit::setPortA(uint8_t value)
{
    if (m_keyboard)
        m_keyboard->setMatrixMask(value);
}

void Kr03Ppi8255Circuit::setPortC(uint8_t value)
{
    setTapeOut(value);
}
