// The Specialist's classes on their own: the key matrix, the colour plane, the renderer's
// modes and the tape-image loader, with small fixtures written here.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Platform.h"
#include "core/Cpu.h"
#include "host/test/TestHost.h"
#include "machines/specialist/Specialist.h"
#include "tests/support/EmulationFixture.h"

namespace {

struct SpecFixture : EmulationFixture {
    std::unique_ptr<SpecKeyboard> keyboard;
    std::unique_ptr<SpecVideoRam> videoRam;
    std::unique_ptr<SpecPpi8255Circuit> circuit;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        keyboard.reset(new SpecKeyboard);
        keyboard->setName("kbd");
        videoRam.reset(new SpecVideoRam(0x3000));
        videoRam->setName("vram");
        processor.reset(new ProcessorStandIn); // registered before a test's renderer
        circuit.reset(new SpecPpi8255Circuit);
        ASSERT_TRUE(circuit->setProperty("specKeyboard", EmuValuesList("kbd")));
        ASSERT_TRUE(circuit->setProperty("videoRam", EmuValuesList("vram")));
    }
    void TearDown() override
    {
        processor.reset();
        circuit.reset();
        videoRam.reset();
        keyboard.reset();
        EmulationFixture::TearDown();
    }
    // Runs the machine's time on until the beam has passed count more lines of 64 us (line
    // n begins at n x 64 us), not yet the next one. A stand-in for the processor steps
    // every 4 us, so that a run ends soon after its target.
    struct ProcessorStandIn : ActiveDevice {
        void operate() override { m_curClock += 64; }
    };
    std::unique_ptr<ProcessorStandIn> processor;
    uint64_t beamLines = 0;
    void runBeamLines(int count)
    {
        if (!processor)
            processor.reset(new ProcessorStandIn);
        beamLines += uint64_t(count);
        uint64_t lineTicks = uint64_t(emulation->getFrequency()) / 15625;
        uint64_t target = (beamLines - 1) * lineTicks + 1;
        emulation->exec(target - emulation->getCurClock() + emulation->getOvershoot());
    }
    // Port B rows (bits 2-7) with only column col driven low.
    int rowsOfColumn(int col)
    {
        uint16_t columns = uint16_t(~(1 << col));
        circuit->setPortA(uint8_t(columns));
        circuit->setPortC(uint8_t((columns >> 8) & 0x0F));
        return circuit->getPortB() >> 2;
    }
};

} // namespace

TEST_F(SpecFixture, KeysAnswerByColumnAndByRow)
{
    // M is column 8, row 1: scanned by columns it is port B bit 3, by rows port C bit 0.
    keyboard->processKey(EmuKey::M, true);
    EXPECT_EQ(rowsOfColumn(8), 0x3F & ~0x02);
    EXPECT_EQ(rowsOfColumn(7), 0x3F);
    circuit->setPortB(uint8_t(~(1 << 3)));
    EXPECT_EQ(circuit->getPortC() & 0x0F, 0x0E);
    EXPECT_EQ(circuit->getPortA(), 0xFF);
    // With port B an input no row is selected: nothing reads as pressed.
    circuit->setPortBMode(true);
    EXPECT_EQ(circuit->getPortC() & 0x0F, 0x0F);
}

TEST_F(SpecFixture, ShiftIsOutsideTheMatrix)
{
    keyboard->processKey(EmuKey::Shift, true);
    EXPECT_EQ(circuit->getPortB() & 0x02, 0);
    for (int col = 0; col < 12; col++)
        EXPECT_EQ(rowsOfColumn(col), 0x3F) << col;
    keyboard->processKey(EmuKey::Shift, false);
    EXPECT_EQ(circuit->getPortB() & 0x02, 0x02);
}

TEST_F(SpecFixture, MatrixKindsMapTheirKeys)
{
    struct Case {
        const char* kind;
        EmuKey key;
        int col, row; // -1: nothing pressed
    } cases[] = {
        {"original", EmuKey::Esc, 6, 0},  {"lik", EmuKey::Esc, 11, 5},   {"lik", EmuKey::Tab, -1, -1},
        {"eureka", EmuKey::F10, 6, 0},    {"eureka", EmuKey::Tab, 1, 5}, {"ramfos", EmuKey::Esc, 11, 5},
        {"monitor1", EmuKey::Space, 7, 0}, {"monitor1", EmuKey::Tab, 6, 0}, {"monitor1", EmuKey::Esc, 5, 0},
        {"sp580", EmuKey::Tab, 10, 5},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(keyboard->setProperty("matrix", EmuValuesList(c.kind)));
        keyboard->resetKeys();
        keyboard->processKey(c.key, true);
        for (int col = 0; col < 12; col++) {
            int expected = col == c.col ? 0x3F & ~(1 << c.row) : 0x3F;
            EXPECT_EQ(rowsOfColumn(col), expected) << c.kind << " column " << col;
        }
    }
    EXPECT_EQ(keyboard->getPropertyStringValue("matrix"), "");
    EXPECT_FALSE(keyboard->setProperty("matrix", EmuValuesList("other")));
}

