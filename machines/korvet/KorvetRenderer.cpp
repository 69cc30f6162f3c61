// Korvet video: the three graphics planes behind the colour register, the text layer
// that forms the fourth colour bit, the colour look-up table, and the raster that takes
// each line as it passes (312 lines of 64 us, the picture on lines 40-295) and makes the
// pixels only when a frame is taken. The text layer is also read back as Unicode.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/Platform.h"
#include "host/Pal.h"
#include "machines/korvet/Korvet.h"

namespace {

// bit 0 blue, bit 1 green, bit 2 red, bit 3 bright.
const uint32_t c_colorPalette[16] = {0x000000, 0x0000C0, 0x00C000, 0x00C0C0, 0xC00000, 0xC000C0, 0xC0C000, 0xC0C0C0,
                                     0x404040, 0x4040FF, 0x40FF40, 0x40FFFF, 0xFF4040, 0xFF40FF, 0xFFFF40, 0xFFFFFF};
// The same sixteen indices as in the colour palette, as a grey ramp that rises with the index. The
// bright bit therefore outweighs the other three together: index 7 is 0x767676 and index 8 is
// 0x898989.
const uint32_t c_greyPalette[16] = {0x000000, 0x111111, 0x222222, 0x333333, 0x424242, 0x545454, 0x656565, 0x767676,
                                    0x898989, 0x9A9A9A, 0xABABAB, 0xBDBDBD, 0xCCCCCC, 0xDDDDDD, 0xEEEEEE, 0xFFFFFF};

} // namespace

// ---- Graphics and text memories ----

KorvetGraphicsAdapter::KorvetGraphicsAdapter()
{
    // Each plane holds four pages of 0x4000 bytes, zeroed by the trailing parentheses.
    for (auto& plane : m_planes)
        plane = new uint8_t[0x10000]();
    std::fill(std::begin(m_rowVersions), std::end(m_rowVersions), m_writeCount);
}

KorvetGraphicsAdapter::~KorvetGraphicsAdapter()
{
    for (auto& plane : m_planes)
        delete[] plane;
}

void KorvetGraphicsAdapter::writeByte(int addr, uint8_t value)
{
    // The page is added above the 14 low address bits: page 2 with address 0x0010 gives 0x8010.
    // With pages 0-3 the offset stays inside the 64 KB plane.
    unsigned offset = unsigned(m_cpuPage) * 0x4000 + (unsigned(addr) & 0x3FFF);
    // Each write gives its row a new, larger number, even if the planes end up unchanged.
    // KorvetRenderer::renderLine compares these numbers to decide whether its copy of the row is
    // still good, so any new way of changing the planes has to do the same.
    m_rowVersions[offset / c_rowBytes] = ++m_writeCount;
    if (m_colorReg & 0x80) {
        // Colour write: the set bits of the value take the colour of register bits 3-1.
        for (int k = 0; k < 3; k++) {
            // Register 0x8A has bits 3-1 equal to 101, so planes 0 and 2 are set and plane 1 is
            // cleared: the pixels marked in value get colour 5. Pixels whose bit in value is 0
            // keep their colour.
            if (m_colorReg & (2 << k))
                m_planes[k][offset] |= value;
            else
                m_planes[k][offset] &= uint8_t(~value);
        }
    } else {
        // Plane write: unprotected planes get the value's bits set or cleared by bit 0.
        for (int k = 0; k < 3; k++) {
            // In this mode a set bit protects its plane. Register 0x0D protects planes 1 and 2
            // and, with bit 0 set, switches on the marked pixels of plane 0.
            if (m_colorReg & (2 << k))
                continue;
            if (m_colorReg & 1)
                m_planes[k][offset] |= value;
            else
                m_planes[k][offset] &= uint8_t(~value);
        }
    }
}

// With bit 7 set, each plane is XORed so that a matching bit becomes 0, and the OR keeps a 1 for
// any mismatch: register 0xD0 gives 0 bits just where the pixel has colour 5. With bit 7 clear the
// planes named by bits 6-4 are ORed, and none named reads as 0.
uint8_t KorvetGraphicsAdapter::readByte(int addr)
{
    unsigned offset = unsigned(m_cpuPage) * 0x4000 + (unsigned(addr) & 0x3FFF);
    uint8_t res = 0;
    if (m_colorReg & 0x80) {
        // Colour compare: 0 where the pixel has the colour of register bits 6-4.
        for (int k = 0; k < 3; k++)
            res |= uint8_t(m_planes[k][offset] ^ (m_colorReg & (0x10 << k) ? 0xFF : 0x00));
    } else {
        for (int k = 0; k < 3; k++)
            if (m_colorReg & (0x10 << k))
                res |= m_planes[k][offset];
    }
    return res;
}

