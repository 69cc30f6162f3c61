// The program loader on every ZX model of the catalogue, the default machine (OpenSE BASIC)
// first: a TAP or TZX file handed to it loads through the tape hooks and starts itself.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/machines/zx/ZxFixture.h"

namespace {

using zx_fixture::testTape;

std::string command(const std::string& cmd)
{
    std::string out;
    FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    pclose(pipe);
    return out;
}

std::string le(uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; i++)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// The test tape's four TAP blocks (flag, data, checksum each) as a real TZX file frames
// them: a group around the program with a pause between its header and body, a loop of
// pilot tone, the code's header as a turbo block and its body as pure data, then a stop
// for 48K machines.
std::string framedTzx()
{
    std::string tap = testTape();
    std::vector<std::string> blocks;
    for (size_t pos = 0; pos + 2 <= tap.size();) {
        size_t length = uint8_t(tap[pos]) | (uint8_t(tap[pos + 1]) << 8);
        blocks.push_back(tap.substr(pos + 2, length));
        pos += 2 + length;
    }
    std::string tzx = std::string("ZXTape!\x1A\x01\x14", 10);
    tzx += "\x30" + le(10, 1) + "ovrix test";
    tzx += "\x21" + le(6, 1) + "runner";
    tzx += "\x10" + le(1000, 2) + le(uint32_t(blocks[0].size()), 2) + blocks[0];
    tzx += "\x20" + le(500, 2);
    tzx += "\x10" + le(1000, 2) + le(uint32_t(blocks[1].size()), 2) + blocks[1];
    tzx += std::string("\x22", 1);
    tzx += "\x24" + le(2, 2) + "\x12" + le(2168, 2) + le(3223, 2) + std::string("\x25", 1);
    // Turbo: pilot, two syncs, zero and one pulses, pilot length, 8 bits used, pause.
    tzx += "\x11" + le(2168, 2) + le(667, 2) + le(735, 2) + le(855, 2) + le(1710, 2) + le(8063, 2) + le(8, 1) +
           le(1000, 2) + le(uint32_t(blocks[2].size()), 3) + blocks[2];
    tzx += "\x14" + le(855, 2) + le(1710, 2) + le(8, 1) + le(0, 2) + le(uint32_t(blocks[3].size()), 3) + blocks[3];
    tzx += "\x2A" + le(0, 4);
    return tzx;
}

const char* const c_openSeRom = "/usr/share/spectrum-roms/opense.rom";

struct ZxModel {
    const char* objName;
    std::vector<std::pair<std::string, std::string>> roms; // test-data name, configuration name
    const char* fontRom;
};

const ZxModel c_models[] = {
    {"zx.opense", {}, c_openSeRom},
    {"zx", {{"zx/48.rom", "zx/48.rom"}}, "zx/48.rom"},
    {"zx.128", {{"zx/128-0.rom", "zx/128-0.rom"}, {"zx/128-1.rom", "zx/128-1.rom"}}, "zx/128-1.rom"},
    {"zx.pentagon",
     {{"zx/pentagon-0.rom", "zx/pentagon-0.rom"}, {"zx/pentagon-1.rom", "zx/pentagon-1.rom"}, {"zx/trdos.rom", "zx/trdos.rom"}},
     "zx/pentagon-1.rom"},
};

struct ZxLoaderFixture : ZxFixture {
    std::vector<std::string> args;

