// A whole machine without any GUI: "ovrix.conf" with a catalogue of two platforms, a
// minimal 8080 machine built from its configuration file, run under the scheduler, its
// frames reaching the test host, keys reaching its matrix and program files its memory.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/CmdLine.h"
#include "core/EmuCalls.h"
#include "core/EmuConfig.h"
#include "core/EmuKeys.h"
#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "core/FileLoader.h"
#include "core/KbdLayout.h"
#include "core/Keyboard.h"
#include "core/Memory.h"
#include "core/ObjectFactory.h"
#include "core/Platform.h"
#include "core/PlatformCore.h"
#include "core/SysReq.h"
#include "core/Cpu.h"
#include "cpu/DebugWindow.h"
#include "devices/io/PrnWriter.h"
#include "devices/sound/SoundMixer.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "core/CrtRenderer.h"
#include "host/Pal.h"
#include "host/test/TestHost.h"
#include "host/test/TestPlatformHost.h"
#include "host/test/TestWindow.h"

namespace {

// 64 KB: a ROM image at 0000 (read-only), RAM above it. A reset clears the RAM, so a
// test can tell whether the machine ran since.
struct TestMemory : AddressableDevice {
    // Covers the whole 16-bit address space, so an address masked with 0xFFFF is a valid index.
    std::vector<uint8_t> cells = std::vector<uint8_t>(0x10000, 0);
    // The first writable address. With 0 the whole 64 KB is RAM, as in the machine without a
    // window.
    int romSize = 0;
    TestMemory(const std::string& romFile, int size) : romSize(size)
    {
        int fileSize = 0;
        // The array returned belongs to the caller. For a missing file the pointer is null, the
        // cells stay 0 and the delete[] below does nothing.
        uint8_t* image = palReadFile(romFile, fileSize);
        if (image)
            for (int i = 0; i < fileSize && i < romSize; i++)
                cells[i] = image[i];
        delete[] image;
    }
    // Missing values read as an empty name and size 0, so this create has no refusal. The machine
    // description passes the image file first and the ROM size second.
    static EmuObject* create(const EmuValuesList& values)
    {
        return new TestMemory(values[0].asString(), int(values[1].asInt()));
    }
    // Starts at romSize, so the program image survives and the CPU can start again from address 0.
    void reset() override { std::fill(cells.begin() + romSize, cells.end(), 0); }
    uint8_t readByte(int addr) override { return cells[addr & 0xFFFF]; }
    // Writes below romSize are dropped. With a ROM size of 0x800, a write to 0x07FF is lost and
    // one to 0x0800 is stored.
    void writeByte(int addr, uint8_t value) override
    {
        if ((addr & 0xFFFF) >= romSize)
            cells[addr & 0xFFFF] = value;
    }
};

// The frame is 8 x 8 grey pixels, one per byte of 8000-803F.
struct TestCore : PlatformCore {
    // Belongs to the core because the frame handed to the window carries only a pointer to these
    // pixels.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(64);
    int frameNo = 0;
    static EmuObject* create(const EmuValuesList&) { return new TestCore; }
    // Finds the memory by the full name "<platform>.mem", so a second copy of the machine draws
    // its own memory and not that of the first. Without a window or memory it draws nothing.
    void draw() override
    {
        auto mem = dynamic_cast<TestMemory*>(EmuObject::findObj(m_platform->getName() + ".mem"));
        if (!m_window || !mem)
            return;
        // Multiplying by 0x010101 puts the byte into all three colour channels: 0x40 becomes the
        // grey 0x404040.
        for (int i = 0; i < 64; i++)
            pixels[i] = mem->cells[0x8000 + i] * 0x010101u;
        EmuPixelData frame;
        frame.width = 8;
        frame.height = 8;
        frame.pixelData = pixels.data();
        // Incremented before use, so the first frame has number 1 and consecutive frames differ.
        frame.frameNo = ++frameNo;
        m_window->drawFrame(frame);
        m_window->endDraw();
    }
};

// One key row: the byte at A000 has bit 0 set while A is held.
struct TestKeyboard : Keyboard {
    static EmuObject* create(const EmuValuesList&) { return new TestKeyboard; }
    // Looks the memory up at each call under its platform's name and returns null when there is
    // none or it has another class, so callers test the result.
    TestMemory* mem() { return dynamic_cast<TestMemory*>(EmuObject::findObj(m_platform->getName() + ".mem")); }
    void resetKeys() override
    {
        if (mem())
            mem()->cells[0xA000] = 0;
    }
    // Keys other than A leave the row alone. The key arrives here already translated by the
    // keyboard layout from the host's key code.
    void processKey(EmuKey key, bool pressed) override
    {
        if (key == EmuKey::A && mem())
            mem()->cells[0xA000] = pressed ? 1 : 0;
    }
};

// Stands for a disk or RAM-disk image: keeps the file name the command line gives it.
struct TestImage : EmuObject {
    std::string fileName;
    static EmuObject* create(const EmuValuesList&) { return new TestImage; }
    bool setProperty(const std::string& name, const EmuValuesList& values) override
    {
        // The base class is asked first, so common properties keep working, and false is returned
        // only for a name that neither of them knows.
        if (EmuObject::setProperty(name, values))
            return true;
        if (name != "fileName")
            return false;
        fileName = values[0].asString();
        return true;
    }
    std::string getPropertyStringValue(const std::string& name) override
    {
        return name == "fileName" ? fileName : EmuObject::getPropertyStringValue(name);
    }
};

// Records, when deleted, whether the mixer was still there.
struct ShutdownProbe : EmuObject {
    // Static because the results are read after the object is gone. They also outlast a test, so
    // the counter is set to 0 before use.
    static int deleted;
    static bool mixerAliveAtDeletion;
    static EmuObject* create(const EmuValuesList&) { return new ShutdownProbe; }
    ~ShutdownProbe() override
    {
        deleted++;
        // The lookup goes by name while the root is being torn down: a non-null result means the
        // mixer was still registered at this moment.
        mixerAliveAtDeletion = EmuObject::findObj("soundMixer") != nullptr;
    }
};
int ShutdownProbe::deleted = 0;
bool ShutdownProbe::mixerAliveAtDeletion = false;

// A renderer that only counts what the platform asks of it.
struct CountingRenderer : CrtRenderer {
    // Lets a test tell which of several renderers in one machine received the request.
    int toggles = 0;
    static EmuObject* create(const EmuValuesList&) { return new CountingRenderer; }
    void renderFrame() override {}
    void toggleColorMode() override { toggles++; }
    const char* getTextScreen() override { return "SCREEN"; }
};

// Has to run before a configuration using these names is read, or its lines would name unknown
// classes. Calling it again for each test is harmless, since a repeated registration replaces the
// earlier one.
void registerTestClasses()
{
    ObjectFactory::get()->reg("ShutdownProbe", ShutdownProbe::create);
    ObjectFactory::get()->reg("CountingRenderer", CountingRenderer::create);
    ObjectFactory::get()->reg("TestImage", TestImage::create);
    ObjectFactory::get()->reg("TestMemory", TestMemory::create);
    ObjectFactory::get()->reg("TestCore", TestCore::create);
    ObjectFactory::get()->reg("TestKeyboard", TestKeyboard::create);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this helper. The failure is recorded, but the calling test goes
    // on without the file.
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

void writeText(const std::string& path, const std::string& text)
{
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Fills 8000-803F with 40, 3F, ... 01, then copies the key row at A000 to 8040 forever.
const std::vector<uint8_t> c_rom = {
    0x21, 0x00, 0x80,       // 0000 LXI H,8000
    0x06, 0x40,             // 0003 MVI B,40
    0x78,                   // 0005 MOV A,B
    0x77,                   // 0006 MOV M,A
    0x23,                   // 0007 INX H
    0x05,                   // 0008 DCR B
    0xC2, 0x05, 0x00,       // 0009 JNZ 0005
    0x3A, 0x00, 0xA0,       // 000C LDA A000
    0x32, 0x40, 0x80,       // 000F STA 8040
    0xC3, 0x0C, 0x00,       // 0012 JMP 000C
};

// The file a Platform is built from. Names here have no prefix; in a running machine they become
// "test80.mem" and so on. The caption inside the ifdef comes after the plain one and replaces it
// when OPT is set. The three renderers show that the platform picks up the first two only.
const char* const c_machineConf = R"(# A minimal 8080 machine for the tests
TestMemory mem = test80/rom.bin, 0x800
Cpu8080 cpu
cpu.frequency = 2000000
cpu.startAddr = 0
cpu.addrSpace = &mem
EmuWindow window
window.caption = "Test machine"
ifdef OPT
window.caption = "Test machine with option"
endif
TestCore core
core.window = &window
TestKeyboard keyboard
RkKbdLayout kbdLayout
kbdLayout.layout = qwerty
RkFileLoader loader
loader.addrSpace = &mem
loader.skipTicks = 1000
TestImage diskA
TestImage hdd
TestImage ramDisk
TapeRedirector tape
loader.tapeRedirector = &tape
CountingRenderer renderer1
CountingRenderer renderer2
CountingRenderer renderer3
EmuObjectGroup tapeGrp
tapeGrp.addItem = &tape
)";

// Prepares a temporary folder with two machine descriptions and the ROM image. A test then writes
// ovrix.conf with writeMainConf, adjusts args if needed and calls start. The order matters,
// because the root reads its configuration and starts platforms while it is being constructed.
struct PlatformFixture : ::testing::Test {
    std::string base;
    std::vector<std::string> args = {"ovrix"};
    // Holds pointers into the strings of args, so args must not change between start and the last
    // use of the CmdLine.
    std::vector<const char*> argv;
    CmdLine* cmdLine = nullptr;
    Emulation* emulation = nullptr;

    std::string savedBasePath;

    void SetUp() override
    {
        savedBasePath = palGetBasePath();
        TestHost::reset();
        TestPlatformHost::reset();
        // The test classes must be known before any machine file is read.
        registerTestClasses();
        base = TestHost::makeTempDir();
        mkdir((base + "test80").c_str(), 0755);
        mkdir((base + "nowin").c_str(), 0755);
        TestHost::setBasePath(base);
        writeFile(base + "test80/rom.bin", c_rom);
        writeText(base + "test80/test80.conf", c_machineConf);
        // This machine has no EmuWindow, which makes its start fail; several tests use it for
        // that.
        writeText(base + "nowin/nowin.conf", "TestMemory mem = none, 0\nCpu8080 cpu\n");
    }
    void TearDown() override
    {
        // Deletes through the global, not the member, so it also covers a test that has already
        // deleted its root: g_emulation is null then and the delete does nothing.
        delete g_emulation;
        // The root was built from a reference to this object, so the CmdLine goes after it.
        delete cmdLine;
        TestHost::reset();
        TestPlatformHost::reset();
        TestHost::setBasePath(savedBasePath);
    }
    // Writes the shared catalogue followed by the lines of the test. The tail comes last, so a
    // runPlatform line in it finds both platforms already listed.
    void writeMainConf(const std::string& tail)
    {
        writeText(base + "ovrix.conf", "emulation.frequency = 16000000\n"
                                       "config.addPlatform = \"Test machine\", test80/test80.conf, test80, t80\n"
                                       "config.addPlatform = \"No window\", nowin/nowin.conf, nowin, nw\n"
                                       "config.addExtention = rk, test80\n" +
                                           tail);
    }
    // Builds the command line and the root from the current args. Loops that call it repeatedly
    // must delete both objects first, since the members are simply overwritten.
    void start()
    {
        argv.clear();
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        cmdLine = new CmdLine(int(argv.size()), argv.data());
        emulation = new Emulation(*cmdLine);
    }
    // The platform started first, or null when none is running. Callers that need one check it
    // before use.
    Platform* first() { return emulation->getPlatformList().empty() ? nullptr : emulation->getPlatformList().front(); }
    // Null when the platform has no TestMemory named "mem".
    TestMemory* mem(Platform* p) { return dynamic_cast<TestMemory*>(emulation->findObject(p->getName() + ".mem")); }
    // Converts seconds to ticks of the 16 MHz master clock set in ovrix.conf: run(0.001) executes
    // 16000 ticks, which are 2000 cycles of the 2 MHz CPU.
    void run(double seconds) { emulation->exec(uint64_t(16000000 * seconds)); }
};

} // namespace

// Follows one machine all the way: catalogue entry, objects, program in ROM, frame in the window
// and a key press that the program copies back to memory.
TEST_F(PlatformFixture, BuildsRunsAndDrawsAMachineFromTheCatalogue)
{
    writeMainConf("emulation.runPlatform = test80\n");
    start();
    // The catalogue lists two platforms, but only the one named by runPlatform is built.
    ASSERT_EQ(emulation->getConfig()->getPlatformInfos().size(), 2u);
    ASSERT_EQ(emulation->getPlatformList().size(), 1u);
    Platform* p = first();
    EXPECT_EQ(p->getName(), "test80");
    ASSERT_NE(p->getWindow(), nullptr);
    ASSERT_NE(p->getCpu(), nullptr);
    ASSERT_NE(p->getCore(), nullptr);
    ASSERT_NE(p->getKeyboard(), nullptr);
    ASSERT_NE(p->getKbdLayout(), nullptr);
    ASSERT_NE(p->getLoader(), nullptr);
    EXPECT_EQ(p->getBaseDir(), "test80/");
    EXPECT_TRUE(TestPlatformHost::msgBoxes().empty());

    uint64_t before = emulation->getCurClock();
    run(0.01);
    // A hundredth of a second is 160000 ticks. The scheduler may go past the requested end, so
    // only a lower limit is checked.
    EXPECT_GE(emulation->getCurClock(), before + 160000);
    // Register B counts down from 0x40 while HL moves up, so the 64th byte, at 0x803F, gets 0x01.
    EXPECT_EQ(mem(p)->cells[0x8000], 0x40);
    EXPECT_EQ(mem(p)->cells[0x803F], 0x01);

    p->draw();
    TestWindowState* shown = TestWindow::state(p->getWindow());
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->image.present);
    ASSERT_EQ(shown->image.width, 8);
    // Pixel (0, 0) is the byte 0x40 at 0x8000 and pixel (7, 7) the byte 0x01 at 0x803F, each
    // repeated in three colour channels.
    EXPECT_EQ(shown->image.pixel(0, 0), 0x404040u);
    EXPECT_EQ(shown->image.pixel(7, 7), 0x010101u);
    EXPECT_TRUE(shown->visible);

