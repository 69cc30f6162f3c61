#include "machines/rk/Apogey.h"

#include "core/EmuWindow.h"

// ---- Core ----

void ApogeyCore::inte(bool isActive)
{
    // INTE drives the character generator's upper address line; there is no INTE beeper.
    if (m_crtRenderer)
        m_crtRenderer->setFontSelect(isActive ? 1 : 0);
}

// ---- Renderer ----

namespace {

const char* const COLOR_MODE_WORDS[] = {"mono", "color", "grayscale"};

const uint32_t GREY_LEVELS[8] = {0x000000, 0x828282, 0xC5C5C5, 0xEEEEEE, 0x585858, 0xAEAEAE, 0xDFDFDF, 0xFFFFFF};

// The RK-86 table with the Apogey's own pseudo-graphics.
struct ApogeyTable {
    uint32_t codes[128];
    ApogeyTable()
    {
        for (int i = 0; i < 128; i++)
            codes[i] = TextCrtRenderer::defaultUnicodeTable[i];
        codes[0x0A] = 0x2B2F;
        codes[0x0C] = 0x2B2E;
        codes[0x18] = 0x223C;
        codes[0x19] = 0x2248;
        codes[0x1A] = 0x254B;
        codes[0x1F] = 0x2595;
        codes[0x7F] = 0x2592;
    }
};

const ApogeyTable APOGEY_TABLE;

} // namespace

ApogeyRenderer::ApogeyRenderer()
{
    fntCharHeight = 8;
    fntCharWidth = 6;
    fntLcMask = 7;
    customDraw = false;
    shiftLten = false;
    useRvv = true;
    unicodeTable = APOGEY_TABLE.codes;
    setColorMode(Color);
}

void ApogeyRenderer::setColorMode(ColorMode mode)
{
    m_colorMode = mode;
    // In mono the attributes are latched one character late, as on the RK-86; the colour
    // board takes them from the cell itself.
    shiftHglt = shiftGpa = shiftRvv = mode == Mono;
}

void ApogeyRenderer::toggleColorMode()
{
    setColorMode(ColorMode((int(m_colorMode) + 1) % 3));
}

const EmuPropertyTable* ApogeyRenderer::propertyTable() const
{
    using P = EmuProperties<ApogeyRenderer>;
    static const EmuPropertyTable table(Crt8275Renderer::propertyTable(), {
        P::indexWords(
            "colorMode", COLOR_MODE_WORDS,
            [](ApogeyRenderer& renderer, int mode) { renderer.setColorMode(ColorMode(mode)); },
            &ApogeyRenderer::m_colorMode),
    });
    return &table;
}

const uint8_t* ApogeyRenderer::getCurFontPtr(bool, bool, bool)
{
    if (m_font.size() < 2048)
        return nullptr;
    return m_font.data() + (m_fontSelect ? 1024 : 0);
}

const uint8_t* ApogeyRenderer::getAltFontPtr(bool, bool, bool)
{
    // The alternative font holds the second set only when it is twice the usual size.
    if (m_fontSelect && m_altFont.size() >= 0x1200 * 2)
        return m_altFont.data() + 0x1200;
    return m_altFont.empty() ? nullptr : m_altFont.data();
}

uint32_t ApogeyRenderer::getCurFgColor(bool gpa0, bool gpa1, bool hglt)
{
    switch (m_colorMode) {
    case Mono:
        return hglt ? 0xFFFFFF : 0xC0C0C0;
    case Grayscale:
        return GREY_LEVELS[(gpa0 ? 0 : 4) + (gpa1 ? 0 : 2) + (hglt ? 0 : 1)];
    default:
        return (hglt ? 0 : 0xFF0000u) | (gpa1 ? 0 : 0x00FF00u) | (gpa0 ? 0 : 0x0000FFu);
    }
}

uint32_t ApogeyRenderer::getCurBgColor(bool, bool, bool)
{
    return 0x000000;
}

uint32_t ApogeyRenderer::getUnicodeSymbol(uint8_t chr, bool, bool, bool)
{
    // The second set holds no letters.
    if (m_fontSelect)
        return (chr & 0x7F) ? 0x00B7 : 0x20;
    return unicodeTable[chr & 0x7F];
}
