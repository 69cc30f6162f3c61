// The SD-card adapter that serves a host folder, as the machines' option panels fit it: on
// the RK-86's user-port 8255 in place of the ROM disk. An 8080 program in the machine,
// started from the monitor, speaks the adapter's handshake and leaves the answers in
// memory; the host folder shows what it wrote, and nothing outside the folder is reached.

#include <filesystem>
#include <set>

#include "tests/machines/MachineFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// client.asm (8080 instructions), at 1000: for each request of the table that follows it,
// all ports outputs (80 to A003); unless bit 7 of the request's first byte marks a further
// exchange of the same command, the start 44, 44, 40, 00 to port B and two strobes; then a
// strobe, the request's bytes to port A with a strobe each; port A an input (90 to A003)
// and one strobe and a read of port A for each byte of the answer, stored from 4000 on.
// A strobe is 20 then 00 to port B.
const Bytes c_client = {
    0x31, 0x00, 0x30, 0x21, 0x6c, 0x10, 0x11, 0x00, 0x40, 0x7e, 0xb7, 0xca, 0x5f, 0x10, 0x23, 0x47, 0x3e, 0x80,
    0x32, 0x03, 0xa0, 0x78, 0xe6, 0x80, 0xc2, 0x32, 0x10, 0x3e, 0x44, 0x32, 0x01, 0xa0, 0x32, 0x01, 0xa0, 0x3e,
    0x40, 0x32, 0x01, 0xa0, 0xaf, 0x32, 0x01, 0xa0, 0xcd, 0x62, 0x10, 0xcd, 0x62, 0x10, 0xcd, 0x62, 0x10, 0x78,
    0xe6, 0x7f, 0x4f, 0x7e, 0x32, 0x00, 0xa0, 0xcd, 0x62, 0x10, 0x23, 0x0d, 0xc2, 0x39, 0x10, 0x4e, 0x23, 0x46,
    0x23, 0x3e, 0x90, 0x32, 0x03, 0xa0, 0xcd, 0x62, 0x10, 0x3a, 0x00, 0xa0, 0x12, 0x13, 0x0b, 0x78, 0xb1, 0xc2,
    0x4e, 0x10, 0xc3, 0x09, 0x10, 0xc3, 0x5f, 0x10, 0x3e, 0x20, 0x32, 0x01, 0xa0, 0xaf, 0x32, 0x01, 0xa0, 0xc9};
const int c_clientAddr = 0x1000, c_answersAddr = 0x4000;

