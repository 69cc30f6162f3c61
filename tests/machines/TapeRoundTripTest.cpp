// Every machine's own save command writes a program through its tape port, and the
// machine's own load command reads it back into a fresh machine byte for byte: once as a
// recording of the signal (WAV), and, where the machine has tape hooks, once as a file of
// its own format. A failed save is shown to the user.

#include <cstdlib>

#include "core/Keyboard.h"
#include "core/Memory.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "tests/machines/MachineFixture.h"

namespace {

struct TapeRoundTripFixture;
// Types a command as the machine's user does; null for the plain typing of letters.
using KeyTyper = void (*)(TapeRoundTripFixture& fixture, const std::string& keys);

struct RoundTripCase {
    const char* platform;
    std::vector<std::pair<const char*, const char*>> files; // where the machine reads it, test data
    double bootSeconds;
    double keyTime;
    int from, to;            // the program: memory filled with a pattern
    const char* saveKeys;    // the machine's save command for from..to
    const char* loadKeys;    // its load command
    const char* hookFileExt; // the machine's own file format, or null without tape hooks
    bool recording = true;   // also through a WAV recording of the signal
    KeyTyper typer = nullptr;
    // Memory a user sets first with the monitor (the tape speed, where the monitor leaves
    // it to the user).
    std::vector<std::pair<int, uint8_t>> settings = {};
    // A BASIC program instead of the pattern: typed before the save, run after the load;
    // its POKEs are the memory it must leave (from..to is then unused).
    const char* program = nullptr;
    std::vector<std::pair<int, uint8_t>> pokes = {};
    // A BASIC that is itself a program file (test data), loaded and run after the start.
    const char* basicFile = nullptr;
    // Files the machine needs that the test data lacks, made as data/README.md tells the user.
    void (*makeFiles)(TapeRoundTripFixture& fixture) = nullptr;
    // The tape plays before the load command, as the user starts it: a monitor that gives
    // up after a few milliseconds without a signal.
    bool tapeFirst = false;
    // A program kept elsewhere than in the processor's memory (a RAM-disk file): put there
    // (withPattern) or left out, and the count of its bytes that differ after the load.
    void (*putProgram)(TapeRoundTripFixture& fixture, bool withPattern) = nullptr;
    int (*programMismatches)(TapeRoundTripFixture& fixture) = nullptr;
};

struct TapeRoundTripFixture : MachineFixture {
    const RoundTripCase* row = nullptr;

