// The Lvov PK-01 on its BASIC ROM, and its renderer, ports, keyboard, wait states and
// program loader with small fixtures.

#include "tests/machines/MachineFixture.h"
#include "tests/machines/lvov/LvovScreen.h"

#include <map>

#include "core/AddrSpace.h"
#include "core/Memory.h"
#include "core/Cpu.h"
#include "cpu/Cpu8080.h"
#include "devices/io/PrnWriter.h"
#include "devices/tape/TapeRedirector.h"
#include "machines/lvov/Lvov.h"
#include "tests/support/EmulationFixture.h"

// The reader belongs to the fixture and not to the machine, so glyphs learned in one boot still
// serve text() after restart() and a new boot().
struct LvovFixture : MachineFixture {
    LvovScreenReader reader;

    // Boots to BASIC's prompt and learns the ROM's glyphs there (the last rows they take
    // are cleared again).
    void boot(const std::string& rom)
    {
        // The ROM file has to be in place before start() brings the machine up, so the order of
        // these three calls matters.
        prepare();
        putTestDataFile("lviv/lviv.bin", rom);
        start("lvov");
        run(3.0);
        type("\n"); // the title picture waits for a key
        run(2.0);
    }
    // Ends the running machine so that one test can boot() several times. The globals are set to
    // null because the objects behind them are gone. Host state is reset too, so queue dialog
    // answers after the following boot(), and do not touch the machine between the two calls.
    void restart()
    {
        delete g_emulation;
        g_emulation = nullptr;
        delete cmdLine;
        cmdLine = nullptr;
        TestHost::reset();
        TestPlatformHost::reset();
    }
    // The glyph program overwrites RAM at 0100 and ends in an endless jump, so BASIC cannot go on
    // afterwards: the machine is dropped, and the test must call boot() before it types or reads
    // anything. Cell 5,5 is where the ROM prints code 20 after the prompt; the 96 codes fill three
    // rows of 32, rows 5 to 7.
    void learnFont(const std::string& rom)
    {
        boot(rom);
        reader.learn(*this, 5, 5);
        restart();
    }
    // Letters, digits and the few signs the tests need; a sign is its key with Shift.
    void typeText(const std::string& text)
    {
        // Each key is held for 0.08 s and then left up for 0.08 s, so the ROM's polling can see
        // both the press and the release, also between two equal letters. Typing takes emulated
        // time: "PRINT 2+2" with Enter is 10 keys and one Shift, 10 * 0.16 + 0.16 = 1.76 s.
        for (char c : text) {
            PalKeyCode key = machine_fixture::keyFor(c);
            bool shift = false;
            if (c == '+') {
                key = PalKeyCode::Semicolon;
                shift = true;
            } else if (c == '"') {
                key = PalKeyCode::Digit2;
                shift = true;
            }
            if (shift) {
                // Shift goes down one step before its key and comes up one step after it, so a
                // scan that finds the key down finds Shift down as well.
                emuKeyboard(platform->getWindow(), PalKeyCode::LShift, true, 0);
                run(0.08);
            }
            emuKeyboard(platform->getWindow(), key, true, 0);
            run(0.08);
            emuKeyboard(platform->getWindow(), key, false, 0);
            run(0.08);
            if (shift) {
                emuKeyboard(platform->getWindow(), PalKeyCode::LShift, false, 0);
                run(0.08);
            }
        }
    }
    std::string text() { return reader.text(*this); }
};

