// The ZX Spectrum machines of the catalogue, with the screen read as text: each character
// cell of the bitmap is matched against the font of the 48 BASIC ROM at 3D00 (the
// glyphs of 20h-7Fh, 8 bytes each), upright or inverted (the cursor).

#ifndef OVRIX_ZXFIXTURE_H
#define OVRIX_ZXFIXTURE_H

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "devices/tape/TapeRedirector.h"
#include "machines/zx/Zx.h"
#include "tests/machines/MachineFixture.h"

namespace zx_fixture {

// ---- A TAP file: a BASIC program that loads and runs a code block ----

inline std::string tapBlock(uint8_t flag, const std::string& data)
{
    std::string block;
    uint16_t length = uint16_t(data.size() + 2);
    block += char(length & 0xFF);
    block += char(length >> 8);
    block += char(flag);
    uint8_t checksum = flag;
    for (char c : data)
        checksum ^= uint8_t(c);
    block += data;
    block += char(checksum);
    return block;
}

inline std::string header(uint8_t type, const std::string& name, uint16_t length, uint16_t param1, uint16_t param2)
{
    std::string h(1, char(type));
    std::string padded = name;
    padded.resize(10, ' ');
    h += padded;
    for (uint16_t word : {length, param1, param2}) {
        h += char(word & 0xFF);
        h += char(word >> 8);
    }
    return h;
}

// 10 LOAD "" CODE : RANDOMIZE USR 32768
inline std::string basicProgram()
{
    std::string body = "\xEF\"\"\xAF:\xF9\xC0"
                       "32768\x0E";
    body += std::string("\x00\x00\x00\x80\x00", 5);
    body += '\x0D';
    std::string line;
    line += char(0);
    line += char(10);
    line += char(body.size() & 0xFF);
    line += char(body.size() >> 8);
    return line + body;
}

// LD A,5Ah; LD (9000h),A; RET
inline const std::string c_code("\x3E\x5A\x32\x00\x90\xC9", 6);

inline std::string testTape()
{
    std::string program = basicProgram();
    return tapBlock(0x00, header(0, "runner", uint16_t(program.size()), 10, uint16_t(program.size()))) +
           tapBlock(0xFF, program) + tapBlock(0x00, header(3, "marker", uint16_t(c_code.size()), 32768, 32768)) +
           tapBlock(0xFF, c_code);
}

// An empty TR-DOS disk of 80 tracks on two sides with one BASIC file in its catalogue.
inline std::string trdImage()
{
    std::string disk(80 * 2 * 16 * 256, '\0');
    // Catalogue entry 0 (track 0, sector 1): name, type, start, length, sectors, first
    // sector and track.
    const char entry[16] = {'h', 'e', 'l', 'l', 'o', ' ', ' ', ' ', 'B', 10, 0, 10, 0, 1, 0, 1};
    std::memcpy(&disk[0], entry, 16);
    // The system sector (track 0, sector 9).
    char* sys = &disk[8 * 256];
    sys[0xE1] = 1;    // first free sector
    sys[0xE2] = 1;    // first free track (after the file's track 1 sector 0)
    sys[0xE3] = 0x16; // 80 tracks, two sides
    sys[0xE4] = 1;    // files
    uint16_t freeSectors = 2544;
    sys[0xE5] = char(freeSectors & 0xFF);
    sys[0xE6] = char(freeSectors >> 8);
    sys[0xE7] = 0x10; // TR-DOS's mark
    std::memcpy(sys + 0xF5, "OVRIXTST", 8);
    return disk;
}

} // namespace zx_fixture

struct ZxFixture : MachineFixture {
    std::string font; // 96 glyphs of 8 bytes

