/*
 * Fits the RK-86 picture to glyphs of 8 by 16 pixels and lets one written byte switch memory pages
 * and font together. The register passes the decoded bits to the linked renderer and address
 * mappers and skips those that are not linked. The renderer stores the two font choices and turns
 * them into a pointer each time a font is asked for.
 */
#include "machines/rk/Palmira.h"

#include "core/Memory.h"

// ---- Renderer ----

PalmiraRenderer::PalmiraRenderer()
{
    fntCharHeight = 16;
    fntCharWidth = 8;
    fntLcMask = 15;
    // The 8 x 16 glyphs have no counterpart in the alternative font.
    m_isAltRenderAllowed = false;
}

const EmuPropertyTable* PalmiraRenderer::propertyTable() const
{
    using P = EmuProperties<PalmiraRenderer>;
    static const EmuPropertyTable table(Rk86Renderer::propertyTable(), {
        P::link("fontRam", &PalmiraRenderer::m_fontRam, "Ram"),
    });
    return &table;
}

std::string PalmiraRenderer::getPropertyStringValue(const std::string& propertyName)
{
    if (propertyName == "altRenderer")
        return "";
    return Rk86Renderer::getPropertyStringValue(propertyName);
}

const uint8_t* PalmiraRenderer::getCurFontPtr(bool, bool, bool)
{
    // The RAM font takes precedence: while it is selected, the choice between the two file fonts
    // has no effect.
    if (m_isFontRam) {
        // Without a font RAM of the full 2 KiB the cells stay dark.
        if (!m_fontRam || m_fontRam->getSize() < 2048)
            return nullptr;
        return m_fontRam->getDataPtr();
    }
    if (m_font.size() < 4096)
        return nullptr;
    return m_font.data() + (m_fontSelect ? 2048 : 0);
}

void PalmiraRenderer::setColorMode(Rk86ColorMode mode)
{
    // The Palmira has one colour scheme; whatever is asked for, it stays there.
    (void)mode;
    Rk86Renderer::setColorMode(Color1);
    // Must come after the base call, which turns this latch off for Color1.
    ltenLatch = true;
}

// ---- Configuration register ----

const EmuPropertyTable* PalmiraConfigRegister::propertyTable() const
{
    using P = EmuProperties<PalmiraConfigRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("crtRenderer", &PalmiraConfigRegister::m_renderer, "PalmiraRenderer"),
        P::link("lowerMemMapper", &PalmiraConfigRegister::m_lowerMemMapper, "AddrSpaceMapper"),
        P::link("upperMemMapper", &PalmiraConfigRegister::m_upperMemMapper, "AddrSpaceMapper"),
        P::link("fontMemMapper", &PalmiraConfigRegister::m_fontMemMapper, "AddrSpaceMapper"),
    });
    return &table;
}

void PalmiraConfigRegister::writeByte(int addr, uint8_t value)
{
    (void)addr;
    // For example, 0x41 selects the font RAM with font page 1, font 0, lower page 1 and upper page
    // 1.
    bool fontRam = value & 0x40;
    if (m_renderer)
        m_renderer->setFontRamSelect(fontRam);
    if (m_fontMemMapper)
        m_fontMemMapper->setCurPage(fontRam ? 1 : 0);
    // Either of bits 1 and 3 is enough to choose the second font.
    if (m_renderer)
        m_renderer->setFontSelect((value & 0x0A) ? 1 : 0);
    if (m_lowerMemMapper)
        m_lowerMemMapper->setCurPage(value & 0x01);
    // Bit 7 works inverted: set, it gives page 0.
    if (m_upperMemMapper)
        m_upperMemMapper->setCurPage((value & 0x80) ? 0 : 1);
}
