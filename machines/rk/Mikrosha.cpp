#include "machines/rk/Mikrosha.h"

#include "core/EmuWindow.h"

// ---- Core ----

// ---- Renderer ----

namespace {

// Entries 0-127: the first character set (the RK-86 table with a dot at 1E and a hard
// sign at 7F); 128-255: the second set (box drawing, card suits and lower-case letters).
struct MikroshaTable {
    uint32_t codes[256];
    MikroshaTable()
    {
        for (int i = 0; i < 128; i++)
            codes[i] = codes[128 + i] = TextCrtRenderer::defaultUnicodeTable[i];
        codes[0x1E] = 0x25CF;
        codes[0x7F] = 0x042A;
        uint32_t* second = codes + 128;
        const uint32_t graphics[0x20] = {
            0,      0x251B, 0x250F, 0x2513, 0x2523, 0x252B, 0x2533, 0x253B, // 00
            0x2503, 0x2501, 0,      0x254B, 0x2517, 0,      0x2191, 0,      // 08
            0x2192, 0x2190, 0x2665, 0x2660, 0x2663, 0x2666, 0x2605, 0x2690, // 10
            0x00B7, 0x00B7, 0x2609, 0x00B7, 0x00B7, 0x273F, 0x00B7, 0x00B7, // 18
        };
        for (int i = 0; i < 0x20; i++)
            if (graphics[i])
                second[i] = graphics[i];
        second[0x24] = '$';
        // 40-5E: the lower-case letters in the order of the capitals at 60-7E.
        for (int i = 0x40; i <= 0x5E; i++)
            second[i] = TextCrtRenderer::defaultUnicodeTable[i + 0x20] + 0x20;
        second[0x5F] = 0x2588;
        second[0x7F] = 0x2587;
    }
};

const MikroshaTable MIKROSHA_TABLE;

} // namespace

MikroshaRenderer::MikroshaRenderer()
{
    fntCharHeight = 8;
    fntCharWidth = 6;
    fntLcMask = 7;
    customDraw = false;
    // As the RK-86 in its original mode: attributes latched one character late, no reverse
    // video, the line attribute toggled.
    shiftLten = false;
    shiftRvv = shiftHglt = shiftGpa = true;
    useRvv = false;
    ltenLatch = true;
    unicodeTable = MIKROSHA_TABLE.codes;
}

const uint8_t* MikroshaRenderer::getCurFontPtr(bool, bool, bool)
{
    if (m_font.size() < 2048)
        return nullptr;
    return m_font.data() + (m_fontSelect ? 1024 : 0);
}

const uint8_t* MikroshaRenderer::getAltFontPtr(bool, bool, bool)
{
    // The alternative font holds the second set only when it is twice the usual size.
    if (m_fontSelect && m_altFont.size() >= 0x1200 * 2)
        return m_altFont.data() + 0x1200;
    return m_altFont.empty() ? nullptr : m_altFont.data();
}

uint32_t MikroshaRenderer::getCurFgColor(bool, bool, bool)
{
    return 0xC0C0C0;
}

uint32_t MikroshaRenderer::getCurBgColor(bool, bool, bool)
{
    return 0x000000;
}

uint32_t MikroshaRenderer::getUnicodeSymbol(uint8_t chr, bool, bool, bool)
{
    return unicodeTable[(m_fontSelect ? 128 : 0) + (chr & 0x7F)];
}

// ---- Sound ----

void MikroshaPit8253SoundSource::updateStats()
{
    if (!m_pit)
        return;
    m_pit->updateState();
    if (m_gate)
        m_sumValue += m_pit->getCounter(2)->getAvgOut();
}

void MikroshaPit8253SoundSource::setGate(bool gate)
{
    // What the counter did while the gate was open so far belongs to this sample.
    updateStats();
    m_gate = gate;
}

int MikroshaPit8253SoundSource::calcValue()
{
    updateStats();
    int value = int(m_sumValue);
    m_sumValue = 0;
    if (m_pit)
        for (int i = 0; i < 3; i++)
            m_pit->getCounter(i)->resetStats();
    return value;
}

// ---- Keyboard PPI ----

const EmuPropertyTable* MikroshaPpi8255Circuit::propertyTable() const
{
    using P = EmuProperties<MikroshaPpi8255Circuit>;
    static const EmuPropertyTable table(RkPpi8255Circuit::propertyTable(), {
        P::link("pit", &MikroshaPpi8255Circuit::m_pit, "Pit8253"),
        P::link("pitSoundSource", &MikroshaPpi8255Circuit::m_pitSoundSource, "MikroshaPit8253SoundSource"),
    });
    return &table;
}

// The rows are selected through port B and read through port A: the other way round
// from the RK-86.
int MikroshaPpi8255Circuit::getPortA()
{
    return RkPpi8255Circuit::getPortB();
}

int MikroshaPpi8255Circuit::getPortB()
{
    return 0xFF;
}

void MikroshaPpi8255Circuit::setPortA(uint8_t value)
{
    (void)value;
}

void MikroshaPpi8255Circuit::setPortB(uint8_t value)
{
    RkPpi8255Circuit::setPortA(value);
}

void MikroshaPpi8255Circuit::setPortC(uint8_t value)
{
    setTapeOut(value);
    if (m_pit)
        m_pit->setGate(2, value & 0x04);
    if (m_pitSoundSource)
        m_pitSoundSource->setGate(value & 0x02);
}

// ---- Second PPI ----

const EmuPropertyTable* MikroshaPpi2Circuit::propertyTable() const
{
    using P = EmuProperties<MikroshaPpi2Circuit>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("crtRenderer", &MikroshaPpi2Circuit::m_crtRenderer, "Crt8275Renderer"),
    });
    return &table;
}

void MikroshaPpi2Circuit::setPortB(uint8_t value)
{
    if (m_crtRenderer)
        m_crtRenderer->setFontSelect(value & 0x80 ? 1 : 0);
}

// ---- Host layout ----

EmuKey KristaKbdLayout::translateKey(PalKeyCode code)
{
    switch (code) {
    case PalKeyCode::F1: return EmuKey::None;
    case PalKeyCode::F2: return EmuKey::F1;
    case PalKeyCode::F3: return EmuKey::F2;
    case PalKeyCode::F4: return EmuKey::F3;
    case PalKeyCode::F5: return EmuKey::F4;
    case PalKeyCode::F6: return EmuKey::F5;
    default: return RkKbdLayout::translateKey(code);
    }
}