    // A host key reaches the matrix through the layout, and the program sees it.
    emuKeyboard(p->getWindow(), PalKeyCode::A, true, 'a');
    // The program polls the key row in a loop, so it needs some emulated time before 0x8040 shows
    // the change.
    run(0.001);
    EXPECT_EQ(mem(p)->cells[0x8040], 1);
    emuResetKeys(p->getWindow());
    run(0.001);
    EXPECT_EQ(mem(p)->cells[0x8040], 0);
}

TEST_F(PlatformFixture, RkProgramLoadsAndRunsAndADamagedOneIsRefused)
{
    writeMainConf("emulation.runPlatform = test80\n");
    start();
    Platform* p = first();
    ASSERT_NE(p, nullptr);
    // 9000: MVI A,77 / STA 8041 / HLT, with its trailer.
    writeFile(base + "prog.rk", {0xE6, 0x90, 0x00, 0x90, 0x05, 0x3E, 0x77, 0x32, 0x41, 0x80, 0x76, 0x00, 0xE6, 0x12,
                                 0x34});
    // The header promises 0x9000-0x9FFF, which is 4096 bytes, but only six follow, so the loader
    // must refuse it.
    writeFile(base + "bad.rk", {0x90, 0x00, 0x9F, 0xFF, 0x3E, 0x77, 0x32, 0x41, 0x80, 0x76});

    // Paused: the warm-up still runs, or the program would meet an uninitialised machine.
    emulation->sysReq(nullptr, SysReq::PauseOn);
    // Loading succeeds while paused, and the machine is still paused afterwards.
    EXPECT_TRUE(p->loadFile(base + "prog.rk", true));
    EXPECT_TRUE(emulation->getPausedState());
    EXPECT_EQ(mem(p)->cells[0x8000], 0x40); // the ROM ran after the reset
    EXPECT_EQ(mem(p)->cells[0x9000], 0x3E);
    auto cpu = dynamic_cast<Cpu8080Compatible*>(p->getCpu());
    ASSERT_NE(cpu, nullptr);
    // The CPU is already set to the start address, but none of the program has run yet; that
    // happens once the pause ends below.
    EXPECT_EQ(cpu->getPC(), 0x9000);
    emulation->sysReq(nullptr, SysReq::PauseOff);
    run(0.001);
    EXPECT_EQ(mem(p)->cells[0x8041], 0x77);

    TestHost::clearLog();
    EXPECT_FALSE(p->loadFile(base + "bad.rk", true));
    EXPECT_NE(TestHost::logText().find("Damaged RK program file"), std::string::npos) << TestHost::logText();
    EXPECT_NE(TestHost::logText().find("bad.rk"), std::string::npos);
    // The earlier program ends with HLT at 0x9005. A refused file must not reset the machine, so
    // the program counter stays within 0x9000-0x9006 instead of returning to the ROM.
    EXPECT_EQ(cpu->getPC() >= 0x9000 && cpu->getPC() <= 0x9006, true); // left running where it was
}