TEST_F(LvovFixture, BootsToBasicAndCounts)
{
    OVRIX_REQUIRE_TESTDATA(rom, "lviv/lviv.bin");
    learnFont(rom);
    boot(rom);
    std::string screen = text();
    savePicture("lvov-basic.png");
    // The expected text mixes Latin and Cyrillic letters on purpose. learn() walks the codes
    // upwards and emplace() keeps the first entry, so a shape drawn alike for two codes reads as
    // the lower one.
    EXPECT_NE(screen.find("BASIC 2.0  ПK-01 'ЛЬBIB'"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nGO\n"), std::string::npos) << screen;
    typeText("PRINT 2+2\n");
    run(0.5);
    screen = text();
    savePicture("lvov-print.png");
    // BASIC puts a space before a positive number, hence " 4". The line ends can be matched
    // exactly because text() strips trailing spaces from each row.
    EXPECT_NE(screen.find("PRINT 2+2\n 4\n\nGO\n"), std::string::npos) << screen;
}

namespace {

// Walks the frame as one run of width * height pixels, with no gap between rows, and compares
// whole 32-bit values, so the top byte of a pixel must be zero to match a colour such as 00FF00.
int countPixels(const EmuPixelData& frame, uint32_t color)
{
    int n = 0;
    for (int i = 0; i < frame.width * frame.height; i++)
        n += frame.pixelData[i] == color;
    return n;
}

} // namespace

TEST_F(LvovFixture, LoadsAProgramThroughTheTapeHooksAndRunsIt)
{
    OVRIX_REQUIRE_TESTDATA(rom, "lviv/lviv.bin");
    OVRIX_REQUIRE_TESTDATA(program, "lviv/bstect.lvt");
    learnFont(rom);
    boot(rom);
    // The answer must be queued before CLOAD asks for its file, and after learnFont(), whose
    // restart() resets the host that holds it.
    TestHost::pushFileDialogAnswer(program);
    typeText("CLOAD\"BSTECT\"\n");
    run(2.0);
    std::string screen = text();
    EXPECT_NE(screen.find("ФAЙЛ:BSTECT\nKC:02EBB0\n"), std::string::npos) << screen;
    // The program starts with a picture of its own that it draws in green over black.
    typeText("RUN\n");
    run(2.0);
    // A first count taken while the program is drawing. More than 10000 new green pixels in the
    // next two seconds show that it is still running, which a single count could not tell from a
    // finished picture.
    int green = countPixels(platform->getRenderer()->getPixelData(), 0x00FF00);
    run(2.0);
    savePicture("lvov-bstect.png");
    EXPECT_GT(countPixels(platform->getRenderer()->getPixelData(), 0x00FF00), green + 10000);
    EXPECT_EQ(text().find("GO\n"), std::string::npos);
}

TEST_F(LvovFixture, AProgramOfASingleFileRunsFromTheLoaderWithoutAskingForANextOne)
{
    OVRIX_REQUIRE_TESTDATA(rom, "lviv/lviv.bin");
    OVRIX_REQUIRE_TESTDATA(program, "lviv/bstect.lvt");
    // No learnFont() here: the test looks at pixels, message boxes and the tape object and reads
    // no text.
    boot(rom);
    // bstect.lvt is the whole program (no CLOAD in it): no bstect.lv0 is looked for.
    ASSERT_TRUE(platform->getLoader()->loadFile(program, true));
    // Counted right after the load, before any emulated time has passed, so all the green drawn
    // later is the program's own.
    int green = countPixels(platform->getRenderer()->getPixelData(), 0x00FF00);
    run(4.0);
    // The streamed message is evaluated only when the expectation fails, that is when there is at
    // least one box, so front() is not called on an empty list.
    EXPECT_TRUE(TestPlatformHost::msgBoxes().empty()) << TestPlatformHost::msgBoxes().front().text;
    EXPECT_FALSE(dynamic_cast<TapeRedirector*>(emulation->findObject("lvov.tapeInFile"))->isOpen());
    EXPECT_GT(countPixels(platform->getRenderer()->getPixelData(), 0x00FF00), green + 10000);
}

TEST_F(LvovFixture, AProgramSavedByTheMachineReadsBack)
{
    OVRIX_REQUIRE_TESTDATA(rom, "lviv/lviv.bin");
    learnFont(rom);
    // Through the tape hooks as an LVT file, and as a recording of the ROM's own signal.
    for (const char* fileName : {"saved.lvt", "saved.wav"}) {
        SCOPED_TRACE(fileName);
        bool recording = std::string(fileName) == "saved.wav";
        boot(rom);
        typeText("10 PRINT 7+5\n");
        std::string saved = base + fileName;
        TestHost::pushFileDialogAnswer(saved);
        typeText("CSAVE\"TWELVE\"\n");
        // The recording needs the ROM to send out its whole signal in emulated time, while the
        // hooks hand over bytes; hence 40 seconds against 3. Loading back below has the same
        // split.
        run(recording ? 40.0 : 3.0);
        // Closes the written file.
        platform->reset();
        std::string bytes = machine_fixture::readFile(saved);
        // 16 bytes is the full header: 9 of signature, 1 type byte (D3 for BASIC) and 6 of name,
        // which TWELVE fills exactly.
        ASSERT_GE(bytes.size(), 16u) << text();
        if (!recording)
            EXPECT_EQ(bytes.substr(0, 16), std::string("LVOV/2.0/\xD3TWELVE"));
        // A new machine has no program in memory, so the 12 that RUN prints further down can come
        // only from the saved file.
        restart();

        boot(rom);
        TestHost::pushFileDialogAnswer(saved);
        typeText("CLOAD\"TWELVE\"\n");
        run(recording ? 40.0 : 2.0);
        typeText("RUN\n");
        run(1.0);
        std::string screen = text();
        EXPECT_NE(screen.find("ФAЙЛ:TWELVE"), std::string::npos) << screen;
        EXPECT_NE(screen.find("RUN\n 12\n"), std::string::npos) << screen;
        restart();
    }
}

TEST_F(LvovFixture, EachCsaveIsAFileOfItsOwnWithExactlyWhatTheRomWrote)
{
    OVRIX_REQUIRE_TESTDATA(rom, "lviv/lviv.bin");
    learnFont(rom);
    boot(rom);
    typeText("10 PRINT 7+5\n");
    const std::string first = base + "first.lvt", second = base + "second.lvt";
    TestHost::pushFileDialogAnswer(first);
    typeText("CSAVE\"ONE\"\n");
    run(5.0);
    // The file closed when the ROM stopped writing: the next CSAVE asks for a new one.
    EXPECT_EQ(dynamic_cast<TapeRedirector*>(emulation->findObject("lvov.tapeOutFile"))->isOpen(), false);
    // Read while the machine is still running, as the reference for checking later that the second
    // CSAVE left this file alone.
    std::string firstBytes = machine_fixture::readFile(first);
    TestHost::pushFileDialogAnswer(second);
    typeText("CSAVE\"TWO\"\n");
    run(5.0);
    platform->reset();
    // One dialog for each CSAVE: a first file left open would have taken the second program
    // without asking.
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 2u);
    EXPECT_EQ(machine_fixture::readFile(first), firstBytes); // nothing appended
    EXPECT_FALSE(std::filesystem::exists(base + "first.lv0"));
    std::string secondBytes = machine_fixture::readFile(second);
    ASSERT_GE(firstBytes.size(), 16u);
    // 9 bytes of signature, the type and the three letters of the name make 13; the rest of the
    // six-byte name field is not compared.
    EXPECT_EQ(firstBytes.substr(0, 13), std::string("LVOV/2.0/\xD3ONE"));
    EXPECT_EQ(secondBytes.substr(0, 13), std::string("LVOV/2.0/\xD3TWO"));
    // The same program under another name.
    EXPECT_EQ(firstBytes.size(), secondBytes.size());
    // From offset 16 on the name is past, so two saves of one program must agree byte for byte.
    EXPECT_EQ(firstBytes.substr(16), secondBytes.substr(16));
    EXPECT_NE(firstBytes.back(), '\xFF') << "trailing filler in the file";
}

TEST_F(LvovFixture, CsaveToAFileThatCannotBeCreatedIsShown)
{
    OVRIX_REQUIRE_TESTDATA(rom, "lviv/lviv.bin");
    learnFont(rom);
    boot(rom);
    typeText("10 PRINT 7+5\n");
    // The folders on this path do not exist, so creating the file fails whatever rights the test
    // runs with.
    const std::string unwritable = base + "no/such/folder/saved.lvt";
    TestHost::pushFileDialogAnswer(unwritable);
    typeText("CSAVE\"ONE\"\n");
    run(1.0);
    std::string screen = text();
    // The ROM takes no error from its header routine: the hooks stand aside and the save
    // goes on as a signal, with the user told that no file is written.
    ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u) << screen;
    // A find() result of 0 means that the message begins with this text; more may follow it.
    EXPECT_EQ(TestPlatformHost::msgBoxes()[0].text.find("Can't create file " + unwritable), 0u);
    EXPECT_FALSE(std::filesystem::exists(unwritable));
}

