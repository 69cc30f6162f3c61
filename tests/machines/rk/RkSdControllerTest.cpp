// The SD-card controller's host-directory service, driven through its PPI ports as a
// machine drives it: the RK handshake (mode "rk": control bytes on port B, strobe on bit 5,
// data on port A) and the Specialist's (mode "spec": signature, strobe on bit 7, data on
// port C). The root is a fresh folder; every way out of it is tried.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Platform.h"
#include "core/Cpu.h"
#include "host/test/TestHost.h"
#include "machines/rk/RkSdController.h"
#include "tests/support/EmulationFixture.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text, bool zero = true)
{
    Bytes res(text.begin(), text.end());
    if (zero)
        res.push_back(0);
    return res;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct HostDirFixture : EmulationFixture {
    std::string base; // holds the root and a sibling folder outside it
    std::string root;
    std::unique_ptr<RkSdController> sd;
    bool specialist = false;

    void SetUp() override
    {
        EmulationFixture::SetUp();
        base = TestHost::makeTempDir();
        root = base + "games";
        fs::create_directories(root + "/BOOT");
        fs::create_directories(base + "games2");
        put(base + "games2/secret.txt", "outside");
        put(base + "secret.rk", std::string("\x00\x10\x00\x11\x55\x00\x00", 7));
    }
    void TearDown() override
    {
        sd.reset();
        EmulationFixture::TearDown();
    }
    static void put(const std::string& path, const std::string& bytes)
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    void make(bool specMode = false)
    {
        specialist = specMode;
        sd.reset(new RkSdController(root));
        if (specialist)
            ASSERT_TRUE(sd->setProperty("mode", EmuValuesList("spec")));
        sd->reset();
    }
    uint8_t data() { return uint8_t(specialist ? sd->getPortC() : sd->getPortA()); }
    void strobe()
    {
        uint8_t bit = specialist ? 0x80 : 0x20;
        sd->setPortB(bit);
        sd->setPortB(0);
    }
    void send(uint8_t b)
    {
        if (specialist)
            sd->setPortC(b);
        else
            sd->setPortA(b);
        strobe();
    }
    // Starts a command: the handshake, the code (Specialist: with the signature) and the
    // parameters; the first answer byte is on the data port after it.
    void start(uint8_t code, const Bytes& params)
    {
        // In rk mode a 44 in the middle of an exchange only ends it: a second one starts.
        sd->setPortB(0x44);
        sd->setPortB(0x44);
        sd->setPortB(0x40);
        if (specialist) {
            sd->setPortB(0x01);
            for (uint8_t b : {uint8_t(0x13), uint8_t(0xB4), uint8_t(0x57), code})
                send(b);
            strobe();
            EXPECT_EQ(data(), 0x40);
            if (code == 0)
                return; // BOOT answers at once
            strobe();
            EXPECT_EQ(data(), 0x42);
            strobe();
        } else {
            sd->setPortB(0x00);
            strobe();
            EXPECT_EQ(data(), 0x40);
            strobe();
            EXPECT_EQ(data(), 0x42);
            strobe();
            send(code);
        }
        for (uint8_t b : params)
            send(b);
    }
    // A further exchange of the same command.
    void more(const Bytes& params)
    {
        strobe();
        for (uint8_t b : params)
            send(b);
    }
    Bytes read(size_t n)
    {
        Bytes res;
        for (size_t i = 0; i < n; i++) {
            strobe();
            res.push_back(data());
        }
        return res;
    }
    Bytes command(uint8_t code, const Bytes& params, size_t answerSize)
    {
        start(code, params);
        return read(answerSize);
    }
    uint8_t open(int subMode, const std::string& name)
    {
        return command(4, Bytes{uint8_t(subMode)} + bytesOf(name), 1)[0];
    }
    int64_t lseek(int subMode, int32_t offset)
    {
        uint32_t v = uint32_t(offset);
        Bytes a = command(5, {uint8_t(subMode), uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}, 5);
        if (a[0] != 0x43)
            return -1000 - a[0];
        return int32_t(a[1] | (a[2] << 8) | (a[3] << 16) | (uint32_t(a[4]) << 24));
    }
    // The data bytes of a READ answer; the mark and the closing 44 checked.
    Bytes readFile(int count)
    {
        start(6, {uint8_t(count), uint8_t(count >> 8)});
        Bytes head = read(1);
        if (head[0] != (specialist ? 0x00 : 0x4F))
            return head;
        Bytes len = read(2);
        int n = len[0] | (len[1] << 8);
        Bytes bytes = read(size_t(n));
        EXPECT_EQ(read(1)[0], 0x44);
        return bytes;
    }
};

const uint8_t OK = 0x43;
const uint8_t NOT_OPEN = 3;
const uint8_t NOT_FOUND = 4;
const uint8_t CREATE_FAILED = 8;

} // namespace