void KorvetTextAdapter::writeByte(int addr, uint8_t value)
{
    // The 1024 cells form 16 rows of 64, so cell 200 lies in row 3. Higher address bits are
    // ignored and the cells repeat through the window.
    int cell = addr & 0x3FF;
    m_rowVersions[cell / 64] = ++m_writeCount;
    m_chars[cell] = value;
    // The attribute byte is later XORed with the glyph row, so 0xFF shows the character inverted
    // and 0x00 plain. Mode 0 leaves the cell's old attribute, and mode 3 stores the one latched by
    // the last read.
    switch (m_attrMode) {
    case 1: m_attrs[cell] = 0xFF; break;
    case 2: m_attrs[cell] = 0x00; break;
    case 3: m_attrs[cell] = m_attrLatch; break;
    default: break;
    }
}

uint8_t KorvetTextAdapter::readByte(int addr)
{
    int cell = addr & 0x3FF;
    // In mode 3 a read also latches the attribute, so a read followed by a write elsewhere copies
    // a character together with its attribute, as scrolling needs.
    if (m_attrMode == 3)
        m_attrLatch = m_attrs[cell];
    return m_chars[cell];
}

const EmuPropertyTable* KorvetColorRegister::propertyTable() const
{
    using P = EmuProperties<KorvetColorRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("graphicsAdapter", &KorvetColorRegister::m_adapter, "KorvetGraphicsAdapter"),
    });
    return &table;
}

void KorvetColorRegister::writeByte(int addr, uint8_t value)
{
    (void)addr;
    if (m_adapter)
        m_adapter->setColorReg(value);
}

const EmuPropertyTable* KorvetLutRegister::propertyTable() const
{
    using P = EmuProperties<KorvetLutRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("crtRenderer", &KorvetLutRegister::m_renderer, "KorvetRenderer"),
    });
    return &table;
}

void KorvetLutRegister::writeByte(int addr, uint8_t value)
{
    (void)addr;
    if (m_renderer)
        m_renderer->setLut(value & 0x0F, value >> 4);
}

// ---- Renderer ----

KorvetRenderer::KorvetRenderer()
{
    // One capture is filled line by line while the other holds the last finished frame for
    // buildFrame; m_curCapture names the one being filled.
    m_captures = new FrameCapture[2];
    // The base class is named because the prepareFrame without arguments in this class hides the
    // one that takes a size.
    CrtRenderer::prepareFrame(512, 256);
    m_frame.aspectRatio = 81.0 / 110.0;
    m_prevFrame = m_frame;
}

KorvetRenderer::~KorvetRenderer()
{
    delete[] m_captures;
    delete[] m_font;
}

bool KorvetRenderer::setFontFile(const std::string& fileName)
{
    // The file is read into a buffer of its own, so a failed load leaves the font in use
    // untouched. The 8192 bytes are two sets of 256 glyphs, 16 bytes each.
    auto* font = new uint8_t[8192];
    int size = palReadFromFile(fileName, 0, 8192, font, true);
    if (size != 8192) {
        // A font that is missing or short is refused rather than read past its end; the
        // graphics still show, and the user is told where the program looked.
        std::string fullName = palMakeFullFileName(fileName);
        emuLog << "Korvet font " << (size > 0 ? "too short: " : "not found: ") << fullName << "\n";
        noteMissingFile(fullName, 8192, size > 0 ? size : -1);
        delete[] font;
        return false;
    }
    delete[] m_font;
    m_font = font;
    // The captured lines hold glyph pixels made with the old font, and no version number changes
    // with the font.
    forgetTakenLines();
    return true;
}

// Makes renderLine take every line again in both captures. It is needed whenever something changes
// that the comparison there does not cover.
void KorvetRenderer::forgetTakenLines()
{
    for (int i = 0; i < 2; i++)
        for (LineCapture& cap : m_captures[i].lines)
            cap.isTaken = false;
}