TEST_F(PlatformFixture, SecondCopyGetsItsOwnNamesAndStillTheUserOptions)
{
    // The options are read while the machine is built, so they have to be set before start.
    TestHost::setPlatformDefines("test80", {{"OPT", "ON"}});
    writeMainConf("emulation.runPlatform = test80\n");
    start();
    Platform* p1 = first();
    ASSERT_NE(p1, nullptr);
    ASSERT_TRUE(emulation->runPlatform("test80"));
    ASSERT_EQ(emulation->getPlatformList().size(), 2u);
    Platform* p2 = emulation->getPlatformList().back();
    // A running platform already holds the name test80, so the copy gets a suffix. Its object name
    // stays test80, which is how the copy finds the same user options and settings as the first.
    EXPECT_EQ(p2->getName(), "test80$1");
    EXPECT_EQ(p2->getObjName(), "test80");
    EXPECT_EQ(p2->getWindow()->getPlatformObjectName(), "test80"); // the host keeps settings by it
    EXPECT_EQ(p2->getWindow()->getName(), "test80$1.window");
    EXPECT_EQ(p1->getWindow()->getCaption(), "Test machine with option");
    EXPECT_EQ(p2->getWindow()->getCaption(), "Test machine with option");
    // The machines share a description but not their memory.
    EXPECT_NE(mem(p1), mem(p2));
}

// Makes the platform the active one and the target of a debug request, then closes it, so that the
// pointers the root keeps to it have something to lose.
TEST_F(PlatformFixture, DeletedPlatformLeavesNoPointersBehind)
{
    writeMainConf("emulation.runPlatform = test80\n");
    start();
    Platform* p = first();
    ASSERT_NE(p, nullptr);
    emuFocusWnd(p->getWindow());
    EXPECT_EQ(emulation->getActivePlatform(), p);
    EXPECT_TRUE(TestWindow::state(p->getWindow())->focused);
    // Other events may already have raised the window, so the count is compared with its value
    // before the call.
    int raised = TestWindow::state(p->getWindow())->bringToFrontCalls;
    emulation->restoreFocus(); // after a file dialog
    EXPECT_EQ(TestWindow::state(p->getWindow())->bringToFrontCalls, raised + 1);

    // A dropped file is loaded and run.
    writeFile(base + "drop.rk", {0x90, 0x00, 0x90, 0x05, 0x3E, 0x77, 0x32, 0x41, 0x80, 0x76, 0x00, 0xE6, 0, 0});
    // This file starts directly with its addresses, without the leading 0xE6 of prog.rk; both
    // forms load.
    emuDropFile(p->getWindow(), (base + "drop.rk").c_str());
    run(0.001);
    EXPECT_EQ(mem(p)->cells[0x8041], 0x77);

    // Leaves a pointer to the platform's CPU in the root, which closing has to clear.
    p->sysReq(SysReq::Debug);
    EXPECT_EQ(emulation->getDebugRequest(), p->getCpu());

    // Closing the only window deletes the platform and asks the host to quit. Neither p nor any
    // object of the machine may be used after this line.
    emulation->sysReq(p->getWindow(), SysReq::CloseWindow);
    EXPECT_TRUE(emulation->getPlatformList().empty());
    EXPECT_EQ(emulation->getActivePlatform(), nullptr);
    EXPECT_EQ(emulation->getDebugRequest(), nullptr);
    EXPECT_EQ(TestPlatformHost::quitRequests(), 1);
    EXPECT_EQ(emulation->findObject("test80.cpu"), nullptr);
}

