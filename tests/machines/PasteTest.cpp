// Pasting a BASIC program into each machine with a BASIC in the test data: the text goes
// through the paste request (the typer and the machine's smart layout) and the machine's
// own LIST shows it back as it was pasted.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/FileLoader.h"
#include "core/KbdTapper.h"
#include "core/SysReq.h"
#include "tests/machines/lvov/LvovScreen.h"
#include "tests/machines/zx/ZxFixture.h"

namespace {

struct PasteFixture : ZxFixture {
    LvovScreenReader lvovReader;
    std::string pk8000Rom;
    std::map<std::string, char> vectorGlyphs;

    // The Vector's BASIC draws 6 x 10 cells, 42 to a row from the frame's fifth pixel, each
    // pixel two wide in the frame.
    std::string vectorCell(const EmuPixelData& pix, int row, int col)
    {
        std::string key;
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 6; x++) {
                size_t at = size_t(row * 10 + 1 + y) * size_t(pix.width) + size_t(4 + col * 12 + x * 2);
                key += pix.pixelData[at] != pix.pixelData[0] ? '#' : '.';
            }
        return key;
    }
    std::string vectorText()
    {
        EmuPixelData pix = platform->getRenderer()->getPixelData();
        std::string text;
        for (int row = 0; row < 25; row++) {
            for (int col = 0; col < 42; col++) {
                auto it = vectorGlyphs.find(vectorCell(pix, row, col));
                text += it == vectorGlyphs.end() ? '?' : it->second;
            }
            text += '\n';
        }
        return text;
    }

    template <class F> bool runFor(F done, double seconds)
    {
        for (double t = 0; t < seconds; t += 0.1) {
            if (done())
                return true;
            run(0.1);
        }
        return done();
    }
    // Pastes through the platform's request, as the Paste menu item does, and runs until
    // the typer is done.
    bool paste(const std::string& text)
    {
        if (!emuSetPropertyValue(objName + ".kbdLayout", "layout", "smart"))
            return false;
        TestPlatformHost::setClipboardText(text);
        platform->sysReq(SysReq::Paste);
        KbdTapper* tapper = platform->getKbdTapper();
        return tapper && runFor([&] { return !tapper->isTyping(); }, 600);
    }
};

// Lines of the screen text without their leading and trailing blanks.
std::vector<std::string> trimmedLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        size_t first = line.find_first_not_of(' ');
        size_t last = line.find_last_not_of(' ');
        lines.push_back(first == std::string::npos ? "" : line.substr(first, last - first + 1));
        start = end + 1;
    }
    return lines;
}

struct PasteRow {
    const char* machine;
    // Starts the machine at its BASIC's prompt; false when its firmware is not in the test data.
    std::function<bool(PasteFixture&)> boot;
    std::function<std::string(PasteFixture&)> screen;
    std::string program; // ends with the command that lists it
    std::vector<std::string> listing;
};

const char* const c_openSeRom = "/usr/share/spectrum-roms/opense.rom";

// The program most rows paste: a quoted word with the letters doubled, a line right after an
// Enter, operators that want Shift on most keyboards; LIST at the end.
const char* const c_program = "10 REM BOOKKEEPER\n20 PRINT \"BOOKKEEPER\";2*3\n30 A=(1+2)/4-5\n40 GOTO 20\nLIST\n";
const std::vector<std::string> c_listing = {"10 REM BOOKKEEPER", "20 PRINT \"BOOKKEEPER\";2*3", "30 A=(1+2)/4-5",
                                            "40 GOTO 20"};

bool have(const std::string& path)
{
    return !path.empty() && std::ifstream(path).good();
}

// An RK-family monitor with the RK-86 BASIC loaded as a file and run with G0; the image was
// saved after a run, so NEW comes first (see the RK-86 row).
bool startRkBasic(PasteFixture& f, const char* platform, const char* romName, const char* fontName)
{
    std::string rom = testDataFile(romName), font = testDataFile("rk86/rk_font.bin"),
                basic = testDataFile("rk86/BASIC.RK");
    if (!have(rom) || !have(font) || !have(basic))
        return false;
    f.prepare();
    f.putTestDataFile(romName, rom);
    f.putTestDataFile(fontName, font);
    f.start(platform);
    f.run(1.0);
    if (!f.platform->loadFile(basic, false))
        return false;
    f.type("G0\n");
    f.run(1.0);
    f.type("NEW\n");
    f.run(0.5);
    return true;
}

