// The text on a bitmap screen, read by matching every character cell of the renderer's
// picture against the glyphs of the machine's own font, where the machine keeps it (its
// ROM, or the memory its monitor copied it to). Character machines answer from their
// screen memory instead (CrtRenderer::getTextScreen); this serves the others.
//
//   property       values                                    meaning
//   renderer       &renderer                                 whose picture is read
//   font           &memory, address, first code, count       count glyphs of glyph-height
//                                                            bytes, from address on
//   fontAddressAt  address, scale                            the font's address is the
//                                                            little-endian word there times
//                                                            scale (read at each reading)
//   glyph          width, height, leftmost bit               a glyph row byte shows its
//                                                            pixels from that bit down
//   glyphColumns   width, height, top bit                    instead: a glyph is width
//                                                            bytes, one a column, its top
//                                                            pixel in that bit, those below
//                                                            in the bits above it
//   layout         picture width, height, left, top,         a picture of that size holds
//                  columns, rows, cell width, cell height,   a grid of cells from (left,
//                  glyph line [, pixel width]                top); the glyph starts at that
//                                                            line of its cell, a glyph pixel
//                                                            is that many picture pixels wide
//                                                            (1 if not given; one layout per
//                                                            screen mode)
//
// A pixel is set where it differs from the first pixel of its cell (the background of
// most glyphs); a cell that matches a glyph or its inverse (the cursor, inverse video)
// reads as its code, the blank preferred (upright or inverted), else the lowest code;
// another reads '?'.
// Codes outside printable ASCII read '?'. Trailing blanks of each row and blank rows at
// the end are dropped.

#ifndef OVRIX_SCREENTEXTREADER_H
#define OVRIX_SCREENTEXTREADER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/EmuObjects.h"

class CrtRenderer;
struct EmuPixelData;

class ScreenTextReader : public EmuObject
{
public:
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;

    // The screen as text, lines ended by "\n"; "" when the picture has no layout.
    std::string readScreen();

    // Reads a picture with the glyphs given (each as its rows' pixel bits, leftmost first,
    // in the low width bits of one word a row): the matcher alone, for tests.
    struct Layout {
        int pictureWidth = 0, pictureHeight = 0;
        int left = 0, top = 0, cols = 0, rows = 0;
        int cellWidth = 8, cellHeight = 8, glyphLine = 0;
        int pixelWidth = 1; // picture pixels a glyph pixel is wide
    };
    static std::string matchCells(const EmuPixelData& picture, const Layout& layout, int glyphWidth,
                                  const std::map<std::vector<uint8_t>, int>& glyphs);

private:
    std::map<std::vector<uint8_t>, int> readGlyphs();

    CrtRenderer* m_renderer = nullptr;
    AddressableDevice* m_fontMemory = nullptr;
    int m_fontAddress = 0;
    int m_firstCode = 0x20;
    int m_glyphCount = 96;
    int m_fontPointer = -1; // address of the word that gives the font's address, -1: none
    int m_fontPointerScale = 1;
    int m_glyphWidth = 8;
    int m_glyphHeight = 8;
    int m_leftmostBit = 7;
    int m_topBit = -1; // glyphs by column, the top pixel in this bit; -1: by row
    std::vector<Layout> m_layouts;
};

#endif // OVRIX_SCREENTEXTREADER_H