// ---- Renderer, ports, keyboard and wait states ----

namespace {

// The renderer alone with its video RAM, without a machine around it. 4000 bytes hold 256 lines of
// 64 bytes, four pixels to a byte. The RAM must have its name before screenMemory is set, since
// the property finds it by that name.
struct LvovPartsFixture : EmulationFixture {
    std::unique_ptr<Ram> video;
    std::unique_ptr<LvovRenderer> renderer;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        video.reset(new Ram(0x4000));
        video->setName("video");
        renderer.reset(new LvovRenderer);
        renderer->setName("renderer");
        ASSERT_TRUE(renderer->setProperty("screenMemory", EmuValuesList("video")));
    }
    void TearDown() override
    {
        // The renderer goes before the RAM it was given, and both go before the base fixture is
        // taken down.
        renderer.reset();
        video.reset();
        EmulationFixture::TearDown();
    }
    // Renders a new frame on each call, so a change of palette, colour mode, cropping or video RAM
    // shows in the next pixel read without any further step.
    uint32_t pixel(int x, int y)
    {
        renderer->renderFrame();
        EmuPixelData frame = renderer->getPixelData();
        return frame.pixelData[y * frame.width + x];
    }
};

} // namespace

TEST_F(LvovPartsFixture, PixelValuesThroughThePalette)
{
    // Pixels 0-3 of line 1 take the values 0, 1, 2, 3: bits 7-4 the high, 3-0 the low bits.
    video->getDataPtr()[64] = 0x35;
    const uint32_t colour[4] = {0xFF00FF, 0xFF00FF, 0x00FF00, 0xFFFF00};
    const uint32_t grey[4] = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(pixel(k, 1), colour[k]) << k;
    renderer->toggleColorMode();
    EXPECT_EQ(renderer->getPropertyStringValue("colorMode"), "mono");
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(pixel(k, 1), grey[k]) << k;
    renderer->toggleColorMode();
    // Palette 7F: every P bit set.
    renderer->setPaletteByte(0xFF);
    EXPECT_EQ(pixel(0, 1), 0xFFFFFFu);
    EXPECT_EQ(renderer->getPropertyStringValue("crtMode"), "256×256@48.83Hz");
    renderer->toggleCropping();
    EXPECT_EQ(pixel(1, 26), 0xFFFF00u); // value 1 with palette 7F, 25 lines down
    EmuPixelData frame = renderer->getPixelData();
    EXPECT_EQ(frame.width, 261);
    EXPECT_EQ(frame.height, 288);
}