    // False when the row's firmware is not in the test data.
    bool boot(const RoundTripCase& c)
    {
        row = &c;
        prepare();
        for (const auto& file : c.files) {
            // An empty name: a file the configuration reads where the system installed it.
            if (!*file.first) {
                if (!std::filesystem::exists(file.second))
                    return false;
                continue;
            }
            std::string path = testDataFile(file.second);
            if (path.empty())
                return false;
            putTestDataFile(file.first, path);
        }
        if (c.makeFiles)
            c.makeFiles(*this);
        start(c.platform);
        run(c.bootSeconds);
        for (const auto& setting : c.settings)
            platform->getCpu()->getAddrSpace()->writeByte(setting.first, setting.second);
        if (c.basicFile) {
            std::string basic = testDataFile(c.basicFile);
            if (basic.empty() || !emuSetPropertyValue(objName + ".loader", "loadRunFile", basic))
                return false;
            run(3.0);
        }
        return platform != nullptr;
    }
    TapeRedirector* tape(const char* name)
    {
        return dynamic_cast<TapeRedirector*>(emulation->findObject(objName + "." + name));
    }
    template <class F> bool runUntil(F done, double seconds)
    {
        for (double t = 0; t < seconds; t += 0.25) {
            if (done())
                return true;
            run(0.25);
        }
        return done();
    }
    static uint8_t pattern(int addr) { return uint8_t(addr * 7 + (addr >> 8) + 3); }
    void fill(bool withPattern)
    {
        if (row->putProgram) {
            row->putProgram(*this, withPattern);
            return;
        }
        if (row->program) {
            for (const auto& poke : row->pokes)
                platform->getCpu()->getAddrSpace()->writeByte(poke.first, 0);
            if (withPattern)
                typeKeys(row->program);
            return;
        }
        for (int a = row->from; a <= row->to; a++)
            platform->getCpu()->getAddrSpace()->writeByte(a, withPattern ? pattern(a) : 0);
    }
    int mismatches()
    {
        if (row->programMismatches)
            return row->programMismatches(*this);
        int n = 0;
        if (row->program) {
            for (const auto& poke : row->pokes)
                n += peek(poke.first) != poke.second;
            return n;
        }
        for (int a = row->from; a <= row->to; a++)
            n += peek(a) != pattern(a);
        return n;
    }
    // Saves the program to fileName; true when its file was closed after the save.
    bool save(const std::string& fileName, bool recording)
    {
        fill(true);
        TapeRedirector* out = tape("tapeOutFile");
        if (!out)
            return false;
        if (recording)
            EXPECT_TRUE(out->startRecording(fileName));
        else
            TestHost::pushFileDialogAnswer(fileName);
        typeKeys(row->saveKeys);
        if (recording)
            return runUntil([&] { return out->getWavWriter() == nullptr; }, 120);
        return runUntil([&] { return !out->isOpen() && !readFile(fileName).empty(); }, 20);
    }
    void load(const std::string& fileName, bool recording)
    {
        fill(false);
        ASSERT_GT(mismatches(), 0);
        if (recording) {
            if (!row->tapeFirst)
                typeKeys(row->loadKeys);
            WavReader* reader = emulation->getWavReader();
            ASSERT_TRUE(reader->loadFile(fileName, nullptr)) << TestHost::logText();
            if (row->tapeFirst)
                typeKeys(row->loadKeys);
            ASSERT_TRUE(runUntil([&] { return !reader->isPlaying(); }, 120));
        } else {
            TestHost::pushFileDialogAnswer(fileName);
            typeKeys(row->loadKeys);
            // The hooks read the whole file at once; it closes at its end.
            TapeRedirector* in = tape("tapeInFile");
            ASSERT_TRUE(runUntil([&] { return !in->isOpen(); }, 20));
        }
        run(1.0);
        if (row->program) {
            typeKeys("RUN\n");
            run(1.0);
        }
    }
    static std::string readFile(const std::string& path) { return machine_fixture::readFile(path); }
    void typeKeys(const std::string& keys)
    {
        if (row->typer)
            row->typer(*this, keys);
        else
            type(keys, row->keyTime);
    }
};

// The ZX Spectrum 48's keyword keyboard: a letter at the start of a statement is its
// keyword (S SAVE, J LOAD); '"' and ',' are Symbol Shift with P and N; '@' stands for the
// extended mode (both shifts at once), whose I then is CODE. '~' is the cursor down (Caps
// Shift with 6) and '|' a second's pause, for the 128's menu.
void typeZx48(TapeRoundTripFixture& f, const std::string& keys)
{
    Keyboard* keyboard = f.platform->getKeyboard();
    auto press = [&](EmuKey key, EmuKey shift, EmuKey shift2) {
        for (EmuKey held : {shift, shift2})
            if (held != EmuKey::None) {
                keyboard->processKey(held, true);
                f.run(0.04);
            }
        keyboard->processKey(key, true);
        f.run(0.06);
        keyboard->processKey(key, false);
        for (EmuKey held : {shift, shift2})
            if (held != EmuKey::None)
                keyboard->processKey(held, false);
        f.run(0.12);
    };
    for (char c : keys) {
        if (c >= 'A' && c <= 'Z')
            press(EmuKey(int(EmuKey::A) + c - 'A'), EmuKey::None, EmuKey::None);
        else if (c >= '0' && c <= '9')
            press(EmuKey(int(EmuKey::Digit0) + c - '0'), EmuKey::None, EmuKey::None);
        else if (c == '"')
            press(EmuKey::P, EmuKey::Ctrl, EmuKey::None);
        else if (c == ',')
            press(EmuKey::N, EmuKey::Ctrl, EmuKey::None);
        else if (c == '@') {
            keyboard->processKey(EmuKey::Shift, true);
            keyboard->processKey(EmuKey::Ctrl, true);
            f.run(0.06);
            keyboard->processKey(EmuKey::Shift, false);
            keyboard->processKey(EmuKey::Ctrl, false);
            f.run(0.12);
        } else if (c == '\n')
            press(EmuKey::Enter, EmuKey::None, EmuKey::None);
        else if (c == ' ') // the ROM's "Start tape, then press any key"
            press(EmuKey::Space, EmuKey::None, EmuKey::None);
        else if (c == '~')
            press(EmuKey::Digit6, EmuKey::Shift, EmuKey::None);
        else if (c == '|')
            f.run(1.0);
    }
}

// The Partner's memory-map PROM from the project's script, and the RK-86's font in place
// of its character ROM, of which no image is known.
void makePartnerFiles(TapeRoundTripFixture& f)
{
    std::string command = std::string("python3 ") + OVRIX_DATA_DIR + "/partner/make_prom.py " + f.base +
                          "partner/partner_prom.bin";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string rkFont = machine_fixture::readFile(testDataFile("rk86/rk_font.bin")).substr(0, 1024);
    std::string font;
    for (int i = 0; i < 8; i++)
        font += rkFont;
    f.putFile("partner/font.bin", font);
}

// Characters typed through the keyboard layout's smart mode, which takes each character
// as the host sends it (a sign with its Shift): the BASICs' quotes.
void typeCharacters(TapeRoundTripFixture& f, const std::string& keys)
{
    ASSERT_TRUE(emuSetPropertyValue(f.objName + ".kbdLayout", "layout", "smart"));
    for (char c : keys) {
        PalKeyCode key = c == '"' ? PalKeyCode::Apostrophe : machine_fixture::keyFor(c);
        unsigned unicode = c == '\n' ? '\r' : unsigned(uint8_t(c));
        emuKeyboard(f.platform->getWindow(), key, true, unicode);
        f.run(f.row->keyTime);
        emuKeyboard(f.platform->getWindow(), key, false, unicode);
        f.run(f.row->keyTime);
    }
}

// The Korvet's memory-map ROM as the build writes it.
void makeKorvetFiles(TapeRoundTripFixture& f)
{
    f.putTestDataFile("korvet/korvet_map.bin", OVRIX_KORVET_MAP);
}

// The Specialist MX's RAMFOS saves and loads files of its RAM disk: the program is a file
// the loader puts there, 256 bytes of the pattern. RAMFOS first asks for the date (Enter
// takes it as it is). '^' with a digit is a function key, '~' the cursor up, '|' a pause.
const int c_mxFileSize = 256;
uint8_t mxByte(int i) { return uint8_t(i * 7 + 3); }

Ram* mxRamDisk(TapeRoundTripFixture& f)
{
    return dynamic_cast<Ram*>(f.emulation->findObject(f.objName + ".ramDisk0"));
}

// Where the file's bytes lie in the RAM disk, or -1.
int mxFileOffset(TapeRoundTripFixture& f)
{
    const uint8_t* disk = mxRamDisk(f)->getDataPtr();
    for (int at = 0; at + c_mxFileSize <= 0x10000; at++) {
        int i = 0;
        while (i < c_mxFileSize && disk[at + i] == mxByte(i))
            i++;
        if (i == c_mxFileSize)
            return at;
    }
    return -1;
}

void putMxProgram(TapeRoundTripFixture& f, bool withPattern)
{
    f.type("\n", 0.1);
    f.run(1.0);
    if (!withPattern)
        return;
    std::string bytes;
    for (int i = 0; i < c_mxFileSize; i++)
        bytes += char(mxByte(i));
    f.putFile("prog.cpu", "1000 1000\n");
    f.putFile("prog.i80", bytes);
    ASSERT_TRUE(emuSetPropertyValue(f.objName + ".loader", "loadFile", f.base + "prog.cpu")) << TestHost::logText();
    ASSERT_GE(mxFileOffset(f), 0);
}

int mxMismatches(TapeRoundTripFixture& f)
{
    return mxFileOffset(f) < 0 ? c_mxFileSize : 0;
}

void typeMx(TapeRoundTripFixture& f, const std::string& keys)
{
    for (size_t i = 0; i < keys.size(); i++) {
        char c = keys[i];
        if (c == '|') {
            f.run(1.0);
            continue;
        }
        EmuKey key = EmuKey::None;
        if (c == '^' && i + 1 < keys.size())
            key = EmuKey(int(EmuKey::F1) + keys[++i] - '1');
        else if (c == '~')
            key = EmuKey::Up;
        if (key == EmuKey::None) {
            f.type(std::string(1, c), f.row->keyTime);
            continue;
        }
        f.platform->getKeyboard()->processKey(key, true);
        f.run(0.15);
        f.platform->getKeyboard()->processKey(key, false);
        f.run(0.5);
    }
}

// The Lvov's keys by position: '"' is Shift with 2; '|' a second's pause (its title
// picture waits for a key, then BASIC comes up).
void typeLvov(TapeRoundTripFixture& f, const std::string& keys)
{
    for (char c : keys) {
        if (c == '|') {
            f.run(1.0);
            continue;
        }
        bool quote = c == '"';
        PalKeyCode key = quote ? PalKeyCode::Digit2 : machine_fixture::keyFor(c);
        if (quote) {
            emuKeyboard(f.platform->getWindow(), PalKeyCode::LShift, true, 0);
            f.run(0.08);
        }
        emuKeyboard(f.platform->getWindow(), key, true, 0);
        f.run(0.08);
        emuKeyboard(f.platform->getWindow(), key, false, 0);
        f.run(0.08);
        if (quote) {
            emuKeyboard(f.platform->getWindow(), PalKeyCode::LShift, false, 0);
            f.run(0.08);
        }
    }
}

// The Specialist's start-up waits for a program from tape and only notices a key of the
// function-key row; the key read then (F1, taken as the tape speed) or the Enter after it
// leads to the monitor. '^' is F1, the rest is typed as letters.
void typeSpecialist(TapeRoundTripFixture& f, const std::string& keys)
{
    for (char c : keys) {
        if (c != '^') {
            f.type(std::string(1, c), f.row->keyTime);
            continue;
        }
        f.platform->getKeyboard()->processKey(EmuKey::F1, true);
        f.run(0.2);
        f.platform->getKeyboard()->processKey(EmuKey::F1, false);
        f.run(0.5);
    }
}

// The RK family's monitors: O start,end writes, I reads (the addresses come from the tape).
const RoundTripCase c_cases[] = {
    {"rk86", {{"rk86/mon32.bin", "rk86/mon32.bin"}, {"rk86/font.bin", "rk86/rk_font.bin"}},
     1.0, 0.06, 0x1000, 0x10FF, "O1000,10FF\n", "I\n", "rk"},
    {"apogey",
     {{"apogey/apogee.rom", "apogey/apogee.rom"}, {"apogey/apogee.fnt", "apogey/apogee.fnt"},
      {"apogey/romdisk.rom", "apogey/romdisk.rom"}},
     1.0, 0.06, 0x1000, 0x10FF, "O1000,10FF\n", "I\n", "rka"},
    // The Mikrosha's monitor calls its byte output at every prompt (for its side effect on
    // the screen DMA): a hook there would ask for a file each time, so it has none.
    {"mikrosha", {{"mikrosha/mikrosha.rom", "mikrosha/mikrosha.rom"}, {"mikrosha/font.bin", "rk86/rk_font.bin"}},
     1.0, 0.06, 0x1000, 0x10FF, "O1000,10FF\n", "I\n", nullptr},
    {"mikro80", {{"mikro80/mikro80.rom", "mikro80/mikro80.rom"}, {"mikro80/mikro80.fnt", "mikro80/mikro80.fnt"}},
     1.0, 0.06, 0x1000, 0x10FF, "O1000,10FF\n", "I\n", "rk8", true, nullptr,
     // The monitor leaves its tape delays to the user: F75D writing, F75C reading (three
     // quarters of a bit cell, so half as long again).
     {{0xF75D, 0x20}, {0xF75C, 0x30}}},
    {"ut88", {{"ut88/monitorF.bin", "ut88/monitorF.bin"}, {"ut88/font.bin", "ut88/font.bin"}},
     1.0, 0.15, 0x1000, 0x10FF, "O1000,10FF\n", "I\n", "rku"},
    {"partner",
     {{"partner/partner.rom", "partner/partner.rom"}, {"partner/basic.rom", "partner/basic.rom"},
      {"partner/fdd.rom", "partner/fdd.rom"}, {"partner/mcpg.rom", "partner/mcpg.rom"},
      {"rk86/font.bin", "rk86/rk_font.bin"}}, // the font makePartnerFiles copies
     1.0, 0.06, 0x1000, 0x10FF, "O1000,10FF\n", "I\n", "rkp", true, nullptr, {}, nullptr, {}, nullptr, makePartnerFiles},
    // The Orion's first monitor (the user's choice of monitor ROM; monitors 2 and 3.1 have
    // no tape commands, and ORDOS none either).
    {"orion", {{"orion128/m2.rom", "orion128/m1.rom"}}, 1.0, 0.06, 0x1000, 0x10FF, "O1000,10FF\n", "I\n", nullptr,
     true, nullptr, {}, nullptr, {}, nullptr, nullptr, true},
    // The Specialist's monitor 2: O asks for a file name, I for the one to find.
    {"spec",
     {{"special/monitor2_1.rom", "special/monitor2_1.rom"}, {"special/monitor2_2.rom", "special/monitor2_2.rom"},
      {"special/monitor2_3.rom", "special/monitor2_3.rom"}},
     1.0, 0.1, 0x1000, 0x10FF, "^\nO1000,10FF\nAB\n", "^\nI\nAB\n", nullptr, true, typeSpecialist},
    // RAMFOS: F4 (MSAVE) once shows the file the loader put in, the cursor up picks it, F4
    // saves it and Enter takes its own name; F3 (MLOAD) and Enter read the next file.
    {"spec.mx", {{"specimx/specimx.rom", "specimx/specimx.rom"}}, 1.0, 0.1, 0, 0, "^4|~^4|\n", "^3|\n", nullptr,
     true, typeMx, {}, nullptr, {}, nullptr, nullptr, false, putMxProgram, mxMismatches},
    // The SP580's monitor asks for a name after O's addresses, and after I for the one to find.
    {"sp580", {{"special/sp580.rom", "special/sp580.rom"}}, 1.0, 0.1, 0x1000, 0x10FF, "O1000,10FF\nAB\n", "I\nAB\n",
     nullptr},
    // The PK8000's BASIC: CSAVE and CLOAD of a program that leaves two bytes behind.
    {"pk8000", {{"pk8000/hobby.rom", "pk8000/hobby.rom"}}, 3.0, 0.06, 0, 0, "CSAVE\"A\"\n", "CLOAD\"A\"\n", nullptr,
     true, typeCharacters, {}, "10 POKE 30000,123\n20 POKE 30001,45\n", {{30000, 123}, {30001, 45}}},
    // The Korvet's BASIC in ROM: SAVE and LOAD of a name on its tape device CAS:; it takes
    // twenty seconds to come up.
    {"korvet", {{"korvet/korvet20.rom", "korvet/korvet20.rom"}, {"korvet/korvet2.fnt", "korvet/korvet2.fnt"}}, 20.0,
     0.06, 0, 0, "SAVE \"CAS:A\"\n", "LOAD \"CAS:A\"\n", nullptr, true, typeCharacters, {},
     "10 POKE 30000,123\n20 POKE 30001,45\n", {{30000, 123}, {30001, 45}}, nullptr, makeKorvetFiles},
    {"korvet.11", {{"korvet/korvet11.rom", "korvet/korvet11.rom"}, {"korvet/korvet2.fnt", "korvet/korvet2.fnt"}},
     20.0, 0.06, 0, 0, "SAVE \"CAS:A\"\n", "LOAD \"CAS:A\"\n", nullptr, true, typeCharacters, {},
     "10 POKE 30000,123\n20 POKE 30001,45\n", {{30000, 123}, {30001, 45}}, nullptr, makeKorvetFiles},
    // The Lvov's BASIC: CSAVE writes an LVT file through the hooks. Its title picture
    // waits for a key.
    {"lvov", {{"lviv/lviv.bin", "lviv/lviv.bin"}}, 3.0, 0.08, 0, 0, "CSAVE\"A\"\n", "\n||CLOAD\"A\"\n", "lvt", true,
     typeLvov, {}, "\n||10 POKE 12288,123\n20 POKE 12289,45\n", {{12288, 123}, {12289, 45}}},
    // The Vector-06C's BASIC 2.61, a program file the boot ROM starts.
    {"vector", {{"vector06c/boot32k.bin", "vector06c/boot32k.bin"}}, 2.0, 0.06, 0, 0, "CSAVE\"A\"\n", "CLOAD\"A\"\n",
     nullptr, true, typeCharacters, {}, "10 POKE 30000,123\n20 POKE 30001,45\n", {{30000, 123}, {30001, 45}},
     "vector06c/bas261.rom"},
    // SAVE "T" CODE 32768,256 and LOAD "" CODE.
    {"zx", {{"zx/48.rom", "zx/48.rom"}}, 3.0, 0.06, 0x8000, 0x80FF, "S\"T\"@I32768,256\n ", "J\"\"@I\n", "tap",
     true, typeZx48},
    // The 128's menu, then its 128 BASIC, which also takes keywords letter by letter.
    {"zx.128", {{"zx/128-0.rom", "zx/128-0.rom"}, {"zx/128-1.rom", "zx/128-1.rom"}}, 3.0, 0.06, 0x8000, 0x80FF,
     "~\n|SAVE \"T\" CODE 32768,256\n ", "~\n|LOAD \"\" CODE\n", "tap", true, typeZx48},
    {"zx.pentagon",
     {{"zx/pentagon-0.rom", "zx/pentagon-0.rom"}, {"zx/pentagon-1.rom", "zx/pentagon-1.rom"}, {"zx/trdos.rom", "zx/trdos.rom"}},
     3.0, 0.06,
     0x8000, 0x80FF, "~\n|SAVE \"T\" CODE 32768,256\n ", "~\n|LOAD \"\" CODE\n", "tap", true, typeZx48},
    // OpenSE BASIC (Debian's opense-basic) takes its keywords letter by letter.
    {"zx.opense", {{"", "/usr/share/spectrum-roms/opense.rom"}}, 3.0, 0.06, 0x8000, 0x80FF,
     "SAVE \"T\" CODE 32768,256\n ", "LOAD \"\" CODE\n", "tap", true, typeZx48},
};

} // namespace

