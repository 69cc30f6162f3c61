/*
 * Reads the text on an emulated screen by comparing its pixels with the glyphs in the machine's
 * font memory. Properties set the renderer, the font's place and bit format, and one or more
 * layouts, each tied to an exact picture size. readScreen() takes the current picture, picks the
 * layout of that size, has readGlyphs() build a map from bit patterns to codes, and passes both to
 * matchCells(). The two sides must pack a glyph line alike, leftmost dot in the highest bit, or
 * nothing matches.
 */
#include "devices/video/ScreenTextReader.h"

#include "core/EmuPixelData.h"
#include "core/CrtRenderer.h"

bool ScreenTextReader::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (EmuObject::setProperty(propertyName, values))
        return true;
    auto allInts = [&](int from, int to) {
        for (int i = from; i < to; i++)
            if (!values[i].isInt())
                return false;
        return true;
    };
    if (propertyName == "renderer") {
        m_renderer = findObjectOfClass<CrtRenderer>(values[0].asString(), "CrtRenderer");
        return m_renderer != nullptr;
    }
    if (propertyName == "font" && allInts(1, 4)) {
        m_fontMemory = findObjectOfClass<AddressableDevice>(values[0].asString(), "AddressableDevice");
        m_fontAddress = int(values[1].asInt());
        m_firstCode = int(values[2].asInt());
        m_glyphCount = int(values[3].asInt());
        return m_fontMemory && m_glyphCount > 0 && m_glyphCount <= 256;
    }
    if (propertyName == "fontAddressAt" && allInts(0, 2)) {
        m_fontPointer = int(values[0].asInt());
        m_fontPointerScale = int(values[1].asInt());
        return true;
    }
    if (propertyName == "glyph" && allInts(0, 3)) {
        int width = int(values[0].asInt()), height = int(values[1].asInt()), bit = int(values[2].asInt());
        // bit is the leftmost dot's bit number; at least width - 1 keeps the shift in readGlyphs()
        // from going negative.
        if (width < 1 || width > 8 || height < 1 || height > 32 || bit < width - 1 || bit > 7)
            return false;
        m_glyphWidth = width;
        m_glyphHeight = height;
        m_leftmostBit = bit;
        // A negative m_topBit selects one byte per line, while glyphColumns sets it to 0 or more
        // for one byte per column. The later of the two properties wins.
        m_topBit = -1;
        return true;
    }
    if (propertyName == "glyphColumns" && allInts(0, 3)) {
        int width = int(values[0].asInt()), height = int(values[1].asInt()), bit = int(values[2].asInt());
        // A column's dots all sit in one byte, so the top bit plus the height can't exceed 8.
        if (width < 1 || width > 8 || height < 1 || bit < 0 || bit + height > 8)
            return false;
        m_glyphWidth = width;
        m_glyphHeight = height;
        m_topBit = bit;
        return true;
    }
    if (propertyName == "layout" && allInts(0, 9) && (values.size() < 10 || values[9].isInt())) {
        Layout l;
        if (values.size() >= 10)
            l.pixelWidth = int(values[9].asInt());
        // The order here is the order of the property's values; the optional tenth value is the
        // pixel width.
        int* fields[] = {&l.pictureWidth, &l.pictureHeight, &l.left,       &l.top,      &l.cols,
                         &l.rows,         &l.cellWidth,     &l.cellHeight, &l.glyphLine};
        for (int i = 0; i < 9; i++)
            *fields[i] = int(values[i].asInt());
        if (l.cols < 1 || l.rows < 1 || l.cols > 256 || l.rows > 256 || l.cellWidth < 1 || l.cellHeight < 1 ||
            l.left < 0 || l.top < 0 || l.glyphLine < 0 || l.pixelWidth < 1 || l.pixelWidth > 8)
            return false;
        m_layouts.push_back(l);
        return true;
    }
    return false;
}

