/*
 * Models a machine whose memory layout is looked up in a decoder PROM and whose text picture can
 * carry a colour layer on top. Registers written by the program steer it: one picks the memory map
 * and so rebuilds the address ranges, others page the modules, choose the floppy drive and head,
 * or show the colour layer. The 8275's retrace callbacks drive the core, which raises RST 6,
 * renders the frame and clocks the beeper. The keyboard port opens and closes the beeper through
 * the core. The refresh device runs on its own clock and takes bus cycles through the DMA
 * controller.
 */
#include "machines/rk/Partner.h"

#include "core/EmuWindow.h"
#include "core/Memory.h"
#include "devices/video/Crt8275.h"
#include "core/Cpu.h"
#include "devices/io/Dma8257.h"
#include "devices/sound/SoundSource.h"
#include "devices/storage/Fdc1793.h"
#include "host/Pal.h"

// ---- Memory map ----

int PartnerAddrSpace::decodeBlock(uint8_t promByte)
{
    // Bit 0 low selects the RAM; otherwise the lowest low output among bits 1-7 is the
    // chip select, except that output 5 means block 6 while output 6 is low too.
    if (!(promByte & 1))
        return 0;
    // The scan stops at the first 0 bit. 0xFD gives block 1 and 0x9F, with outputs 5 and 6 both
    // low, gives 6, while 0xDF gives 5. For 0xFF no output is low, so p runs on to 8, the last
    // slot.
    int p = 1;
    while (p < 8 && (promByte & (1 << p)))
        ++p;
    if (p == 5)
        return (promByte & 0x40) ? 5 : 6;
    return p;
}

PartnerAddrSpace::PartnerAddrSpace(const std::string& promFileName) : AddrSpace(0xFF)
{
    // Each slot starts at the empty device, so mapWindows has a valid pointer for a slot that the
    // configuration does not fill.
    m_emptyBlock = new NullSpace(0xFF);
    for (AddressableDevice*& block : m_blocks)
        block = m_emptyBlock;
    int size = 0;
    uint8_t* prom = palReadFile(promFileName, size, true);
    // The map needs 16 selector values times 32 windows of one byte each; a file of another length
    // is refused whole instead of being used in part.
    if (prom && size == 512) {
        for (int i = 0; i < 512; i++)
            m_map[i] = uint8_t(decodeBlock(prom[i]));
    } else {
        // Without its decoder the machine has no memory at all: every window is empty,
        // and the user is told where the program looked.
        std::string fullName = palMakeFullFileName(promFileName);
        emuLog << "Memory-map PROM " << (prom ? "not 512 bytes long: " : "not found: ") << fullName << "\n";
        noteMissingFile(fullName, 512, prom ? size : -1);
        for (uint8_t& block : m_map)
            block = BLOCKS - 1;
    }
    // prom may be null here, which delete[] accepts.
    delete[] prom;
    mapWindows();
}

void PartnerAddrSpace::setSelector(int selector)
{
    // Masking keeps the index in mapWindows inside the table: the largest is 15 * 32 + 31 = 511.
    selector &= 0x0F;
    // The ranges already match this selector, so the rebuild can be spared.
    if (selector == m_selector)
        return;
    m_selector = selector;
    mapWindows();
}

void PartnerAddrSpace::mapWindows()
{
    // One range a run of 2 KiB windows with the same block; every block sees the whole
    // address.
    clearRanges();
    const uint8_t* windows = m_map + m_selector * 32;
    // Starts at the first window not yet mapped; last then moves on as long as the next window has
    // the same block. The test of last + 1 against 32 comes first, so the scan does not run into
    // the next selector's windows.
    for (int first = 0; first < 32;) {
        int last = first;
        while (last + 1 < 32 && windows[last + 1] == windows[first])
            ++last;
        // If windows 4 to 7 share a block, they become the one range 0x2000 to 0x3FFF.
        addRange(first * 0x800, last * 0x800 + 0x7FF, m_blocks[windows[first]], first * 0x800);
        first = last + 1;
    }
}