// Each row starts the program from scratch in another failing or nearly failing situation and
// checks the platforms left running, the message shown and whether the host is asked to quit.
TEST_F(PlatformFixture, StartUpFailures)
{
    struct Case {
        const char* what;
        bool writeConf;
        std::string tail;
        std::string defaultPlatform;
        std::string message; // "" for none
        int quits;
        size_t platforms;
    };
    // An unknown runPlatform line alone is no failure: nothing is running after it, so the saved
    // platform test80 starts. With an unknown saved name the chooser opens, and as no answer is
    // queued it counts as cancelled, which ends in a quit request.
    const Case cases[] = {
        {"no ovrix.conf", false, "", "", "Error: ovrix.conf not found!", 1, 0},
        {"platform without a window", true, "emulation.runPlatform = nowin\n", "", "", 1, 0},
        {"saved platform", true, "", "test80", "", 0, 1},
        {"unknown saved platform, chooser cancelled", true, "", "zzz", "", 1, 0},
        {"platform line unknown", true, "emulation.runPlatform = zzz\n", "test80", "", 0, 1},
    };
    for (const Case& c : cases) {
        TestHost::reset();
        TestPlatformHost::reset();
        TestHost::setBasePath(base);
        // A file from the previous row would hide the case without ovrix.conf.
        std::remove((base + "ovrix.conf").c_str());
        if (c.writeConf)
            writeMainConf(c.tail);
        // The saved platform is used during start, so it has to be set before.
        TestPlatformHost::setDefaultPlatform(c.defaultPlatform);
        start();
        EXPECT_EQ(emulation->getPlatformList().size(), c.platforms) << c.what;
        EXPECT_EQ(TestPlatformHost::quitRequests(), c.quits) << c.what;
        if (c.message.empty())
            EXPECT_TRUE(TestPlatformHost::msgBoxes().empty()) << c.what;
        else {
            ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u) << c.what;
            EXPECT_EQ(TestPlatformHost::msgBoxes()[0].text, c.message) << c.what;
            EXPECT_TRUE(TestPlatformHost::msgBoxes()[0].critical) << c.what;
        }
        // Both are deleted and cleared in each round, because start would overwrite the pointers
        // and TearDown deletes cmdLine again.
        delete emulation;
        emulation = nullptr;
        delete cmdLine;
        cmdLine = nullptr;
        EXPECT_EQ(g_emulation, nullptr) << c.what;
    }
}

TEST_F(PlatformFixture, ChooserStartsThePickedPlatformAndNewPlatformReplaces)
{
    writeMainConf("");
    // The chooser opens inside start, when no platform was named, so the answer must be queued
    // beforehand. It picks entry 0 of the catalogue without a new window.
    TestPlatformHost::pushChooserAnswer({true, 0, false});
    start();
    ASSERT_EQ(emulation->getPlatformList().size(), 1u);
    EXPECT_EQ(first()->getName(), "test80");

    // The old machine goes although the new one cannot be built for lack of a window, so nothing
    // is left running and the user gets a message.
    emuSelectPlatform("nowin");
    EXPECT_TRUE(emulation->getPlatformList().empty());
    ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u);
    EXPECT_EQ(TestPlatformHost::msgBoxes()[0].text,
              "Error: Can't create platform, exiting.\nRun again to select another one.");
}

TEST_F(PlatformFixture, PropertiesOfEmulationAndPlatform)
{
    writeMainConf("emulation.runPlatform = test80\n");
    start();
    EXPECT_TRUE(emuSetPropertyValue("emulation", "volume", "3"));
    EXPECT_EQ(emuGetPropertyValue("emulation", "volume"), "3");
    EXPECT_EQ(emuGetPropertyValue("emulation", "debugSwapF5F9"), "yes");
    EXPECT_TRUE(emuSetPropertyValue("emulation", "debugSwapF5F9", "no"));
    // A refused value returns false and leaves the earlier setting in place, as the read below
    // confirms.
    EXPECT_FALSE(emuSetPropertyValue("emulation", "debugSwapF5F9", "maybe"));
    EXPECT_EQ(emuGetPropertyValue("emulation", "debugSwapF5F9"), "no");
    EXPECT_FALSE(emuSetPropertyValue("emulation", "vsync", "sometimes"));
    EXPECT_FALSE(emuSetPropertyValue(".diskA", "fileName", "a.img"));
    EXPECT_EQ(emuGetPropertyValue("nothing", "name"), "");
    EXPECT_EQ(emulation->findObject("nothing"), nullptr);

    // The property reads as empty while no fast-reset tick count is set; once fastResetCpuTicks
    // has a value it answers "no".
    EXPECT_EQ(emuGetPropertyValue("test80", "fastReset"), "");
    EXPECT_TRUE(emuSetPropertyValue("test80", "fastResetCpuTicks", "100"));
    EXPECT_EQ(emuGetPropertyValue("test80", "fastReset"), "no");
    EXPECT_TRUE(emuSetPropertyValue("test80", "codePage", "koi8"));
    EXPECT_FALSE(emuSetPropertyValue("test80", "codePage", "cp866"));
    EXPECT_EQ(emuGetPropertyValue("test80", "codePage"), "koi8");
    // One value, commas and all.
    EXPECT_TRUE(emuSetPropertyValue("test80", "helpFile", "a, b"));
    EXPECT_EQ(emuGetPropertyValue("test80", "helpFile"), "a, b");
}

namespace {
// One start of the program. The before and after lines surround processCmdLine because the command
// line takes effect at that point of the file, so a runPlatform line behaves differently on either
// side of it.
struct CmdLineCase {
    const char* what;
    std::vector<std::string> args;
    std::string before, after; // lines of ovrix.conf around "emulation.processCmdLine"
    std::vector<std::string> platforms; // names of the running platforms, in order
    // True only when the command line itself got a platform running, not when it failed or merely
    // set images.
    bool fromCmdLine;
    int progByte;    // 9000 of the first platform: 3E when the program was written
    // 0 here together with 0x3E in progByte means loaded but not started.
    int runByte;     // 8041 after a short run: 77 when the program was started
    std::vector<std::pair<std::string, std::string>> images; // object, file name
};
} // namespace

