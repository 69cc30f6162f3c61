// The debugger's screen: a grid of character cells built afresh from the debugger's state
// on every redraw, then rendered with the 8 x 12 font and the 16-colour palette.

#include "cpu/DebugWindow.h"

#include "core/Platform.h"
#include "core/Cpu.h"
#include "host/Pal.h"

//                                      code          registers    flags        stack
//                                      breakpoints   hex          characters   dump
//                                      hint          box
const DbgLayout DebugWindow::s_miniLayout = {80, 40,
                                             {1, 1, 34, 21}, {36, 1, 11, 6}, {48, 1, 7, 6}, {56, 1, 15, 6},
                                             {72, 1, 7, 6}, {36, 8, 43, 7}, {36, 16, 43, 6}, {1, 23, 78, 15},
                                             {0, 39, 80, 1}, {0, 0, 0, 0}};
// Neighbouring regions leave a column or row between them for the frame lines: code ends at column
// 37 and registers start at 39, so the line at registers.x - 1 takes column 38. The row above the
// hint bar, 46 here, holds the bottom border. A box width above zero is what turns on the extra
// panel; the mini layout has zero there.
const DbgLayout DebugWindow::s_fullLayout = {96, 48,
                                             {1, 1, 37, 28}, {39, 1, 23, 8}, {63, 1, 8, 8}, {72, 1, 15, 8},
                                             {88, 1, 7, 8}, {39, 10, 57, 9}, {39, 20, 42, 9}, {1, 30, 80, 16},
                                             {0, 47, 96, 1}, {82, 20, 13, 26}};

// The drawing code picks colours by index: 1 is the normal background, 3 the highlight, 5 the key
// names in the hint bar, 7 the frame, 11 labels, 15 unchanged values and 14 changed ones. Changing
// an entry recolours each of its uses.
const uint32_t DebugWindow::s_palette[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x800000, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// KOI8-R 0x80-0xFF to code page 866 through the characters the two share; the eight that
// code page 866 lacks show blank.
const uint8_t DebugWindow::s_koi8To866[128] = {
    0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1, 0xC5, 0xDF, 0xDC, 0xDB, 0xDD, 0xDE,
    0xB0, 0xB1, 0xB2, 0x00, 0xFE, 0xF9, 0xFB, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xF8, 0x00, 0xFA, 0x00,
    0xCD, 0xBA, 0xD5, 0xF1, 0xD6, 0xC9, 0xB8, 0xB7, 0xBB, 0xD4, 0xD3, 0xC8, 0xBE, 0xBD, 0xBC, 0xC6,
    0xC7, 0xCC, 0xB5, 0xF0, 0xB6, 0xB9, 0xD1, 0xD2, 0xCB, 0xCF, 0xD0, 0xCA, 0xD8, 0xD7, 0xCE, 0x00,
    0xEE, 0xA0, 0xA1, 0xE6, 0xA4, 0xA5, 0xE4, 0xA3, 0xE5, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE,
    0xAF, 0xEF, 0xE0, 0xE1, 0xE2, 0xE3, 0xA6, 0xA2, 0xEC, 0xEB, 0xA7, 0xE8, 0xED, 0xE9, 0xE7, 0xEA,
    0x9E, 0x80, 0x81, 0x96, 0x84, 0x85, 0x94, 0x83, 0x95, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E,
    0x8F, 0x9F, 0x90, 0x91, 0x92, 0x93, 0x86, 0x82, 0x9C, 0x9B, 0x87, 0x98, 0x9D, 0x99, 0x97, 0x9A,
};

namespace {
// Code page 866 box glyphs.
const unsigned c_dblHorz = 205, c_dblVert = 186, c_vert = 179, c_horz = 196;
const unsigned c_dblTopLeft = 201, c_dblTopRight = 187, c_dblBottomLeft = 200, c_dblBottomRight = 188;
// The "dbl" tees join a single inner line to the double outer frame; the others join single lines
// to each other.
const unsigned c_dblTopTee = 209, c_dblLeftTee = 199, c_teeRight = 195, c_dblRightTee = 182, c_teeUp = 193;
const unsigned c_teeDown = 194, c_dblBottomTee = 207, c_teeLeft = 180;
// Both codes lie below 0x80, so getRowText has to test for them before its plain ASCII range.
const unsigned c_breakpointMark = 15, c_pcMark = 16;
} // namespace

// ---- Primitives ----

bool DebugWindow::checkRegion(const DbgRegion& region, int x, int y)
{
    // The far edges are exclusive, so a region of zero width, such as the mini layout's box,
    // contains no cell.
    return x >= region.x && x < region.x + region.width && y >= region.y && y < region.y + region.height;
}

// Cells outside the current layout are dropped silently, which lets callers draw partly off the
// grid. The grid is indexed column first, then row.
void DebugWindow::putCell(int x, int y, unsigned ch, int fg, int bg)
{
    if (x < 0 || y < 0 || x >= m_layout->columns || y >= m_layout->rows)
        return;
    m_screen[x][y] = DbgCell{ch, fg, bg};
}

// Writes at the shared cursor with the current colours and leaves the cursor after the last
// character, so a further call continues there. Text that reaches the right edge goes on at column
// 0 of the next row, over whatever is there, and stops below the last row; text for a narrower
// region must be clipped by the caller.
void DebugWindow::putString(const std::string& text)
{
    for (char c : text) {
        if (m_curY >= m_layout->rows)
            return;
        // The cast keeps characters from 0x80 up in the range 128-255; a signed char would turn
        // into a huge glyph number.
        putCell(m_curX, m_curY, static_cast<unsigned char>(c), m_curFg, m_curBg);
        if (++m_curX >= m_layout->columns) {
            m_curX = 0;
            ++m_curY;
        }
    }
}

void DebugWindow::putString(int x, int y, const std::string& text)
{
    setCursor(x, y);
    putString(text);
}

// The colours stay set after the call and apply to later calls that pass none.
void DebugWindow::putString(int x, int y, const std::string& text, int fg, int bg)
{
    setColors(fg, bg);
    putString(x, y, text);
}

// Unlike putString this never wraps: the run ends at the edge of the grid.
void DebugWindow::putChars(unsigned ch, int count, bool vertical)
{
    for (int i = 0; i < count; ++i) {
        if (m_curX >= m_layout->columns || m_curY >= m_layout->rows)
            return;
        putCell(m_curX, m_curY, ch, m_curFg, m_curBg);
        (vertical ? m_curY : m_curX)++;
    }
}

void DebugWindow::putChars(int x, int y, unsigned ch, int count, bool vertical)
{
    setCursor(x, y);
    putChars(ch, count, vertical);
}

// Changes only the background, so it has to follow the text it marks: putCell writes the
// background too and would wipe out an earlier highlight.
void DebugWindow::highlight(int x, int y, int colour, int count, bool vertical)
{
    for (int i = 0; i < count; ++i) {
        int cx = vertical ? x : x + i;
        int cy = vertical ? y + i : y;
        if (cx >= 0 && cy >= 0 && cx < m_layout->columns && cy < m_layout->rows)
            m_screen[cx][cy].bg = colour;
    }
}

// Both corners are inclusive. The foreground colour of the cleared cells is left as it was; only
// the character and the background are reset.
void DebugWindow::clearBlock(int x1, int y1, int x2, int y2, int colour)
{
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y)
            if (x >= 0 && y >= 0 && x < m_layout->columns && y < m_layout->rows) {
                m_screen[x][y].character = 0;
                m_screen[x][y].bg = colour;
            }
}