PartnerAddrSpace::~PartnerAddrSpace()
{
    // Of the devices in the slots only the empty one belongs to this object; those set through
    // memBlock are merely referenced.
    delete m_emptyBlock;
}

EmuObject* PartnerAddrSpace::create(const EmuValuesList& parameters)
{
    // The first parameter has to be present: it is the name of the PROM file.
    return new PartnerAddrSpace(parameters[0].asString());
}

bool PartnerAddrSpace::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    // The ranges come from the PROM alone: the plain space's range properties are not
    // offered.
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    // Takes a slot number from 0 to 8 and a device name. Both are checked before the slot is
    // touched, so a rejected value leaves the map as it was.
    if (propertyName == "memBlock") {
        if (!values[0].isInt() || values[0].asInt() < 0 || values[0].asInt() >= BLOCKS)
            return false;
        AddressableDevice* device = findObjectOfClass<AddressableDevice>(values[1].asString(), "AddressableDevice");
        if (!device)
            return false;
        m_blocks[values[0].asInt()] = device;
        // The ranges were built with the slot's former device, so they have to be made again.
        mapWindows();
        return true;
    }
    return false;
}

const EmuPropertyTable* PartnerAddrSpaceSelector::propertyTable() const
{
    using P = EmuProperties<PartnerAddrSpaceSelector>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("addrSpace", &PartnerAddrSpaceSelector::m_addrSpace, "PartnerAddrSpace"),
    });
    return &table;
}

void PartnerAddrSpaceSelector::writeByte(int addr, uint8_t value)
{
    (void)addr;
    // The upper four bits are the selector: 0x30 picks map 3.
    if (m_addrSpace)
        m_addrSpace->setSelector(value >> 4);
}

// ---- Modules ----

const EmuPropertyTable* PartnerModuleSelector::propertyTable() const
{
    using P = EmuProperties<PartnerModuleSelector>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::custom(
            "mappers",
            [](PartnerModuleSelector& selector, const EmuValuesList& values) {
                // The three names are resolved into a local array first, so that a name that
                // cannot be found leaves the former mappers in place and not a mixture of old and
                // new.
                AddrSpaceMapper* mappers[3];
                for (int i = 0; i < 3; i++) {
                    mappers[i] = findObjectOfClass<AddrSpaceMapper>(values[i].asString(), "AddrSpaceMapper");
                    if (!mappers[i])
                        return false;
                }
                for (int i = 0; i < 3; i++)
                    selector.m_mappers[i] = mappers[i];
                return true;
            },
            nullptr),
    });
    return &table;
}

int PartnerModuleSelector::pageOf(uint8_t value)
{
    // The lowest clear bit wins: 0x0D gives page 1, 0x0C gives page 0 and 0x0F gives page 5. Bits
    // 4 to 7 are ignored.
    for (int bit = 0; bit < 4; bit++)
        if (!(value & (1 << bit)))
            return bit;
    return 5;
}

void PartnerModuleSelector::writeByte(int addr, uint8_t value)
{
    (void)addr;
    int page = pageOf(value);
    // The same page number goes to the three mappers, so they switch together; a slot still null
    // is passed over.
    for (AddrSpaceMapper* mapper : m_mappers)
        if (mapper)
            mapper->setCurPage(page);
}

void PartnerMcpgSelector::writeByte(int addr, uint8_t value)
{
    (void)addr;
    // The bit is active low: writing 0x00 shows the card's picture and 0x80 hides it.
    m_isShown = !(value & 0x80);
}

const EmuPropertyTable* PartnerFddControlRegister::propertyTable() const
{
    using P = EmuProperties<PartnerFddControlRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("fdc", &PartnerFddControlRegister::m_fdc, "Fdc1793"),
    });
    return &table;
}

