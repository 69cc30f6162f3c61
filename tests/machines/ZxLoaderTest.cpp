// The program loader on every ZX model of the catalogue, the default machine (OpenSE BASIC)
// first: a TAP or TZX file handed to it loads through the tape hooks and starts itself.

#include <filesystem>
#include <string>
#include <vector>

#include "ZxFixture.h"

namespace {

using zx_fixture::testTape;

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
    EXPECT_EQ(TestPlatformHost::msgBoxes()[0].text, "Error loading file: " + notATape);
}

} // namespace