// One test of each kind per row, so that the machines run side by side.
struct TapeRoundTrip : TapeRoundTripFixture, ::testing::WithParamInterface<const RoundTripCase*> {
};

TEST_P(TapeRoundTrip, ProgramSavedByTheMachineLoadsBackIntoAFreshOne)
{
    const RoundTripCase& c = *GetParam();
    std::vector<std::string> kinds;
    if (c.recording)
        kinds.push_back("wav");
    if (c.hookFileExt)
        kinds.push_back(c.hookFileExt);
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        bool recording = kind == "wav";
        if (!boot(c))
            GTEST_SKIP() << c.platform << ": firmware not found under " << OVRIX_TESTDATA_DIR;
        std::string fileName = base + "saved." + kind;
        ASSERT_TRUE(save(fileName, recording)) << screen() << TestHost::logText();
        TearDown();
        ASSERT_TRUE(boot(c));
        load(fileName, recording);
        EXPECT_EQ(mismatches(), 0) << screen();
        EXPECT_TRUE(TestPlatformHost::msgBoxes().empty());
        TearDown();
    }
}

TEST_P(TapeRoundTrip, SaveToAFileThatCannotBeCreatedIsShownToTheUser)
{
    const RoundTripCase& c = *GetParam();
    if (!boot(c))
        GTEST_SKIP() << c.platform << ": firmware not found under " << OVRIX_TESTDATA_DIR;
    const std::string unwritable = base + "no/such/folder/saved.";
    // A recording.
    EXPECT_FALSE(tape("tapeOutFile")->startRecording(unwritable + "wav"));
    ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u);
    EXPECT_EQ(TestPlatformHost::msgBoxes()[0].text.find("Can't create file " + unwritable + "wav"), 0u)
        << TestPlatformHost::msgBoxes()[0].text;
    // The file a hook asks for.
    if (c.hookFileExt) {
        fill(true);
        TestHost::pushFileDialogAnswer(unwritable + c.hookFileExt);
        typeKeys(c.saveKeys);
        run(1.0);
        ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 2u);
        EXPECT_EQ(TestPlatformHost::msgBoxes()[1].text.find("Can't create file " + unwritable + c.hookFileExt), 0u)
            << TestPlatformHost::msgBoxes()[1].text;
    }
}