TEST_F(LvovPartsFixture, FramePeriodOfTheMasterClockIsNotCutTo32Bits)
{
    // 99840 ticks of 5 MHz at the program's master clock: the product needs 48 bits.
    emulation->setFrequency(1680000000);
    uint64_t before = renderer->getClock();
    renderer->operate();
    // 1680000000 / 5000000 is 336 master ticks for each 5 MHz tick, and 99840 * 336 = 33546240.
    EXPECT_EQ(renderer->getClock() - before, 33546240u);
}

TEST_F(LvovPartsFixture, RendererRefusesAMemoryTooSmall)
{
    // One byte less than the 4000 the picture takes, the nearest size that must be refused.
    Ram small(0x3FFF);
    small.setName("small");
    LvovRenderer r;
    EXPECT_FALSE(r.setProperty("screenMemory", EmuValuesList("small")));
}

TEST_F(LvovPartsFixture, PrinterTakesTheInvertedByteOnAFallingStrobe)
{
    LvovPpi8255Circuit1 circuit;
    circuit.setPortA(uint8_t(~'A'));
    // Bit 6 of port C reads 1 while the printer is ready and 0 while it is busy.
    EXPECT_EQ(circuit.getPortC() & 0x40, 0x40);
    circuit.setPortC(0x04);
    circuit.setPortC(0x04); // no edge
    EXPECT_EQ(circuit.getPortC() & 0x40, 0x40);
    circuit.setPortC(0x00); // falling edge: printed, busy until read
    // Reading port C changes state: the first read after the strobe reports busy and ends it, the
    // second reports ready. The two lines look alike but depend on their order, and an extra read
    // between them would break the test.
    EXPECT_EQ(circuit.getPortC() & 0x40, 0x00);
    EXPECT_EQ(circuit.getPortC() & 0x40, 0x40);
}