TEST_F(SpecFixture, VideoBytesKeepTheColourOfTheirWrite)
{
    videoRam->reset();
    circuit->setPortC(0x90); // colour bits 7 and 4
    videoRam->writeByte(0x100, 0xFF);
    circuit->setPortC(0x40);
    EXPECT_EQ(videoRam->getColorPtr()[0x100], 0x90);
    EXPECT_EQ(videoRam->getColorPtr()[0x101], 0x70);

    SpecRenderer renderer;
    ASSERT_TRUE(renderer.setProperty("screenMemory", EmuValuesList("vram")));
    ASSERT_TRUE(renderer.setProperty("colorMode", EmuValuesList("8color")));
    renderer.renderLine(0);
    renderer.renderFrame();
    // Column 1, line 0 of 0x100: colour 90, 8-colour index (bit 4) + 4 x (bit 7) = 5, green.
    EmuPixelData frame = renderer.getPixelData();
    ASSERT_EQ(frame.width, 384);
    EXPECT_EQ(frame.pixelData[8], 0x00FF00u);
    EXPECT_EQ(frame.pixelData[0], 0x000000u);
    renderer.toggleColorMode();
    EXPECT_EQ(renderer.getPropertyStringValue("colorMode"), "mono");
    // A model without the MX's colour register never takes its mode.
    EXPECT_FALSE(renderer.setProperty("colorMode", EmuValuesList("mx")));
    ASSERT_TRUE(renderer.setProperty("colorMode", EmuValuesList("4color")));
}

TEST_F(SpecFixture, AFrameTakenMidScreenShowsEachLineAsTheBeamLastPassedIt)
{
    videoRam->reset();
    SpecRenderer renderer;
    ASSERT_TRUE(renderer.setProperty("screenMemory", EmuValuesList("vram")));
    ASSERT_TRUE(renderer.setProperty("colorMode", EmuValuesList("mono")));
    auto fill = [&](uint8_t value) {
        for (int a = 0; a < 0x3000; a++)
            videoRam->writeByte(a, value);
    };
    // The beam's lines, 64 us each, as the scheduler runs them; the frame ends (and is
    // taken) at line 281.
    auto runLines = [&](int count) { runBeamLines(count); };
    auto litLines = [&] {
        EmuPixelData frame = renderer.getPixelData();
        std::string lit;
        for (int line : {0, 49, 50, 99, 100, 255})
            lit += frame.pixelData[size_t(line) * size_t(frame.width)] ? '#' : '.';
        return lit;
    };
    // Lines 0, 49, 50, 99, 100 and 255 of frames taken at the frame's end (by the beam) or
    // at once (as the debugger takes them), after the screen was filled lit or dark.
    struct Step { uint8_t fillValue; int lines; bool takeNow; const char* lit; } steps[] = {
        {0xFF, 312, false, "######"},
        {0x00, 100, true, "....##"},
        {0x00, 212, false, "......"},
        {0xFF, 50, true, "##...."},
        {0xFF, 262, false, "######"},
        {0x00, 312, false, "......"},
    };
    for (const Step& step : steps) {
        fill(step.fillValue);
        runLines(step.lines);
        if (step.takeNow)
            renderer.renderFrame();
        EXPECT_EQ(litLines(), step.lit) << int(step.fillValue) << " " << step.lines;
    }
}

// The debugger's raster line: the line the beam comes to next, across the frame's events
// (the end of the visible lines at 256, the frame taken at 281) and into the next frame.
TEST_F(SpecFixture, RasterLineIsTheLineTheBeamComesToNext)
{
    SpecRenderer renderer;
    ASSERT_TRUE(renderer.setProperty("screenMemory", EmuValuesList("vram")));
    struct Step { int lines; int rasterLine; } steps[] = {
        {1, 1}, {99, 100}, {156, 256}, {1, 257}, {24, 281}, {1, 282}, {30, 0}, {1, 1}, {311, 0}, {256, 256},
    };
    for (const Step& step : steps) {
        runBeamLines(step.lines);
        EXPECT_EQ(renderer.getRasterLine(), step.rasterLine) << "after " << beamLines << " lines";
    }
}

