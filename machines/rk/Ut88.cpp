/*
 * Draws the UT-88 text screen from screen memory and maps its RAM disk pages. The renderer turns
 * each screen byte into a 6 by 10 cell, with bit 7 serving as the cursor mark. For the RAM disk, a
 * write to the selector picks a page in the mapper, but the mapper uses that page only for the
 * processor's stack operations; other accesses still reach page 0. Direct page pointers are
 * therefore offered only while page 0 is selected.
 */
#include "machines/rk/Ut88.h"

#include "core/Memory.h"
#include "core/Cpu.h"

// ---- Core ----

// ---- Renderer ----

Ut88Renderer::Ut88Renderer() : RamScreenRenderer(161280)
{
    // The UT-88 shows a plain dollar sign and a middle dot at 1E.
    unicodeTable = defaultAltUnicodeTable;
    m_isAltRenderAllowed = false;
    m_frame.aspectRatio = m_prevFrame.aspectRatio = 81.0 / 88.0;
    prepareFrame(c_cols * 6, c_rows * 10);
    m_prevFrame = m_frame;
}

const EmuPropertyTable* Ut88Renderer::propertyTable() const
{
    using P = EmuProperties<Ut88Renderer>;
    static const EmuPropertyTable table(RamScreenRenderer::propertyTable(), {
        P::yesNo("visibleArea", &Ut88Renderer::m_visibleArea),
        P::custom("crtMode", nullptr, [](Ut88Renderer&) { return "64\xC3\x97" "28\xC3\x97" "10@49.60Hz"; }),
    });
    return &table;
}

void Ut88Renderer::toggleCropping()
{
    m_visibleArea = !m_visibleArea;
}

void Ut88Renderer::primaryRenderFrame()
{
    // With the visible area on, the frame is the part of the raster a monitor shows, and
    // the picture sits inside it as it does on the screen.
    int width = c_cols * 6, height = c_rows * 10, x0 = 0, y0 = 0;
    double aspect = 81.0 / 88.0;
    if (m_visibleArea) {
        width = 417;
        height = 288;
        x0 = 1;
        y0 = 3;
        // Makes the cropped frame 4:3: its 417 columns are as wide as 384 lines are high, against
        // a height of 288.
        aspect = 288.0 * 4 / 3 / 417;
    }
    uint32_t* pixels = prepareFrame(width, height);
    m_frame.aspectRatio = aspect;
    for (int row = 0; row < c_rows; row++) {
        for (int col = 0; col < c_cols; col++) {
            int chr = screenByte(row * c_cols + col) & 0x7F;
            // The cursor mark in bit 7 shows under the previous cell.
            bool cursor = col < c_cols - 1 && (screenByte(row * c_cols + col + 1) & 0x80);
            uint32_t* cell = pixels + (y0 + row * 10) * width + x0 + col * 6;
            for (int line = 0; line < 8; line++) {
                size_t index = size_t(chr * 8 + line);
                // A set bit is drawn black and a clear one light, with bit 5 leftmost. Characters
                // beyond the loaded font become solid black cells.
                uint8_t glyph = index < m_font.size() ? m_font[index] : 0xFF;
                for (int x = 0; x < 6; x++)
                    cell[line * width + x] = (glyph >> (5 - x)) & 1 ? 0x000000 : 0xC0C0C0;
            }
            if (cursor)
                for (int x = 0; x < 6; x++)
                    cell[8 * width + x] = 0xC0C0C0;
        }
    }
}

const char* Ut88Renderer::getTextScreen()
{
    wchar_t* cells = new wchar_t[c_cols * c_rows];
    for (int i = 0; i < c_cols * c_rows; i++)
        cells[i] = wchar_t(unicodeTable[screenByte(i) & 0x7F]);
    return generateTextScreen(cells, c_cols, c_rows);
}

// ---- RAM disk ----

EmuObject* Ut88AddrSpaceMapper::create(const EmuValuesList& parameters)
{
    if (!parameters[0].isInt() || parameters[0].asInt() < 0 || parameters[0].asInt() > 256)
        return nullptr;
    return new Ut88AddrSpaceMapper(int(parameters[0].asInt()));
}

