// The RK-86 monitor's own tape commands with the program's configuration: I and O through
// the tape hooks (program files at file speed), through the monitor's own routines on a
// WAV or CSW recording (also a copy converted by sox), and a monitor command pasted.

#include <cstdlib>

#include "core/KbdTapper.h"
#include "core/SysReq.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "devices/tape/WavWriter.h"
#include "tests/machines/MachineFixture.h"

namespace {

struct Rk86TapeFixture : MachineFixture {
    std::string basic;
    bool startRk86()
    {
        std::string rom = testDataFile("rk86/mon32.bin");
        std::string font = testDataFile("rk86/rk_font.bin");
        basic = testDataFile("rk86/BASIC.RK");
        if (rom.empty() || font.empty() || basic.empty())
            return false;
        prepare();
        putTestDataFile("rk86/mon32.bin", rom);
        putTestDataFile("rk86/font.bin", font);
        start("rk86");
        run(1.0);
        return platform != nullptr;
    }
    TapeRedirector* tape(const char* name)
    {
        return dynamic_cast<TapeRedirector*>(emulation->findObject(std::string("rk86.") + name));
    }
    // Runs until the condition holds, at most seconds of emulated time; false on time-out.
    template <class F> bool runUntil(F done, double seconds)
    {
        for (double t = 0; t < seconds; t += 0.25) {
            if (done())
                return true;
            run(0.25);
        }
        return done();
    }
    // BASIC as loaded by the monitor's I command through the read hook.
    void loadBasicWithHook()
    {
        TestHost::pushFileDialogAnswer(basic);
        type("I\n");
        // The monitor stores and counts every byte: about half a second for BASIC.
        ASSERT_TRUE(runUntil([&] { return tape("tapeInFile")->getPos() > 0; }, 1));
        ASSERT_TRUE(runUntil([&] { return !tape("tapeInFile")->isOpen(); }, 5));
        // Then it adds the bytes up for the checksum it shows, and prompts again.
        ASSERT_TRUE(runUntil([&] { return prompts() >= 2; }, 5)) << screen();
    }
    int prompts()
    {
        std::string text = screen();
        int n = 0;
        for (size_t pos = text.find("-->"); pos != std::string::npos; pos = text.find("-->", pos + 1))
            n++;
        return n;
    }
    std::string memory(int from, int to)
    {
        std::string bytes;
        for (int a = from; a <= to; a++)
            bytes.push_back(char(peek(a)));
        return bytes;
    }
    void clearMemory(int from, int to)
    {
        for (int a = from; a <= to; a++)
            platform->getCpu()->getAddrSpace()->writeByte(a, 0);
    }
    // Saves 0000-03FF with O into a recording; true when the writer finished it.
    bool saveRecording(const std::string& fileName)
    {
        TestHost::pushFileDialogAnswer(fileName);
        type("O0,3FF\n");
        TapeRedirector* out = tape("tapeOutFile");
        if (!runUntil([&] { return out->getWavWriter() != nullptr; }, 2))
            return false;
        return runUntil([&] { return out->getWavWriter() == nullptr; }, 60);
    }
    // Reads a recording back with the monitor's I, hooks off, the file given by LoadWav.
    void loadRecording(const std::string& fileName, const std::string& expected)
    {
        clearMemory(0, 0x3FF);
        ASSERT_FALSE(memory(0, 0x3FF) == expected);
        type("I\n");
        TestHost::pushFileDialogAnswer(fileName);
        emulation->sysReq(platform->getWindow(), SysReq::LoadWav);
        WavReader* reader = emulation->getWavReader();
        ASSERT_TRUE(reader->isPlaying()) << TestHost::logText();
        EXPECT_EQ(reader->getPropertyStringValue("currentFile"), fileName);
        ASSERT_TRUE(runUntil([&] { return !reader->isPlaying(); }, 60));
        run(0.5);
        EXPECT_TRUE(memory(0, 0x3FF) == expected) << screen();
    }
};

bool haveSox()
{
    return std::system("sox --version > /dev/null 2>&1") == 0;
}

} // namespace