std::vector<const RoundTripCase*> roundTripRows()
{
    std::vector<const RoundTripCase*> rows;
    for (const RoundTripCase& c : c_cases)
        rows.push_back(&c);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Machines, TapeRoundTrip, ::testing::ValuesIn(roundTripRows()),
                         [](const ::testing::TestParamInfo<const RoundTripCase*>& info) {
                             std::string name = info.param->platform;
                             for (char& ch : name)
                                 if (ch == '.')
                                     ch = '_';
                             return name;
                         });

// ---- ZX Spectrum: SAVE through the hook ----

#include "tests/machines/zx/ZxFixture.h"

TEST_F(ZxFixture, SaveToAFileThatCannotBeCreatedEndsInBreakNotOk)
{
    if (!startZx("zx", {{"zx/48.rom", "zx/48.rom"}}, "zx/48.rom"))
        GTEST_SKIP() << "zx/48.rom not found under " << OVRIX_TESTDATA_DIR;
    const std::string unwritable = base + "no/such/folder/saved.tap";
    ASSERT_TRUE(emuSetPropertyValue("zx.tapeOutFile", "fileName", unwritable));
    run(3.0);
    typeZx("10 P\"hi\"\n");
    typeZx("S\"hello\"\n"); // S is SAVE; the ROM then waits for a key
    run(0.3);
    typeZx(" ");
    ASSERT_TRUE(runUntil([&] { return row(23).rfind("D BREAK", 0) == 0; }, 5)) << zxScreen();
    ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u);
    EXPECT_EQ(TestPlatformHost::msgBoxes()[0].text.find("Can't create file " + unwritable), 0u);
    EXPECT_FALSE(std::filesystem::exists(unwritable));
}