TEST_F(PlatformFixture, CommandLineChoosesPlatformFileAndImages)
{
    const std::vector<uint8_t> prog = {0xE6, 0x90, 0x00, 0x90, 0x05, 0x3E, 0x77, 0x32, 0x41,
                                       0x80, 0x76, 0x00, 0xE6, 0x12, 0x34};
    const std::string rl = "emulation.runPlatform = test80\n";
    // In the last row the line before processCmdLine starts test80, then -t80 starts the copy
    // test80$1, and the disk goes to that copy while the first keeps an empty name. With nowin the
    // command line start fails, so the later runPlatform line is still obeyed. A machine from
    // --conf-file is called userconfig unless --platform names it.
    const CmdLineCase cases[] = {
        {"platform option", {"-t80"}, "", "", {"test80"}, true, 0, 0, {}},
        {"--platform", {"--platform", "test80"}, "", "", {"test80"}, true, 0, 0, {}},
        {"unknown --platform starts nothing", {"--platform", "zzz"}, "", "", {}, false, 0, 0, {}},
        {"bare file, capital extension: run", {"PROG.RK"}, "", "", {"test80"}, true, 0x3E, 0x77, {}},
        {"-l loads without running", {"-l", "PROG.RK"}, "", "", {"test80"}, true, 0x3E, 0, {}},
        {"--load wins over --run", {"--run", "PROG.RK", "--load", "PROG.RK"}, "", "", {"test80"}, true, 0x3E, 0, {}},
        {"--run", {"--run", "PROG.RK"}, "", "", {"test80"}, true, 0x3E, 0x77, {}},
        {"extension only in a folder name", {"dir.rk/prog"}, "", "", {}, false, 0, 0, {}},
        {"--conf-file", {"--conf-file", "test80/test80.conf", "--disk-a", "a.img"}, "", "", {"userconfig"}, true, 0,
         0, {{"userconfig.diskA", "a.img"}}},
        {"--conf-file with a platform name", {"--conf-file", "test80/test80.conf", "--platform", "my"}, "", "",
         {"my"}, true, 0, 0, {}},
        {"disk options", {"-t80", "--disk-a", "a.img", "--hdd", "h.img", "--edd", "e.img"}, "", "", {"test80"}, true,
         0, 0, {{"test80.diskA", "a.img"}, {"test80.hdd", "h.img"}, {"test80.ramDisk", "e.img"}}},
        {"runPlatform line after a started platform is ignored", {"-t80"}, "", rl, {"test80"}, true, 0, 0, {}},
        {"runPlatform line after a failed start runs", {"--platform", "nowin"}, "", rl, {"test80"}, false, 0, 0, {}},
        {"images go to the running platform", {"--disk-a", "a.img"}, rl, "", {"test80"}, false, 0, 0,
         {{"test80.diskA", "a.img"}}},
        {"images go to the copy the command line started", {"-t80", "--disk-a", "b.img"}, rl, "",
         {"test80", "test80$1"}, true, 0, 0, {{"test80$1.diskA", "b.img"}, {"test80.diskA", ""}}},
    };
    for (const CmdLineCase& c : cases) {
        TestHost::reset();
        TestPlatformHost::reset();
        TestHost::setBasePath(base);
        writeFile(base + "PROG.RK", prog);
        // The file is rewritten for each row, so lines of the previous row cannot take effect.
        writeMainConf(c.before + "emulation.processCmdLine = yes\n" + c.after);
        args = {"ovrix"};
        for (const std::string& a : c.args)
            args.push_back(a == "PROG.RK" ? base + a : a);
        start();
        std::vector<std::string> names;
        for (Platform* p : emulation->getPlatformList())
            names.push_back(p->getName());
        EXPECT_EQ(names, c.platforms) << c.what;
        EXPECT_EQ(emulation->isPlatformCreatedFromCmdLine(), c.fromCmdLine) << c.what;
        if (!names.empty()) {
            // Read before any time is run: the file is already in memory when start returns.
            EXPECT_EQ(mem(first()) ? mem(first())->cells[0x9000] : 0, c.progByte) << c.what;
            // Long enough for the six-byte program to store 0x77 at 0x8041, if it was started.
            run(0.001);
            EXPECT_EQ(mem(first()) ? mem(first())->cells[0x8041] : 0, c.runByte) << c.what;
        }
        for (const auto& image : c.images)
            EXPECT_EQ(emuGetPropertyValue(image.first, "fileName"), image.second) << c.what << " " << image.first;
        delete emulation;
        emulation = nullptr;
        delete cmdLine;
        cmdLine = nullptr;
    }
}

