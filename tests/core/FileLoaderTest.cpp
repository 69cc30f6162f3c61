/*
 * Checks how program files reach memory and how tape images are split into blocks. The fixture
 * binds an RkFileLoader by name to a recording memory; the loader tests write bytes to temporary
 * files, load them and then compare memory cells, log text, dialogs and message boxes. The parser
 * test works on byte arrays alone, and the last test checks the scaling of the loader's waits
 * without any memory. Within the tables, state shared by the cases is reset at the start of each
 * round where a check depends on it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/Emulation.h"
#include "core/FileLoader.h"
#include "devices/tape/TapeFileParser.h"
#include "host/Pal.h"
#include "host/test/TestHost.h"
#include "machines/rk/RkFileLoader.h"
#include "host/test/TestPlatformHost.h"
#include "tests/support/TestSupport.h"

namespace {

// Stands in for the 64K address space. Cells are ints so that -1 can mark an untouched one, which
// no byte value can be confused with.
struct Memory : AddressableDevice {
    std::vector<int> cells = std::vector<int>(0x10000, -1); // -1: never written
    int writes = 0;
    void writeByte(int addr, uint8_t value) override
    {
        // The mask wraps addresses at 64K, so 0x10000 would land in cell 0 and not outside the
        // vector.
        cells[addr & 0xFFFF] = value;
        // Counts repeated writes to one cell too, so the total also reveals writes a look at the
        // expected cells would miss.
        writes++;
    }
};

std::string writeTempFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // Created on the first call and then shared by later ones, so a reused name overwrites the
    // earlier file. The name is appended directly, which relies on the folder ending in a
    // separator.
    static const std::string dir = TestHost::makeTempDir();
    std::string path = dir + name;
    FILE* f = fopen(path.c_str(), "wb");
    // The data pointer of an empty vector may be null, so nothing is written then and the file is
    // left empty.
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

struct LoaderFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    Memory* memory = nullptr;
    RkFileLoader* loader = nullptr;
    void SetUp() override
    {
        TestHost::reset();
        emulation = new Emulation;
        memory = new Memory;
        memory->setName("mem");
        loader = new RkFileLoader;
        loader->setName("loader");
        // The loader finds its target by name, so the memory must be named before this line. A
        // failure here keeps the test body from running.
        ASSERT_TRUE(loader->setProperty("addrSpace", EmuValuesList("mem")));
    }
    void TearDown() override { delete emulation; }
};

} // namespace

// The header holds a start and an inclusive end address, high byte first. 01 00 01 00 therefore
// means one byte at 0x100, and after a skipped E6 the header 00 10 00 12 means three bytes at
// 0x10.
TEST_F(LoaderFixture, RkFileLoadsAtItsAddressOrIsRefused)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool loaded;
        int firstAddr, writes;
        std::vector<int> bytes;
        const char* logged; // part of the warning of a refused file
    };
    // A file is refused when its data is incomplete, but a missing trailer or checksum is
    // tolerated. With 00 00 00 FF, 256 bytes are announced and a ten-byte file has only six after
    // the header.
    const Case cases[] = {
        {"nine bytes, start = end", {0x01, 0x00, 0x01, 0x00, 0x55, 0xE6, 0x00, 0x00, 0x00}, true, 0x100, 1, {0x55}, ""},
        {"leading sync byte skipped", {0xE6, 0x00, 0x10, 0x00, 0x12, 0xAA, 0xBB, 0xCC, 0xE6, 0x12, 0x34}, true,
         0x10, 3, {0xAA, 0xBB, 0xCC}, ""},
        {"no trailer at all", {0x20, 0x00, 0x20, 0x01, 0x11, 0x22, 0x00, 0x00, 0x00, 0x00}, true, 0x2000, 2,
         {0x11, 0x22}, ""},
        {"eight bytes: one data byte, the sync byte and the checksum", {0x00, 0x00, 0x00, 0x00, 0x55, 0xE6, 0x00, 0x00},
         true, 0x0000, 1, {0x55}, ""},
        {"the header cut short", {0xE6, 0x10, 0x00, 0x10}, false, 0, 0, {}, "too short"},
        {"E6 E6 after the sync byte", {0xE6, 0xE6, 0xE6, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 0, 0, {}, "Not an RK"},
        {"D3 D3 header", {0xD3, 0xD3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, 0, 0, {}, "Not an RK"},
        {"data runs past the end", {0x00, 0x00, 0x00, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, false, 0, 0, {},
         "Damaged RK program file"},
        {"whole 64K announced in a short file", {0x00, 0x00, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05}, false, 0, 0,
         {}, "65536 data bytes"},
        {"cut after the data: loaded, as the monitor has it before the checksum",
         {0x00, 0x00, 0x00, 0x03, 1, 2, 3, 4, 0xE6}, true, 0, 4, {1, 2, 3, 4}, ""},
        {"a wrapped block is read but not written", {0xFF, 0xFF, 0x00, 0x00, 1, 2, 0xE6, 0, 0}, true, 0, 0, {}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // All cases share one memory, so leftovers of the previous file must be cleared before the
        // next.
        memory->cells.assign(0x10000, -1);
        memory->writes = 0;
        TestHost::clearLog();
        std::string path = writeTempFile("rk" + std::to_string(n++) + ".rk", c.file);
        EXPECT_EQ(loader->loadFile(path, false), c.loaded) << c.what;
        EXPECT_EQ(memory->writes, c.writes) << c.what;
        // Together with the write count this pins the result down: the expected bytes are in place
        // and there were no further writes.
        for (size_t i = 0; i < c.bytes.size(); i++)
            EXPECT_EQ(memory->cells[c.firstAddr + i], c.bytes[i]) << c.what;
        if (!c.loaded) {
            // A refusal must give its reason and name the file. The log was cleared for this case,
            // so the text cannot stem from an earlier one.
            EXPECT_NE(TestHost::logText().find(c.logged), std::string::npos) << c.what << ": " << TestHost::logText();
            EXPECT_NE(TestHost::logText().find(path), std::string::npos) << c.what;
        }
    }
}

TEST_F(LoaderFixture, PropertiesLoadRememberAndReadBack)
{
    std::string path = writeTempFile("prop.rk", {0x01, 0x00, 0x01, 0x00, 0x55, 0xE6, 0x00, 0x00, 0x00});
    EXPECT_EQ(loader->getPropertyStringValue("allowMultiblock"), "no");
    EXPECT_TRUE(loader->setProperty("allowMultiblock", EmuValuesList("yes")));
    EXPECT_FALSE(loader->setProperty("allowMultiblock", EmuValuesList("on")));
    EXPECT_EQ(loader->getPropertyStringValue("allowMultiblock"), "yes");
    // The name exists but belongs to a device of the wrong kind, which is refused like an unknown
    // word.
    EXPECT_FALSE(loader->setProperty("addrSpace", EmuValuesList("loader"))); // not addressable
    EXPECT_FALSE(loader->setProperty("tapeRedirector", EmuValuesList("mem")));
    EXPECT_FALSE(loader->setProperty("loadFile", EmuValuesList("")));
    EXPECT_FALSE(loader->setProperty("loadFile", EmuValuesList("/nonexistent/missing.rk")));
    // Neither the empty name nor the missing file is remembered; the last file changes with the
    // successful load below.
    EXPECT_EQ(loader->getPropertyStringValue("lastFile"), "");
    EXPECT_TRUE(loader->setProperty("loadFile", EmuValuesList(path)));
    EXPECT_EQ(loader->getPropertyStringValue("lastFile"), path);
    EXPECT_EQ(memory->cells[0x100], 0x55);
}

TEST_F(LoaderFixture, ChosenFileThatFailsIsLoggedAndCancelIsNoFailure)
{
    EXPECT_TRUE(loader->chooseAndLoadFile(false)); // the empty answer of a cancelled dialog
    std::string bad = writeTempFile("bad.rk", {0x00, 0x00, 0x00, 0xFF, 1, 2, 3, 4, 5, 6});
    TestHost::pushFileDialogAnswer(bad);
    EXPECT_FALSE(loader->chooseAndLoadFile(false));
    EXPECT_NE(TestHost::logText().find("Error loading file: " + bad), std::string::npos);
    // The cancelled dialog counts as a request as well, so the failed load is at index 1.
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 2u);
    EXPECT_EQ(TestHost::fileDialogRequests()[1].title, "Open file");
}

TEST(TapeFileParser, FindsTheBlocksOfEachFormat)
{
    // These eight bytes open each CAS block. With two headers, the first data runs from 8 to 15,
    // the second header from 16 to 23 and the second data starts at 24.
    const std::vector<uint8_t> casHeader = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};
    auto cat = [](std::vector<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<uint8_t> tsxSig = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
    // Builds a K block: an id, a four-byte length with the low byte first, 12 parameter bytes and
    // the data. The length includes the parameters, so three data bytes give 15.
    auto kBlock = [](std::vector<uint8_t> data) {
        uint32_t len = uint32_t(data.size() + 12);
        std::vector<uint8_t> b = {0x4B, uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), uint8_t(len >> 24)};
        b.resize(b.size() + 12, 0);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    // The start is an offset into the whole image and points at the data, past the header or
    // length field.
    struct Block { int start, length; };
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        int format;
        std::vector<Block> blocks;
    };
    // For the two K blocks, the data starts at 10 + 17 = 27 and ends before 30; a four-byte block
    // follows, and the next data starts at 34 + 17 = 51. In TAP, the first block covers 2 to 20,
    // its successor's length sits at 21 and the data at 23.
    const Case cases[] = {
        {"raw", {1, 2, 3}, TapeFileParser::Raw, {{0, 3}}},
        {"CAS, one header", cat({casHeader, {1, 2, 3, 4, 5}}), TapeFileParser::MsxCas, {{8, 5}}},
        {"CAS, two headers", cat({casHeader, {1, 2, 3, 4, 5, 6, 7, 8}, casHeader, {9}}), TapeFileParser::MsxCas,
         {{8, 8}, {24, 1}}},
        {"TSX, two K blocks", cat({tsxSig, kBlock({1, 2, 3}), {0x30, 2, 'h', 'i'}, kBlock({4})}), TapeFileParser::Tsx,
         {{27, 3}, {51, 1}}},
        {"TSX, K block longer than the image", cat({tsxSig, {0x4B, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}}),
         TapeFileParser::Tsx, {}},
        {"TSX, K block shorter than its parameters", cat({tsxSig, {0x4B, 3, 0, 0, 0, 1, 2, 3}}), TapeFileParser::Tsx,
         {}},
        {"TSX, block 5 with a huge length", cat({tsxSig, std::vector<uint8_t>{0x35}, std::vector<uint8_t>(16, 0),
                                                  {0xF0, 0xFF, 0xFF, 0xFF, 0}}),
         TapeFileParser::Tsx, {}},
        {"TSX, unknown block", cat({tsxSig, {0x99, 0, 0, 0}}), TapeFileParser::Tsx, {}},
        {"TAP", cat({{19, 0}, std::vector<uint8_t>(19, 0), {3, 0, 'a', 'b', 'c'}}), TapeFileParser::ZxTap,
         {{2, 19}, {23, 3}}},
        {"TAP, last block cut short", cat({{19, 0}, std::vector<uint8_t>(19, 0), {0xFF, 0xFF, 1}}),
         TapeFileParser::ZxTap, {{2, 19}}},
    };
    for (const Case& c : cases) {
        TapeFileParser parser(c.image.data(), int(c.image.size()));
        EXPECT_EQ(parser.getFormat(), c.format) << c.what;
        int start = -1, length = -1;
        for (const Block& b : c.blocks) {
            ASSERT_TRUE(parser.getNextBlock(start, length)) << c.what;
            EXPECT_EQ(start, b.start) << c.what;
            EXPECT_EQ(length, b.length) << c.what;
        }
        // One call beyond the expected blocks must report the end. For a damaged image without
        // blocks this is the first call, so a bad length has to stop the parser at once.
        EXPECT_FALSE(parser.getNextBlock(start, length)) << c.what;
    }
}

TEST_F(LoaderFixture, RealRkProgramsLoadAtTheirAddresses)
{
    struct Case { const char* file; int start, end; } cases[] = {
        {"rk86/BASIC.RK", 0x0000, 0x1FFF},
        {"rk86/PITON.RK", 0x1100, 0x1289},
        {"rk86/TETRIS1.RKR", 0x0000, 0x04FF},
        {"rk86/CHESS.GAM", 0x0000, 0x7100}, // with a leading sync byte
    };
    for (const Case& c : cases) {
        OVRIX_REQUIRE_TESTDATA(path, c.file);
        memory->cells.assign(0x10000, -1);
        memory->writes = 0;
        ASSERT_TRUE(loader->loadFile(path, false)) << c.file << ": " << TestHost::logText();
        // The end address is inclusive, hence the extra one: 0x0000 to 0x1FFF is 8192 writes.
        EXPECT_EQ(memory->writes, c.end - c.start + 1) << c.file;
        int size = 0;
        uint8_t* image = palReadFile(path, size, false);
        // The data follows the four address bytes, or five bytes when a sync byte comes first.
        int dataStart = image[0] == 0xE6 ? 5 : 4;
        for (int a = c.start; a <= c.end; a++)
            ASSERT_EQ(memory->cells[a], image[dataStart + a - c.start]) << c.file << " at " << a;
        // The buffer from palReadFile belongs to the caller and has to be released as an array.
        delete[] image;
    }
}

// Four ways a user can start a load must end alike: one critical message box with file and reason,
// a log entry, no remembered file and untouched memory.
TEST_F(LoaderFixture, EveryUserLoadThatFailsShowsTheFileAndWhy)
{
    std::string bad = writeTempFile("damaged.rk", {0x00, 0x00, 0x00, 0xFF, 1, 2, 3, 4, 5, 6});
    // Just the folder is created, never the file, so the load fails on opening.
    std::string gone = TestHost::makeTempDir() + "gone.rk";
    struct Case {
        const char* what;
        std::string file;
        std::function<bool(const std::string&)> load;
        const char* reason;
    };
    const Case cases[] = {
        {"Load from the dialog", bad,
         [&](const std::string& f) {
             TestHost::pushFileDialogAnswer(f);
             return loader->chooseAndLoadFile(false);
         },
         "Damaged RK program file (256 data bytes announced, 6 bytes left)"},
        {"recent entry, Load", bad,
         [&](const std::string& f) { return loader->setProperty("loadFile", EmuValuesList(f)); },
         "Damaged RK program file (256 data bytes announced, 6 bytes left)"},
        {"recent entry whose file is gone", gone,
         [&](const std::string& f) { return loader->setProperty("loadRunFile", EmuValuesList(f)); },
         "File not found or not readable"},
        {"dropped or given on the command line", bad,
         [&](const std::string& f) { return loader->loadAndReport(f, true); },
         "Damaged RK program file (256 data bytes announced, 6 bytes left)"},
    };
    for (const Case& c : cases) {
        // Clears the message boxes of the previous case, so exactly one is expected. It must come
        // before the load, whose dialog case queues its own answer.
        TestHost::reset();
        EXPECT_FALSE(c.load(c.file)) << c.what;
        ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u) << c.what;
        EXPECT_TRUE(TestPlatformHost::msgBoxes()[0].critical) << c.what;
        EXPECT_EQ(TestPlatformHost::msgBoxes()[0].text, "Error loading file: " + c.file + "\n" + c.reason) << c.what;
        EXPECT_NE(TestHost::logText().find("Error loading file: " + c.file), std::string::npos) << c.what;
        EXPECT_EQ(loader->getLastFile(), "") << c.what;
        EXPECT_EQ(memory->writes, 0) << c.what;
    }
}

// A loader's fixed waits of its run path (a BASIC start, a key held) follow the warm-up the
// configuration gives, in proportion to the loader's own.
TEST(FileLoaderWaits, ScaleWithTheConfiguredWarmUp)
{
    // Makes the loader's runTicks callable from the test and changes nothing else.
    struct Probe : RkFileLoader {
        uint64_t wait(uint64_t ticks) const { return runTicks(ticks); }
    };
    struct Case {
        const char* what;
        const char* skipTicks; // nullptr: not given
        uint64_t ticks, expected;
    };
    // The expected wait is ticks times skipTicks divided by the loader's own 2000000. So 200
    // shrinks 4000000 to 400, and 4000000 doubles 50000 to 100000.
    const Case cases[] = {
        {"no skipTicks: as written", nullptr, 4000000, 4000000},
        {"the loader's own value: as written", "2000000", 4000000, 4000000},
        {"a ten-thousandth of the warm-up", "200", 4000000, 400},
        {"twice the warm-up", "4000000", 50000, 100000},
        {"no warm-up, no wait", "0", 4000000, 0},
    };
    for (const Case& c : cases) {
        // A new loader per case keeps a skipTicks value from carrying over; the first case needs
        // one where it was never set.
        Probe loader;
        if (c.skipTicks)
            ASSERT_TRUE(loader.setProperty("skipTicks", EmuValuesList(c.skipTicks))) << c.what;
        EXPECT_EQ(loader.wait(c.ticks), c.expected) << c.what;
    }
}