void PartnerFddControlRegister::writeByte(int addr, uint8_t value)
{
    (void)addr;
    if (!m_fdc)
        return;
    // Bit 3 is the drive and bit 7 the head, so 0x88 means drive 1, head 1.
    m_fdc->setDrive((value >> 3) & 1);
    m_fdc->setHead((value >> 7) & 1);
}

// ---- Core ----

void PartnerCore::reset()
{
    // An interrupt left over from before the reset must not be delivered after it. The beeper's
    // gate and phase are not changed here.
    m_isIntPending = false;
}

const EmuPropertyTable* PartnerCore::propertyTable() const
{
    using P = EmuProperties<PartnerCore>;
    static const EmuPropertyTable table(PlatformCore::propertyTable(), {
        P::link("cpu", &PartnerCore::m_cpu, "Cpu8080Compatible"),
        P::link("crt", &PartnerCore::m_crt, "Crt8275"),
        P::link("crtRenderer", &PartnerCore::m_crtRenderer, "Crt8275Renderer"),
        P::link("mcpgCrtRenderer", &PartnerCore::m_mcpgRenderer, "Crt8275Renderer"),
        P::link("mcpgSelector", &PartnerCore::m_mcpgSelector, "PartnerMcpgSelector"),
        P::link("beepSoundSource", &PartnerCore::m_beepSoundSource, "GeneralSoundSource"),
    });
    return &table;
}

void PartnerCore::setBeeper(bool level)
{
    if (m_beepSoundSource)
        m_beepSoundSource->setValue(level ? 1 : 0);
}

void PartnerCore::hrtc(bool isActive, int line)
{
    if (isActive)
        return;
    // The beeper is clocked by bit 2 of the 8275's line counter.
    m_isLinePhaseLow = !(line & 4);
    setBeeper(!(line & 4) && m_isBeepEnabled);
}

void PartnerCore::setBeepGate(bool gate)
{
    bool wasEnabled = m_isBeepEnabled;
    // The gate is inverted: 1 is silence. usesHrtc reports this flag, so opening the beeper also
    // asks for line ends again.
    m_isBeepEnabled = !gate;
    // The phase can be stale only after a silent stretch, so it is refreshed on the change from
    // muted to sounding and not on each write to the port.
    if (m_isBeepEnabled && !wasEnabled && m_crt) {
        // Silent, the raster may have stepped by rows and told no line ends: the line
        // counter as it stands now.
        m_crt->leaveRowStep();
        int line = m_crt->getLastHrtcEndLine();
        // A negative number means that there is no line to go by; the last known phase then stays.
        if (line >= 0)
            m_isLinePhaseLow = !(line & 4);
    }
    // Sets the level at once instead of waiting for the next line end; when muted this forces it
    // to 0.
    setBeeper(m_isBeepEnabled && m_isLinePhaseLow);
}

void PartnerCore::vrtc(bool isActive)
{
    if (!isActive)
        return;
    // The request is noted before INTE is looked at. If interrupts are off it stays for inte() to
    // deliver, and since it is a flag and not a count, several frames missed in a row lead to one
    // interrupt.
    m_isIntPending = true;
    if (m_cpu && m_cpu->getInte()) {
        m_isIntPending = false;
        m_cpu->intRst(6);
    }
    if (m_crtRenderer)
        m_crtRenderer->renderFrame();
    // The card's picture is rendered only while it is shown; draw() tests the same conditions
    // before it lays the picture over the text.
    if (m_mcpgRenderer && m_mcpgSelector && m_mcpgSelector->isShown())
        m_mcpgRenderer->renderFrame();
    requestScreenUpdate();
}

void PartnerCore::inte(bool isActive)
{
    // A frame interrupt that came while interrupts were off is taken once they are on.
    if (isActive && m_isIntPending && m_cpu && m_cpu->getInte()) {
        // Cleared as the interrupt is issued, so that the next time interrupts are enabled the
        // same frame does not cause a second RST 6.
        m_isIntPending = false;
        m_cpu->intRst(6);
    }
}