const EmuPropertyTable* KorvetRenderer::propertyTable() const
{
    using P = EmuProperties<KorvetRenderer>;
    static const EmuPropertyTable table(CrtRenderer::propertyTable(), {
        // A missing font is told in the missing-files message, not as a configuration error.
        P::text("font", &KorvetRenderer::setFontFile, nullptr),
        // Lines kept from the adapters before show nothing of the new ones.
        P::custom(
            "textAdapter",
            [](KorvetRenderer& renderer, const EmuValuesList& values) {
                // Each adapter counts its own writes, so a new one could show the same version
                // number as the old one with different contents.
                renderer.forgetTakenLines();
                return setLinkProperty(values, renderer.m_text, "KorvetTextAdapter");
            },
            nullptr),
        P::custom(
            "graphicsAdapter",
            [](KorvetRenderer& renderer, const EmuValuesList& values) {
                renderer.forgetTakenLines();
                return setLinkProperty(values, renderer.m_graphics, "KorvetGraphicsAdapter");
            },
            nullptr),
        P::yesNo("visibleArea", &KorvetRenderer::m_visibleArea),
        P::words<bool>("colorMode", {{"color", true}, {"mono", false}}, &KorvetRenderer::setColorMode,
                       &KorvetRenderer::m_colorMode),
        P::custom("crtMode", nullptr, [](KorvetRenderer&) { return "512\xC3\x97" "256@50.08Hz"; }),
    });
    return &table;
}

std::string KorvetRenderer::getDebugInfo()
{
    return "CRT:\nL: " + std::to_string(m_line) + "\n";
}

void KorvetRenderer::operate()
{
    renderLine(m_line);
    if (m_line == 311) {
        m_line = 0;
        renderFrame();
        requestScreenUpdate();
    } else
        m_line++;
    // The core is looked up on the first line that needs it and then kept. If the platform's core
    // is of another type the cast gives null, and the raster runs without signals.
    if (!m_core && m_platform)
        m_core = dynamic_cast<KorvetCore*>(m_platform->getCore());
    if (KorvetCore* core = m_core) {
        if (m_line == 297)
            core->int4(false);
        else if (m_line == 296) {
            core->vrtc(true);
            core->int4(true);
        } else if (m_line == 39)
            core->vrtc(false);
        core->hrtc(true, 0);
        core->hrtc(false, 0);
    }
    // 640 ticks of a 10 MHz clock a line.
    m_curClock += uint64_t(masterFrequency()) * 640 / 10000000;
}

namespace {

// The four pixels of a nibble (bit 3 leftmost) each made two wide.
struct DoubledNibbles {
    uint8_t bytes[16];
    // The table is worked out at compile time. For 1010 bits 3 and 1 become the pairs 0xC0 and
    // 0x0C, giving 0xCC.
    constexpr DoubledNibbles() : bytes()
    {
        for (int n = 0; n < 16; n++)
            for (int b = 0; b < 4; b++)
                if (n & (0x08 >> b))
                    bytes[n] = uint8_t(bytes[n] | (0xC0 >> (2 * b)));
    }
};
constexpr DoubledNibbles c_doubledNibbles;
const uint8_t* const c_doubledNibble = c_doubledNibbles.bytes;

} // namespace