TEST_F(HostDirFixture, BootImageAndVersion)
{
    put(root + "/BOOT/BOOT.RK", "\x01\x02\x03");
    make();
    sd->setPortB(0x01);
    EXPECT_EQ(data(), 0x02);
    sd->setPortB(0x7F);
    EXPECT_EQ(data(), 0xFF) << "beyond the boot file";
    Bytes ver = command(1, {}, 17);
    EXPECT_EQ(ver[0], 0x01);
    EXPECT_EQ(std::string(ver.begin() + 1, ver.end()), "V1.0 (OVRIX)    ");
}

TEST_F(HostDirFixture, NamesOutsideTheRootAreRefused)
{
    fs::create_directory_symlink(base + "games2", root + "/out");
    fs::create_symlink(base + "secret.rk", root + "/secret.rk");
    fs::create_symlink(base + "games2", root + "/games2link");
    fs::create_directories(root + "/sub");
    put(root + "/sub/ok.rk", std::string("\x00\x10\x00\x10\x77\x00\x00\x00", 8));
    fs::create_symlink(root + "/sub/ok.rk", root + "/inside.rk");
    make();
    const char* refused[] = {
        "../secret.rk",     "/etc/passwd",          "sub/../../secret.rk", "../games2/secret.txt",
        "out/secret.txt",   "secret.rk",            "games2link/secret.txt", "..",
        "C:/secret.rk",     "sub\\..\\..\\secret.rk",
    };
    for (const char* name : refused) {
        EXPECT_EQ(sd->resolveName(name), "") << name;
        EXPECT_EQ(command(2, bytesOf(name), 1)[0], NOT_FOUND) << "EXEC " << name;
        EXPECT_EQ(open(0, name), NOT_FOUND) << "OPEN " << name;
        EXPECT_EQ(open(100, name), NOT_FOUND) << "delete " << name;
    }
    for (const char* name : {"../new.rk", "out/new.txt", "games2link/new.txt", "/tmp/new.txt", "sub/../../new.rk"}) {
        EXPECT_EQ(open(1, name), CREATE_FAILED) << "create " << name;
        EXPECT_EQ(open(2, name), CREATE_FAILED) << "mkdir " << name;
    }
    EXPECT_FALSE(fs::exists(base + "new.rk"));
    EXPECT_FALSE(fs::exists(base + "games2/new.txt"));
    EXPECT_TRUE(fs::exists(base + "secret.rk"));
    EXPECT_TRUE(fs::exists(base + "games2/secret.txt"));
    // Links that stay inside, "." parts and doubled slashes are fine.
    EXPECT_EQ(command(2, bytesOf("inside.rk"), 1)[0], 0x47);
    EXPECT_EQ(command(2, bytesOf("./sub//ok.rk"), 1)[0], 0x47);
}