Bytes text(const std::string& s, bool zero = true)
{
    Bytes b(s.begin(), s.end());
    if (zero)
        b.push_back(0);
    return b;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Request {
    const char* what;
    bool further; // a further exchange of the command before
    Bytes bytes;
    Bytes answer; // empty: only its length is checked (answerLength)
    int answerLength;
};

// spec.asm (8080 instructions), at 1000, for the Specialist's adapter on the 8255 at F000:
// for each request of the table that follows it, ports B and C outputs (90 to F003), the
// request's bytes to port C with a strobe each (80 then 00 to port B: a falling edge of
// bit 7); port C an input (89 to F003), and one strobe and a read of port C for each byte
// of the answer, stored from 4000 on.
const Bytes c_specClient = {
    0x31, 0x00, 0x30, 0x21, 0x48, 0x10, 0x11, 0x00, 0x40, 0x7e, 0xb7, 0xca, 0x3b, 0x10, 0x4f, 0x23, 0x3e, 0x90,
    0x32, 0x03, 0xf0, 0x7e, 0x32, 0x02, 0xf0, 0xcd, 0x3e, 0x10, 0x23, 0x0d, 0xc2, 0x15, 0x10, 0x4e, 0x23, 0x46,
    0x23, 0x3e, 0x89, 0x32, 0x03, 0xf0, 0xcd, 0x3e, 0x10, 0x3a, 0x02, 0xf0, 0x12, 0x13, 0x0b, 0x78, 0xb1, 0xc2,
    0x2a, 0x10, 0xc3, 0x09, 0x10, 0xc3, 0x3b, 0x10, 0x3e, 0x80, 0x32, 0x01, 0xf0, 0xaf, 0x32, 0x01, 0xf0, 0xc9};

struct SdServiceFixture : MachineFixture {
    std::string root;
    void startRk86(const std::map<std::string, std::string>& options)
    {
        prepare();
        TestHost::setPlatformDefines("rk86", options);
        putTestDataFile("rk86/mon32.bin", testDataFile("rk86/mon32.bin"));
        putTestDataFile("rk86/font.bin", testDataFile("rk86/rk_font.bin"));
        root = base + "rk86/sdcard/";
        std::filesystem::create_directories(root + "BOOT");
        // RK program files: start and end address (big-endian), the bytes, a checksum after.
        putFile("rk86/sdcard/BOOT/SDBIOS.RK", std::string("\x60\x00\x60\x02\xC3\x00\xF8\x00\x00", 9));
        putFile("rk86/sdcard/hello.rk", std::string("\xE6\x50\x00\x50\x03\x3E\x2A\xC9\x00\x11\x22", 11));
        putFile("rk86/sdcard/NOTE.TXT", "ovrix sd card");
        putFile("rk86/outside.txt", "not for the machine");
        start("rk86");
    }
    void startSpecialist(const std::map<std::string, std::string>& options)
    {
        prepare();
        TestHost::setPlatformDefines("spec", options);
        for (const char* rom : {"special/monitor2_1.rom", "special/monitor2_2.rom", "special/monitor2_3.rom"})
            putTestDataFile(rom, testDataFile(rom));
        root = base + "spec/sdcard/";
        std::filesystem::create_directories(root + "BOOT");
        // RKS program files: start and end address (little-endian), the bytes, a checksum.
        putFile("spec/sdcard/BOOT/SDBIOS.RKS", std::string("\x00\x60\x02\x60\xC3\x00\xC0\x00\x00", 9));
        putFile("spec/sdcard/hello.rks", std::string("\x00\x50\x03\x50\x3E\x2A\xC9\x00\x11\x22", 10));
        putFile("spec/sdcard/NOTE.TXT", "ovrix sd card");
        putFile("spec/outside.txt", "not for the machine");
        start("spec");
    }
    // Runs the client on the table (on the RK-86 from the monitor's G command); the
    // answers, in order. The
    // RK client takes a request's first byte as the count and the further-exchange flag; the
    // Specialist's client sends every byte of a request (its handshake included) with a strobe.
    Bytes runClient(const std::vector<Request>& requests, bool spec = false)
    {
        Bytes program = spec ? c_specClient : c_client;
        size_t total = 0;
        for (const Request& r : requests) {
            program.push_back(uint8_t((r.further ? 0x80 : 0) | r.bytes.size()));
            program = program + r.bytes;
            program.push_back(uint8_t(r.answerLength));
            program.push_back(uint8_t(r.answerLength >> 8));
            total += size_t(r.answerLength);
        }
        program.push_back(0);
        AddressableDevice* as = platform->getCpu()->getAddrSpace();
        for (size_t i = 0; i < program.size(); i++)
            as->writeByte(c_clientAddr + int(i), program[i]);
        if (spec) {
            // The client starts at its address, as the loader starts a program, with
            // monitor 2 running under it.
            static_cast<Cpu8080Compatible*>(platform->getCpu())->setPC(uint16_t(c_clientAddr));
        } else {
            type("G1000\n");
        }
        run(1.0);
        Bytes answers;
        for (size_t i = 0; i < total; i++)
            answers.push_back(peek(c_answersAddr + int(i)));
        return answers;
    }
};

} // namespace