void KorvetRenderer::renderLine(int line)
{
    // The captured range is 288 lines, kept at index line - 23; the rest of the raster is not
    // shown even with the border.
    if (line < 23 || line > 310)
        return;
    LineCapture& cap = m_captures[m_curCapture].lines[line - 23];
    cap.picture = line >= 40 && line <= 295;
    // The look-up table is copied for every captured line, even one whose pixels are kept. A
    // colour change in the middle of a frame therefore shows from the right line down, and the
    // test below can leave the table out.
    memcpy(cap.lut, m_lut, sizeof cap.lut);
    if (!cap.picture)
        return;
    int p = line - 40;
    int s = p & 15;
    unsigned offset = unsigned(m_displayPage) * 0x4000 + unsigned(p) * 64;
    // The line as this capture took it a frame pair ago, where nothing it shows has changed.
    bool canKeep = m_graphics && m_text && m_font;
    if (canKeep) {
        uint64_t graphicsVersion = m_graphics->getRowVersion(offset), textVersion = m_text->getRowVersion(p / 16);
        // Everything that shapes the captured bytes has to be compared here: both row versions,
        // the page, the character set and the column mode. A new input to the copying below needs
        // a field here too, or old lines would stay on the screen.
        if (cap.isTaken && cap.graphicsVersion == graphicsVersion && cap.textVersion == textVersion &&
            cap.displayPage == m_displayPage && cap.charSet == m_charSet && cap.is32Columns == m_32Columns)
            return;
        cap.graphicsVersion = graphicsVersion;
        cap.textVersion = textVersion;
        cap.displayPage = m_displayPage;
        cap.charSet = m_charSet;
        cap.is32Columns = m_32Columns;
    }
    // A line taken without an adapter or the font is never kept, so it is made again once they are
    // all there.
    cap.isTaken = canKeep;
    for (int k = 0; k < 3; k++) {
        if (m_graphics)
            memcpy(cap.planes[k], m_graphics->plane(k) + offset, 64);
        else
            memset(cap.planes[k], 0, 64);
    }
    // A missing font or text layer shows no characters.
    if (!m_text || !m_font) {
        memset(cap.glyphs, 0, 64);
        return;
    }
    // Points at scan line s of glyph 0 in the chosen set, so stepping by 16 moves from glyph to
    // glyph. Character 0x41 of set 1 at s = 5 is byte 4096 + 1040 + 5 = 5141.
    const uint8_t* font = m_font + m_charSet * 4096 + s;
    const uint8_t* chars = m_text->chars() + (p / 16) * 64;
    const uint8_t* attrs = m_text->attrs() + (p / 16) * 64;
    if (!m_32Columns) {
        for (int col = 0; col < 64; col++)
            cap.glyphs[col] = uint8_t(font[chars[col] * 16] ^ attrs[col]);
        return;
    }
    // 32 columns: each glyph row twice as wide, its left half in the even cell, its right
    // half in the odd one, every pixel doubled.
    for (int col = 0; col < 64; col += 2) {
        // Only the even cells are read in this mode. A row of 0xA5 becomes 0xCC in the even cell
        // and 0x33 in the odd one.
        uint8_t g = uint8_t(font[chars[col] * 16] ^ attrs[col]);
        cap.glyphs[col] = c_doubledNibble[g >> 4];
        cap.glyphs[col + 1] = c_doubledNibble[g & 0x0F];
    }
}

void KorvetRenderer::prepareFrame()
{
    if (m_visibleArea) {
        m_frame.width = c_bufWidth;
        m_frame.height = c_bufHeight;
        m_frame.aspectRatio = 384.0 / 521.0;
    } else {
        m_frame.width = 512;
        m_frame.height = 256;
        m_frame.aspectRatio = 81.0 / 110.0;
    }
}

// Closes the capture without drawing. The display settings are stored with it, so a later build
// uses those of its own frame, and the captures change places. If a second frame closes before the
// first is taken, the newer one is drawn. While emulation is held only a forced update goes
// through, and it is drawn at once.
void KorvetRenderer::renderFrame()
{
    bool isHeld = isEmulationHeld();
    if (isHeld && !m_isForcedUpdate)
        return;
    FrameCapture& frame = m_captures[m_curCapture];
    frame.visibleArea = m_visibleArea;
    frame.colorMode = m_colorMode;
    m_isFramePending = true;
    m_curCapture ^= 1;
    if (isHeld)
        buildFrame();
}