    bool haveRoms(const ZxModel& model)
    {
        std::string fontPath = model.fontRom[0] == '/' ? model.fontRom : testDataFile(model.fontRom);
        if (fontPath.empty() || !std::filesystem::exists(fontPath))
            return false;
        for (const auto& rom : model.roms)
            if (testDataFile(rom.first).empty())
                return false;
        return true;
    }
    // The program started as a user starts it: "ovrix [--platform name] file".
    bool startFromCommandLine(const ZxModel& model, const std::string& file, bool named)
    {
        prepare();
        for (const auto& rom : model.roms)
            putTestDataFile(rom.second, testDataFile(rom.first));
        std::string fontPath = model.fontRom[0] == '/' ? model.fontRom : testDataFile(model.fontRom);
        font = machine_fixture::readFile(fontPath).substr(0x3D00, 96 * 8);
        args = {"ovrix"};
        if (named)
            args.insert(args.end(), {"--platform", model.objName});
        args.push_back(file);
        argv.clear();
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        objName = model.objName;
        cmdLine = new CmdLine(int(argv.size()), argv.data());
        emulation = new Emulation(*cmdLine);
        if (emulation->getPlatformList().size() != 1)
            return false;
        platform = emulation->getPlatformList().front();
        return platform->getObjName() == model.objName;
    }
    std::string out(const std::string& name) { return std::string(OVRIX_TEST_OUTPUT_DIR) + "/" + name; }
};

// The tape's BASIC loads its code block, which writes 5Ah to 9000h, and returns to BASIC.
TEST_F(ZxLoaderFixture, TapLoadsAndStartsOnEveryModelFromTheCommandLineAndThroughLoadAndRun)
{
    std::string tap = out("zx-loader-runner.tap");
    machine_fixture::writeFile(tap, testTape());
    for (const ZxModel& model : c_models) {
        SCOPED_TRACE(model.objName);
        if (!haveRoms(model)) {
            std::printf("%s: ROM not in the test data, row skipped\n", model.objName);
            continue;
        }
        // The default machine of .tap files takes a bare file name; the others are named.
        bool named = std::string(model.objName) != "zx.opense";
        ASSERT_TRUE(startFromCommandLine(model, tap, named)) << TestHost::logText();
        EXPECT_TRUE(runUntil([&] { return peek(0x9000) == 0x5A; }, 10)) << "command line\n" << zxScreen();
        savePicture(std::string("zx-loader-cmdline-") + model.objName + ".png");

        // Load & Run on the running machine: the file comes from the open dialog.
        platform->getCpu()->getAddrSpace()->writeByte(0x9000, 0);
        run(1.0);
        TestHost::pushFileDialogAnswer(tap);
        emuSysReq(platform->getWindow(), SysReq::LoadRun);
        EXPECT_TRUE(runUntil([&] { return peek(0x9000) == 0x5A; }, 10)) << "Load & Run\n" << zxScreen();
        EXPECT_EQ(emuGetPropertyValue(objName + ".loader", "lastFile"), tap);
    }
}

// A .trd named alone starts the Pentagon with the image in drive A, where TR-DOS reads it.
TEST_F(ZxLoaderFixture, TrdOnTheCommandLineIsMountedInDriveA)
{
    const ZxModel& pentagon = c_models[3];
    if (!haveRoms(pentagon))
        GTEST_SKIP() << "Pentagon ROMs not in the test data";
    std::string image = out("zx-cmdline.trd");
    machine_fixture::writeFile(image, zx_fixture::trdImage());
    ASSERT_TRUE(startFromCommandLine(pentagon, image, false)) << TestHost::logText();
    EXPECT_EQ(emuGetPropertyValue("zx.pentagon.diskA", "fileName"), image);
    EXPECT_EQ(TestHost::logText().find("not a TAP"), std::string::npos) << TestHost::logText();
    EXPECT_TRUE(TestPlatformHost::msgBoxes().empty());

    run(1.0);
    emuKeyboard(platform->getWindow(), PalKeyCode::F12, true, 0);
    emuKeyboard(platform->getWindow(), PalKeyCode::F12, false, 0);
    run(3.0);
    typeZx("K\n"); // LIST
    run(3.0);
    EXPECT_EQ(row(0).substr(0, 15), "Title: OVRIXTST") << zxScreen();
    EXPECT_EQ(row(5), "hello   <B>  1  00010 00010") << zxScreen();
}

// A file the machine cannot take is said so to the user, not only logged.
TEST_F(ZxLoaderFixture, CommandLineFileThatCannotBeLoadedIsShownToTheUser)
{
    const ZxModel& zx48 = c_models[1];
    if (!haveRoms(zx48))
        GTEST_SKIP() << "zx/48.rom not in the test data";
    std::string notATape = out("zx-not-a-tape.tap");
    machine_fixture::writeFile(notATape, std::string(64, '\x55'));
    ASSERT_TRUE(startFromCommandLine(zx48, notATape, true)) << TestHost::logText();
    ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u);
    EXPECT_EQ(TestPlatformHost::msgBoxes()[0].text, "Error loading file: " + notATape + "\nnot a TAP or TZX file");
}

// TZX files as Debian's fuse-emulator-utils make and read them load on the 48K.
TEST_F(ZxLoaderFixture, TzxWithPauseGroupAndOtherBlocksLoadsOnThe48K)
{
    const ZxModel& zx48 = c_models[1];
    if (!haveRoms(zx48))
        GTEST_SKIP() << "zx/48.rom not in the test data";
    if (std::system("command -v tzxlist >/dev/null 2>&1 && command -v tapeconv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tzxlist or tapeconv (fuse-emulator-utils) not installed";
    std::string tap = out("zx-loader-source.tap");
    machine_fixture::writeFile(tap, testTape());
    std::string converted = out("zx-loader-tapeconv.tzx");
    std::remove(converted.c_str());
    command("tapeconv " + tap + " " + converted);
    std::string framed = out("zx-loader-framed.tzx");
    machine_fixture::writeFile(framed, framedTzx());

    // The oracle reads every block of the framed file, each data block with its checksum.
    std::string list = command("tzxlist " + framed);
    for (const char* block : {"Group Start", "Pause", "Group End", "Loop Start", "Loop End", "Turbo Speed Data",
                              "Pure Data", "Stop Tape If In 48K Mode", "Comment"})
        EXPECT_NE(list.find(block), std::string::npos) << block << "\n" << list;
    EXPECT_EQ(list.find("FAIL"), std::string::npos) << list;
    EXPECT_EQ(list.find("rror"), std::string::npos) << list;

    for (const std::string& tzx : {converted, framed}) {
        SCOPED_TRACE(tzx);
        ASSERT_TRUE(std::filesystem::exists(tzx));
        ASSERT_TRUE(startFromCommandLine(zx48, tzx, true)) << TestHost::logText();
        EXPECT_TRUE(runUntil([&] { return peek(0x9000) == 0x5A; }, 10)) << zxScreen();
        run(0.5);
        EXPECT_EQ(row(23), "0 OK, 10:2") << zxScreen();
    }
}

} // namespace