void DebugWindow::drawHexByte(int x, int y, uint8_t value, bool changed)
{
    putString(x, y, int2Hex(value, 2), changed ? 14 : 15, 1);
}

void DebugWindow::drawHexWord(int x, int y, uint16_t value, bool changed)
{
    putString(x, y, int2Hex(value, 4), changed ? 14 : 15, 1);
}

void DebugWindow::drawInt(int x, int y, int value, bool changed)
{
    putString(x, y, int2Str(value), changed ? 14 : 15, 1);
}

// Each byte takes three columns, two digits and a gap, so byte 2 starts at x + 6. The gap cell is
// not written. Passing the same array as bytes and previous shows every value as unchanged.
void DebugWindow::drawHexSeq(int x, int y, const uint8_t* bytes, const uint8_t* previous, int count)
{
    for (int i = 0; i < count; ++i)
        drawHexByte(x + 3 * i, y, bytes[i], bytes[i] != previous[i]);
}

// Maps a memory byte to a font index. Glyphs 0-255 are reached through code pages 1 and 2, and any
// other setting uses the machine's own set, which starts at glyph 256. For example, 0xC1 under
// code page 1 reads table entry 0x41 and gives 0xA0, while 0x41 in the machine's set gives 321.
// Result 0 stands for a blank.
unsigned DebugWindow::symbolGlyph(uint8_t byte) const
{
    if (m_codePage == 1)
        return byte < 0x80 ? byte : s_koi8To866[byte - 0x80];
    // The ZX's own characters from 0x80 are block graphics and keyword tokens: blank.
    if (m_codePage == 2)
        return byte < 0x80 ? byte : 0u;
    return byte < 0x80 ? 256u + byte : 0u;
}