void KorvetRenderer::buildFrame()
{
    m_isFramePending = false;
    // renderFrame has already switched m_curCapture, so the finished frame is the other one.
    const FrameCapture& frame = m_captures[m_curCapture ^ 1];
    const uint32_t* pal = frame.colorMode ? c_colorPalette : c_greyPalette;
    int width = frame.visibleArea ? c_bufWidth : 512;
    int height = frame.visibleArea ? c_bufHeight : 256;
    // The swap comes before prepareFrame, so that the pixel pointer belongs to the buffer that is
    // current after it.
    swapBuffers();
    uint32_t* pixels = CrtRenderer::prepareFrame(width, height);
    m_frame.aspectRatio = frame.visibleArea ? 384.0 / 521.0 : 81.0 / 110.0;
    for (int i = 0; i < c_bufHeight; i++) {
        const LineCapture& cap = frame.lines[i];
        uint32_t* out;
        if (frame.visibleArea) {
            out = pixels + size_t(i) * width;
            // The border takes entry 0 of the line's own look-up table, so border colour changes
            // during a frame show as stripes.
            uint32_t border = pal[cap.lut[0]];
            if (!cap.picture) {
                for (int x = 0; x < c_bufWidth; x++)
                    out[x] = border;
                continue;
            }
            // Four border pixels stand left of the 512 picture pixels, and what follows from 516
            // on is the right border.
            for (int x = 0; x < 4; x++)
                out[x] = border;
            for (int x = 516; x < c_bufWidth; x++)
                out[x] = border;
            out += 4;
        } else {
            if (!cap.picture || i + 23 < 40)
                continue;
            out = pixels + size_t(i + 23 - 40) * width;
        }
        uint32_t colors[16];
        // Table and palette are joined once per line, so each of the 512 pixels costs a single
        // look-up.
        for (int k = 0; k < 16; k++)
            colors[k] = pal[cap.lut[k]];
        for (int col = 0; col < 64; col++) {
            uint8_t p0 = cap.planes[0][col], p1 = cap.planes[1][col], p2 = cap.planes[2][col], g = cap.glyphs[col];
            for (int b = 0; b < 8; b++) {
                int bit = 7 - b;
                // Bit 7 is the leftmost pixel. Planes 0 and 2 set, plane 1 clear and the glyph bit
                // set give 1 + 4 + 8 = 13, the index into the line's colours.
                int index = ((p0 >> bit) & 1) | (((p1 >> bit) & 1) << 1) | (((p2 >> bit) & 1) << 2) |
                            (((g >> bit) & 1) << 3);
                out[col * 8 + b] = colors[index];
            }
        }
    }
}

// A finished frame is turned into pixels here, on demand, and at most once, since buildFrame
// clears the pending flag.
EmuPixelData KorvetRenderer::getPixelData()
{
    if (m_isFramePending)
        buildFrame();
    return CrtRenderer::getPixelData();
}

namespace {

// Box drawing and blocks of code page 866, positions B0-DF.
const uint16_t c_cp866Boxes[48] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
// KOI8-R C0-FF.
const uint16_t c_koi8Letters[64] = {
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433, 0x0445, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432, 0x044C, 0x044B,
    0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A, 0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424,
    0x0413, 0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x042F, 0x0420, 0x0421,
    0x0422, 0x0423, 0x0416, 0x0412, 0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A};
const uint16_t c_lowCodes[32] = {0x20,   0x263A, 0x263B, 0x2588, 0x2588, 0x2588, 0x2588, 0x2588,
                                 0x25D8, 0x2588, 'P',    'p',    'L',    'l',    0x266B, 0x263C,
                                 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25A0, 0x21A8,
                                 0x2191, 0x2193, 0x2192, 0x2190, 0x20,   0x20,   0x20,   0x20};
const uint16_t c_set1Tail[16] = {0x2261, 0x0451, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
                                 0x00B0, 0x2022, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x20};

// Takes codes 0-255. Both sets share the first 128; above them set 0 has dots up to 191 and then
// KOI8 letters. The other set has boxes at 128-175, except 161, then the Cyrillic letters in
// Unicode order, so 176 is 0x0410 and 239 is 0x044F, and last the 16 signs of c_set1Tail.
unsigned korvetUnicode(int set, int code)
{
    if (code < 32)
        return c_lowCodes[code];
    if (code < 128)
        return unsigned(code);
    if (set == 0)
        return code < 192 ? 0x00B7 : c_koi8Letters[code - 192];
    if (code < 176)
        return code == 161 ? 0x0401 : c_cp866Boxes[code - 128];
    if (code < 240)
        return 0x0410 + unsigned(code - 176);
    return c_set1Tail[code - 240];
}

} // namespace

// Reads the text memory as it is now, not the captured lines, and ignores the attributes. Returns
// null without a text adapter.
const char* KorvetRenderer::getTextScreen()
{
    if (!m_text)
        return nullptr;
    int width = m_32Columns ? 32 : 64;
    wchar_t* cells = new wchar_t[size_t(width) * 16];
    for (int row = 0; row < 16; row++)
        for (int col = 0; col < width; col++) {
            // In 32 columns only even cells are shown, so row 2, column 5 is cell 128 + 10 = 138.
            int cell = row * 64 + (m_32Columns ? col * 2 : col);
            cells[row * width + col] = wchar_t(korvetUnicode(m_charSet, m_text->chars()[cell]));
        }
    return generateTextScreen(cells, width, 16);
}