void PartnerCore::draw()
{
    if (!m_window || !m_crtRenderer)
        return;
    // The text goes first because the card's picture is laid over it, and its pixels of value 0
    // let the text show through.
    m_window->drawFrame(m_crtRenderer->getPixelData());
    if (m_mcpgRenderer && m_mcpgSelector && m_mcpgSelector->isShown())
        m_window->drawOverlay(m_mcpgRenderer->getPixelData());
    m_window->endDraw();
}

// ---- Text renderer ----

namespace {

// The Partner's own character set: fonts 0 and 1 hold an IBM-like code page (ASCII, box
// drawing and Cyrillic).
struct PartnerTable {
    // The five parts below fill the table without a gap: 32 + 96 + 48 + 64 + 16 = 256 codes. The
    // first 128 entries serve font 0 and the rest font 1.
    uint32_t codes[256];
    PartnerTable()
    {
        const uint32_t low[32] = {
            0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
            0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
            0x25A0, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
        };
        const uint32_t boxes[48] = {
            0x2567, 0x2568, 0x2564, 0x2561, 0x2562, 0x2556, 0x2555, 0x2565, 0x2559, 0x2558, 0x2552, 0x255C,
            0x255B, 0x255E, 0x255F, 0x2553, 0x2554, 0x2557, 0x255D, 0x255A, 0x2550, 0x2551, 0x2566, 0x2563,
            0x2569, 0x2560, 0x256C, 0x2591, 0x2592, 0x2593, 0x256B, 0x256A, 0x250C, 0x2510, 0x2518, 0x2514,
            0x2500, 0x2502, 0x252C, 0x2524, 0x2534, 0x251C, 0x253C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        };
        const uint32_t high[16] = {
            0x0401, 0x0451, 0x256D, 0x256E, 0x256F, 0x2570, 0x2192, 0x2190,
            0x2191, 0x2193, 0x00F7, 0x00B1, 0x2116, 0x00A4, 0x25A0, 0x0020,
        };
        for (int i = 0; i < 32; i++)
            codes[i] = low[i];
        for (int i = 0x20; i < 0x80; i++)
            codes[i] = uint32_t(i);
        for (int i = 0; i < 48; i++)
            codes[128 + i] = boxes[i];
        // The Cyrillic letters from U+0410 to U+044F are contiguous in Unicode, so entries 176 to
        // 239 are computed and not listed.
        for (int i = 0; i < 64; i++)
            codes[176 + i] = 0x0410 + uint32_t(i);
        for (int i = 0; i < 16; i++)
            codes[240 + i] = high[i];
    }
};

const PartnerTable PARTNER_TABLE;

int fontOf(bool gpa0, bool gpa1, bool hglt)
{
    // Combines the attribute outputs into a font number from 0 to 7: GPA0 counts 1, GPA1 2 and
    // HGLT 4. GPA0 and GPA1 together give font 3.
    return (gpa0 ? 1 : 0) + (gpa1 ? 2 : 0) + (hglt ? 4 : 0);
}

} // namespace

PartnerRenderer::PartnerRenderer()
{
    fntCharHeight = 8;
    fntCharWidth = 6;
    fntLcMask = 7;
    customDraw = false;
    // The line and reverse attributes are latched one character late, the font-selecting
    // attributes are not.
    shiftLten = shiftRvv = true;
    shiftHglt = shiftGpa = false;
    useRvv = true;
}

const uint8_t* PartnerRenderer::getCurFontPtr(bool gpa0, bool gpa1, bool hglt)
{
    // No image of the Partner's own character ROM is known; users have the RK-86's, whose
    // first 1 KiB is the set the monitor writes in (font 3). A file of less than eight fonts
    // gives that first 1 KiB to every font.
    if (m_font.size() < size_t(1024))
        return nullptr;
    if (m_font.size() < size_t(8 * 1024))
        return m_font.data();
    // Each font has 128 characters of 8 bytes, so font 3 starts at byte 3072.
    return m_font.data() + fontOf(gpa0, gpa1, hglt) * 1024;
}