const EmuPropertyTable* Ut88AddrSpaceMapper::propertyTable() const
{
    using P = EmuProperties<Ut88AddrSpaceMapper>;
    static const EmuPropertyTable table(AddrSpaceMapper::propertyTable(), {
        P::link("cpu", &Ut88AddrSpaceMapper::m_cpu, "Cpu8080Compatible"),
    });
    return &table;
}

// Page 0 may still hold the address of this object's pointers, so they are detached before the
// object goes away.
Ut88AddrSpaceMapper::~Ut88AddrSpaceMapper()
{
    AddrSpace::detachDirectPageUser(&m_normalReadPages);
}

// Detaches the old registration before clearing the pointers and attaching again. If page 0 is
// absent or not a plain address space, the pointers stay null and there is no direct access.
void Ut88AddrSpaceMapper::curPageChanged()
{
    AddrSpace::detachDirectPageUser(&m_normalReadPages);
    m_normalReadPages = nullptr;
    m_normalWritePages = nullptr;
    if (m_pageCount > 0 && AddrSpace::isPlain(m_pages[0]))
        static_cast<AddrSpace*>(m_pages[0])->attachDirectPageUser(&m_normalReadPages, &m_normalWritePages, true, this);
    directPagesMoved();
}

// Copies page 0's direct pages while it is selected. With another page selected the entries are
// null, because deviceFor() has to choose the target for each access.
void Ut88AddrSpaceMapper::directPagesMoved()
{
    bool normal = m_curPage == 0 && m_normalReadPages && m_normalWritePages;
    for (unsigned i = 0; i < c_directPageCount; i++) {
        m_directReadPages[i] = normal ? m_normalReadPages[i] : nullptr;
        m_directWritePages[i] = normal ? m_normalWritePages[i] : nullptr;
    }
}

// Sends stack operations to the selected page and the rest to page 0, so a program can run from
// normal memory while it moves data with PUSH and POP. Without a cpu link, page 0 serves
// everything.
AddressableDevice* Ut88AddrSpaceMapper::deviceFor()
{
    if (m_curPage != 0 && m_cpu && m_cpu->checkForStackOperation())
        return m_pages[m_curPage];
    return m_pageCount > 0 ? m_pages[0] : nullptr;
}

void Ut88AddrSpaceMapper::writeByte(int addr, uint8_t value)
{
    if (AddressableDevice* device = deviceFor())
        device->writeByte(addr, value);
}

uint8_t Ut88AddrSpaceMapper::readByte(int addr)
{
    AddressableDevice* device = deviceFor();
    return device ? device->readByte(addr) : 0xFF;
}

uint8_t Ut88AddrSpaceMapper::peekByte(int addr)
{
    AddressableDevice* device = deviceFor();
    return device ? device->peekByte(addr) : 0xFF;
}

const EmuPropertyTable* Ut88MemPageSelector::propertyTable() const
{
    using P = EmuProperties<Ut88MemPageSelector>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("mapper", &Ut88MemPageSelector::m_mapper, "AddrSpaceMapper"),
        P::integer(
            "pages",
            [](Ut88MemPageSelector& selector, int64_t pages) {
                selector.m_pages = pages < 0 ? 0 : pages > 8 ? 8 : int(pages);
                // One bit per page: 4 pages give the mask 0F.
                selector.m_mask = uint8_t((1u << selector.m_pages) - 1);
            },
            nullptr),
    });
    return &table;
}

void Ut88MemPageSelector::writeByte(int addr, uint8_t value)
{
    (void)addr;
    if (!m_mapper)
        return;
    // Select bits are active low, and the lowest zero bit wins. With mask 0F, FB inverts to 04 and
    // selects page 3; FF leaves no bit and selects page 0.
    uint8_t selected = uint8_t(~value & m_mask);
    int page = 0;
    if (selected)
        for (page = 1; !(selected & 1); page++)
            selected >>= 1;
    m_mapper->setCurPage(page);
}