void DebugWindow::drawSymSeq(int x, int y, const uint8_t* bytes, const uint8_t* previous, int count)
{
    for (int i = 0; i < count; ++i)
        putCell(x + i, y, symbolGlyph(bytes[i]), bytes[i] != previous[i] ? 14 : 15, 1);
}

// Turns one screen row back into plain text, one character per column, with line glyphs reduced to
// | - = and +. A row outside the layout gives an empty string. The order of the tests matters: the
// marks come before ASCII, and the straight lines before the 179-218 range that takes the corners
// and tees.
std::string DebugWindow::getRowText(int row) const
{
    std::string text;
    if (row < 0 || row >= m_layout->rows)
        return text;
    for (int x = 0; x < m_layout->columns; ++x) {
        unsigned ch = m_screen[x][row].character;
        char c;
        if (ch == 0)
            c = ' ';
        else if (ch == c_pcMark)
            c = '>';
        else if (ch == c_breakpointMark)
            c = '*';
        else if (ch < 0x80)
            c = char(ch);
        else if (ch == c_vert || ch == c_dblVert)
            c = '|';
        else if (ch == c_horz)
            c = '-';
        else if (ch == c_dblHorz)
            c = '=';
        else if (ch >= 179 && ch <= 218)
            c = '+';
        else if (ch >= 256 + 0x20 && ch < 256 + 0x60)
            c = char(ch - 256); // the machine's set agrees with ASCII from 0x20 to 0x5F
        else
            c = '?';
        text += c;
    }
    return text;
}

// ---- The whole screen ----

void DebugWindow::preparePixelBuffer()
{
    // Cleared on each redraw; drawInput sets it again only while a field is being edited, so the
    // cursor vanishes as soon as input mode ends.
    m_cursorOn = false;
    // Must come first, since it wipes the whole grid and the later steps write over its labels and
    // background. Rendering comes last because it only reads the finished cells.
    drawDbgFrame();
    displayCpuStatus();
    displayObjectDbgInfo();
    drawHintBar();
    renderCells();
}

// Converts the grid to pixels, row by row. m_pixels must already have room for the layout's
// columns times c_cellWidth by rows times c_cellHeight, as nothing here resizes it.
void DebugWindow::renderCells()
{
    int columns = m_layout->columns;
    int width = columns * c_cellWidth;
    for (int y = 0; y < m_layout->rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const DbgCell& cell = m_screen[x][y];
            uint32_t fg = s_palette[cell.fg & 15];
            uint32_t bg = s_palette[cell.bg & 15];
            // Glyph indices come from text bytes, the machine-set rule and the two marks, all
            // below 384; the mask keeps any other value inside the font all the same.
            const uint8_t* glyph = m_font + (cell.character % c_glyphCount) * c_cellHeight;
            // Start of the cell's top left pixel. With 80 columns of 8 pixels a line is 640
            // pixels, so cell (2, 1) starts at 1 * 12 * 640 + 2 * 8 = 7696.
            uint32_t* out = m_pixels.data() + size_t(y * c_cellHeight) * size_t(width) + size_t(x * c_cellWidth);
            for (int k = 0; k < c_cellHeight; ++k) {
                uint8_t bits = glyph[k];
                for (int l = 0; l < c_cellWidth; ++l)
                    out[l] = (bits & (0x80 >> l)) ? fg : bg;
                out += width;
            }
        }
    // The cursor inverts the lowest three pixel lines of its cell, 9 to 11. It must follow the
    // cell loop, which repaints each pixel first, so the inversion never builds up from one redraw
    // to the next.
    if (m_cursorOn && m_blinkPhase && m_cursorX >= 0 && m_cursorX < columns && m_cursorY >= 0 &&
        m_cursorY < m_layout->rows)
        for (int k = 9; k < c_cellHeight; ++k) {
            uint32_t* out = m_pixels.data() + size_t(m_cursorY * c_cellHeight + k) * size_t(width) +
                            size_t(m_cursorX * c_cellWidth);
            for (int l = 0; l < c_cellWidth; ++l)
                out[l] ^= 0xFFFFFF;
        }
}