// A short name from the catalogue works as -t80 but not after --platform. The log then suggests
// the right form, while a wholly unknown name gets no suggestion.
TEST_F(PlatformFixture, AnUnknownPlatformNameIsLoggedWithTheRightSpelling)
{
    const struct {
        const char* name;
        const char* log; // empty: no word about an unknown platform
    } cases[] = {
        {"zzz", "Unknown platform: zzz\n"},
        {"t80", "Unknown platform: t80 (use -t80 or --platform test80)\n"},
        {"test80", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost::reset();
        TestPlatformHost::reset();
        TestHost::setBasePath(base);
        writeMainConf("emulation.processCmdLine = yes\n");
        args = {"ovrix", "--platform", c.name};
        start();
        std::string log = TestHost::logText();
        size_t at = log.find("Unknown platform");
        // Cuts out the text from "Unknown platform" up to and including the end of that line, so
        // other log lines do not matter. Without such a line the result is empty.
        EXPECT_EQ(at == std::string::npos ? "" : log.substr(at, log.find('\n', at) + 1 - at), c.log);
        delete emulation;
        emulation = nullptr;
        delete cmdLine;
        cmdLine = nullptr;
    }
}

TEST_F(PlatformFixture, PostConfObjectsBelongToThePlatform)
{
    // The names carry no platform prefix: "window" means the window of the machine just built, and
    // the new object becomes test80.extra.
    writeText(base + "post.conf", "TestImage extra\nwindow.caption = \"After post-conf\"\n");
    writeMainConf("emulation.processCmdLine = yes\n");
    args = {"ovrix", "-t80", "--post-conf", "post.conf"};
    start();
    Platform* p = first();
    ASSERT_NE(p, nullptr) << TestHost::logText();
    EmuObject* extra = emulation->findObject("test80.extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->getPlatform(), p);
    // Ownership is what makes the object go away with the machine when its window is closed below.
    EXPECT_TRUE(p->ownsObject(extra));
    EXPECT_EQ(p->getWindow()->getCaption(), "After post-conf");
    emulation->sysReq(p->getWindow(), SysReq::CloseWindow);
    EXPECT_EQ(emulation->findObject("test80.extra"), nullptr);
}

TEST_F(PlatformFixture, HelpAndWarningsReachTheUser)
{
    // No platform is named and no chooser answer is queued, so emuMain reaches its end without
    // running a machine.
    writeMainConf("");
    struct Case { std::vector<std::string> args; std::string box; } cases[] = {
        {{"--help", "--foo"},
         "Usage: Ovrixqt [options]\n\nOptions are:\n --platform <platform_name>\n --conf-file <conf_file>\n"
         " --post-conf <post_conf_file>\n --run <file_to_run>\n --load <file_to_load>\n --disk-a <image_file>\n"
         " --disk-b <image_file>\n --disk-c <image_file>\n --disk-d <image_file>\n --hdd <image_file>\n"
         " --edd <image_file>\n --edd2 <image_file>\n\nFor more help see \"Ovrix v4 Manual.rtf\"\n"},
        {{"--foo", "bar", "--load"},
         "Warnings:\n\nUnknown option --foo\nNo parameter for option --load\n\nFor brief help: Ovrixqt --help"},
        {{"--hdd", "a.img", "--hdd", "b.img", "--run", "a.rk", "b.rk"},
         "Warnings:\n\nDuplicate option --hdd\nIgnoring -run\n\nFor brief help: Ovrixqt --help"},
    };
    for (const Case& c : cases) {
        TestHost::reset();
        TestPlatformHost::reset();
        TestHost::setBasePath(base);
        std::vector<std::string> all = {"ovrix"};
        all.insert(all.end(), c.args.begin(), c.args.end());
        // emuMain takes writable arguments, so the pointers go into the strings of all, which must
        // stay unchanged until it returns.
        std::vector<char*> argvs;
        for (std::string& a : all)
            argvs.push_back(&a[0]);
        // Builds and deletes its own root, which is why g_emulation is null afterwards.
        EXPECT_EQ(emuMain(int(argvs.size()), argvs.data()), 0);
        ASSERT_FALSE(TestPlatformHost::msgBoxes().empty()) << c.args[0];
        // The first box is the one checked. An option left without its parameter and a second file
        // to run give warnings, not failures.
        EXPECT_EQ(TestPlatformHost::msgBoxes()[0].text, c.box);
        EXPECT_FALSE(TestPlatformHost::msgBoxes()[0].critical);
        EXPECT_EQ(g_emulation, nullptr);
    }
}

TEST_F(PlatformFixture, FramesReachTheHostThroughTheMainLoop)
{
    writeMainConf("emulation.runPlatform = test80\n");
    start();
    Platform* p = first();
    ASSERT_NE(p, nullptr);
    // Gives the host clock a known start, after which only the loop below moves it.
    TestHost::setCounter(1000000000);
    for (int i = 0; i < 30; i++) { // 60 ms of host time at normal speed
        // Each step is 2 ms, so a count of 1000000000 is one second.
        TestHost::advanceCounter(2000000);
        emuEmulationCycle();
    }
    // 60 ms have passed on the host, and the check asks for 55 ms, or 880000 ticks, leaving room
    // for time not yet emulated.
    EXPECT_GE(emulation->getCurClock(), uint64_t(16000000 * 0.055));
    TestWindowState* shown = TestWindow::state(p->getWindow());
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->image.present); // drawn once 1/30 s had passed without a request
    // Pixel (1, 0) is the byte at 0x8001, the second one the ROM writes, 0x3F.
    EXPECT_EQ(shown->image.pixel(1, 0), 0x3F3F3Fu);
}

// Loads a file of two blocks. The first goes to memory, and with multiblock loading on the tape is
// left open at the second, where the program would read on.
TEST_F(PlatformFixture, MultiblockFileContinuesThroughTheTapeRedirector)
{
    writeMainConf("emulation.runPlatform = test80\n");
    start();
    Platform* p = first();
    ASSERT_NE(p, nullptr);
    auto tape = dynamic_cast<TapeRedirector*>(emulation->findObject("test80.tape"));
    ASSERT_NE(tape, nullptr);
    // Block 1 at 9000, filler, then block 2 from its sync byte at offset 11.
    const std::vector<uint8_t> file = {0x90, 0x00, 0x90, 0x00, 0x76, 0x00, 0xE6, 0x00, 0x00,
                                       0x55, 0x55, 0xE6, 0xA0, 0x00, 0xA0, 0x00, 0x11};
    writeFile(base + "multi.rk", file);

    EXPECT_TRUE(p->loadFile(base + "multi.rk", true));
    EXPECT_FALSE(tape->isOpen()); // multiblock loading is off

    ASSERT_TRUE(emuSetPropertyValue("test80.loader", "allowMultiblock", "yes"));
    EXPECT_TRUE(p->loadFile(base + "multi.rk", true));
    EXPECT_TRUE(tape->isOpen());
    EXPECT_EQ(tape->getPropertyStringValue("currentFile"), base + "multi.rk");
    // Header 0-3, one data byte at 4, then the trailer and the 0x55 filler up to offset 10. The
    // tape stands on the sync byte itself, not behind it.
    EXPECT_EQ(tape->getPos(), 11u);
    EXPECT_EQ(mem(p)->cells[0x9000], 0x76);
}

TEST_F(PlatformFixture, MainFileObjectsGoBeforeTheMixer)
{
    // Static values may be left over from an earlier test.
    ShutdownProbe::deleted = 0;
    writeMainConf("ShutdownProbe probe\nemulation.runPlatform = test80\n");
    start();
    EXPECT_EQ(emulation->getPlatformList().size(), 1u); // the probe is no platform
    ASSERT_NE(emulation->findObject("probe"), nullptr);
    // Deleted here and not in TearDown, because the checks below concern what happens during the
    // deletion.
    delete emulation;
    emulation = nullptr;
    EXPECT_EQ(ShutdownProbe::deleted, 1);
    EXPECT_TRUE(ShutdownProbe::mixerAliveAtDeletion);
    EXPECT_EQ(g_emulation, nullptr);
}

TEST_F(PlatformFixture, TheRootsGlobalObjectsServeItsRequests)
{
    // The output file is placed in the temporary folder, so that capturing does not write
    // elsewhere.
    writeMainConf("emulation.runPlatform = test80\nprnWriter.fileName = " + base + "printer.txt\n");
    start();
    Platform* p = first();
    ASSERT_NE(p, nullptr);
    auto* mixer = dynamic_cast<SoundMixer*>(emulation->findObject("soundMixer"));
    auto* printer = dynamic_cast<PrnWriter*>(emulation->findObject("prnWriter"));
    ASSERT_NE(mixer, nullptr);
    ASSERT_NE(printer, nullptr);
    // The root's getters and a lookup by name must give the same object, since requests use the
    // former and configuration lines the latter.
    EXPECT_EQ(emulation->getPrnWriter(), printer);
    EXPECT_EQ(emulation->getWavReader(), dynamic_cast<WavReader*>(emulation->findObject("wavReader")));
    EXPECT_NE(emulation->getWavReader(), nullptr);

    EmuWindow* w = p->getWindow();
    struct Step {
        SysReq request;
        bool capturing;
    };
    // PrinterCapture switches to the other state at each call, while the On and Off requests set a
    // fixed state, so repeating On changes nothing.
    const Step printerSteps[] = {
        {SysReq::PrinterCapture, true}, {SysReq::PrinterCapture, false}, {SysReq::PrinterCaptureOn, true},
        {SysReq::PrinterCaptureOn, true}, {SysReq::PrinterCaptureOff, false},
    };
    for (const Step& step : printerSteps) {
        emuSysReq(w, step.request);
        EXPECT_EQ(printer->isCapturing(), step.capturing) << int(step.request);
    }

    EXPECT_FALSE(mixer->isMuted());
    emuSysReq(w, SysReq::Mute);
    EXPECT_TRUE(mixer->isMuted());
    EXPECT_TRUE(emuSetPropertyValue("emulation", "volume", "3"));
    // The root's volume property is passed on to the mixer and reads back the same value.
    EXPECT_EQ(mixer->getVolume(), 3);
    EXPECT_EQ(emuGetPropertyValue("emulation", "volume"), "3");
}

TEST_F(PlatformFixture, PlatformRequests)
{
    writeMainConf("emulation.runPlatform = test80\n");
    start();
    Platform* p = first();
    ASSERT_NE(p, nullptr);
    auto r1 = dynamic_cast<CountingRenderer*>(p->getRenderer());
    auto r2 = dynamic_cast<CountingRenderer*>(p->getRenderer2());
    ASSERT_NE(r1, nullptr);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r1->getName(), "test80.renderer1");
    EXPECT_EQ(r2->getName(), "test80.renderer2"); // the third is reached by nothing
    ASSERT_EQ(p->getTapeGroup(), emulation->findObject("test80.tapeGrp"));

    EmuWindow* w = p->getWindow();
    // Compared before and after, because starting the machine may already have refreshed the
    // host's settings view.
    int refreshes = TestHost::updateConfigCount();
    emuSysReq(w, SysReq::ColorMode);
    // The colour request reaches the first renderer only.
    EXPECT_EQ(r1->toggles, 1);
    EXPECT_EQ(r2->toggles, 0);
    EXPECT_EQ(TestHost::updateConfigCount(), refreshes + 1);

    emuSysReq(w, SysReq::LayoutSmart);
    EXPECT_EQ(emuGetPropertyValue("test80.kbdLayout", "layout"), "smart");
    emuSysReq(w, SysReq::LayoutJcuken);
    EXPECT_EQ(emuGetPropertyValue("test80.kbdLayout", "layout"), "jcuken");

    emuSysReq(w, SysReq::CopyText);
    EXPECT_EQ(TestPlatformHost::clipboardText(), "SCREEN");

    refreshes = TestHost::updateConfigCount();
    emuSysReq(w, SysReq::FastReset); // no fast-reset ticks: nothing, not even a refresh
    EXPECT_EQ(TestHost::updateConfigCount(), refreshes);
    EXPECT_FALSE(p->getFastReset());
    // With a tick count set, the same request now takes effect.
    emuSetPropertyValue("test80", "fastResetCpuTicks", "5000");
    emuSysReq(w, SysReq::FastReset);
    EXPECT_TRUE(p->getFastReset());
    // A fast reset runs the start-up code at once: the ROM has filled the screen again.
    run(0.001);
    // Overwrites a byte that the ROM program fills only once at start-up, so finding 0x40 there
    // again proves that the program ran anew. No run call is needed between the request and the
    // check.
    mem(p)->cells[0x8000] = 0x99;
    emuSysReq(w, SysReq::Reset);
    EXPECT_EQ(mem(p)->cells[0x8000], 0x40);

    // The tape group's hooks: a redirector has no "enabled", so nothing changes.
    refreshes = TestHost::updateConfigCount();
    emuSysReq(w, SysReq::TapeHook);
    EXPECT_EQ(TestHost::updateConfigCount(), refreshes);

    // Pause, and the debugger request that ends it.
    emuSysReq(w, SysReq::Pause);
    // Two Pause requests cancel each other, and PauseOff on a running machine leaves it running.
    emuSysReq(w, SysReq::Pause);
    EXPECT_FALSE(emulation->getPausedState());
    emuSysReq(w, SysReq::PauseOff);
    EXPECT_FALSE(emulation->getPausedState());
    emuSysReq(w, SysReq::PauseOn);
    // A speed factor of 0 is how the pause shows to callers outside the root.
    EXPECT_EQ(emuGetEmulationSpeedFactor(), 0.0);
    emuSysReq(w, SysReq::Debug);
    EXPECT_FALSE(emulation->getPausedState());
    EXPECT_EQ(emulation->getDebugRequest(), p->getCpu());
    // The debugger takes the request over: the machine stays stopped until it runs on.
    uint64_t clock = p->getCpu()->getClock();
    // The debug window appears while the scheduler runs, although the CPU itself does not advance:
    // its clock is the same before and after.
    run(0.001);
    ASSERT_NE(p->getDebugWindow(), nullptr);
    EXPECT_EQ(emuGetDebugger(w), p->getDebugWindow());
    // Either window of the machine leads to its debugger, the main one or the debug window itself.
    EXPECT_EQ(emuGetDebugger(p->getDebugWindow()), p->getDebugWindow());
    EXPECT_EQ(emulation->getDebugRequest(), p->getCpu());
    EXPECT_EQ(p->getCpu()->getClock(), clock);
    // Continuing in the debugger clears the request, and only then does the CPU clock move again.
    p->getDebugWindow()->run();
    EXPECT_EQ(emulation->getDebugRequest(), nullptr);
    run(0.001);
    EXPECT_GT(p->getCpu()->getClock(), clock);
}