    // The platform options (the option panel's keys) the next startZx hands to the configuration.
    std::map<std::string, std::string> options;
    // Puts the ROM files (test-data name, the name the configuration reads) and starts
    // the machine; fontRom is the file whose 3D00 holds the font.
    bool startZx(const std::string& name, const std::vector<std::pair<std::string, std::string>>& roms,
                 const std::string& fontRom)
    {
        prepare();
        if (!options.empty())
            TestHost::setPlatformDefines("zx", options);
        for (const auto& rom : roms) {
            std::string path = rom.first.empty() || rom.first[0] == '/' ? rom.first : testDataFile(rom.first);
            if (path.empty())
                return false;
            putTestDataFile(rom.second, path);
        }
        std::string fontPath = fontRom[0] == '/' ? fontRom : testDataFile(fontRom);
        font = machine_fixture::readFile(fontPath).substr(0x3D00, 96 * 8);
        start(name);
        return platform != nullptr && font.size() == 96 * 8;
    }
    // Bitmap byte of pixel line (0-7) of the cell (row, column), as the CPU sees the screen.
    uint8_t cellByte(int row, int column, int line)
    {
        return peek(0x4000 | ((row & 0x18) << 8) | (line << 8) | ((row & 7) << 5) | column);
    }
    char cellChar(int row, int column)
    {
        for (int invert = 0; invert < 2; invert++)
            for (int code = 0; code < 96; code++) {
                bool same = true;
                for (int line = 0; line < 8 && same; line++)
                    same = uint8_t(cellByte(row, column, line) ^ (invert ? 0xFF : 0)) == uint8_t(font[size_t(code * 8 + line)]);
                if (same)
                    return char(0x20 + code);
            }
        return '?';
    }
    std::string row(int r)
    {
        std::string text;
        for (int column = 0; column < 32; column++)
            text += cellChar(r, column);
        size_t end = text.find_last_not_of(' ');
        return end == std::string::npos ? "" : text.substr(0, end + 1);
    }
    std::string zxScreen()
    {
        std::string text;
        for (int r = 0; r < 24; r++)
            text += row(r) + "\n";
        return text;
    }
    Keyboard* keyboard() { return platform->getKeyboard(); }
    // One key (with Caps Shift or Symbol Shift held) as a person types it on the ZX
    // keyboard: the shift key first, the key down for 60 ms, then up for 120 ms (the ROM
    // takes the same key again only after it has been up for some frames).
    void press(EmuKey key, EmuKey shift = EmuKey::None)
    {
        if (shift != EmuKey::None) {
            keyboard()->processKey(shift, true);
            run(0.04);
        }
        keyboard()->processKey(key, true);
        run(0.06);
        keyboard()->processKey(key, false);
        if (shift != EmuKey::None)
            keyboard()->processKey(shift, false);
        run(0.12);
    }
    // Letters, digits, space, Enter, a few symbols (Symbol Shift) and ~ for cursor down.
    void typeZx(const std::string& text)
    {
        for (char c : text) {
            if (c >= 'A' && c <= 'Z')
                press(EmuKey(int(EmuKey::A) + c - 'A'));
            else if (c >= 'a' && c <= 'z')
                press(EmuKey(int(EmuKey::A) + c - 'a'));
            else if (c >= '0' && c <= '9')
                press(EmuKey(int(EmuKey::Digit0) + c - '0'));
            else if (c == ' ')
                press(EmuKey::Space);
            else if (c == '\n')
                press(EmuKey::Enter);
            else if (c == '"')
                press(EmuKey::P, EmuKey::Ctrl);
            else if (c == '+')
                press(EmuKey::K, EmuKey::Ctrl);
            else if (c == '~') // cursor down
                press(EmuKey::Digit6, EmuKey::Shift);
        }
    }
    template <class F> bool runUntil(F done, double seconds)
    {
        for (double t = 0; t < seconds; t += 0.1) {
            if (done())
                return true;
            run(0.1);
        }
        return done();
    }
    template <class T> T* object(const std::string& name)
    {
        return dynamic_cast<T*>(emulation->findObject(objName + "." + name));
    }
};

#endif // OVRIX_ZXFIXTURE_H