TEST_F(SpecFixture, EveryWriteAndResetOfTheScreenReachesTheNextFrame)
{
    videoRam->reset();
    SpecRenderer renderer;
    ASSERT_TRUE(renderer.setProperty("screenMemory", EmuValuesList("vram")));
    ASSERT_TRUE(renderer.setProperty("colorMode", EmuValuesList("8color")));
    auto frameAfter = [&](const std::function<void()>& change) {
        change();
        runBeamLines(312);
        EmuPixelData frame = renderer.getPixelData();
        // The first pixel of column 1 on lines 0, 10 and 11 (bytes 0x100, 0x10A, 0x10B).
        std::vector<uint32_t> pixels;
        for (int line : {0, 10, 11})
            pixels.push_back(frame.pixelData[size_t(line) * size_t(frame.width) + 8]);
        return pixels;
    };
    const uint32_t black = 0x000000, white = 0xFFFFFF, green = 0x00FF00, red = 0xFF0000;
    struct Case { const char* change; std::function<void()> apply; std::vector<uint32_t> pixels; } cases[] = {
        {"nothing written yet", [] {}, {black, black, black}},
        {"line 10 written in white", [&] { circuit->setPortC(0x00); videoRam->writeByte(0x10A, 0x80); },
         {black, white, black}},
        {"nothing written since", [] {}, {black, white, black}},
        {"line 0 written in green", [&] { circuit->setPortC(0x90); videoRam->writeByte(0x100, 0x80); },
         {green, white, black}},
        {"line 10 cleared", [&] { videoRam->writeByte(0x10A, 0x00); }, {green, black, black}},
        {"the colours reset", [&] { videoRam->reset(); }, {red, black, black}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameAfter(c.apply), c.pixels) << c.change;
}

TEST_F(SpecFixture, TheMxKeepsItsColourModeAgainstTheSharedOptions)
{
    SpecRenderer mx;
    ASSERT_TRUE(mx.setProperty("colorMode", EmuValuesList("mx")));
    mx.toggleColorMode();
    EXPECT_EQ(mx.getPropertyStringValue("colorMode"), "mx");
    // The "spec" group's saved option, as the option store sends it.
    EXPECT_FALSE(mx.setProperty("colorMode", EmuValuesList("8color")));
    EXPECT_EQ(mx.getPropertyStringValue("colorMode"), "mx");
}

TEST_F(EmulationFixture, SpecTapeImagesLoadOrAreRefused)
{
    TestHost::useTempBasePath();
    Ram ram(0x10000);
    ram.setName("mem");
    SpecFileLoader loader;
    ASSERT_TRUE(loader.setProperty("addrSpace", EmuValuesList("mem")));
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"plain", std::string("\x00\x10\x02\x10\xAA\xBB\xCC\x00\x00", 9), true},
        {"sync and name", std::string("\xE6\xD9\xD9\xD9KLAD\xE6\x00\x10\x02\x10\xAA\xBB\xCC\x00\x00", 19), true},
        {"name without its end", std::string("\xD9\xD9\xD9KLAD\x00\x10\x02\x10\xAA\xBB\xCC", 14), false},
        {"no checksum", std::string("\x00\x10\x02\x10\xAA\xBB\xCC", 7), true},
        {"short data", std::string("\x00\x10\x05\x10\xAA\xBB\xCC", 7), false},
        {"RKS start D3D3", std::string("\xD3\xD3\x02\x10\xAA\xBB\xCC\x00", 8), false},
        {"header and one byte, cut before the checksum", std::string("\x00\x10\x00\x10\xAA", 5), true},
        {"header cut short", std::string("\xE6\x00\x10\x00", 4), false},
        {"an end just below the start announces 64 KiB", std::string("\x00\x10\xFF\x0F\xAA\xBB\x00\x00", 8), false},
    };
    for (const Case& c : cases) {
        ram.writeByte(0x1000, 0);
        EXPECT_EQ(loader.loadMemFile(reinterpret_cast<const uint8_t*>(c.bytes.data()), int(c.bytes.size()), "f",
                                     false),
                  c.loads)
            << c.what;
        if (c.loads)
            EXPECT_EQ(ram.readByte(0x1000), 0xAA) << c.what;
    }
    EXPECT_NE(TestHost::logText().find("Warning: no checksum in file f"), std::string::npos);
}