TEST_F(PlatformFixture, ClosingChoosingAndReconfiguring)
{
    // Two equal lines start two machines, test80 and test80$1.
    writeMainConf("emulation.runPlatform = test80\nemulation.runPlatform = test80\n");
    start();
    ASSERT_EQ(emulation->getPlatformList().size(), 2u);
    Platform* second = emulation->getPlatformList().back();

    // Closing one of two deletes only that one.
    emuSysReq(second->getWindow(), SysReq::CloseWindow);
    ASSERT_EQ(emulation->getPlatformList().size(), 1u);
    EXPECT_EQ(TestPlatformHost::quitRequests(), 0);
    Platform* p = first();

    // The chooser with a new window keeps the current platform.
    TestPlatformHost::pushChooserAnswer({true, 0, true});
    emuSysReq(p->getWindow(), SysReq::ChoosePlatform);
    ASSERT_EQ(emulation->getPlatformList().size(), 2u);
    EXPECT_EQ(TestPlatformHost::chooserCalls().back(), 0);
    EXPECT_EQ(emulation->getPlatformList().front(), p);

    // Without one the chosen entry replaces the platform of the window.
    TestPlatformHost::pushChooserAnswer({true, 0, false});
    // This deletes p, so the pointer is fetched again before its next use.
    emuSysReq(p->getWindow(), SysReq::ChoosePlatform);
    std::vector<std::string> names;
    for (Platform* running : emulation->getPlatformList())
        names.push_back(running->getName());
    // A fresh machine under the name the replaced one gave up, after the kept copy.
    EXPECT_EQ(names, (std::vector<std::string>{"test80$1", "test80"}));

    // A cancelled configuration dialog changes nothing; an accepted one rebuilds the machine.
    p = first();
    std::string name = p->getName();
    // No answer has been set, which counts as a cancelled dialog, and the same platform object is
    // still there.
    emuSysReq(p->getWindow(), SysReq::ChooseConfiguration);
    EXPECT_EQ(first(), p);
    TestPlatformHost::setChooseConfigurationAnswer(true);
    emuSysReq(p->getWindow(), SysReq::ChooseConfiguration);
    // The count is unchanged, as one machine was removed and one built. The new one is added at
    // the end of the list, so it is found at the back.
    ASSERT_EQ(emulation->getPlatformList().size(), 2u);
    EXPECT_EQ(emulation->getPlatformList().back()->getObjName(), "test80");

    // Window requests stay with the window.
    Platform* last = emulation->getPlatformList().back();
    emuSysReq(last->getWindow(), SysReq::Scale2x);
    EXPECT_EQ(emulation->getPlatformList().size(), 2u);

    // The list gets shorter with each request, so first() names a different platform in the next
    // line. The quit request comes with the last one only.
    emuSysReq(first()->getWindow(), SysReq::CloseWindow);
    emuSysReq(first()->getWindow(), SysReq::CloseWindow);
    EXPECT_TRUE(emulation->getPlatformList().empty());
    EXPECT_EQ(TestPlatformHost::quitRequests(), 1);
}