TEST_F(Rk86TapeFixture, HooksLoadBasicWithIRunItWithGAndSaveItWithO)
{
    if (!startRk86())
        GTEST_SKIP() << "RK-86 test data not found under " << OVRIX_TESTDATA_DIR;
    std::string original = machine_fixture::readFile(basic);
    loadBasicWithHook();
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 1u);
    EXPECT_EQ(TestHost::fileDialogRequests()[0].title, "Open tape file");
    // The monitor shows the addresses and the checksum it computed; no "?" of a mismatch.
    std::string text = screen();
    EXPECT_NE(text.find("-->I"), std::string::npos) << text;
    EXPECT_NE(text.find("-->I\n    0000\n    1FFF\n    C800\n-->"), std::string::npos) << text;
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
    EXPECT_TRUE(memory(0, 0x1FFF) == original.substr(4, 0x2000));
    EXPECT_FALSE(tape("tapeInFile")->isOpen()); // closed on the way back to the command loop

    TestHost::pushFileDialogAnswer(base + "saved.rk");
    type("O0,1FFF\n");
    ASSERT_TRUE(runUntil([&] { return tape("tapeOutFile")->isOpen(); }, 3)); // after its checksum
    ASSERT_TRUE(runUntil([&] { return !tape("tapeOutFile")->isOpen(); }, 5));
    EXPECT_EQ(TestHost::fileDialogRequests().back().title, "Save tape file");
    EXPECT_FALSE(tape("tapeOutFile")->isOpen());
    std::string saved = machine_fixture::readFile(base + "saved.rk");
    ASSERT_GT(saved.size(), 4u + 0x2000u);
    EXPECT_EQ(saved.substr(0, 4), original.substr(0, 4));      // 0000, 1FFF
    EXPECT_TRUE(saved.substr(4, 0x2000) == original.substr(4, 0x2000));
    size_t sync = saved.find('\xE6', 4 + 0x2000);
    ASSERT_NE(sync, std::string::npos);
    EXPECT_EQ(saved.substr(sync + 1, 2), "\xC8" + std::string(1, '\0')); // the checksum, as in the file

    type("G0\n");
    run(1.0);
    text = screen();
    EXPECT_NE(text.find("BASIC\n ==>"), std::string::npos) << text;
}

TEST_F(Rk86TapeFixture, MonitorRoutinesWriteAndReadWavAndCswRecordings)
{
    if (!startRk86())
        GTEST_SKIP() << "RK-86 test data not found under " << OVRIX_TESTDATA_DIR;
    loadBasicWithHook();
    std::string expected = memory(0, 0x3FF);

    // A recording name hands the tape to the monitor's own output routine.
    ASSERT_TRUE(saveRecording(base + "save.wav")) << screen();
    std::string wav = machine_fixture::readFile(base + "save.wav");
    ASSERT_GT(wav.size(), 44u + 44100u);
    ASSERT_TRUE(saveRecording(base + "save.csw")) << screen();

    // Hooks off: the monitor's own input routine decodes the played signal.
    platform->sysReq(SysReq::TapeHook);
    ASSERT_EQ(platform->getTapeGroup()->getPropertyStringValue("enabled"), "no");
    {
        SCOPED_TRACE("WAV");
        loadRecording(base + "save.wav", expected);
    }
    {
        SCOPED_TRACE("CSW");
        loadRecording(base + "save.csw", expected);
    }
    if (!haveSox()) {
        std::cout << "sox not found: the converted copy is not checked\n";
        return;
    }
    std::string command = "sox '" + base + "save.wav' -r 48000 -b 16 -c 2 '" + base + "converted.wav'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* channel : {"left", "mix"}) {
        SCOPED_TRACE(std::string("sox copy, ") + channel);
        ASSERT_TRUE(emuSetPropertyValue("wavReader", "channel", channel));
        loadRecording(base + "converted.wav", expected);
    }
}

TEST_F(Rk86TapeFixture, PastedMonitorCommandIsTypedAndAnswered)
{
    if (!startRk86())
        GTEST_SKIP() << "RK-86 test data not found under " << OVRIX_TESTDATA_DIR;
    ASSERT_TRUE(emuSetPropertyValue("rk86.kbdLayout", "layout", "smart"));
    TestPlatformHost::setClipboardText("D0,1F\n");
    platform->sysReq(SysReq::Paste);
    EXPECT_EQ(emulation->getCurSpeedFactor(), 8.0);
    KbdTapper* tapper = platform->getKbdTapper();
    ASSERT_NE(tapper, nullptr);
    ASSERT_TRUE(runUntil([&] { return tapper->getPropertyStringValue("pasting") == "no"; }, 10));
    EXPECT_EQ(emulation->getCurSpeedFactor(), 1.0);
    run(0.5);
    std::string text = screen();
    EXPECT_NE(text.find("-->D0,1F"), std::string::npos) << text;
    EXPECT_NE(text.find("0010"), std::string::npos) << text;
}