TEST_F(SdServiceFixture, Rk86ProgramUsesTheHostFolderThroughTheUserPort)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    startRk86({{"CFG_EXT_STORAGE", "SD"}});
    run(1.0);
    ASSERT_NE(screen().find("-->"), std::string::npos) << screen();

    const uint8_t OK = 0x43, NEXT = 0x46, NOT_FOUND = 4, CREATE_FAILED = 8;
    const std::vector<Request> requests = {
        {"VER", false, {1}, Bytes{1} + text("V1.0 (OVRIX)    ", false), 17},
        {"BOOT loads BOOT/SDBIOS.RK", false, {0}, {0x47, 0x00, 0x60, 0x4F, 3, 0, 0xC3, 0x00, 0xF8, 0x44}, 10},
        {"EXEC of a file named in lower case", false, Bytes{2} + text("HELLO.RK"),
         {0x47, 0x00, 0x50, 0x4F, 4, 0, 0x3E, 0x2A, 0xC9, 0x00, 0x44}, 11},
        {"FIND lists the root", false, {3, 0, 0, 0}, {}, 3 * 21 + 1},
        {"OPEN creates NEW.TXT", false, Bytes{4, 1} + text("NEW.TXT"), {OK}, 1},
        {"WRITE of 5 bytes asks for them", false, {7, 5, 0}, {NEXT, 5, 0}, 3},
        {"the 5 bytes", true, text("hello", false), {OK}, 1},
        {"OPEN NOTE.TXT", false, Bytes{4, 0} + text("NOTE.TXT"), {OK}, 1},
        {"READ 8 bytes", false, {6, 8, 0}, Bytes{0x4F, 8, 0} + text("ovrix sd", false) + Bytes{0x44}, 12},
        {"MOVE NEW.TXT", false, Bytes{8} + text("NEW.TXT"), {NEXT}, 1},
        {"to MOVED.TXT", true, text("MOVED.TXT"), {OK}, 1},
        {"OPEN cannot create outside the folder", false, Bytes{4, 1} + text("../ESCAPE.TXT"), {CREATE_FAILED}, 1},
        {"OPEN cannot read outside the folder", false, Bytes{4, 0} + text("../outside.txt"), {NOT_FOUND}, 1},
        {"MOVE MOVED.TXT", false, Bytes{8} + text("MOVED.TXT"), {NEXT}, 1},
        {"not out of the folder", true, text("../GONE.TXT"), {NOT_FOUND}, 1},
    };
    Bytes answers = runClient(requests);
    size_t at = 0;
    for (const Request& r : requests) {
        Bytes got(answers.begin() + long(at), answers.begin() + long(at + size_t(r.answerLength)));
        if (!r.answer.empty())
            EXPECT_EQ(got, r.answer) << r.what;
        at += size_t(r.answerLength);
    }
    // The listing: a record (45, name, extension, attribute, size, time, date) an entry.
    std::set<std::string> listed;
    for (int i = 0; i < 3; i++) {
        size_t record = 17 + 10 + 11 + size_t(i) * 21;
        EXPECT_EQ(answers[record], 0x45);
        listed.insert(std::string(answers.begin() + long(record) + 1, answers.begin() + long(record) + 12));
    }
    EXPECT_EQ(listed, (std::set<std::string>{"BOOT       ", "HELLO   RK ", "NOTE    TXT"}));
    EXPECT_EQ(answers[17 + 10 + 11 + 3 * 21], OK);

    EXPECT_EQ(TestHost::readFile(root + "MOVED.TXT"), "hello");
    EXPECT_FALSE(std::filesystem::exists(root + "NEW.TXT"));
    EXPECT_FALSE(std::filesystem::exists(base + "rk86/ESCAPE.TXT"));
    EXPECT_FALSE(std::filesystem::exists(base + "rk86/GONE.TXT"));
    EXPECT_EQ(TestHost::readFile(base + "rk86/outside.txt"), "not for the machine");
}

// The option chooses what sits on the user port after the machine starts; a folder that
// is not there leaves the card empty and says so.
TEST_F(SdServiceFixture, Rk86OptionPutsTheAdapterInPlaceOfTheRomDisk)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    struct Case {
        const char* what;
        std::map<std::string, std::string> options;
        bool sd;
        bool told;
    };
    const Case cases[] = {
        {"no options: the ROM disk", {}, false, false},
        {"ROMDISK", {{"CFG_EXT_STORAGE", "ROMDISK"}}, false, false},
        {"SD", {{"CFG_EXT_STORAGE", "SD"}}, true, false},
        {"SD on a folder that is not there", {{"CFG_EXT_STORAGE", "SD"}, {"CFG_SD_DIR", "rk86/nothing"}}, true, true},
    };
    for (const Case& c : cases) {
        startRk86(c.options);
        EXPECT_EQ(emulation->findObject("rk86.sdController") != nullptr, c.sd) << c.what;
        EXPECT_EQ(emulation->findObject("rk86.romDisk") != nullptr, !c.sd) << c.what;
        bool told = false;
        for (const auto& box : TestPlatformHost::msgBoxes())
            told = told || box.text.find("rk86/nothing does not exist") != std::string::npos;
        EXPECT_EQ(told, c.told) << c.what;
    }
}