TEST_F(LvovPartsFixture, KeyboardRowsAndColumns)
{
    LvovKeyboard kbd;
    kbd.processKey(EmuKey::Enter, true); // main row 1, bit 3
    kbd.processKey(EmuKey::Up, true);    // extra row 3, bit 1
    // A row is selected by a 0 in the mask and a pressed key reads as 0. FF selects no row, so
    // Enter stays hidden. FD clears bit 1 and selects row 1, where Enter pulls bit 3 low: FF - 08
    // = F7.
    kbd.setMatrix1Mask(0xFF);
    EXPECT_EQ(kbd.getMatrix1Data(), 0xFF);
    kbd.setMatrix1Mask(0xFD);
    EXPECT_EQ(kbd.getMatrix1Data(), 0xF7);
    // The extra matrix is four bits wide. 07 clears bit 3 and selects row 3, where Up pulls bit 1
    // low: 0F - 02 = 0D.
    kbd.setMatrix2Mask(0x07);
    EXPECT_EQ(kbd.getMatrix2Data(), 0x0D);
    kbd.resetKeys();
    // Mask 00 selects all main rows at once, so a key still held in any of them would show.
    kbd.setMatrix1Mask(0x00);
    EXPECT_EQ(kbd.getMatrix1Data(), 0xFF);
}

TEST(LvovWaits, PortInstructionsAndVideoAccesses)
{
    LvovCpuWaits waits;
    // D3 is OUT and DB is IN; they are the two opcodes of the 256 that get a wait state here.
    for (int op = 0; op < 256; op++)
        EXPECT_EQ(waits.getCpuWaitStates(0, op, 10), op == 0xD3 || op == 0xDB ? 1 : 0) << op;
    LvovCpuCycleWaits cycles;
    EXPECT_EQ(cycles.getCpuCycleWaitStates(0, true), 0);
    // The waits depend on the accesses before, so the object keeps a position in the pattern: the
    // 4th, 7th and 11th reads cost 3. The call with tag 0 above costs nothing and does not move
    // that position.
    const int reads[] = {2, 2, 2, 3, 2, 2, 3, 2, 2, 2, 3};
    for (int w : reads)
        EXPECT_EQ(cycles.getCpuCycleWaitStates(1, false), w);
    // A new object, so that the writes start from the beginning of the pattern and not where the
    // reads left it.
    LvovCpuCycleWaits writes;
    // Writes add one more but every fourth: 2+1, 2+1, 2+1, 3+0, 2+1, 2+1, 3+1, 2+0.
    const int expected[] = {3, 3, 3, 3, 3, 3, 4, 2};
    for (int w : expected)
        EXPECT_EQ(writes.getCpuCycleWaitStates(1, true), w);
}

// ---- Program files ----

namespace {

// Builds a file in memory: 9 bytes of signature, the type byte and a name padded to 6, so the
// payload starts at offset 16.
std::string lvovFile(uint8_t type, const std::string& payload)
{
    return std::string("LVOV/2.0/") + char(type) + "NAME  " + payload;
}

// Three 16-bit addresses, low byte first, then the program: 1000 becomes 00 10. The end address is
// that of the last byte, so three bytes at 1000 end at 1002.
std::string binaryPayload(unsigned start, unsigned end, unsigned runAddr, const std::string& bytes)
{
    std::string p;
    for (unsigned v : {start, end, runAddr}) {
        p += char(v & 0xFF);
        p += char(v >> 8);
    }
    return p + bytes;
}

// Stands before the header block and again before the data block of a tape image. It holds no zero
// byte, so building the string from a plain literal keeps all eight.
const std::string c_marker = "\x1F\xA6\xDE\xBA\xCC\x13\x7D\x74";

} // namespace

// Starts the machine without putting a ROM file in place, so these tests need no test data; they
// load made-up files and look at memory and registers. The loader is the platform's own and is not
// freed here.
struct LvovLoaderFixture : MachineFixture {
    FileLoader* loader = nullptr;
    void SetUp() override
    {
        prepare();
        start("lvov");
        loader = platform->getLoader();
    }
    bool load(const std::string& name, const std::string& bytes, bool run)
    {
        putFile(name, bytes);
        return loader->loadFile(base + name, run);
    }
};

