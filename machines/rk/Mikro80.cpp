#include "machines/rk/Mikro80.h"

#include <algorithm>

#include "core/EmuWindow.h"
#include "core/Memory.h"
#include "core/Platform.h"
#include "devices/sound/SoundSource.h"
#include "devices/tape/WavReader.h"

// ---- Core ----

const EmuPropertyTable* Mikro80Core::propertyTable() const
{
    using P = EmuProperties<Mikro80Core>;
    static const EmuPropertyTable table(PlatformCore::propertyTable(), {
        P::link("crtRenderer", &Mikro80Core::m_crtRenderer, "CrtRenderer"),
    });
    return &table;
}

void Mikro80Core::draw()
{
    if (!m_window || !m_crtRenderer)
        return;
    m_window->drawFrame(m_crtRenderer->getPixelData());
    m_window->endDraw();
}

// ---- Screens in RAM ----

const EmuPropertyTable* RamScreenRenderer::propertyTable() const
{
    using P = EmuProperties<RamScreenRenderer>;
    static const EmuPropertyTable table(TextCrtRenderer::propertyTable(), {
        P::link("screenMemory", &RamScreenRenderer::m_screenMemory, "Ram"),
    });
    return &table;
}

uint8_t RamScreenRenderer::screenByte(int offset) const
{
    if (!m_screenMemory || unsigned(offset) >= m_screenMemory->getSize())
        return 0;
    return m_screenMemory->getDataPtr()[offset];
}

void RamScreenRenderer::renderFrame()
{
    deferFrame();
}

EmuPixelData RamScreenRenderer::getPixelData()
{
    buildDeferredFrame();
    return TextCrtRenderer::getPixelData();
}

void RamScreenRenderer::operate()
{
    renderFrame();
    m_curClock += uint64_t(masterFrequency()) * uint64_t(m_framePeriod8MHz) / 8000000;
    requestScreenUpdate();
}

// ---- Mikro-80 renderer ----

Mikro80Renderer::Mikro80Renderer() : RamScreenRenderer(204800)
{
    // The Mikro-80 shows a plain dollar sign and a middle dot at 1E.
    unicodeTable = defaultAltUnicodeTable;
    // The alternative drawing is not offered: its 8 x 16 font was never part of the machine.
    m_isAltRenderAllowed = false;
    m_frame.aspectRatio = m_prevFrame.aspectRatio = 12.0 / 13.0;
    prepareFrame(c_cols * 6, c_rows * 10);
    m_prevFrame = m_frame;
}

void Mikro80Renderer::primaryRenderFrame()
{
    const int width = c_cols * 6;
    uint32_t* pixels = prepareFrame(width, c_rows * 10);
    m_frame.aspectRatio = 12.0 / 13.0;
    // Copies of the character ROM are found both ways: as dumped, a 1 bit lit, and stored
    // inverted as the ROM is wired to the video circuit, a 0 bit lit. The space tells which
    // one this is: its lines are all 0 bits in the first, all 1 bits in the second.
    const size_t spaceLine = 0x20 * 8;
    bool zeroLit = spaceLine < m_font.size() && (m_font[spaceLine] & 0x3F) == 0x3F;
    uint8_t blank = zeroLit ? 0xFF : 0x00;
    for (int row = 0; row < c_rows; row++) {
        for (int col = 0; col < c_cols; col++) {
            // The attribute is latched one character late: a cell shows the inverse bit of
            // the next attribute byte; the last column never is inverse.
            bool inverse = col < c_cols - 1 && (screenByte(row * c_cols + col + 1) & 0x80);
            int chr = screenByte(c_charsOffset + row * c_cols + col) & 0x7F;
            uint32_t* cell = pixels + row * 10 * width + col * 6;
            for (int line = 0; line < 10; line++) {
                uint8_t glyph = 0;
                if (line < 8) {
                    size_t index = size_t(chr * 8 + line);
                    glyph = index < m_font.size() ? m_font[index] : blank;
                } else {
                    glyph = blank; // below the glyph: dark, or lit on an inverse cell
                }
                for (int x = 0; x < 6; x++) {
                    bool lit = (((glyph >> (5 - x)) & 1) == 0) == zeroLit;
                    cell[line * width + x] = lit != inverse ? 0xC0C0C0 : 0x000000;
                }
            }
        }
    }
}

void Mikro80Renderer::altRenderFrame()
{
    primaryRenderFrame();
}

const char* Mikro80Renderer::getTextScreen()
{
    wchar_t* cells = new wchar_t[c_cols * c_rows];
    for (int i = 0; i < c_cols * c_rows; i++)
        cells[i] = wchar_t(unicodeTable[screenByte(c_charsOffset + i) & 0x7F]);
    return generateTextScreen(cells, c_cols, c_rows);
}

// ---- Tape ----

void Mikro80TapeRegister::init()
{
    m_wavReader = dynamic_cast<WavReader*>(EmuObject::findObj("wavReader"));
}

const EmuPropertyTable* Mikro80TapeRegister::propertyTable() const
{
    using P = EmuProperties<Mikro80TapeRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("tapeSoundSource", &Mikro80TapeRegister::m_tapeSoundSource, "GeneralSoundSource"),
    });
    return &table;
}

uint8_t Mikro80TapeRegister::readByte(int addr)
{
    (void)addr;
    return m_wavReader && m_wavReader->getCurValue() ? 1 : 0;
}

void Mikro80TapeRegister::writeByte(int addr, uint8_t value)
{
    (void)addr;
    bool bit = value & 1;
    if (m_tapeSoundSource)
        m_tapeSoundSource->setValue(bit ? 1 : 0);
    if (m_platform && m_platform->getCore())
        m_platform->getCore()->tapeOut(bit);
}