// The Specialist's handshake: from its idle state the signature 13, B4, 57 and the command
// code, each latched by a strobe; then strobes that show 40 and 42 and start the command
// (BOOT answers after the first), the parameters, and the answer.
TEST_F(SdServiceFixture, SpecialistProgramUsesTheHostFolderThroughTheSecondPpi)
{
    OVRIX_REQUIRE_TESTDATA(rom, "special/monitor2_1.rom");
    startSpecialist({{"CFG_EXT_STORAGE", "SD"}});
    run(1.0);
    const uint8_t OK = 0x43, NEXT = 0x46, NOT_FOUND = 4, CREATE_FAILED = 8;
    auto command = [](uint8_t code, const Bytes& params) {
        return Bytes{0x13, 0xB4, 0x57, code} + (code == 0 ? Bytes{0} : Bytes{0, 0, 0}) + params;
    };
    auto further = [](const Bytes& params) { return Bytes{0} + params; };
    const std::vector<Request> requests = {
        {"VER", false, command(1, {}), Bytes{1} + text("V1.0 (OVRIX)    ", false), 17},
        {"BOOT loads BOOT/SDBIOS.RKS", false, command(0, {}), {0x47, 0x00, 0x60, 0x00, 3, 0, 0xC3, 0x00, 0xC0, 0x44}, 10},
        {"EXEC", false, command(2, text("HELLO.RKS")), {0x47, 0x00, 0x50, 0x00, 4, 0, 0x3E, 0x2A, 0xC9, 0x00, 0x44}, 11},
        {"OPEN creates NEW.TXT", false, command(4, Bytes{1} + text("NEW.TXT")), {OK}, 1},
        {"WRITE of 5 bytes asks for them", false, command(7, {5, 0}), {NEXT, 5, 0}, 3},
        {"the 5 bytes", false, further(text("hello", false)), {OK}, 1},
        {"OPEN NOTE.TXT", false, command(4, Bytes{0} + text("NOTE.TXT")), {OK}, 1},
        {"READ 8 bytes", false, command(6, {8, 0}), Bytes{0x00, 8, 0} + text("ovrix sd", false) + Bytes{0x44}, 12},
        {"MOVE NEW.TXT", false, command(8, text("NEW.TXT")), {NEXT}, 1},
        {"to MOVED.TXT", false, further(text("MOVED.TXT")), {OK}, 1},
        {"OPEN cannot create outside the folder", false, command(4, Bytes{1} + text("../ESCAPE.TXT")), {CREATE_FAILED}, 1},
        {"OPEN cannot read outside the folder", false, command(4, Bytes{0} + text("../outside.txt")), {NOT_FOUND}, 1},
        {"FIND lists the root", false, command(3, {0, 0, 0}), {}, 4 * 21 + 1},
    };
    Bytes answers = runClient(requests, true);
    size_t at = 0;
    for (const Request& r : requests) {
        Bytes got(answers.begin() + long(at), answers.begin() + long(at + size_t(r.answerLength)));
        if (!r.answer.empty())
            EXPECT_EQ(got, r.answer) << r.what;
        at += size_t(r.answerLength);
    }
    std::set<std::string> listed;
    size_t listing = at - (4 * 21 + 1);
    for (int i = 0; i < 4; i++)
        listed.insert(std::string(answers.begin() + long(listing + size_t(i) * 21 + 1),
                                  answers.begin() + long(listing + size_t(i) * 21 + 12)));
    EXPECT_EQ(listed, (std::set<std::string>{"BOOT       ", "HELLO   RKS", "NOTE    TXT", "MOVED   TXT"}));
    EXPECT_EQ(answers[at - 1], OK);
    EXPECT_EQ(TestHost::readFile(root + "MOVED.TXT"), "hello");
    EXPECT_FALSE(std::filesystem::exists(base + "spec/ESCAPE.TXT"));

    // Without the option the block F000-F7FF holds nothing.
    startSpecialist({});
    EXPECT_EQ(emulation->findObject("spec.sdController"), nullptr);
}

// The MX shares the Specialist's options: its second 8255 (FFE4) carries the adapter.
TEST_F(SdServiceFixture, SpecialistMxTakesTheAdapterOnItsSecondPpi)
{
    OVRIX_REQUIRE_TESTDATA(rom, "specimx/specimx.rom");
    prepare();
    TestHost::setPlatformDefines("spec", {{"CFG_EXT_STORAGE", "SD"}});
    putTestDataFile("specimx/specimx.rom", rom);
    root = base + "spec/sdcard/";
    putFile("spec/sdcard/NOTE.TXT", "ovrix sd card");
    start("spec.mx");
    run(2.0);
    // The client of the Specialist with its port addresses moved from F001-F003 to FFE5-FFE7.
    Bytes client = c_specClient;
    for (size_t i = 1; i < client.size(); i++)
        if (client[i] == 0xF0 && client[i - 1] >= 1 && client[i - 1] <= 3) {
            client[i - 1] = uint8_t(0xE4 + client[i - 1]);
            client[i] = 0xFF;
        }
    const Bytes request = Bytes{0x13, 0xB4, 0x57, 4, 0, 0, 0, 0} + text("NOTE.TXT");
    const Bytes read = Bytes{0x13, 0xB4, 0x57, 6, 0, 0, 0, 5, 0};
    Bytes program = client;
    program.push_back(uint8_t(request.size()));
    program = program + request + Bytes{1, 0};
    program.push_back(uint8_t(read.size()));
    program = program + read + Bytes{9, 0, 0};
    AddressableDevice* as = platform->getCpu()->getAddrSpace();
    as->writeByte(0xFFFC, 0); // the RAM page
    for (size_t i = 0; i < program.size(); i++)
        as->writeByte(c_clientAddr + int(i), program[i]);
    static_cast<Cpu8080Compatible*>(platform->getCpu())->setPC(uint16_t(c_clientAddr));
    run(0.5);
    Bytes answers;
    for (int i = 0; i < 10; i++)
        answers.push_back(peek(c_answersAddr + i));
    const Bytes expected = Bytes{0x43} + Bytes{0x00, 5, 0} + text("ovrix", false) + Bytes{0x44};
    EXPECT_EQ(answers, expected);
}