// A frame interrupt raised while interrupts are off waits for EI and is taken once, however
// many frames passed meanwhile; then once a frame. The program counts RST 7 entries at 4000.
TEST_F(EmulationFixture, SpecFrameInterruptWaitsForEiAndComesOncePerFrame)
{
    std::string base = TestHost::useTempBasePath();
    std::string conf = "Ram ram = 0x10000\n"
                       "SpecVideoRam videoRam = 0x3000\n"
                       "AddrSpace addrSpace\n"
                       "addrSpace.range = &ram, 0x0000, 0x8FFF\n"
                       "addrSpace.range = &videoRam, 0x9000, 0xBFFF\n"
                       "addrSpace.range = &ram, 0xC000, 0xFFFF, 0xC000\n"
                       "Cpu8080 cpu\n"
                       "cpu.frequency = 2000000\n"
                       "cpu.addrSpace = &addrSpace\n"
                       "SpecCore core\n"
                       "core.useInts = yes\n"
                       "cpu.core = &core\n"
                       "SpecRenderer crtRenderer\n"
                       "crtRenderer.screenMemory = &videoRam\n"
                       "core.crtRenderer = &crtRenderer\n";
    auto* platform = new Platform(TestHost::writeFile("ints.conf", conf), "ints");
    g_emulation->addChild(platform);
    const uint8_t program[] = {
        0xF3, 0x31, 0x00, 0x80,       // DI; LXI SP,8000
        0x01, 0x00, 0x10,             // LXI B,1000: 4096 x 24 clocks, 49 ms
        0x0B, 0x78, 0xB1, 0xC2, 0x07, 0x00,
        0xFB, 0xC3, 0x0E, 0x00,       // EI; JMP $
    };
    const uint8_t handler[] = {0x21, 0x00, 0x40, 0x34, 0xFB, 0xC9}; // LXI H,4000; INR M; EI; RET
    AddressableDevice* mem = platform->getCpu()->getAddrSpace();
    for (size_t i = 0; i < sizeof program; i++)
        mem->writeByte(int(i), program[i]);
    for (size_t i = 0; i < sizeof handler; i++)
        mem->writeByte(0x38 + int(i), handler[i]);
    mem->writeByte(0x4000, 0);
    // Frames end at 16.4 ms, 36.4 ms, 56.3 ms ...; EI comes at 49 ms.
    g_emulation->exec(uint64_t(g_emulation->getFrequency()) * 52 / 1000);
    EXPECT_EQ(mem->readByte(0x4000), 1);
    g_emulation->exec(uint64_t(g_emulation->getFrequency()) * 148 / 1000);
    EXPECT_EQ(mem->readByte(0x4000), 9);
}

TEST(SpecKbdLayoutTest, HostKeysOfTheSpecialist)
{
    SpecKbdLayout layout;
    EXPECT_EQ(layout.translateKey(PalKeyCode::LCtrl), EmuKey::SpecCtrl);
    EXPECT_EQ(layout.translateKey(PalKeyCode::RCtrl), EmuKey::SpecCtrl);
    EXPECT_EQ(layout.translateKey(PalKeyCode::F6), EmuKey::F6);
    EXPECT_EQ(layout.translateKey(PalKeyCode::F11), EmuKey::F11);
    EXPECT_EQ(layout.translateKey(PalKeyCode::F12), EmuKey::ClearScreen);
    EXPECT_EQ(layout.translateKey(PalKeyCode::F1), EmuKey::F1);
}

TEST_F(EmulationFixture, Sp580TakesCasContainersAndRefusesTap)
{
    TestHost::useTempBasePath();
    Ram ram(0x10000);
    ram.setName("mem");
    Sp580FileLoader loader;
    ASSERT_TRUE(loader.setProperty("addrSpace", EmuValuesList("mem")));
    const std::string casHeader("\x1F\xA6\xDE\xBA\xCC\x13\x7D\x74", 8);
    // Header block: 00, start 3000, end 3002, two unused bytes, run 3000 (padded to the
    // 8-byte alignment of CAS headers); then the data.
    auto container = [&](char end) {
        std::string header("\x00\x00\x30\x02\x30\x00\x00\x00\x30\x00", 10);
        header[3] = end;
        return casHeader + header + std::string(6, '\0') + casHeader + std::string("\x11\x22\x33", 3);
    };
    std::string cas = container(0x02);
    EXPECT_TRUE(loader.loadFile(TestHost::writeFile("p.cas", cas), false)) << TestHost::logText();
    EXPECT_EQ(ram.readByte(0x3000), 0x11);
    EXPECT_EQ(ram.readByte(0x3002), 0x33);
    // A data block shorter than the header says is refused before anything is written.
    ram.writeByte(0x3000, 0);
    std::string shortCas = container(0x05);
    EXPECT_FALSE(loader.loadFile(TestHost::writeFile("s.cas", shortCas), false));
    EXPECT_EQ(ram.readByte(0x3000), 0);
    // 13 00 at the start is a ZX TAP header block's length.
    std::string tap("\x13\x00\x00\x03" "ABCDEFGHIJ" "\x00\x00\x00\x00\x00\x00\x00", 21);
    EXPECT_FALSE(loader.loadFile(TestHost::writeFile("p.tap", tap), false));
    // A plain Specialist tape image still loads.
    EXPECT_TRUE(loader.loadFile(TestHost::writeFile("p.rks", std::string("\x00\x40\x00\x40\x5A\x00\x00", 7)), false));
    EXPECT_EQ(ram.readByte(0x4000), 0x5A);
}
