// The Lvov's screen read as text, for the tests of its BASIC.

#ifndef OVRIX_LVOVSCREEN_H
#define OVRIX_LVOVSCREEN_H

#include <cstdint>
#include <map>
#include <string>

#include "core/Memory.h"
#include "cpu/Cpu8080.h"
#include "core/CrtRenderer.h"
#include "tests/machines/MachineFixture.h"

// The screen of a running Lvov as text. The ROM draws 6 x 9 cells in software; the text
// is read by matching each cell against the glyphs the ROM itself draws for the codes
// 20-7F (gathered by having it print them all).
struct LvovScreenReader {
    static const int c_x0 = 1, c_y0 = 6, c_cols = 42, c_rows = 27;
    std::map<std::string, uint8_t> glyphs;

    static int pixel(const uint8_t* video, int x, int y)
    {
        uint8_t v = video[y * 64 + x / 4];
        int k = x % 4;
        return ((v >> (7 - k)) & 1) << 1 | ((v >> (3 - k)) & 1);
    }
    static std::string cell(MachineFixture& m, int col, int row)
    {
        Ram* video = dynamic_cast<Ram*>(EmuObject::findObj(m.objName + ".videoRam"));
        const uint8_t* v = video->getDataPtr();
        int bg = pixel(v, c_x0 + 5 * 6 + 2, c_y0 + 9); // the blank top line of the first text cell
        std::string bits;
        for (int y = 0; y < 9; y++)
            for (int x = 0; x < 6; x++)
                bits += pixel(v, c_x0 + col * 6 + x, c_y0 + row * 9 + y) != bg ? '#' : '.';
        return bits;
    }
    void learn(MachineFixture& m, int firstCol, int firstRow)
    {
        // MVI C,20; loop: CALL F809; INR C; MOV A,C; CPI 80; JNZ loop; JMP $
        const uint8_t prog[] = {0x0E, 0x20, 0xCD, 0x09, 0xF8, 0x0C, 0x79, 0xFE, 0x80, 0xC2, 0x02, 0x01, 0xC3, 0x0C, 0x01};
        for (size_t i = 0; i < sizeof prog; i++)
            m.platform->getCpu()->getAddrSpace()->writeByte(int(0x100 + i), prog[i]);
        dynamic_cast<Cpu8080Compatible*>(m.platform->getCpu())->setPC(0x100);
        m.run(1.0);
        int col = firstCol, row = firstRow;
        for (int code = 0x20; code < 0x80; code++) {
            glyphs.emplace(cell(m, col, row), uint8_t(code));
            if (++col == 5 + 32) {
                col = 5;
                row++;
            }
        }
    }
    std::string text(MachineFixture& m)
    {
        std::string res;
        // The text area: 32 columns from cell 5 on, 24 rows from row 1 on, inside the border.
        for (int row = 1; row < 25; row++) {
            std::string line;
            for (int col = 5; col < 37; col++) {
                auto it = glyphs.find(cell(m, col, row));
                uint32_t u = it == glyphs.end() ? '?' : TextCrtRenderer::defaultUnicodeTable[it->second];
                if (u < 0x80) {
                    line += char(u);
                } else if (u < 0x800) {
                    line += char(0xC0 | (u >> 6));
                    line += char(0x80 | (u & 0x3F));
                } else {
                    line += char(0xE0 | (u >> 12));
                    line += char(0x80 | ((u >> 6) & 0x3F));
                    line += char(0x80 | (u & 0x3F));
                }
            }
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            res += line + "\n";
        }
        return res;
    }
};

#endif // OVRIX_LVOVSCREEN_H