TEST_F(LvovLoaderFixture, BinaryFilesAndTapeImages)
{
    const std::string prog = "\x3E\x42\x76";
    ASSERT_TRUE(load("a.lvt", lvovFile(0xD0, binaryPayload(0x1000, 0x1002, 0x1000, prog)), false));
    EXPECT_EQ(peek(0x1000), 0x3E);
    EXPECT_EQ(peek(0x1002), 0x76);
    // A type without a loader is taken and loads nothing.
    EXPECT_TRUE(load("b.lvt", lvovFile(0xD4, binaryPayload(0x2000, 0x2002, 0x2000, prog)), false));
    EXPECT_NE(peek(0x2000), 0x3E);
    // Fewer program bytes than the addresses say: refused.
    EXPECT_FALSE(load("c.lvt", lvovFile(0xD0, binaryPayload(0x3000, 0x3005, 0x3000, prog)), false));
    // 9 + 1 + 4 = 14 bytes, which ends inside the 16-byte header.
    EXPECT_FALSE(load("d.lvt", std::string("LVOV/2.0/\xD0NAME"), false));

    // 8 marker bytes, 10 type bytes and 6 of name put the end of the header block at 24. The
    // second marker may follow at once or after 8 bytes of filler, at 32; both layouts must load.
    std::string head = c_marker + std::string(10, '\xD0') + "NAME  ";
    std::string at24 = head + c_marker + binaryPayload(0x4000, 0x4002, 0x4000, prog) + std::string(8, '\0');
    std::string at32 = head + std::string(8, '\x55') + c_marker + binaryPayload(0x5000, 0x5002, 0x5000, prog);
    ASSERT_TRUE(load("e.cas", at24, false));
    EXPECT_EQ(peek(0x4001), 0x42);
    ASSERT_TRUE(load("f.cas", at32, false));
    EXPECT_EQ(peek(0x5001), 0x42);
    std::string mixed = at24;
    // Index 12 falls among the ten type bytes at 8 to 17. They must all agree, so one D3 among the
    // D0s gets the file refused.
    mixed[12] = '\xD3';
    EXPECT_FALSE(load("g.cas", mixed, false));

    // A run starts the program at its run address.
    ASSERT_TRUE(load("h.lvt", lvovFile(0xD0, binaryPayload(0x1000, 0x1002, 0x1001, prog)), true));
    // The run address is one above the start address, so a PC taken from the wrong field would
    // show.
    EXPECT_EQ(dynamic_cast<Cpu8080Compatible*>(platform->getCpu())->getPC(), 0x1001);
}

TEST_F(LvovLoaderFixture, SnapshotsAreCheckedAgainstTheirSize)
{
    std::string dump = "LVOV/DUMP/2.0/H+" + std::string(LvovFileLoader::c_dumpSize - 16, '\0');
    // The memory image begins at offset 17, so address 1234 lies at 17 + 1234.
    dump[17 + 0x1234] = '\x99';
    // B comes before C, so 11 22 reads as BC = 1122, while the last two bytes are PC with its low
    // byte first: 34 12 is 1234.
    const uint8_t regs[12] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x02, 0x00, 0xB0, 0x34, 0x12};
    for (int i = 0; i < 12; i++)
        dump[82193 + i] = char(regs[i]);
    EXPECT_FALSE(load("short.sav", dump.substr(0, dump.size() - 1), true));
    ASSERT_TRUE(load("full.sav", dump, true));
    Cpu8080Compatible* cpu = dynamic_cast<Cpu8080Compatible*>(platform->getCpu());
    EXPECT_EQ(cpu->getPC(), 0x1234);
    EXPECT_EQ(cpu->getBC(), 0x1122);
    EXPECT_EQ(peek(0x1234), 0x99);
}