TEST_F(HostDirFixture, TheRootIsNeverDeletedOrMoved)
{
    make();
    for (const char* name : {".", "./", "sub/..", ""}) {
        if (*name)
            EXPECT_EQ(open(100, name), NOT_FOUND) << name;
        start(8, bytesOf(std::string(name) + "x"));
        read(1);
        more(bytesOf(name));
        read(1);
    }
    start(8, bytesOf("."));
    EXPECT_EQ(read(1)[0], 0x46);
    more(bytesOf("moved"));
    EXPECT_EQ(read(1)[0], NOT_FOUND);
    EXPECT_TRUE(fs::is_directory(root));
    // A move out of the root is refused too.
    put(root + "/a.txt", "a");
    start(8, bytesOf("a.txt"));
    read(1);
    more(bytesOf("../a.txt"));
    EXPECT_EQ(read(1)[0], NOT_FOUND);
    EXPECT_TRUE(fs::exists(root + "/a.txt"));
    start(8, bytesOf("a.txt"));
    read(1);
    more(bytesOf("b.txt"));
    EXPECT_EQ(read(1)[0], OK);
    EXPECT_TRUE(fs::exists(root + "/b.txt"));
}

TEST_F(HostDirFixture, SeekAndReadStayInsideTheFile)
{
    std::string content;
    for (int i = 0; i < 100; i++)
        content += char(i);
    put(root + "/data.bin", content);
    make();
    EXPECT_EQ(open(0, "DATA.BIN"), OK) << "names match in any case";
    EXPECT_EQ(lseek(100, 0), 100);
    EXPECT_EQ(lseek(2, -1), 99);
    EXPECT_EQ(lseek(0, 95), 95);
    EXPECT_EQ(readFile(10), (Bytes{95, 96, 97, 98, 99}));
    EXPECT_EQ(lseek(0, -5), 0) << "a negative position is clamped";
    EXPECT_EQ(readFile(2), (Bytes{0, 1}));
    EXPECT_EQ(lseek(1, 1000), 100) << "past the end is clamped";
    EXPECT_EQ(readFile(10), Bytes{});
    EXPECT_EQ(lseek(101, 0), 0x00100000);
}

TEST_F(HostDirFixture, AFailedOpenLeavesNothingOpen)
{
    put(root + "/a.bin", "abc");
    make();
    EXPECT_EQ(open(0, "a.bin"), OK);
    EXPECT_EQ(open(0, "missing.bin"), NOT_FOUND);
    EXPECT_EQ(readFile(3), Bytes{NOT_OPEN}) << "READ answers its refusal";
    EXPECT_EQ(command(7, {3, 0}, 1)[0], NOT_OPEN) << "WRITE answers its refusal";
    EXPECT_EQ(command(4, {77, 'x', 0}, 1)[0], 12) << "an unknown OPEN mode";
    EXPECT_EQ(lseek(77, 0), -1000 - 12) << "an unknown LSEEK mode";
}

