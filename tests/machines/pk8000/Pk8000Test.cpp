// The PK8000 on its own ROM: BASIC comes up, answers PRINT 2+2, and the two tape programs of
// the test data load and start. The screen is read by matching the 6 x 8 cells of the
// picture against the character generator in the machine's ROM.

#include "tests/machines/MachineFixture.h"

#include <map>
#include <sstream>
#include <vector>

#include "cpu/Cpu8080.h"
#include "machines/pk8000/Pk8000.h"

namespace {

struct Pk8000Fixture : MachineFixture {
    std::string rom;
    // Where the firmware keeps the font it copies into the character generator.

    void boot()
    {
        prepare();
        putFile("pk8000/hobby.rom", rom);
        start("pk8000");
        run(3.0);
    }
    // The screen read against the ROM's font (the 2 KiB the firmware copies into the
    // character generator area), through the machine's own screen-text reader.
    std::string text() { return screen(); }
};

} // namespace

TEST_F(Pk8000Fixture, BootsToBasicAndPrints)
{
    OVRIX_REQUIRE_TESTDATA(romPath, "pk8000/hobby.rom");
    rom = machine_fixture::readFile(romPath);
    boot();
    savePicture("pk8000-basic.png");
    std::string screen = text();
    EXPECT_NE(screen.find("8000 BASIC  1987"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Bytes free\n Ok"), std::string::npos) << screen;
    EXPECT_NE(screen.find("color   auto   goto   list   run"), std::string::npos) << screen;

    // The smart layout types what the host character is, Shift and all.
    ASSERT_TRUE(emuSetPropertyValue("pk8000.kbdLayout", "layout", "smart"));
    for (char c : std::string("PRINT 2+2\r")) {
        PalKeyCode key = c == '+' ? PalKeyCode::Equals : c == '\r' ? PalKeyCode::Enter : machine_fixture::keyFor(c);
        emuKeyboard(platform->getWindow(), key, true, unsigned(c));
        run(0.08);
        emuKeyboard(platform->getWindow(), key, false, 0);
        run(0.08);
    }
    run(0.5);
    savePicture("pk8000-print.png");
    screen = text();
    EXPECT_NE(screen.find(" PRINT 2+2\n  4\n Ok"), std::string::npos) << screen;
}

TEST_F(Pk8000Fixture, TapeProgramsLoadAndStart)
{
    OVRIX_REQUIRE_TESTDATA(romPath, "pk8000/hobby.rom");
    OVRIX_REQUIRE_TESTDATA(gomoku, "pk8000/GOMOKU.cas");
    OVRIX_REQUIRE_TESTDATA(eric, "pk8000/ERIC.cas");
    rom = machine_fixture::readFile(romPath);
    for (const auto& [name, path] : {std::pair<std::string, std::string>{"gomoku", gomoku}, {"eric", eric}}) {
        boot();
        auto* loader = dynamic_cast<FileLoader*>(EmuObject::findObj("pk8000.loader"));
        ASSERT_NE(loader, nullptr);
        ASSERT_TRUE(loader->loadFile(path, true)) << name;
        run(4.0);
        savePicture("pk8000-" + name + ".png");
        // Both title screens are in the 256 x 192 graphics mode, drawn by the programs
        // themselves, which run from RAM above the BASIC area.
        uint16_t pc = dynamic_cast<Cpu8080Compatible*>(platform->getCpu())->getPC();
        EXPECT_GE(pc, 0x4000) << name;
        EXPECT_LT(pc, 0xF000) << name;
        EXPECT_EQ(dynamic_cast<Pk8000Renderer*>(platform->getRenderer())->getMode(), 2u) << name;
        EXPECT_EQ(platform->getRenderer()->getPixelData().width, 256) << name;
        delete g_emulation;
        delete cmdLine;
        g_emulation = nullptr;
        cmdLine = nullptr;
    }
}

namespace {

// The machine's policy asked at every step, as a policy without tables is.
struct EveryStepWaits : CpuWaits {
    Pk8000CpuWaits* machineWaits = nullptr;
    int getCpuWaitStates(int tag, int opcode, int clocks) override
    {
        return machineWaits->getCpuWaitStates(tag, opcode, clocks);
    }
};

} // namespace

// The bus stalls charged in place from the policy's tables, against the policy called at
// every step: the firmware's boot and a tape program drawing its title screen in the
// graphics mode must leave the same clock, registers and memory at every checkpoint.
TEST_F(Pk8000Fixture, ChargesTheBusStallsInPlaceAsThePolicyAtEveryStep)
{
    OVRIX_REQUIRE_TESTDATA(romPath, "pk8000/hobby.rom");
    OVRIX_REQUIRE_TESTDATA(gomoku, "pk8000/GOMOKU.cas");
    rom = machine_fixture::readFile(romPath);
    EveryStepWaits everyStep;
    auto checkpoints = [&](bool policyEveryStep) {
        std::vector<std::string> states;
        prepare();
        putFile("pk8000/hobby.rom", rom);
        start("pk8000");
        auto* cpu = dynamic_cast<Cpu8080*>(platform->getCpu());
        auto* waits = dynamic_cast<Pk8000CpuWaits*>(EmuObject::findObj("pk8000.cpuWaits"));
        if (!cpu || !waits) {
            ADD_FAILURE() << "no processor or wait policy";
            return states;
        }
        if (policyEveryStep) {
            everyStep.machineWaits = waits;
            cpu->attachCpuWaits(&everyStep);
        }
        auto note = [&] {
            std::ostringstream os;
            os << std::hex << "clock=" << cpu->getClock() << " PC=" << cpu->getPC() << " SP=" << cpu->getSP()
               << " AF=" << cpu->getAF() << " BC=" << cpu->getBC() << " DE=" << cpu->getDE() << " HL=" << cpu->getHL();
            for (int bank = 0; bank < 4; bank++) {
                auto* ram = dynamic_cast<Ram*>(EmuObject::findObj("pk8000.ram" + std::to_string(bank)));
                uint64_t hash = 1469598103934665603ull;
                for (unsigned i = 0; ram && i < ram->getSize(); i++)
                    hash = (hash ^ ram->getDataPtr()[i]) * 1099511628211ull;
                os << " ram" << bank << "=" << hash;
            }
            states.push_back(os.str());
        };
        run(3.0);
        note();
        auto* loader = dynamic_cast<FileLoader*>(EmuObject::findObj("pk8000.loader"));
        if (!loader || !loader->loadFile(gomoku, true)) {
            ADD_FAILURE() << "GOMOKU.cas not loaded";
            return states;
        }
        for (int i = 0; i < 4; i++) {
            run(1.0);
            note();
        }
        return states;
    };
    std::vector<std::string> inPlace = checkpoints(false);
    std::vector<std::string> called = checkpoints(true);
    ASSERT_EQ(inPlace.size(), 5u);
    for (size_t i = 0; i < inPlace.size() && i < called.size(); i++)
        EXPECT_EQ(inPlace[i], called[i]) << "checkpoint " << i;
    // The program ran: it is in its own code, in the graphics mode.
    EXPECT_GE(dynamic_cast<Cpu8080Compatible*>(platform->getCpu())->getPC(), 0x4000);
    EXPECT_EQ(dynamic_cast<Pk8000Renderer*>(platform->getRenderer())->getMode(), 2u);
}

// Every entry of the tables is the call's answer for the opcode, in ROM and in RAM, with
// the video circuit reading and not, for both counts of the conditional RET and CALL.
TEST(Pk8000CpuWaits, OpcodeTablesAnswerAsTheCall)
{
    Pk8000CpuWaits waits;
    for (bool active : {false, true}) {
        waits.setActive(active);
        const uint8_t* table = *waits.getOpcodeWaitTables();
        for (int tag = 0; tag < 2; tag++) {
            for (int op = 0; op < 256; op++) {
                int counts[2] = {4, 4};
                if ((op & 0xC7) == 0xC0)
                    counts[0] = 5, counts[1] = 11;
                else if ((op & 0xC7) == 0xC4)
                    counts[0] = 11, counts[1] = 17;
                for (int clocks : counts)
                    ASSERT_EQ(table[CpuWaits::opcodeWaitIndex(tag != 0, op, clocks)],
                              waits.getCpuWaitStates(tag, op, clocks))
                        << std::hex << "opcode " << op << std::dec << " clocks " << clocks << " tag " << tag
                        << (active ? " video reading" : " video idle");
            }
        }
    }
}

// ---- Loader, ROM disk and renderer on small inputs ----

namespace {

std::string casHeader() { return std::string("\x1F\xA6\xDE\xBA\xCC\x13\x7D\x74", 8); }

// A machine-code CAS file: the file header (type D0 ten times, a name) and one data block.
std::string casBinary(const std::string& blockBody)
{
    std::string file = casHeader() + std::string(10, '\xD0') + "PROG  " + std::string(8, '\0');
    return file + casHeader() + blockBody;
}

std::string le(int v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

} // namespace

TEST_F(MachineFixture, Pk8000CasLoaderChecksWhatItReads)
{
    prepare();
    putFile("pk8000/hobby.rom", std::string(0x4000, '\0'));
    start("pk8000");
    auto* loader = dynamic_cast<FileLoader*>(EmuObject::findObj("pk8000.loader"));
    ASSERT_NE(loader, nullptr);
    // RAM in every window, as the firmware leaves it.
    platform->getCpu()->getIoAddrSpace()->writeByte(0x83, 0x82);
    platform->getCpu()->getIoAddrSpace()->writeByte(0x80, 0xFF);
    struct Case {
        const char* what;
        std::string file;
        bool result;
        int addr;
        int value;
    };
    std::string shortWrapper = le(0xF6D0) + le(0xF78E) + le(0xF6D0) + std::string(60, '\x11');
    const Case cases[] = {
        {"plain block", casBinary(le(0x9000) + le(0x9003) + le(0x9000) + "\xAA\xBB\xCC"), true, 0x9002, 0xCC},
        {"end equal to begin loads nothing", casBinary(le(0x9100) + le(0x9100) + le(0x9100) + "\x55"), true, 0x9100, 0},
        {"data shorter than the range", casBinary(le(0x9200) + le(0x9210) + le(0x9200) + "\x01"), false, 0x9200, 0},
        {"last block one byte short: what is there", casBinary(le(0x9400) + le(0x9403) + le(0x9400) + "\x01\x02"),
         true, 0x9401, 0x02},
        {"ASCII file answers true", casHeader() + std::string(10, '\xEA') + std::string(40, 'x'), true, 0x9300, 0},
        {"mixed type bytes", casHeader() + std::string(9, '\xD0') + "\xD3" + std::string(40, 'x'), false, 0, 0},
        {"no data block header", casHeader() + std::string(10, '\xD0') + std::string(40, 'x'), false, 0, 0},
        // The program block's marker follows the name at once or after padding to 32 bytes.
        {"program block right after the name",
         casHeader() + std::string(10, '\xD0') + "PROG  " + casHeader() + le(0x9500) + le(0x9501) + le(0x9500) +
             "\x21\x22",
         true, 0x9500, 0x21},
        {"damaged marker right after the name",
         casHeader() + std::string(10, '\xD0') + "PROG  " + "\x1F" + std::string(7, '\0') +
             casBinary(le(0x9600) + le(0x9601) + le(0x9600) + "\x31\x32").substr(32),
         false, 0x9600, 0},
        {"program block a whole block too far",
         casHeader() + std::string(10, '\xD0') + "PROG  " + std::string(16, '\0') + casHeader() + le(0x9700) +
             le(0x9701) + le(0x9700) + "\x41\x42",
         false, 0x9700, 0},
        // The wrapper's real begin, length and entry lie 105 bytes into the block: a file that
        // ends before them is refused instead of read past its end.
        {"wrapper cut before its words", casBinary(shortWrapper), false, 0, 0},
    };
    for (const Case& c : cases) {
        putFile("t.cas", c.file);
        EXPECT_EQ(loader->loadFile(base + "t.cas", false), c.result) << c.what;
        if (c.addr)
            EXPECT_EQ(peek(c.addr), c.value) << c.what;
    }
}

TEST(Pk8000RomDisk, PageBeyondTheImageReadsEmpty)
{
    TestHost::reset();
    std::string dir = TestHost::makeTempDir();
    std::string image(0x8000, '\0');
    image[0x4000 + 5] = 0x42;
    machine_fixture::writeFile(dir + "rd.bin", image);
    Pk8000RomDisk disk(dir + "rd.bin", 0x8000);
    disk.setPage(1);
    EXPECT_EQ(disk.readByte(5), 0x42);
    EXPECT_NE(disk.getDataPtr(), nullptr);
    disk.setPage(200);
    EXPECT_EQ(disk.readByte(5), 0xFF);
    EXPECT_EQ(disk.getDataPtr(), nullptr);
    EXPECT_EQ(disk[5], nullptr);
    // An image that ends inside a page: the page reads FF past the image's end.
    machine_fixture::writeFile(dir + "part.bin", std::string(0x5000, '\x11'));
    Pk8000RomDisk part(dir + "part.bin", 0x10000);
    part.setPage(1);
    EXPECT_EQ(part.readByte(0x0FFF), 0x11);
    EXPECT_EQ(part.readByte(0x1000), 0xFF);
    EXPECT_EQ(part.readByte(0x3FFF), 0xFF);
    ASSERT_NE(part.getDataPtr(), nullptr);
    EXPECT_EQ(part.getDataPtr()[0x3FFF], 0xFF);
    part.setPage(2);
    EXPECT_EQ(part.getDataPtr(), nullptr);
    TestHost::reset();
}

TEST_F(MachineFixture, Pk8000RendererDrawsOnlyBanksItWasGiven)
{
    prepare();
    putFile("pk8000/hobby.rom", std::string(0x4000, '\0'));
    // Bank 0 is never attached; bank 4 does not exist and is taken without effect.
    std::string conf = machine_fixture::readFile(base + "pk8000/pk8000.conf");
    size_t at = conf.find("crtRenderer.screenMemoryBank = 0, &ram0\n");
    ASSERT_NE(at, std::string::npos);
    conf.replace(at, std::string("crtRenderer.screenMemoryBank = 0, &ram0\n").size(),
                 "crtRenderer.screenMemoryBank = 4, &ram0\n");
    putFile("pk8000/pk8000.conf", conf);
    start("pk8000");
    run(0.1);
    EmuPixelData pix = platform->getRenderer()->getPixelData();
    ASSERT_EQ(pix.width, 240);
    EXPECT_EQ(pix.pixelData[0], 0u);
}

// ---- Disk interface and ROM disk ----

// On its own ROM, after BASIC has come up, a program from RAM reads sector 1 of a disk
// image through the WD1793 (polling the status port whose four bytes it sets first) and two
// bytes of the third page of a ROM disk through extension slot 1.
TEST_F(Pk8000Fixture, ReadsASectorAndTheRomDiskThroughItsPorts)
{
    OVRIX_REQUIRE_TESTDATA(romPath, "pk8000/hobby.rom");
    rom = machine_fixture::readFile(romPath);
    prepare();
    putFile("pk8000/hobby.rom", rom);
    std::string romDisk;
    for (int page = 0; page < 3; page++) {
        std::string p(0x4000, char(0x30 + page));
        p.front() = char(0x10 + page);
        p.back() = char(0x20 + page);
        romDisk += p;
    }
    putFile("pk8000/romdisk.rom", romDisk);
    TestHost::setPlatformDefines("pk8000", {{"CFG_ROMDISK_FILE", "pk8000/romdisk.rom"}});
    std::string image(80 * 2 * 5 * 1024, '\0');
    for (int i = 0; i < 1024; i++)
        image[size_t(i)] = char(i * 7 + 3);
    putFile("disk.img", image);
    start("pk8000");
    ASSERT_TRUE(emuSetPropertyValue("pk8000.diskA", "fileName", base + "disk.img"));
    run(3.0);
    const uint8_t program[] = {
        0xF3, 0x31, 0x00, 0xC8,                     // DI; LXI SP,C800h
        0x3E, 0x00, 0xD3, 0xC8, 0x3E, 0x01, 0xD3, 0xC9, // status bytes: DRQ x 2 + INTRQ
        0x3E, 0x02, 0xD3, 0xCA, 0x3E, 0x03, 0xD3, 0xCB,
        0x3E, 0x00, 0xD3, 0xC4,                     // drive 0, head 0
        0x3E, 0x00, 0xD3, 0xC0,                     // restore
        0xDB, 0xC8, 0xE6, 0x01, 0xCA, 0x1C, 0xC0,   // 001C: wait for INTRQ
        0x3E, 0x01, 0xD3, 0xC2,                     // sector 1
        0x21, 0x00, 0xC2,                           // LXI H,C200h
        0x3E, 0x80, 0xD3, 0xC0,                     // read sector
        0xDB, 0xC8, 0x0F, 0xDA, 0x3F, 0xC0,         // 002E: IN C8; RRC; JC done (INTRQ)
        0x0F, 0xD2, 0x2E, 0xC0,                     // RRC; JNC (no DRQ)
        0xDB, 0xC3, 0x77, 0x23, 0xC3, 0x2E, 0xC0,   // IN C3; MOV M,A; INX H; JMP
        0x22, 0x02, 0xC1,                           // 003F: SHLD C102h
        0x3E, 0x02, 0xD3, 0xCC,                     // ROM-disk page 2
        0x3E, 0xF4, 0xD3, 0x80,                     // window 1 on slot 1
        0x3A, 0x00, 0x40, 0x32, 0x00, 0xC1,         // LDA 4000h; STA C100h
        0x3A, 0xFF, 0x7F, 0x32, 0x01, 0xC1,         // LDA 7FFFh; STA C101h
        0x3E, 0xFC, 0xD3, 0x80,                     // RAM again in window 1
        0xC3, 0x5A, 0xC0,                           // 005A: JMP $
    };
    AddressableDevice* mem = platform->getCpu()->getAddrSpace();
    for (size_t i = 0; i < sizeof program; i++)
        mem->writeByte(int(0xC000 + i), program[i]);
    auto* cpu = dynamic_cast<Cpu8080Compatible*>(platform->getCpu());
    ASSERT_NE(cpu, nullptr);
    cpu->setPC(0xC000);
    run(1.0);
    EXPECT_EQ(cpu->getPC(), 0xC05A);
    EXPECT_EQ(peek(0xC102) | peek(0xC103) << 8, 0xC600); // 1024 bytes arrived
    for (int i : {0, 1, 511, 1023})
        EXPECT_EQ(peek(0xC200 + i), uint8_t(i * 7 + 3)) << i;
    EXPECT_EQ(peek(0xC100), 0x12);
    EXPECT_EQ(peek(0xC101), 0x22);
}

// At reset the ROM looks for an extension in pages 1 and 2 of window 1: a ROM disk whose
// first page begins with "AB" and an entry address is started from there, as a cartridge.
TEST_F(Pk8000Fixture, RomStartsAnExtensionOnTheRomDisk)
{
    OVRIX_REQUIRE_TESTDATA(romPath, "pk8000/hobby.rom");
    rom = machine_fixture::readFile(romPath);
    prepare();
    putFile("pk8000/hobby.rom", rom);
    // "AB", entry 4004: MVI A,5Ah; STA C000h; JMP $.
    const char header[] = "AB\x04\x40\x3E\x5A\x32\x00\xC0\xC3\x09\x40";
    std::string page(header, sizeof header - 1);
    page.resize(0x4000, '\xFF');
    putFile("pk8000/romdisk.rom", page);
    TestHost::setPlatformDefines("pk8000", {{"CFG_ROMDISK_FILE", "pk8000/romdisk.rom"}});
    start("pk8000");
    run(3.0);
    EXPECT_EQ(peek(0xC000), 0x5A);
    auto* cpu = dynamic_cast<Cpu8080Compatible*>(platform->getCpu());
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->getPC(), 0x4009);
}

// A ROM disk the options name but that is not there is on the list of missing files.
TEST_F(MachineFixture, Pk8000MissingRomDiskIsReported)
{
    prepare();
    putFile("pk8000/hobby.rom", std::string(0x4000, '\0'));
    TestHost::setPlatformDefines("pk8000", {{"CFG_ROMDISK_FILE", "pk8000/none.rom"}});
    start("pk8000");
    EXPECT_NE(TestHost::logText().find("ROM disk image not found: " + base + "pk8000/none.rom"), std::string::npos)
        << TestHost::logText();
    EXPECT_EQ(platform->getCpu()->getIoAddrSpace()->readByte(0xCC), 0xFF);
}

// ---- Keyboard, joystick and bus stalls ----

namespace {

// A machine on a ROM of DI, HLT: the keyboard, the ports and the layout of the real
// configuration with nothing running.
struct Pk8000PartsFixture : MachineFixture {
    Pk8000Keyboard* keyboard = nullptr;
    AddressableDevice* io = nullptr;
    void SetUp() override
    {
        prepare();
        putFile("pk8000/hobby.rom", "\xF3\x76" + std::string(0x4000 - 2, '\x76'));
        start("pk8000");
        keyboard = dynamic_cast<Pk8000Keyboard*>(EmuObject::findObj("pk8000.keyboard"));
        io = platform->getCpu()->getIoAddrSpace();
        ASSERT_TRUE(keyboard && io);
        io->writeByte(0x83, 0x82); // A and C out, B in, as the ROM sets it
    }
    // Port B with the row of port C selected.
    uint8_t row(int value)
    {
        io->writeByte(0x82, uint8_t(value));
        return io->readByte(0x81);
    }
};

} // namespace

TEST_F(Pk8000PartsFixture, KeyboardMatrixByRowAndBit)
{
    using K = EmuKey;
    const EmuKey matrix[10][8] = {
        {K::Digit0, K::Digit1, K::Digit2, K::Digit3, K::Digit4, K::Digit5, K::Digit6, K::Digit7},
        {K::Digit8, K::Digit9, K::Comma, K::Minus, K::Period, K::Colon, K::Semicolon, K::Slash},
        {K::LeftBracket, K::Backslash, K::RightBracket, K::Caret, K::Underscore, K::At, K::A, K::B},
        {K::C, K::D, K::E, K::F, K::G, K::H, K::I, K::J},
        {K::K, K::L, K::M, K::N, K::O, K::P, K::Q, K::R},
        {K::S, K::T, K::U, K::V, K::W, K::X, K::Y, K::Z},
        {K::Shift, K::Ctrl, K::AuxF10, K::RusLat, K::AuxF8, K::F1, K::F2, K::F3},
        {K::F4, K::F5, K::Esc, K::Tab, K::AuxF12, K::Backspace, K::AuxF11, K::Enter},
        {K::Space, K::ClearScreen, K::Insert, K::Delete, K::Left, K::Up, K::Down, K::Right},
        {K::Pad7, K::Pad9, K::Menu, K::Home, K::Pad3, K::PadPoint, K::Pad0, K::Space},
    };
    for (int r = 0; r < 10; r++)
        for (int b = 0; b < 8; b++) {
            // Space is in two cells; a press reaches only the first, row 8 bit 0.
            int wantRow = r == 9 && b == 7 ? 8 : r, wantBit = r == 9 && b == 7 ? 0 : b;
            keyboard->processKey(matrix[r][b], true);
            for (int other = 0; other < 10; other++)
                EXPECT_EQ(row(other), other == wantRow ? uint8_t(~(1 << wantBit)) : 0xFF)
                    << "key at " << r << "," << b << " read in row " << other;
            keyboard->processKey(matrix[r][b], false);
            EXPECT_EQ(row(wantRow), 0xFF);
        }
    // Row numbers of 10 and more select row 0; the upper bits of port C are not the row.
    keyboard->processKey(EmuKey::Digit3, true);
    for (int value : {0x00, 0x0A, 0x0C, 0x0F, 0xC0})
        EXPECT_EQ(row(value), 0xF7) << value;
    EXPECT_EQ(row(0x01), 0xFF);
}

TEST_F(Pk8000PartsFixture, JoystickBitsFollowTheLayoutOption)
{
    struct Case { bool numpad; EmuKey key; int bits; } cases[] = {
        {false, EmuKey::Up, 0x01}, {false, EmuKey::Down, 0x02}, {false, EmuKey::Left, 0x04},
        {false, EmuKey::Right, 0x08}, {false, EmuKey::Space, 0x10}, {false, EmuKey::Enter, 0x20},
        {false, EmuKey::JoyUp, 0x00}, {false, EmuKey::A, 0x00},
        {true, EmuKey::JoyUp, 0x01}, {true, EmuKey::JoyDown, 0x02}, {true, EmuKey::JoyLeft, 0x04},
        {true, EmuKey::JoyRight, 0x08}, {true, EmuKey::JoyFire1, 0x10}, {true, EmuKey::JoyFire2, 0x20},
        {true, EmuKey::Up, 0x00}, {true, EmuKey::Space, 0x00},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(emuSetPropertyValue("pk8000.kbdLayout", "numpadJoystick", c.numpad ? "yes" : "no"));
        keyboard->processKey(c.key, true);
        // Port 8D: the tape input in bit 7, bit 6 always 0, the joystick in bits 5-0.
        EXPECT_EQ(io->readByte(0x8D) & 0x7F, c.bits) << int(c.key) << " numpad " << c.numpad;
        keyboard->processKey(c.key, false);
        EXPECT_EQ(io->readByte(0x8D) & 0x7F, 0) << int(c.key);
    }
    // The cursor key that moves the joystick is a key of the matrix as well.
    ASSERT_TRUE(emuSetPropertyValue("pk8000.kbdLayout", "numpadJoystick", "no"));
    keyboard->processKey(EmuKey::Up, true);
    EXPECT_EQ(row(8), uint8_t(~0x20));
}

// The extra clocks of one opcode of each instruction group, in ROM and RAM, with the video
// circuit reading (modes 0 and 3, the "03" tables) and not; the conditional returns and
// calls by whether they are taken.
TEST(Pk8000CpuWaits, ExtraClocksByInstructionGroup)
{
    struct Case { const char* group; int opcode; int clocks; int rom03, rom12, ram03, ram12; } cases[] = {
        {"NOP", 0x00, 4, 1, 1, 2, 4},        {"undocumented NOP", 0x38, 4, 1, 1, 2, 4},
        {"RLC", 0x07, 4, 1, 1, 2, 4},        {"ADD B", 0x80, 4, 1, 1, 2, 4},
        {"CMP A", 0xBF, 4, 1, 1, 2, 4},      {"XCHG", 0xEB, 4, 1, 1, 2, 4},
        {"EI", 0xFB, 4, 1, 1, 2, 4},         {"HLT", 0x76, 7, 1, 1, 2, 4},
        {"MOV B,C", 0x41, 5, 1, 1, 1, 3},    {"INR A", 0x3C, 5, 1, 1, 1, 3},
        {"DCX SP", 0x3B, 5, 1, 1, 1, 3},     {"PCHL", 0xE9, 5, 1, 1, 1, 3},
        {"SPHL", 0xF9, 5, 1, 1, 1, 3},       {"MOV A,M", 0x7E, 7, 2, 2, 5, 5},
        {"MVI B", 0x06, 7, 2, 2, 5, 5},      {"LDAX D", 0x1A, 7, 2, 2, 5, 5},
        {"ADD M", 0x86, 7, 2, 2, 5, 5},      {"CPI", 0xFE, 7, 2, 2, 5, 5},
        {"MOV M,A", 0x77, 7, 5, 5, 5, 5},    {"STAX B", 0x02, 7, 5, 5, 5, 5},
        {"DAD H", 0x29, 10, 1, 1, 2, 2},     {"LXI H", 0x21, 10, 3, 3, 8, 6},
        {"JMP", 0xC3, 10, 3, 3, 8, 6},       {"undocumented JMP", 0xCB, 10, 3, 3, 8, 6},
        {"JNZ", 0xC2, 10, 3, 3, 8, 6},       {"POP PSW", 0xF1, 10, 3, 3, 8, 6},
        {"RET", 0xC9, 10, 3, 3, 8, 6},       {"undocumented RET", 0xD9, 10, 3, 3, 8, 6},
        {"INR M", 0x34, 10, 5, 6, 8, 10},    {"MVI M", 0x36, 10, 5, 6, 8, 10},
        {"LDA", 0x3A, 13, 4, 4, 11, 7},      {"STA", 0x32, 13, 5, 7, 11, 11},
        {"LHLD", 0x2A, 16, 5, 5, 14, 8},     {"SHLD", 0x22, 16, 8, 12, 14, 16},
        {"PUSH B", 0xC5, 11, 7, 9, 10, 9},   {"RST 7", 0xFF, 11, 6, 8, 10, 9},
        {"CALL", 0xCD, 17, 9, 11, 13, 15},   {"undocumented CALL", 0xFD, 17, 9, 11, 13, 15},
        {"OUT", 0xD3, 10, 4, 4, 5, 10},      {"IN", 0xDB, 10, 3, 3, 5, 6},
        {"XTHL", 0xE3, 18, 9, 10, 12, 18},
        {"RNZ not taken", 0xC0, 5, 1, 1, 1, 3}, {"RM taken", 0xF8, 11, 3, 3, 7, 5},
        {"CNZ not taken", 0xC4, 11, 14, 14, 7, 5}, {"CM taken", 0xFC, 17, 9, 11, 13, 15},
    };
    Pk8000CpuWaits waits;
    for (const Case& c : cases) {
        const int expected[4] = {c.rom03, c.rom12, c.ram03, c.ram12};
        for (int kind = 0; kind < 4; kind++) {
            waits.setActive(kind == 0 || kind == 2);
            int tag = kind >= 2 ? 1 : 0;
            EXPECT_EQ(waits.getCpuWaitStates(tag, c.opcode, c.clocks), expected[kind])
                << c.group << (tag ? " in RAM" : " in ROM") << (kind % 2 ? ", video idle" : ", video reading");
        }
    }
}