const std::vector<PasteRow>& rows()
{
    static const std::vector<PasteRow> table = {
        // The 128 editor is busy for a while after each Enter: the line after it used to
        // lose its first key, and PLAY after a report (PRINT 1's "0 OK") its first letters.
        {"zx.128",
         [](PasteFixture& f) {
             if (!have(testDataFile("zx/128-0.rom")) || !have(testDataFile("zx/128-1.rom")))
                 return false;
             if (!f.startZx("zx.128", {{"zx/128-0.rom", "zx/128-0.rom"}, {"zx/128-1.rom", "zx/128-1.rom"}},
                            "zx/128-1.rom"))
                 return false;
             f.run(3.0);
             f.typeZx("~\n"); // the menu's 128 BASIC
             f.run(1.0);
             return true;
         },
         [](PasteFixture& f) { return f.zxScreen(); },
         "10 REM BOOKKEEPER\n20 PRINT \"BOOKKEEPER\";2*3\nPRINT 1\n30 PLAY \"CDE\"\n40 GO TO 20\nLIST\n",
         {"10 REM BOOKKEEPER", "20 PRINT \"BOOKKEEPER\";2*3", "30 PLAY \"CDE\"", "40 GO TO 20"}},
        // The 48 BASIC takes each keyword as one key in its keyword mode (E REM, P PRINT, L LET,
        // G GO TO, K LIST), so the text pasted is what a user types: the keys.
        {"zx",
         [](PasteFixture& f) {
             if (!have(testDataFile("zx/48.rom")) || !f.startZx("zx", {{"zx/48.rom", "zx/48.rom"}}, "zx/48.rom"))
                 return false;
             f.run(3.0);
             return true;
         },
         [](PasteFixture& f) { return f.zxScreen(); },
         "10 EBOOKKEEPER\n20 P\"BOOKKEEPER\";2*3\n30 LA=(1+2)/4-5\n40 G20\nK\n",
         {"10 REM BOOKKEEPER", "20 PRINT \"BOOKKEEPER\";2*3", "30 LET A=(1+2)/4-5", "40 GO TO 20"}},
        // OpenSE BASIC takes keywords letter by letter.
        {"zx.opense",
         [](PasteFixture& f) {
             if (!have(c_openSeRom) || !f.startZx("zx.opense", {}, c_openSeRom))
                 return false;
             f.run(3.0);
             return true;
         },
         [](PasteFixture& f) { return f.zxScreen(); },
         "10 REM BOOKKEEPER\n20 PRINT \"BOOKKEEPER\";2*3\n30 LET A=(1+2)/4-5\n40 GOTO 20\nLIST\n",
         {"10 REM BOOKKEEPER", "20 PRINT \"BOOKKEEPER\";2*3", "30 LET A=(1+2)/4-5", "40 GOTO 20"}},
        // The Lvov's quotation mark is Shift with 2, which arrived as a 2.
        {"lvov",
         [](PasteFixture& f) {
             std::string rom = testDataFile("lviv/lviv.bin");
             if (!have(rom))
                 return false;
             // The ROM's glyphs are learnt on a first start, which is then left.
             for (int pass = 0; pass < 2; pass++) {
                 f.prepare();
                 f.putTestDataFile("lviv/lviv.bin", rom);
                 f.start("lvov");
                 f.run(3.0);
                 f.type("\n"); // the title picture waits for a key
                 f.run(2.0);
                 if (pass == 0)
                     f.lvovReader.learn(f, 5, 5);
             }
             return true;
         },
         [](PasteFixture& f) { return f.lvovReader.text(f); },
         c_program, c_listing},
        // The PK8000's BASIC; its screen is matched against the font its ROM copies to 3800.
        {"pk8000",
         [](PasteFixture& f) {
             std::string rom = testDataFile("pk8000/hobby.rom");
             if (!have(rom))
                 return false;
             f.pk8000Rom = machine_fixture::readFile(rom);
             f.prepare();
             f.putFile("pk8000/hobby.rom", f.pk8000Rom);
             f.start("pk8000");
             f.run(3.0);
             return true;
         },
         [](PasteFixture& f) {
             EmuPixelData pix = f.platform->getRenderer()->getPixelData();
             std::map<std::string, char> glyphs;
             for (int code = 0x7E; code >= 0x20; code--) {
                 std::string key;
                 for (int i = 0; i < 8; i++)
                     key += char(uint8_t(f.pk8000Rom[size_t(0x3800 + code * 8 + i)]) & 0xFC);
                 glyphs[key] = char(code);
             }
             return pix.width == 240 && pix.height == 192 ? matchCells(pix, 40, 24, 6, 8, glyphs) : std::string();
         },
         c_program, c_listing},
        // The Korvet's ROM BASIC (2.0), after its memory tests.
        {"korvet",
         [](PasteFixture& f) {
             std::string rom = testDataFile("korvet/korvet20.rom"), font = testDataFile("korvet/korvet2.fnt");
             if (!have(rom) || !have(font))
                 return false;
             f.prepare();
             f.putTestDataFile("korvet/korvet20.rom", rom);
             f.putTestDataFile("korvet/korvet2.fnt", font);
             f.putTestDataFile("korvet/korvet_map.bin", OVRIX_KORVET_MAP); // the one the build writes
             f.start("korvet");
             f.run(20.0);
             return true;
         },
         [](PasteFixture& f) { return f.screen(); },
         c_program, c_listing},
        // The RK-86 BASIC started with the monitor's G. This image was saved after a run: its
        // first-start flag (1FFF) is clear, so it keeps the program pointers it finds in memory
        // and a line stored before a NEW moves the whole address space, the chips' registers
        // included. A user types NEW first.
        {"rk86",
         [](PasteFixture& f) { return startRkBasic(f, "rk86", "rk86/mon32.bin", "rk86/font.bin"); },
         [](PasteFixture& f) { return f.screen(); },
         c_program, c_listing},
        // The same BASIC on the Mikrosha's monitor (its jump table at F800 is the RK-86's). The
        // monitor takes a key at the first scan that finds its code changed: a " let go together
        // with its Shift used to add a 2. No Mikrosha character ROM image is known: the RK-86's
        // has the same first set.
        {"mikrosha",
         [](PasteFixture& f) { return startRkBasic(f, "mikrosha", "mikrosha/mikrosha.rom", "mikrosha/font.bin"); },
         [](PasteFixture& f) { return f.screen(); },
         c_program, c_listing},
        // The Apogey's own BASIC ("Бейсик Апогей" of 1987) from its ROM disk: the monitor's R
        // reads the disk's first bytes to 0000 and G runs them; they read the rest of the menu
        // program, which opens its sections with the cursor keys and Enter: the fifth,
        // ПРОГРАММИРОВАНИЕ, then its entry BASMSX, below "..", ASMRK86, BASGRAPH and BASMICR.
        {"apogey",
         [](PasteFixture& f) {
             std::string rom = testDataFile("apogey/apogee.rom"), font = testDataFile("apogey/apogee.fnt"),
                         disk = testDataFile("apogey/romdisk.rom");
             if (!have(rom) || !have(font) || !have(disk))
                 return false;
             f.prepare();
             for (const char* name : {"apogee.rom", "apogee.fnt", "romdisk.rom"})
                 f.putTestDataFile(std::string("apogey/") + name, testDataFile(std::string("apogey/") + name));
             f.start("apogey");
             f.run(1.0);
             f.type("R0,BFF,0\n");
             f.run(1.5);
             f.type("G0\n");
             f.run(1.0);
             // A section, then an entry: the cursor moved down, Enter.
             for (int entry : {4, 4}) {
                 for (int i = 0; i < entry; i++) {
                     emuKeyboard(f.platform->getWindow(), PalKeyCode::Down, true, 0);
                     f.run(0.1);
                     emuKeyboard(f.platform->getWindow(), PalKeyCode::Down, false, 0);
                     f.run(0.1);
                 }
                 f.type("\n");
                 f.run(1.0);
             }
             // The menu reads the program from the disk first: keys before its banner are lost.
             f.runFor([&f] { return f.screen().find("1987") != std::string::npos; }, 10.0);
             return true;
         },
         [](PasteFixture& f) { return f.screen(); },
         c_program, c_listing},
        // The BASIC in the first Specialist monitor's ROM. The monitor starts waiting for a
        // tape; F1 and Enter copy the BASIC from CAE0 to 0000 and a small monitor to 8D00, whose
        // J (an empty address: 0000) runs the BASIC. That monitor wants each key let go for a
        // while before the next: typed slowly. Space and = used to type nothing and -.
        {"spec.m1",
         [](PasteFixture& f) {
             std::vector<std::string> roms = {"root.rom", "pzu2.rom", "pzu3.rom", "pzu4.rom", "pzu5.rom"};
             for (const std::string& name : roms)
                 if (!have(testDataFile("special/" + name)))
                     return false;
             f.prepare();
             for (const std::string& name : roms)
                 f.putTestDataFile("special/" + name, testDataFile("special/" + name));
             f.start("spec.m1");
             f.run(1.0);
             emuKeyboard(f.platform->getWindow(), PalKeyCode::F1, true, 0);
             f.run(0.1);
             emuKeyboard(f.platform->getWindow(), PalKeyCode::F1, false, 0);
             f.run(0.1);
             f.type("\n", 0.2);
             f.run(0.5);
             f.type("J\n", 0.2);
             f.run(1.0);
             // The pointers in the ROM's image disagree (lines are looked for from 1B51 and
             // stored from 2000) until a NEW: a user types it first.
             f.type("NEW\n", 0.2);
             f.run(0.5);
             return true;
         },
         [](PasteFixture& f) { return f.screen(); },
         c_program, c_listing},
        // The Partner's BASIC ROM holds the same image; the monitor's B command copies it from
        // A000 to 0000 and runs it. No Partner character ROM image is known: the RK-86's in all
        // eight fonts.
        {"partner",
         [](PasteFixture& f) {
             std::string dir = std::filesystem::path(testDataFile("partner/partner.rom")).parent_path().string();
             std::string font = testDataFile("rk86/rk_font.bin");
             if (!have(dir + "/partner.rom") || !have(dir + "/basic.rom") || !have(font))
                 return false;
             f.prepare();
             for (const char* name : {"partner.rom", "basic.rom", "fdd.rom", "mcpg.rom"})
                 f.putTestDataFile(std::string("partner/") + name, dir + "/" + name);
             std::string rkFont = machine_fixture::readFile(font).substr(0, 1024);
             std::string fonts;
             for (int i = 0; i < 8; i++)
                 fonts += rkFont;
             f.putFile("partner/font.bin", fonts);
             std::string prom = "python3 " + std::string(OVRIX_DATA_DIR) + "/partner/make_prom.py " + f.base +
                                "partner/partner_prom.bin";
             if (std::system(prom.c_str()) != 0)
                 return false;
             f.start("partner");
             f.run(1.0);
             f.type("B\n");
             f.run(1.0);
             f.type("NEW\n");
             f.run(0.5);
             return true;
         },
         [](PasteFixture& f) { return f.screen(); },
         c_program, c_listing},
        // BASIC 2.61 started by the program loader on the 32K boot ROM. Its glyphs are learnt
        // from a print of every character on a cleared screen.
        {"vector",
         [](PasteFixture& f) {
             std::string boot = testDataFile("vector06c/boot32k.bin"), basic = testDataFile("vector06c/bas261.rom");
             if (!have(boot) || !have(basic))
                 return false;
             f.prepare();
             f.putTestDataFile("vector06c/boot32k.bin", boot);
             f.start("vector");
             if (!f.platform->getLoader()->loadFile(basic, true))
                 return false;
             f.run(5.0);
             if (!f.paste("CLS:FOR I=32 TO 126:PRINT CHR$(I);:NEXT\n"))
                 return false;
             f.run(1.0);
             EmuPixelData pix = f.platform->getRenderer()->getPixelData();
             for (int code = 126; code >= 32; code--)
                 f.vectorGlyphs[f.vectorCell(pix, (code - 32) / 42, (code - 32) % 42)] = char(code);
             return true;
         },
         [](PasteFixture& f) { return f.vectorText(); },
         c_program, c_listing},
    };
    return table;
}

TEST_F(PasteFixture, PastedProgramListsBackUnchangedOnEveryBasicMachine)
{
    for (const PasteRow& row : rows()) {
        SCOPED_TRACE(row.machine);
        if (!row.boot(*this)) {
            std::printf("%s: firmware not in the test data, row skipped\n", row.machine);
            continue;
        }
        ASSERT_TRUE(paste(row.program)) << row.screen(*this);
        run(2.0);
        savePicture(std::string("paste-") + row.machine + ".png");
        std::string text = row.screen(*this);
        std::vector<std::string> lines = trimmedLines(text);
        for (const std::string& line : row.listing)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << text;
    }
}

} // namespace