// Draws everything that doesn't depend on the processor's state: lines, junctions and labels.
// Straight lines go first and the corners and tees then overwrite their ends and crossings, so the
// two groups can't be swapped.
void DebugWindow::drawDbgFrame()
{
    const DbgLayout& L = *m_layout;
    int columns = L.columns, rows = L.rows;
    bool hasBox = L.box.width > 0;
    clearBlock(0, 0, columns - 1, rows - 1, 1);

    // Sets the colours for all the line drawing that follows, as putChars takes none of its own.
    setColors(7, 1);
    putChars(1, 0, c_dblHorz, columns - 2, false);
    putChars(1, rows - 2, c_dblHorz, columns - 2, false);
    putChars(0, 1, c_dblVert, rows - 2, true);
    putChars(columns - 1, 1, c_dblVert, rows - 2, true);
    // The extra 2 covers the separator rows above the hex and character regions, making one
    // unbroken line: 8 + 9 + 9 + 2 = 28 rows in the full layout.
    putChars(L.registers.x - 1, 1, c_vert, L.registers.height + L.hex.height + L.characters.height + 2, true);
    putChars(L.flags.x - 1, 1, c_vert, L.flags.height, true);
    putChars(L.stack.x - 1, 1, c_vert, L.stack.height, true);
    putChars(L.breakpoints.x - 1, 1, c_vert, L.breakpoints.height, true);
    putChars(1, L.dump.y - 1, c_horz, L.dump.width, false);
    putChars(L.hex.x, L.hex.y - 1, c_horz, L.hex.width, false);
    // With a box the line runs on above it, and the extra 1 crosses the column that separates the
    // two.
    putChars(L.characters.x, L.characters.y - 1, c_horz, L.characters.width + (hasBox ? L.box.width + 1 : 0), false);

    putChars(0, 0, c_dblTopLeft, 1, false);
    putChars(columns - 1, 0, c_dblTopRight, 1, false);
    putChars(0, rows - 2, c_dblBottomLeft, 1, false);
    putChars(columns - 1, rows - 2, c_dblBottomRight, 1, false);
    for (int x : {L.registers.x, L.flags.x, L.stack.x, L.breakpoints.x})
        putChars(x - 1, 0, c_dblTopTee, 1, false);
    putChars(0, L.dump.y - 1, c_dblLeftTee, 1, false);
    putChars(L.registers.x - 1, L.hex.y - 1, c_teeRight, 1, false);
    putChars(L.registers.x - 1, L.characters.y - 1, c_teeRight, 1, false);
    putChars(columns - 1, L.hex.y - 1, c_dblRightTee, 1, false);
    putChars(columns - 1, L.characters.y - 1, c_dblRightTee, 1, false);
    // With a box the line above the dump ends at the box's left side, so the outer frame gets no
    // tee at that row.
    if (!hasBox)
        putChars(columns - 1, L.dump.y - 1, c_dblRightTee, 1, false);
    for (int x : {L.flags.x, L.stack.x, L.breakpoints.x})
        putChars(x - 1, L.hex.y - 1, c_teeUp, 1, false);
    putChars(L.registers.x - 1, L.dump.y - 1, c_teeUp, 1, false);
    if (hasBox) {
        putChars(L.box.x - 1, L.box.y, c_vert, L.box.height, true);
        putChars(L.box.x - 1, L.box.y - 1, c_teeDown, 1, false);
        putChars(L.box.x - 1, rows - 2, c_dblBottomTee, 1, false);
        putChars(L.box.x - 1, L.dump.y - 1, c_teeLeft, 1, false);
    }

    // Labels.
    static const char* const c_regLabels[6] = {"AF = ", "BC = ", "DE = ", "HL = ", "SP = ", "PC = "};
    static const char* const c_regLabels2[6] = {"AF' = ", "BC' = ", "DE' = ", "HL' = ", "IX  = ", "IY  = "};
    // Label lengths fix where drawRegisters puts the values: five characters from x + 1 lead to x
    // + 6, and the six-character second set from x + 12 leads to x + 18.
    for (int i = 0; i < 6; ++i)
        putString(L.registers.x + 1, L.registers.y + i, c_regLabels[i], 11, 1);
    if (m_isZ80) {
        for (int i = 0; i < 6; ++i)
            putString(L.registers.x + 12, L.registers.y + i, c_regLabels2[i], 11, 1);
        // Row 7 exists only where the registers region is eight rows high, as in the full layout;
        // in the mini layout it would fall inside the hex region.
        putString(L.registers.x + 1, L.registers.y + 7, "I  = ", 11, 1);
        putString(L.registers.x + 12, L.registers.y + 7, "IM  = ", 11, 1);
        putString(L.flags.x + 2, L.flags.y + 0, "C =", 11, 1);
        putString(L.flags.x + 2, L.flags.y + 1, "Z =", 11, 1);
        putString(L.flags.x + 1, L.flags.y + 2, "PV =", 11, 1);
        putString(L.flags.x + 2, L.flags.y + 3, "S =", 11, 1);
        putString(L.flags.x + 2, L.flags.y + 4, "H =", 11, 1);
        putString(L.flags.x + 2, L.flags.y + 5, "N =", 11, 1);
    } else {
        static const char* const c_flagLabels[4] = {"C =", "Z =", "P =", "S ="};
        for (int i = 0; i < 4; ++i)
            putString(L.flags.x + (isMini() ? 1 : 2), L.flags.y + i, c_flagLabels[i], 11, 1);
        putString(L.flags.x + 1, L.flags.y + 4, isMini() ? "AC=" : "AC =", 11, 1);
    }
    // The mini layout's six flag rows have no place for this one. drawFlags uses the same row
    // choice for the value, so the two must change together.
    if (!isMini())
        putString(L.flags.x + 1, L.flags.y + (m_isZ80 ? 7 : 6), "IFF=", 11, 1);

    static const char* const c_stackLabels[8] = {"SP     : ", "SP+0002: ", "SP+0004: ", "SP+0006: ",
                                                 "SP+0008: ", "SP+000A: ", "SP+000C: ", "SP+000E: "};
    for (int i = 0; i < (isMini() ? 6 : 8); ++i)
        putString(L.stack.x + 1, L.stack.y + i, c_stackLabels[i], 11, 1);

    static const char* const c_memLabels[8] = {"  HL=    :", "  BC=    :", "  DE=    :", "  SP=    :",
                                               "[HL]=    :", "[SP]=    :", "  IX=    :", "  IY=    :"};
    for (int i = 0; i < 6; ++i)
        putString(L.hex.x + 1, L.hex.y + 1 + i, c_memLabels[i], 11, 1);
    // The first row of the region is the column header, so the mini layout's six rows leave room
    // for five and the [SP] row is dropped.
    for (int i = 0; i < (isMini() ? 5 : 6); ++i)
        putString(L.characters.x + 1, L.characters.y + 1 + i, c_memLabels[i], 11, 1);
    if (m_isZ80)
        for (int i = 6; i < 8; ++i) {
            putString(L.hex.x + 1, L.hex.y + 1 + i, c_memLabels[i], 11, 1);
            putString(L.characters.x + 1, L.characters.y + 1 + i, c_memLabels[i], 11, 1);
        }

    putString(L.dump.x + 9, L.dump.y, ".0 .1 .2 .3 .4 .5 .6 .7 .8 .9 .A .B .C .D .E .F   0123456789ABCDEF", 7, 1);
    putString(L.hex.x + 12, L.hex.y,
              isMini() ? "-4 -3 -2 -1  0 +1 +2 +3 +4 +5" : "-6 -5 -4 -3 -2 -1  0 +1 +2 +3 +4 +5 +6 +7", 7, 1);
    // The leading minus sign sits one column before the data, which puts the middle 0 at x + 25,
    // the column displayCpuStatus highlights.
    putString(L.characters.x + 11, L.characters.y, "-DCBA9876543210123456789ABCDEF+", 7, 1);
}