TEST_F(PlatformFixture, EventsForWindowsOfNoPlatformDoNothing)
{
    writeMainConf("emulation.runPlatform = test80\n");
    start();
    // Named and shown nowhere and owned by no platform, so the lookup from window to platform
    // fails for it just as it does for null.
    EmuWindow stray;
    emuKeyboard(&stray, PalKeyCode::A, true, 'a');
    emuKeyboard(nullptr, PalKeyCode::A, true, 'a');
    emuResetKeys(&stray);
    emuDropFile(&stray, (base + "PROG.RK").c_str());
    emuFocusWnd(nullptr);
    emuSysReq(nullptr, SysReq::Reset);
    EXPECT_EQ(emuGetPlatform(nullptr), nullptr);
    EXPECT_EQ(emuGetPlatform(first()->getWindow()), first());
    EXPECT_EQ(emuGetPlatform(&stray), nullptr);
    EXPECT_EQ(emuGetDebugger(nullptr), nullptr);
    EXPECT_EQ(emulation->getPlatformList().size(), 1u);
    // Counts the catalogue entries, two, and not the running platforms, one.
    EXPECT_EQ(emuGetPlatforms().size(), 2u);
}

TEST_F(PlatformFixture, MissingAndShortImagesAreLoggedAndToldOnceWhenTheMachineStarts)
{
    writeFile(base + "test80/short.bin", std::vector<uint8_t>(100, 0x11));
    writeFile(base + "test80/big.bin", std::vector<uint8_t>(0x1000, 0x22));
    // rom3 also covers only part of its file, but states an offset, even if it is 0. rom4 has the
    // same mismatch without one, and that is what gets reported.
    writeText(base + "test80/roms.conf",
              "Rom rom1 = test80/none.bin, 0x800\n"
              "Rom rom2 = test80/short.bin, 0x800\n"
              "Rom rom3 = test80/rom.bin, 0x10, 0\n"
              "Rom rom4 = test80/big.bin, 0x800\n"
              "EmuWindow window\n");
    // Made without a command line, so no ovrix.conf is needed; TearDown deletes it through
    // g_emulation.
    emulation = new Emulation;
    emulation->setFrequency(16000000);
    // The constructor reads the file, so the ROM lines are processed here and the messages checked
    // below come from this step.
    auto* platform = new Platform(base + "test80/roms.conf", "roms");
    emulation->addChild(platform);

    std::string log = TestHost::logText();
    EXPECT_NE(log.find("ROM image not found: " + base + "test80/none.bin (2048 bytes expected)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("ROM image too short: " + base + "test80/short.bin (2048 bytes expected, 100 found)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ROM image of the wrong size: " + base + "test80/big.bin (2048 bytes expected, 4096 found)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("rom.bin"), std::string::npos) << "a part of a larger file, given its offset, is not reported";
    // Three images are at fault, but the user gets a single box that lists them all.
    ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u);
    const std::string& text = TestPlatformHost::msgBoxes()[0].text;
    EXPECT_NE(text.find(base + "test80/none.bin (2048 bytes)"), std::string::npos) << text;
    EXPECT_NE(text.find(base + "test80/short.bin (2048 bytes, only 100 found)"), std::string::npos) << text;
    EXPECT_NE(text.find(base + "test80/big.bin (2048 bytes, 4096 found: the wrong size)"),
              std::string::npos)
        << text;
    // An image that is too long is still used: its first 0x800 bytes fill the ROM, up to the last
    // address.
    EXPECT_EQ(static_cast<Rom*>(EmuObject::findObj("roms.rom4"))->readByte(0x7FF), 0x22);
    EXPECT_FALSE(TestPlatformHost::msgBoxes()[0].critical);

    // A reset reads nothing again and tells nothing again.
    platform->reset();
    EXPECT_EQ(TestPlatformHost::msgBoxes().size(), 1u);
}

// Eight RAMs of 256 MiB each, every one within the bound of one object: the machine gets
// the first and no more, each refusal names itself in the log and at its line, and a second
// machine starts with a bound of its own.
TEST_F(PlatformFixture, MemoriesOfOneMachineStayWithinOneBoundTogether)
{
    std::string conf;
    for (int i = 0; i < 8; i++)
        conf += "Ram ram" + std::to_string(i) + " = 0x10000000\n";
    // The window is there so that the machine lacks only the refused memories.
    writeText(base + "test80/big.conf", conf + "EmuWindow window\n");
    emulation = new Emulation;
    emulation->setFrequency(16000000);
    for (const char* name : {"big1", "big2"}) {
        // Otherwise the refusals of big1 would satisfy the log check for big2.
        TestHost::clearLog();
        auto* platform = new Platform(base + "test80/big.conf", name);
        emulation->addChild(platform);
        // The first RAM uses up the bound of 268435456 bytes exactly, so ram1 to ram7 are refused.
        // That it exists in big2 as well shows that the count starts anew for each machine.
        EXPECT_NE(EmuObject::findObj(std::string(name) + ".ram0"), nullptr) << name;
        for (int i = 1; i < 8; i++)
            EXPECT_EQ(EmuObject::findObj(std::string(name) + ".ram" + std::to_string(i)), nullptr) << name << " " << i;
        std::string log = TestHost::logText();
        EXPECT_NE(log.find("Ram: 268435456 bytes refused, the machine's memories would take more than 268435456 bytes"),
                  std::string::npos)
            << log;
        EXPECT_NE(platform->getConfigError().find("line 2: Can't create object Ram ram1"), std::string::npos)
            << platform->getConfigError();
        delete platform;
    }
}