const uint8_t* PartnerRenderer::getAltFontPtr(bool gpa0, bool gpa1, bool hglt)
{
    // There is no sharing of one font as in getCurFontPtr: a file too short for the eight fonts
    // gives null for each of them. In a full file font 5 starts at byte 23040.
    if (m_altFont.size() < size_t(8 * 4608))
        return nullptr;
    return m_altFont.data() + fontOf(gpa0, gpa1, hglt) * 4608;
}

uint32_t PartnerRenderer::getCurFgColor(bool, bool, bool)
{
    return 0xC0C0C0;
}

uint32_t PartnerRenderer::getCurBgColor(bool, bool, bool)
{
    return 0x000000;
}

uint32_t PartnerRenderer::getUnicodeSymbol(uint8_t chr, bool gpa0, bool gpa1, bool hglt)
{
    // A font has 128 characters, so bit 7 of the code plays no part.
    chr &= 0x7F;
    switch (fontOf(gpa0, gpa1, hglt)) {
    case 0: return PARTNER_TABLE.codes[chr];
    case 1: return PARTNER_TABLE.codes[128 + chr];
    case 3: return defaultUnicodeTable[chr];
    // Fonts without a known Unicode mapping show a middle dot as a placeholder. Character 0 is a
    // space in the fonts of the default branch, but a dot in font 7.
    case 7: return 0x00B7;
    default: return chr ? 0x00B7 : 0x20;
    }
}

// ---- MCPG renderer ----

PartnerMcpgRenderer::PartnerMcpgRenderer()
{
    fntCharHeight = 8;
    fntCharWidth = 4;
    fntLcMask = 7;
    // The pixels come from customDrawSymbolLine, which reads the card's RAM, and not from a font
    // file.
    customDraw = true;
    shiftLten = shiftRvv = true;
    shiftHglt = shiftGpa = false;
    useRvv = true;
    m_isAltRenderAllowed = false;
}

const EmuPropertyTable* PartnerMcpgRenderer::propertyTable() const
{
    using P = EmuProperties<PartnerMcpgRenderer>;
    static const EmuPropertyTable table(Crt8275Renderer::propertyTable(), {
        P::link("ram", &PartnerMcpgRenderer::m_ram, "Ram"),
    });
    return &table;
}

uint32_t PartnerMcpgRenderer::getCurFgColor(bool, bool, bool)
{
    return 0xFFFFFF;
}

uint32_t PartnerMcpgRenderer::getCurBgColor(bool, bool, bool)
{
    return 0x000000;
}

void PartnerMcpgRenderer::customDrawSymbolLine(uint32_t* pixels, uint8_t chr, int line, bool lten, bool vsp,
                                               bool rvv, bool gpa0, bool gpa1, bool hglt)
{
    // Attribute codes GPA0 = GPA1 = 1 (HGLT 0) over ordinary characters leave the text
    // visible through the picture.
    if (gpa0 && gpa1 && !hglt && chr < 0xC0) {
        for (int i = 0; i < 4; i++)
            pixels[i] = 0x00000000;
        return;
    }
    size_t index = size_t((rvv ? 1024 : 0) + chr * 8 + (line & 7));
    // Both bytes stay 0xFF when there is no RAM or it is too small. The pixels then have code 7
    // and take the attribute colour.
    uint8_t b0 = 0xFF, b1 = 0xFF;
    if (m_ram && index + 2048 < m_ram->getSize()) {
        b0 = m_ram->getDataPtr()[index];
        b1 = m_ram->getDataPtr()[index + 2048];
    }
    // Each byte holds two pixels of three bits, the left one in bits 5 to 3; bits 7 and 6 are not
    // used. 0x0A, for example, gives codes 1 and 2.
    const int colorCodes[4] = {(b0 >> 3) & 7, b0 & 7, (b1 >> 3) & 7, b1 & 7};
    const uint32_t attrColor = (gpa0 ? 0xFF0000u : 0) | (gpa1 ? 0x00FF00u : 0) | (hglt ? 0x0000FFu : 0);
    for (int i = 0; i < 4; i++) {
        // A set bit of the code takes a component away: code 0 is white and code 6 leaves pure
        // red. Code 7 would be black and stands for the attribute colour instead. A blanked cell
        // is filled with the attribute colour unless the line attribute is on. The top byte 0xFF
        // makes the pixel opaque.
        int code = colorCodes[i];
        if ((vsp && !lten) || code == 7)
            pixels[i] = 0xFF000000u | attrColor;
        else
            pixels[i] = 0xFF000000u | ((code & 1) ? 0 : 0xFF0000u) | ((code & 2) ? 0 : 0x00FF00u) |
                        ((code & 4) ? 0 : 0x0000FFu);
    }
}