TEST_F(LvovLoaderFixture, BasicLargerThanTheFreeAreaIsRefused)
{
    // BASIC keeps its program start at 0243; the stack is at AFC1 with its room below.
    AddressableDevice* as = platform->getCpu()->getAddrSpace();
    // The limit is 100 below the stack: AFC1 - 100 = AEC1. AE00 + C1 ends exactly there and fits,
    // and one byte more does not. The third case starts above the limit already, where the room
    // left would come out negative.
    struct Case { unsigned start; int size; bool fits; } cases[] = {
        {0xAE00, 0xC1, true}, {0xAE00, 0xC2, false}, {0xBFF0, 0x20, false}, {0x0400, 0x100, true},
    };
    for (const Case& c : cases) {
        as->writeByte(0x0243, uint8_t(c.start));
        as->writeByte(0x0244, uint8_t(c.start >> 8));
        // A mark other than the payload's 01 bytes: after a refusal it must still be there, which
        // shows that the size is checked before anything is written.
        as->writeByte(int(c.start), 0x55);
        EXPECT_EQ(load("basic.lvt", lvovFile(0xD3, std::string(size_t(c.size), '\1')), false), c.fits) << c.start;
        EXPECT_EQ(peek(int(c.start)), c.fits ? 0x01 : 0x55) << c.start;
        // After a load, 0245 holds the address just past the program, for example AE00 + C1 =
        // AEC1.
        EXPECT_EQ(peek(0x0245) | peek(0x0246) << 8, c.fits ? int(c.start) + c.size : peek(0x0245) | peek(0x0246) << 8);
    }
    EXPECT_FALSE(load("empty.lvt", lvovFile(0xD3, ""), false));
}

TEST_F(LvovLoaderFixture, AMultiFileSetContinuesWithItsNextFile)
{
    TapeRedirector* tape = dynamic_cast<TapeRedirector*>(EmuObject::findObj("lvov.tapeInFile"));
    ASSERT_NE(tape, nullptr);
    // The next file shares the base name, with lv0 for its extension, and must exist before the
    // load that looks for it.
    putFile("set.lv0", lvovFile(0xD0, "next"));
    const std::string file = lvovFile(0xD0, binaryPayload(0x1000, 0x1000, 0x1000, "\x76"));
    // The second round loads while the tape file is still open from the first, and must end in the
    // same state.
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(load("set.lvt", file, true));
        EXPECT_TRUE(tape->isOpen()) << i;
        EXPECT_EQ(tape->getPropertyStringValue("currentFile").find("set.lv0") != std::string::npos, true)
            << tape->getPropertyStringValue("currentFile");
    }
}

TEST_F(LvovLoaderFixture, VideoAccessesAndPortInstructionsWaitOnTheFastPathToo)
{
    // LDA 8000 (main RAM), LDA 4000 (video RAM while bit 1 of port C2 is 0), OUT C1, NOP.
    const uint8_t prog[] = {0x3A, 0x00, 0x80, 0x3A, 0x00, 0x40, 0xD3, 0xC1, 0x00};
    AddressableDevice* as = platform->getCpu()->getAddrSpace();
    for (size_t i = 0; i < sizeof prog; i++)
        as->writeByte(int(0x1000 + i), prog[i]);
    // 88 makes the low half of port C an output, which bit 1 needs to switch the video RAM. The
    // control word comes first because setting the mode of an 8255 clears its output latches.
    platform->getCpu()->getIoAddrSpace()->writeByte(0xC3, 0x88); // 8255 1 control word
    platform->getCpu()->getIoAddrSpace()->writeByte(0xC2, 0x00); // video RAM at 4000
    auto* cpu = dynamic_cast<Cpu8080*>(platform->getCpu());
    ASSERT_NE(cpu, nullptr);
    cpu->setPC(0x1000);
    // LDA takes 13 clocks, OUT 10 and NOP 4. The first video access adds 2, the port instruction
    // adds 1, and main RAM adds nothing.
    const int expected[] = {13, 13 + 2, 10 + 1, 4};
    for (int clocks : expected) {
        uint64_t before = cpu->getClock();
        // One call runs one instruction. The clock counts master ticks, so the expected CPU clocks
        // are multiplied by the CPU's divider.
        cpu->operate();
        EXPECT_EQ(cpu->getClock() - before, uint64_t(clocks) * uint64_t(cpu->getKDiv())) << clocks;
    }
}