std::map<std::vector<uint8_t>, int> ScreenTextReader::readGlyphs()
{
    std::map<std::vector<uint8_t>, int> glyphs;
    if (!m_fontMemory)
        return glyphs;
    int address = m_fontAddress;
    // The pointer is low byte first and read on every call, so a font that moves is followed:
    // bytes C0 03 with scale 8 give 0x1E00.
    if (m_fontPointer >= 0)
        address = (m_fontMemory->readByte(m_fontPointer) | (m_fontMemory->readByte(m_fontPointer + 1) << 8)) *
                  m_fontPointerScale;
    // Brings the glyph's rightmost dot to bit 0: width 6 with leftmost bit 7 shifts by 2, and the
    // mask is 0x3F.
    int shift = m_leftmostBit + 1 - m_glyphWidth;
    uint8_t mask = uint8_t((1u << m_glyphWidth) - 1);
    int glyphBytes = m_topBit >= 0 ? m_glyphWidth : m_glyphHeight;
    for (int i = 0; i < m_glyphCount; i++) {
        int code = m_firstCode + i;
        std::vector<uint8_t> rows(static_cast<size_t>(m_glyphHeight)), inverse(static_cast<size_t>(m_glyphHeight));
        for (int line = 0; line < m_glyphHeight; line++) {
            uint8_t bits = 0;
            if (m_topBit >= 0) {
                // Gathers one dot from each column byte; the top line is at m_topBit and lower
                // lines are in higher bits.
                for (int col = 0; col < m_glyphWidth; col++) {
                    int byteAddr = (address + i * glyphBytes + col) & 0xFFFF;
                    bits = uint8_t((bits << 1) | ((m_fontMemory->readByte(byteAddr) >> (m_topBit + line)) & 1));
                }
            } else {
                int byteAddr = (address + i * glyphBytes + line) & 0xFFFF;
                bits = uint8_t((m_fontMemory->readByte(byteAddr) >> shift) & mask);
            }
            rows[size_t(line)] = bits;
            // matchCells() takes a cell's corner pixel as background, so reverse video or a glyph
            // lit in that corner gives the inverted pattern. Storing both finds either.
            inverse[size_t(line)] = uint8_t(~bits & mask);
        }
        // The blank wins over other empty (or full) glyphs, else the lower code.
        for (const auto* key : {&rows, &inverse})
            if (!glyphs.count(*key) || code == ' ')
                glyphs[*key] = code;
    }
    return glyphs;
}

std::string ScreenTextReader::matchCells(const EmuPixelData& picture, const Layout& layout, int glyphWidth,
                                         const std::map<std::vector<uint8_t>, int>& glyphs)
{
    std::string text;
    // Every key has the same length, so the first one gives the height. An empty map gives 0, and
    // no cell finds a match.
    int glyphHeight = glyphs.empty() ? 0 : int(glyphs.begin()->first.size());
    for (int row = 0; row < layout.rows; row++) {
        std::string line;
        for (int col = 0; col < layout.cols; col++) {
            int x0 = layout.left + col * layout.cellWidth, y0 = layout.top + row * layout.cellHeight;
            // A cell whose glyph would run past the picture becomes '?', which keeps the reads
            // below inside the pixel data.
            if (x0 + glyphWidth * layout.pixelWidth > picture.width ||
                y0 + layout.glyphLine + glyphHeight > picture.height) {
                line += '?';
                continue;
            }
            const uint32_t* cell = picture.pixelData + size_t(y0) * size_t(picture.width) + size_t(x0);
            // Any colour other than the cell's top left pixel counts as a dot, so the actual
            // colours don't matter.
            uint32_t background = cell[0];
            std::vector<uint8_t> key(static_cast<size_t>(glyphHeight));
            for (int y = 0; y < glyphHeight; y++) {
                const uint32_t* pixels = cell + size_t(layout.glyphLine + y) * size_t(picture.width);
                uint8_t bits = 0;
                // Samples the first pixel of each dot: at pixel width 2 and glyph width 6, pixels
                // 0, 2, 4, 6, 8 and 10.
                for (int x = 0; x < glyphWidth; x++)
                    bits = uint8_t((bits << 1) | (pixels[x * layout.pixelWidth] != background ? 1 : 0));
                key[size_t(y)] = bits;
            }
            auto it = glyphs.find(key);
            int code = it == glyphs.end() ? '?' : it->second;
            line += code >= 0x20 && code < 0x7F ? char(code) : '?';
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    }
    // Drops empty lines at the end but keeps those between text. A blank screen comes out as a
    // single newline.
    while (text.size() > 1 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
        text.pop_back();
    return text;
}

std::string ScreenTextReader::readScreen()
{
    if (!m_renderer)
        return "";
    EmuPixelData picture = m_renderer->getPixelData();
    if (!picture.pixelData)
        return "";
    // The first layout of exactly this size is used, and the font is read only once one fits. With
    // no fit the result is empty.
    for (const Layout& layout : m_layouts)
        if (layout.pictureWidth == picture.width && layout.pictureHeight == picture.height)
            return matchCells(picture, layout, m_glyphWidth, readGlyphs());
    return "";
}