// ---- Keyboard PPI ----

const EmuPropertyTable* PartnerPpi8255Circuit::propertyTable() const
{
    using P = EmuProperties<PartnerPpi8255Circuit>;
    static const EmuPropertyTable table(RkPpi8255Circuit::propertyTable(), {
        P::custom(
            "core",
            [](PartnerPpi8255Circuit& circuit, const EmuValuesList& values) {
                // The core is needed in two places: setPortC uses the typed pointer for the beeper
                // gate, and the inherited circuit is told of the same core. An unknown name
                // changes neither.
                PartnerCore* core = findObjectOfClass<PartnerCore>(values[0].asString(), "PartnerCore");
                if (!core)
                    return false;
                circuit.m_partnerCore = core;
                circuit.attachCore(core);
                return true;
            },
            nullptr),
    });
    return &table;
}

int PartnerPpi8255Circuit::getPortC()
{
    uint8_t ctrl = m_keyboard ? m_keyboard->getCtrlKeys() : 0xFF;
    // The tape input is bit 7 here, not bit 4 as in the RK-86 circuit, which leaves bits 4 to 6
    // for the control keys. Without a keyboard those three read 1.
    return (getTapeIn() ? 0x80 : 0) | (ctrl & 0x70);
}

void PartnerPpi8255Circuit::setPortC(uint8_t value)
{
    // One write carries two signals: bit 0 goes to the tape and bit 1 to the beeper gate.
    setTapeOut(value);
    if (m_partnerCore)
        m_partnerCore->setBeepGate(value & 0x02);
}

// ---- RAM refresh ----

const EmuPropertyTable* PartnerRamUpdater::propertyTable() const
{
    using P = EmuProperties<PartnerRamUpdater>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "dma",
            [](PartnerRamUpdater& updater, const EmuValuesList& values) {
                // The 8257 has four channels; a number outside 0 to 3 would make the mode-register
                // test in operate() look at the wrong bit.
                if (!values[1].isInt() || values[1].asInt() < 0 || values[1].asInt() > 3)
                    return false;
                Dma8257* dma = findObjectOfClass<Dma8257>(values[0].asString(), "Dma8257");
                if (!dma)
                    return false;
                updater.m_dma = dma;
                updater.m_channel = int(values[1].asInt());
                return true;
            },
            nullptr),
    });
    return &table;
}

void PartnerRamUpdater::operate()
{
    // A refresh cycle moves no data: it only takes the bus.
    uint8_t value = 0;
    // The mode register has one enable bit per channel, so channel 2 is tested with mask 4. Both
    // paths move m_curClock on; without that the device would stay due at the same moment.
    if (m_dma && (m_dma->getMR() & (1 << m_channel))) {
        m_dma->dmaRequest(m_channel, value);
        m_curClock += uint64_t(m_kDiv) * 18;
        return;
    }
    // While the program keeps the channel off the cycles would do nothing: look again
    // 64 cycles on (on the same grid of 18 clocks), so the first refresh after the
    // channel is enabled may come up to 0.6 ms late.
    m_curClock += uint64_t(m_kDiv) * 18 * 64;
}