// Fills in the values beside the labels, comparing the current status with the previous one to
// colour what changed. It then draws the other regions, with the input field last so that it
// covers the values beneath it.
void DebugWindow::displayCpuStatus()
{
    const DbgLayout& L = *m_layout;
    const CpuStatus& cur = getCurStatus();
    const CpuStatus& prev = getPrevStatus();
    bool mini = isMini();

    for (int i = 0; i < (mini ? 6 : 8); ++i)
        drawHexWord(L.stack.x + 10, L.stack.y + i, cur.stack[i], cur.stack[i] != prev.stack[i]);

    // The order must match the memory labels in drawDbgFrame and the rows memRow returns: six
    // common rows, then IX and IY.
    uint16_t values[8] = {cur.hl, cur.bc, cur.de, cur.sp, cur.wordAtHl, cur.wordAtSp, cur.ix, cur.iy};
    uint16_t prevValues[8] = {prev.hl, prev.bc, prev.de, prev.sp, prev.wordAtHl, prev.wordAtSp, prev.ix, prev.iy};
    auto memRow = [](const CpuStatus& s, int r) { return r < 6 ? s.mem[r] : s.z80Mem[r - 6]; };
    int memRows = m_isZ80 ? 8 : 6;
    int hexBytes = mini ? 10 : 14;
    int hexFirst = mini ? 4 : 6; // bytes shown before the register's own address
    for (int r = 0; r < memRows; ++r) {
        drawHexWord(L.hex.x + 7, L.hex.y + 1 + r, values[r], values[r] != prevValues[r]);
        // Each row's byte 13 is the one at the register's own address. The mini layout starts at
        // byte 9 and shows four bytes before it; the full layout starts at byte 7 and shows six.
        drawHexSeq(L.hex.x + 12, L.hex.y + 1 + r, memRow(cur, r) + 13 - hexFirst, memRow(prev, r) + 13 - hexFirst,
                   hexBytes);
    }
    // Marks both digits of the byte at the register's own address, one column of cells per call: x
    // + 24 and x + 25 in the mini layout. It follows the rows because drawing them resets the
    // background.
    highlight(L.hex.x + 12 + 3 * hexFirst, L.hex.y + 1, 3, memRows, true);
    highlight(L.hex.x + 13 + 3 * hexFirst, L.hex.y + 1, 3, memRows, true);

    static const int c_charRowsZ80[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    int charRows = m_isZ80 ? 8 : (mini ? 5 : 6);
    for (int i = 0; i < charRows; ++i) {
        int r = c_charRowsZ80[i];
        drawHexWord(L.characters.x + 7, L.characters.y + 1 + i, values[r], values[r] != prevValues[r]);
        // All 29 bytes are shown: 13 before the address, the one at it and 15 after.
        drawSymSeq(L.characters.x + 12, L.characters.y + 1 + i, memRow(cur, r), memRow(prev, r), 29);
    }
    highlight(L.characters.x + 25, L.characters.y + 1, 3, charRows, true);

    drawRegisters();
    drawFlags();
    drawDump();
    drawCode();
    drawBreakpoints();
    drawInput();
}

void DebugWindow::drawRegisters()
{
    const DbgRegion& R = m_layout->registers;
    const CpuStatus& cur = getCurStatus();
    const CpuStatus& prev = getPrevStatus();
    // The byte arrays hold register pairs with the left-hand register first, so each half is
    // compared and coloured by itself.
    for (int i = 0; i < 4; ++i) {
        drawHexByte(R.x + 6, R.y + i, cur.regs[2 * i], cur.regs[2 * i] != prev.regs[2 * i]);
        drawHexByte(R.x + 8, R.y + i, cur.regs[2 * i + 1], cur.regs[2 * i + 1] != prev.regs[2 * i + 1]);
    }
    drawHexWord(R.x + 6, R.y + 4, cur.sp, cur.sp != prev.sp);
    drawHexWord(R.x + 6, R.y + 5, cur.pc, cur.pc != prev.pc);
    if (m_isZ80) {
        for (int i = 0; i < 4; ++i) {
            drawHexByte(R.x + 18, R.y + i, cur.regs2[2 * i], cur.regs2[2 * i] != prev.regs2[2 * i]);
            drawHexByte(R.x + 20, R.y + i, cur.regs2[2 * i + 1], cur.regs2[2 * i + 1] != prev.regs2[2 * i + 1]);
        }
        drawHexWord(R.x + 18, R.y + 4, cur.ix, cur.ix != prev.ix);
        drawHexWord(R.x + 18, R.y + 5, cur.iy, cur.iy != prev.iy);
        drawHexByte(R.x + 6, R.y + 7, cur.i, cur.i != prev.i);
        drawInt(R.x + 18, R.y + 7, cur.im, cur.im != prev.im);
    }
    // Cursor positions 0-5 are the left column and 6-11 the right. Position 8 gives x + 17 and
    // screen row 1 + 2 = 3, the DE' row. The fixed 1 is the region's top row in both layouts, and
    // the width of 6 adds a cell on each side of the four digits.
    if (m_mode == ActiveMode::Regs)
        highlight(R.x + (m_regCursor >= 6 ? 17 : 5), 1 + m_regCursor % 6, 3, 6);
}

void DebugWindow::drawFlags()
{
    const DbgRegion& F = m_layout->flags;
    const CpuStatus& cur = getCurStatus();
    const CpuStatus& prev = getPrevStatus();
    // One column further left in the mini layout, to match its shorter labels.
    int x = F.x + (isMini() ? 5 : 6);
    for (int i = 0; i < 5; ++i)
        drawInt(x, F.y + i, cur.flags[i], cur.flags[i] != prev.flags[i]);
    if (m_isZ80)
        drawInt(x, F.y + 5, cur.nFlag, cur.nFlag != prev.nFlag);
    if (!isMini())
        drawInt(x, F.y + (m_isZ80 ? 7 : 6), cur.inte, cur.inte != prev.inte);
    if (m_mode == ActiveMode::Flags)
        highlight(F.x + 5, F.y + m_flagCursor, 3, 3);
}

// Reads memory through peek at each redraw and keeps no earlier copy, so the same bytes are passed
// as previous and nothing here is coloured as changed.
void DebugWindow::drawDump()
{
    const DbgRegion& D = m_layout->dump;
    for (int i = 0; i < D.height - 1; ++i) {
        // Addresses wrap at 64K: a top of 0xFFF8 is followed by a row at 0x0008.
        uint16_t addr = uint16_t(m_dumpTop + 16 * i);
        putString(D.x + 3, D.y + 1 + i, int2Hex(addr, 4) + ":", 11, 1);
        uint8_t bytes[16];
        for (int k = 0; k < 16; ++k)
            bytes[k] = peek(uint16_t(addr + k));
        drawHexSeq(D.x + 9, D.y + 1 + i, bytes, bytes, 16);
        drawSymSeq(D.x + 59, D.y + 1 + i, bytes, bytes, 16);
    }
    if (m_mode == ActiveMode::Dump) {
        // The 16-bit cast keeps the distance right across the wrap: top 0xFFF0 and cursor 0x0005
        // give 21, which is byte 5 of the second row. The cursor must lie within the rows shown,
        // as highlight clips only at the edge of the whole grid.
        int offset = uint16_t(m_dumpCursor - m_dumpTop);
        highlight(D.x + 8 + 3 * (offset % 16), D.y + 1 + offset / 16, 3, 4);
    }
}

// Lists the addresses in m_codeRows, which must hold at least one entry per row of the region.
// Each line is built as one string, clipped, and then drawn in two colours.
void DebugWindow::drawCode()
{
    const DbgRegion& C = m_layout->code;
    uint16_t pc = m_cpu ? m_cpu->getPC() : 0;
    // The address part takes 6 characters and each code byte 3. A three-byte instruction ends at
    // 15, before column 17, and a four-byte Z80 one ends at 18, before column 19, so mnemonics
    // line up.
    size_t mnemonicColumn = m_isZ80 ? 19 : 17;
    for (int i = 0; i < C.height; ++i) {
        uint16_t addr = m_codeRows[size_t(i)];
        int len = getInstructionLength(addr);
        std::string mnemonic;
        // The last row has no successor to compare with, so it is always decoded as an
        // instruction.
        if (i + 1 < C.height && uint16_t(addr + len) != m_codeRows[size_t(i + 1)]) {
            // The next row starts inside this instruction: this row can only be a data byte.
            len = 1;
            mnemonic = "DB " + int2Hex(peek(addr), 2) + "h";
        } else
            mnemonic = getInstructionMnemonic(addr);
        std::string text = int2Hex(addr, 4) + ": ";
        for (int k = 0; k < len; ++k)
            text += int2Hex(peek(uint16_t(addr + k)), 2) + " ";
        if (text.size() < mnemonicColumn)
            text.append(mnemonicColumn - text.size(), ' ');
        text += mnemonic;
        // Clipped to the code column: the frame stays whole whatever the mnemonic's length.
        size_t room = size_t(C.width - 3);
        if (text.size() > room)
            text.resize(room);
        // Splits off the address and its colon for the label colour. The second part needs at
        // least five characters left after clipping; the layouts allow 31 and 34.
        putString(C.x + 3, C.y + i, text.substr(0, 5), 11, 1);
        putString(C.x + 8, C.y + i, text.substr(5), 15, 1);
        if (addr == pc)
            putCell(C.x + 2, C.y + i, c_pcMark, 15, 1);
        if (findBreakpoint(addr))
            putCell(C.x + 1, C.y + i, c_breakpointMark, 12, 1);
    }
    // Comes after the rows and the marks, which set their own background.
    if (m_mode == ActiveMode::Code)
        highlight(C.x, C.y + m_codeCursor, 3, C.width);
}

// Besides drawing, this corrects the scroll position and the cursor, which may point past the end
// once the list has become shorter. The cursor counts from the first visible entry, not from the
// start of the list.
void DebugWindow::drawBreakpoints()
{
    const DbgRegion& B = m_layout->breakpoints;
    int n = int(m_breakpoints.size());
    int h = B.height;
    if (n < h)
        m_bpTop = 0;
    else if (m_bpTop > n - h)
        m_bpTop = n - h;
    // Must follow the scroll correction, whose result it uses. With three entries and a cursor of
    // 5 it becomes 2; with an empty list the max keeps it at 0 rather than -1.
    if (m_bpCursor >= n - m_bpTop)
        m_bpCursor = std::max(0, n - m_bpTop - 1);
    if (n == 0) {
        putString(B.x + 1, B.y + 1, "Ovrix", 10, 1);
        putString(B.x + 2, B.y + 2, "v.4", 10, 1);
    }
    for (int i = 0; i < h && m_bpTop + i < n; ++i) {
        putString(B.x + 1, B.y + i, "x", 7, 1);
        putString(B.x + 2, B.y + i, int2Hex(m_breakpoints[size_t(m_bpTop + i)].addr, 4), 12, 1);
    }
    if (m_mode == ActiveMode::Breakpoints)
        highlight(B.x, B.y + m_bpCursor, 3, 7);
}

void DebugWindow::drawInput()
{
    if (m_mode != ActiveMode::Input)
        return;
    // Blanks the whole field in its own background first, so a short text still shows the field's
    // full length.
    clearBlock(m_inputColumn, m_inputRow, m_inputColumn + m_inputLength - 1, m_inputRow, 0);
    putString(m_inputColumn, m_inputRow, m_inputText, 10, 0);
    // Only records the cursor; renderCells inverts the pixels, and only in the visible blink
    // phase.
    m_cursorOn = true;
    m_cursorX = m_inputColumn + m_inputPos;
    m_cursorY = m_inputRow;
}

// Fills the box with the cycle count and the platform's text. Without a box or a processor it
// draws nothing.
void DebugWindow::displayObjectDbgInfo()
{
    const DbgRegion& B = m_layout->box;
    if (B.width <= 0 || !m_cpu)
        return;
    // The start value is subtracted after the division, so it must be held in divided cycles too.
    // The max avoids a division by zero.
    uint64_t cycles = m_cpu->getClock() / uint64_t(std::max(1, m_cpu->getKDiv())) - m_startCycles;
    std::string text = "CPU:\n" + std::to_string(cycles) + (m_fromRun ? " /0" : "") + "\n\n";
    if (m_debugPlatform)
        text += m_debugPlatform->getAllDebugInfo();
    int column = 0, row = 0;
    for (char c : text) {
        if (row >= B.height)
            break;
        if (c == '\n') {
            column = 0;
            ++row;
            continue;
        }
        // Wrapping waits until another character needs the space, so a line that fills the width
        // exactly and then ends doesn't leave an empty row.
        if (column >= B.width) {
            column = 0;
            if (++row >= B.height)
                break;
        }
        // Writes past putCell and its bounds test, so the box must lie wholly inside the grid. The
        // background stays as the frame's clearing left it.
        m_screen[B.x + column][B.y + row].character = static_cast<unsigned char>(c);
        m_screen[B.x + column][B.y + row].fg = 11;
        ++column;
    }
}

// Builds the key help for the active section, centres it on the last row and colours it by its
// punctuation.
void DebugWindow::drawHintBar()
{
    std::string text;
    const char* run = m_optSwapF5F9 ? " F5-Run" : " F9-Run";
    switch (m_mode) {
    case ActiveMode::Code:
        text = m_optSwapF5F9 ? "C/D/R/F/B,Tab,Esc-Section A-Addr F4-Here F5-Run F7-Step F8-Over F9-B/p"
                             : "C/D/R/F/B,Tab,Esc-Section A-Addr F4-Here F5-B/p F7-Step F8-Over F9-Run";
        // The mini layout has 80 columns and the base text 70 characters. With the mnemonic hint
        // it reaches 78, so this one would no longer fit.
        if (!isMini())
            text += " U-Skip";
        if (!m_isZ80) {
            text += " Z-Mnemo";
            if (!isMini())
                text += " M-Mini";
        }
        // The code section's text already names the run key, so the common suffix is dropped.
        run = "";
        break;
    case ActiveMode::Dump:
        text = "C/D/R/F/B,Tab,Esc-Section A-Addr Enter/F2-Edit";
        break;
    case ActiveMode::Regs:
        text = "C/D/R/F/B,Tab,Esc-Section Enter/F2-Edit";
        break;
    case ActiveMode::Flags:
        text = "C/D/R/F/B,Tab,Esc-Section 0/1/Space-Set";
        break;
    case ActiveMode::Breakpoints:
        text = "C/D/R/F/B,Tab,Esc-Section Enter-Goto";
        break;
    case ActiveMode::Input:
        text = "Enter-Enter Esc-Cancel";
        break;
    case ActiveMode::None:
        break;
    }
    text += run;
    const DbgRegion& H = m_layout->hint;
    // A text of 78 characters on 80 columns starts at column 1. Were it longer than the row, the
    // start would go negative and putCell would cut both ends.
    int x = H.x + (m_layout->columns - int(text.size())) / 2;
    int bg = 5;
    for (char c : text) {
        // A dash ends the key name and a space ends its description: in "A-Addr F4-Here" the A and
        // F4 get background 5 and the rest background 1. Hint texts therefore can't have a space
        // inside a description or a dash inside a key name.
        if (c == '-')
            bg = 1;
        putCell(x++, H.y, static_cast<unsigned char>(c), 7, bg);
        if (c == ' ')
            bg = 5;
    }
}