// Every machine whose hardware has a tape output can record it, with or without its
// firmware: the configuration gives it the output redirector the File menu's "Save
// WAV..." and the runner's --tape-out use.
TEST_F(MachineFixture, EveryMachineWithATapeOutputHasItsOutputRedirector)
{
    prepare();
    start("rk86");
    std::vector<std::string> names;
    for (const PlatformInfo& info : emuGetPlatforms())
        names.push_back(info.objName);
    ASSERT_GT(names.size(), 20u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        prepare();
        start(name);
        EXPECT_NE(platform->getTapeOutRedirector(), nullptr);
    }
}

// A recording is made at its redirector's "sampleRate" (the MX's at 176.4 kHz), which the
// WAV header tells; a CSW, whose header holds 16 bits, keeps 44.1 kHz.
TEST_F(MachineFixture, RecordingsTellTheSampleRateOfTheirRedirector)
{
    struct Case {
        const char* platform;
        const char* file;
        int rate;
    } cases[] = {
        {"spec.mx", "mx.wav", 176400}, {"spec.mx", "mx.csw", 44100}, {"spec", "spec.wav", 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        prepare();
        start(c.platform);
        TapeRedirector* out = platform->getTapeOutRedirector();
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(out->startRecording(base + c.file));
        out->closeFile();
        std::string header = machine_fixture::readFile(base + c.file);
        ASSERT_GE(header.size(), 32u);
        int at = header.compare(0, 4, "RIFF") == 0 ? 24 : 0x19;
        int rate = uint8_t(header[size_t(at)]) | uint8_t(header[size_t(at) + 1]) << 8 |
                   (at == 24 ? uint8_t(header[size_t(at) + 2]) << 16 : 0);
        EXPECT_EQ(rate, c.rate);
        TearDown();
    }
    TapeRedirector redirector;
    for (const char* refused : {"7999", "192001", "fast"})
        EXPECT_FALSE(redirector.setProperty("sampleRate", EmuValuesList(refused))) << refused;
    EXPECT_TRUE(redirector.setProperty("sampleRate", EmuValuesList("96000")));
}