TEST_F(HostDirFixture, AReadOnlyFileOpensForReading)
{
    put(root + "/ro.bin", "xyz");
    fs::permissions(root + "/ro.bin", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    make();
    EXPECT_EQ(open(0, "ro.bin"), OK);
    EXPECT_EQ(readFile(3), bytesOf("xyz", false));
}

TEST_F(HostDirFixture, WriteAsksForChunksAndKeepsTheSizeCurrent)
{
    make();
    EXPECT_EQ(open(1, "new.bin"), OK);
    EXPECT_EQ(open(1, "new.bin"), CREATE_FAILED) << "create refuses an existing file";
    EXPECT_EQ(open(0, "new.bin"), OK);
    start(7, {0xE8, 0x03});
    EXPECT_EQ(read(3), (Bytes{0x46, 0x00, 0x02}));
    more(Bytes(512, 0xAB));
    EXPECT_EQ(read(3), (Bytes{0x46, 0xE8, 0x01}));
    more(Bytes(488, 0xCD));
    EXPECT_EQ(read(1)[0], OK);
    EXPECT_EQ(fs::file_size(root + "/new.bin"), 1000u);
    EXPECT_EQ(lseek(100, 0), 1000) << "the size after WRITE";
    EXPECT_EQ(lseek(0, 511), 511);
    EXPECT_EQ(readFile(2), (Bytes{0xAB, 0xCD}));
    // A WRITE of nothing ends at once, and the next command is served.
    EXPECT_EQ(command(7, {0, 0}, 1)[0], OK);
    EXPECT_EQ(command(1, {}, 1)[0], 0x01);
}

TEST_F(HostDirFixture, ListingsComeInBatchesAndAlwaysEnd)
{
    fs::create_directories(root + "/many");
    for (int i = 0; i < 13; i++)
        put(root + "/many/f" + std::to_string(i) + ".txt", "x");
    put(root + "/many/readme.text", "");
    put(root + "/many/a.b.c", "");
    put(root + "/many/longername.txt", "");
    fs::create_directories(root + "/empty");
    make();
    auto find = [&](const std::string& path, int max, int records) {
        Bytes a = command(3, bytesOf(path) + Bytes{uint8_t(max), 0}, size_t(records) * 21 + 1);
        for (int r = 0; r < records; r++)
            EXPECT_EQ(a[size_t(r) * 21], 0x45) << path << " record " << r;
        return a.back();
    };
    EXPECT_EQ(find("many", 5, 5), 10);
    EXPECT_EQ(find(":", 5, 5), 10);
    EXPECT_EQ(find(":", 5, 3), OK);
    EXPECT_EQ(find("empty", 0, 0), OK) << "an empty listing ends";
    EXPECT_EQ(find("empty", 5, 0), OK);
    // Names are upper case, padded; a name that does not fit 8.3 is never listed.
    put(root + "/empty/Readme.txt", "hello");
    Bytes a = command(3, bytesOf("empty") + Bytes{0, 0}, 22);
    EXPECT_EQ(std::string(a.begin() + 1, a.begin() + 12), "README  TXT");
    EXPECT_EQ(a[13], 5);
    EXPECT_EQ(a[21], OK);
    // A link inside the folder that leads out is not listed.
    fs::create_symlink(base + "games2/secret.txt", root + "/empty/s.txt");
    EXPECT_EQ(command(3, bytesOf("empty") + Bytes{0, 0}, 22)[21], OK);
}

TEST_F(HostDirFixture, ExecAnswersTheProgramOrNotFound)
{
    put(root + "/prog.rk", std::string("\xE6\x12\x34\x12\x35\xAA\xBB\x00\x00", 9));
    put(root + "/bad.rk", std::string("\xD3\xD3\x00\x10\xAA\xBB\x00\x00", 8));
    // Cut after its one data byte: the program is there, only the checksum is missing.
    put(root + "/cut.rk", std::string("\x12\x34\x12\x34\xAA", 5));
    // A whole 64 KiB block does not fit the answer's 16-bit length.
    put(root + "/whole.rk", std::string("\x00\x00\xFF\xFF", 4) + std::string(0x10000, '\x01') + "\xE6\x00\x00");
    make();
    EXPECT_EQ(command(2, bytesOf("prog.rk"), 9), (Bytes{0x47, 0x34, 0x12, 0x4F, 2, 0, 0xAA, 0xBB, 0x44}));
    EXPECT_EQ(command(2, bytesOf("bad.rk"), 1)[0], NOT_FOUND);
    EXPECT_EQ(command(2, bytesOf("cut.rk"), 8), (Bytes{0x47, 0x34, 0x12, 0x4F, 1, 0, 0xAA, 0x44}));
    EXPECT_EQ(command(2, bytesOf("whole.rk"), 1)[0], NOT_FOUND);
    EXPECT_EQ(command(0, {}, 1)[0], NOT_FOUND) << "BOOT without BOOT/SDBIOS.RK";
}

TEST_F(HostDirFixture, RkAbortNeedsTheFullStart)
{
    make();
    start(1, {});
    read(3);
    sd->setPortB(0x44); // abandons the transfer
    sd->setPortB(0x44);
    EXPECT_EQ(command(1, {}, 17)[0], 0x01);
}

TEST_F(HostDirFixture, SpecModeServesTheSameCommands)
{
    put(root + "/BOOT/SDBIOS.RKS", std::string("\x00\x10\x01\x10\x11\x22\x00\x00", 8));
    put(root + "/data.bin", "0123456789");
    make(true);
    Bytes ver = command(1, {}, 17);
    EXPECT_EQ(std::string(ver.begin() + 1, ver.end()), "V1.0 (OVRIX)    ");
    EXPECT_EQ(command(0, {}, 9), (Bytes{0x47, 0x00, 0x10, 0x00, 2, 0, 0x11, 0x22, 0x44}));
    EXPECT_EQ(open(0, "data.bin"), OK);
    EXPECT_EQ(lseek(0, 8), 8);
    EXPECT_EQ(readFile(5), bytesOf("89", false));
    EXPECT_EQ(open(0, "../secret.rk"), NOT_FOUND);
}

// An 8080 program on a small RK-style machine (the controller on an 8255 at 8000) speaks to
// the folder as a machine's own client does: for each request of its table it starts an
// exchange with 44, 44, 40, 00, sends the bytes with port A an output, then reads the
// answer's bytes with port A an input and stores them from 2000 on.
TEST_F(HostDirFixture, AnRkClientProgramTalksToTheFolder)
{
    put(root + "/A.TXT", "hello");
    // client.asm, assembled (8080 instructions only); its request table follows at 005E.
    const uint8_t client[] = {
        0x31, 0x00, 0x7F, 0x21, 0x5E, 0x00, 0x11, 0x00, 0x20, 0x7E, 0xB7, 0xCA, 0x51, 0x00, 0x4F, 0x23, 0x3E, 0x80,
        0x32, 0x03, 0x80, 0x3E, 0x44, 0x32, 0x01, 0x80, 0x32, 0x01, 0x80, 0x3E, 0x40, 0x32, 0x01, 0x80, 0xAF, 0x32,
        0x01, 0x80, 0xCD, 0x54, 0x00, 0xCD, 0x54, 0x00, 0xCD, 0x54, 0x00, 0x7E, 0x32, 0x00, 0x80, 0xCD, 0x54, 0x00,
        0x23, 0x0D, 0xC2, 0x2F, 0x00, 0x4E, 0x23, 0x3E, 0x90, 0x32, 0x03, 0x80, 0xCD, 0x54, 0x00, 0x3A, 0x00, 0x80,
        0x12, 0x13, 0x0D, 0xC2, 0x42, 0x00, 0xC3, 0x09, 0x00, 0xC3, 0x51, 0x00, 0x3E, 0x20, 0x32, 0x01, 0x80, 0xAF,
        0x32, 0x01, 0x80, 0xC9,
        // requests: length, bytes, answer length
        1, 1, 17,                                   // VER
        8, 4, 0, 'A', '.', 'T', 'X', 'T', 0, 1,     // OPEN A.TXT
        6, 5, 0, 1, 0, 0, 0, 5,                     // LSEEK to 1
        3, 6, 3, 0, 7,                              // READ 3 bytes
        0};
    std::string conf = "Ram ram = 0x8000\n"
                       "Ppi8255 ppi\n"
                       "AddrSpace addrSpace\n"
                       "addrSpace.range = &ram, 0x0000, 0x7FFF\n"
                       "addrSpace.range = &ppi, 0x8000, 0x8003\n"
                       "Cpu8080 cpu\n"
                       "cpu.frequency = 2000000\n"
                       "cpu.addrSpace = &addrSpace\n"
                       "RkSdController sd = \"" + root + "\"\n"
                       "ppi.circuit = &sd\n";
    std::string confFile = base + "client.conf";
    put(confFile, conf);
    auto* platform = new Platform(confFile, "client");
    g_emulation->addChild(platform);
    AddressableDevice* mem = platform->getCpu()->getAddrSpace();
    for (size_t i = 0; i < sizeof client; i++)
        mem->writeByte(int(i), client[i]);
    g_emulation->exec(uint64_t(g_emulation->getFrequency()) / 10);
    Bytes got;
    for (int i = 0; i < 30; i++)
        got.push_back(mem->readByte(0x2000 + i));
    Bytes expected = Bytes{0x01} + bytesOf("V1.0 (OVRIX)    ", false) + Bytes{OK} + Bytes{OK, 1, 0, 0, 0} +
                     Bytes{0x4F, 3, 0, 'e', 'l', 'l', 0x44};
    EXPECT_EQ(Bytes(got.begin(), got.begin() + expected.size()), expected) << TestHost::logText();
}
