// Tape hooks on a bare 8080: each hook called at its routine's entry with the registers
// the ROM would pass, the file behind its redirector, and the registers and the file after.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FileLoader.h"
#include "devices/tape/TapeHooks.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "host/test/TestHost.h"
#include "tests/cpu/Cpu8080Fixture.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Tests call hookProc() themselves instead of running the CPU into the hook: enter() sets up the
// registers and stack, the hook does the routine's work on the redirector's file, and returned(),
// a() and carry() look at the CPU afterwards. A true result means the hook has done the routine's
// work, a false one that it stands aside.
struct HookFixture : Cpu8080Fixture {
    std::string base;
    TapeRedirector* tape = nullptr;
    void SetUp() override
    {
        TestHost::reset();
        Cpu8080Fixture::SetUp();
        base = TestHost::useTempBasePath();
        tape = new TapeRedirector;
        // Hooks find the redirector by this name, so it has to be set before hook() is used.
        tape->setName("tape");
    }
    // Makes a hook, gives it a name of its own, connects it to the redirector and adds it to the
    // CPU. Since hookProc() is called directly, enter() serves hooks at other addresses too,
    // although it puts PC at 0xF806.
    template <class T> T* hook(int addr = 0xF806)
    {
        auto* h = new T(addr);
        h->setName("hook" + std::to_string(++m_hooks));
        EXPECT_TRUE(h->setProperty("tapeRedirector", EmuValuesList("tape")));
        cpu->addHook(h);
        return h;
    }
    std::string file(const std::string& name, const Bytes& bytes) { return TestHost::writeFile(base + name, bytes); }
    // Enters the routine as a CALL from 0x1000 would, with A and C as given.
    void enter(uint8_t a, uint8_t c = 0, uint8_t flags = 0x02)
    {
        cpu->setSP(0x8000);
        // The return address is 0x1003, just past a three-byte CALL at 0x1000, stored low byte
        // first.
        mem->data[0x8000] = 0x03;
        mem->data[0x8001] = 0x10;
        cpu->setAF(uint16_t((a << 8) | flags));
        cpu->setBC(c);
        cpu->setPC(0xF806);
    }
    // A return takes the address off the stack, so SP has to be two higher as well.
    bool returned() { return cpu->getPC() == 0x1003 && cpu->getSP() == 0x8002; }
    uint8_t a() { return uint8_t(cpu->getAF() >> 8); }
    bool carry() { return (cpu->getAF() & 1) != 0; }
    // Calls an input hook once per byte, with A as given, and collects A.
    template <class H> Bytes readWith(H* h, int n, uint8_t aIn)
    {
        // Each byte needs its own enter(), because the hook returns to the caller and replaces A
        // with the byte read.
        Bytes out;
        for (int i = 0; i < n; i++) {
            enter(aIn);
            EXPECT_TRUE(h->hookProc());
            out.push_back(a());
        }
        return out;
    }

private:
    int m_hooks = 0;
};

} // namespace

TEST_F(HookFixture, TapeRedirectorPropertyNamesARedirectorOrNone)
{
    RkTapeInHook h(0xF806);
    EXPECT_TRUE(h.setProperty("tapeRedirector", EmuValuesList("tape")));
    EXPECT_EQ(h.getTapeRedirector(), tape);
    // The refusal must not disturb the connection made above, which the next line checks.
    EXPECT_FALSE(h.setProperty("tapeRedirector", EmuValuesList("nosuch")));
    EXPECT_EQ(h.getTapeRedirector(), tape) << "a refused name keeps the redirector";
    EXPECT_TRUE(h.setProperty("tapeRedirector", EmuValuesList("")));
    EXPECT_EQ(h.getTapeRedirector(), nullptr);
}

TEST_F(HookFixture, RkInputConsumesALeadingSyncByteAndSearchesSyncOnRequest)
{
    // The sync byte at the start is skipped without being asked for, as A is 0x08 with bit 7
    // clear. After 12 and 34 the position is at the two zeros; a search from there passes over
    // them and the second E6, and gives 77.
    tape->assignFile(file("p.rk", {0xE6, 0x12, 0x34, 0x00, 0x00, 0xE6, 0x77, 0x88}), "r");
    auto* in = hook<RkTapeInHook>();
    enter(0x08);
    ASSERT_TRUE(in->hookProc());
    EXPECT_TRUE(returned());
    EXPECT_EQ(a(), 0x12);
    EXPECT_FALSE(carry());
    EXPECT_EQ(readWith(in, 1, 0x08), (Bytes{0x34}));
    // Bit 7 of A: the next sync byte is searched first.
    EXPECT_EQ(readWith(in, 2, 0xFF)[0], 0x77);
}

TEST_F(HookFixture, RkInputFromTheFirstByteWhenTheFileHasNoSyncByte)
{
    tape->assignFile(file("p.rk", {0x12, 0x34}), "r");
    auto* in = hook<RkTapeInHook>();
    // A search is asked for here, but with no sync byte to find it must not use up the file:
    // reading starts at 12, and the next call goes on from there.
    EXPECT_EQ(readWith(in, 1, 0xFF), (Bytes{0x12}));
    EXPECT_EQ(readWith(in, 1, 0x08), (Bytes{0x34}));
}

TEST_F(HookFixture, RkOutputWritesWhatFollowsTheFirstSyncByte)
{
    tape->assignFile(base + "out.rk", "w");
    auto* out = hook<RkTapeOutHook>();
    // The two 55 bytes and the first E6 are leader and are not stored. The second E6 comes after
    // the sync and is data like the rest.
    for (uint8_t b : {0x55, 0x55, 0xE6, 0x12, 0xE6, 0x34}) {
        enter(0, b);
        ASSERT_TRUE(out->hookProc());
        EXPECT_TRUE(returned());
    }
    // Closing also ends the block: the next output has to bring a sync byte again before anything
    // is stored.
    tape->closeFile();
    EXPECT_EQ(TestHost::readFile(base + "out.rk"), std::string("\x12\xE6\x34"));

    ASSERT_TRUE(out->setProperty("outReg", EmuValuesList("A")));
    EXPECT_FALSE(out->setProperty("outReg", EmuValuesList("B")));
    for (uint8_t b : {0xE6, 0x99}) {
        enter(b, 0);
        ASSERT_TRUE(out->hookProc());
    }
    // The file was opened for writing anew, so it holds 99 alone and not the three bytes from
    // before.
    tape->closeFile();
    EXPECT_EQ(TestHost::readFile(base + "out.rk"), std::string("\x99"));
}

TEST_F(HookFixture, RkOutputLeaderKeepsTheFileOpenOverItsIdleTime)
{
    // A monitor that writes its leader slowly, byte by byte, 60 ms apart with a 100 ms
    // idle time: the file must not close before the sync byte and the data come.
    struct Ticker : ActiveDevice {
        void operate() override { m_curClock += 2000; } // 1 ms steps keep runs near their ends
    } ticker;
    // The caller waits in a loop meanwhile (JMP 1003), away from the hook.
    mem->data[0x1003] = 0xC3;
    // The jump goes to its own address, 0x1003, where the hook returns to.
    mem->data[0x1004] = 0x03;
    mem->data[0x1005] = 0x10;
    ASSERT_TRUE(tape->setProperty("timeout", EmuValuesList("100")));
    tape->assignFile(base + "slow.rk", "w");
    auto* out = hook<RkTapeOutHook>();
    // At 2 MHz this is 120000 clocks.
    uint64_t sixtyMs = uint64_t(emulation->getFrequency()) * 60 / 1000;
    // The four leader bytes alone take 240 ms, well over the 100 ms limit. The file survives only
    // if bytes that are not stored restart the idle time too.
    for (uint8_t b : {0x00, 0x00, 0x00, 0x00, 0xE6, 0x12, 0x34}) {
        enter(0, b);
        ASSERT_TRUE(out->hookProc());
        emulation->exec(sixtyMs);
        EXPECT_TRUE(tape->isOpen()) << int(b);
    }
    // Together with the 60 ms run after the last byte this makes 180 ms without output, past the
    // limit, so the file closes by itself.
    emulation->exec(2 * sixtyMs);
    EXPECT_FALSE(tape->isOpen());
    EXPECT_EQ(TestHost::readFile(base + "slow.rk"), std::string("\x12\x34"));
}

TEST_F(HookFixture, RkHooksStandAsideAfterResetForTheirSuspendTime)
{
    tape->assignFile(file("p.rk", {0x12}), "r");
    auto* in = hook<RkTapeInHook>();
    ASSERT_TRUE(in->setProperty("suspendAfterResetForMs", EmuValuesList("10")));
    // A refused value leaves the earlier one in force, as the next line checks.
    EXPECT_FALSE(in->setProperty("suspendAfterResetForMs", EmuValuesList()));
    EXPECT_EQ(in->getPropertyStringValue("suspendAfterResetForMs"), "10");
    // The suspend time counts from the reset, so it has to come after the property is set.
    in->reset();
    enter(0x08);
    EXPECT_FALSE(in->hookProc());
    // 2000000 / 100 is 20000 clocks; the one added takes the time just past the limit.
    emulation->exec(2000000 / 100 + 1); // 10 ms at 2 MHz
    EXPECT_TRUE(in->hookProc());
}

TEST_F(HookFixture, HooksDeclineWhenDisabledCancelledMismatchedOrWhileARecordingPlays)
{
    tape->assignFile(file("p.rk", {0x12, 0x34}), "r");
    auto* in = hook<RkTapeInHook>();
    enter(0x08);
    in->setEnabled(false);
    EXPECT_FALSE(in->hookProc());
    in->setEnabled(true);

    // The hook acts only if the byte in memory at its address fits the signature: 21 there makes
    // it decline, C3 lets it work. This keeps it from replacing a routine of some other ROM.
    in->setSignature("C3");
    mem->data[0xF806] = 0x21;
    EXPECT_FALSE(in->hookProc());
    mem->data[0xF806] = 0xC3;
    EXPECT_TRUE(in->hookProc());

    // The recording is a CSW file of a header and a single pulse, just enough for the reader to
    // have something to play.
    auto* reader = new WavReader;
    emulation->attachWavReader(reader);
    Bytes csw = {'C', 'o', 'm', 'p', 'r', 'e', 's', 's', 'e', 'd', ' ', 'S', 'q', 'u', 'a', 'r',
                 'e', ' ', 'W', 'a', 'v', 'e', 0x1A, 1, 1, 0x44, 0xAC, 1, 0, 0, 0, 0, 200};
    ASSERT_TRUE(reader->loadFile(file("t.csw", csw), nullptr));
    enter(0x08);
    // The file still has 34 to give, and the hook worked a moment ago, so the loaded recording is
    // what makes it decline.
    EXPECT_FALSE(in->hookProc());
    // The RK output hook and the output header hooks work on.
    tape->closeFile();
    // The redirector now points at an output file, which has to be assigned after the input file
    // is closed.
    tape->assignFile(base + "o.rk", "w");
    auto* out = hook<RkTapeOutHook>();
    EXPECT_TRUE(out->hookProc());
    auto* msxOut = hook<MsxTapeOutHook>();
    EXPECT_FALSE(msxOut->hookProc());

    // A cancelled dialog: every hook stands aside until the redirector is closed.
    tape->closeFile();
    tape->assignFile("", "r");
    enter(0x08);
    auto* rfs = hook<RfsTapeInHeaderHook>();
    reader->chooseAndLoadFile(); // stops the recording
    // The recording is stopped first, as it would make input hooks decline on its own and hide the
    // effect of the cancellation.
    EXPECT_FALSE(rfs->hookProc());
    EXPECT_TRUE(tape->isCancelled());
    // This hook is enabled, its signature still fits and nothing plays, so the cancelled state
    // left by the other hook's call is the only reason remaining.
    EXPECT_FALSE(in->hookProc());
}

TEST_F(HookFixture, MsxCasOutputPadsToTheHeaderBoundary)
{
    tape->assignFile(base + "o.cas", "w");
    auto* header = hook<MsxTapeOutHeaderHook>();
    auto* out = hook<MsxTapeOutHook>(0xF809);
    enter(0);
    // The data hook does not open the file for output; that is the header hook's work, so it
    // declines until then.
    EXPECT_FALSE(out->hookProc()); // no file open yet
    ASSERT_TRUE(header->hookProc());
    EXPECT_TRUE(returned());
    // Eight header bytes and these five bring the file to position 13.
    for (int i = 0; i < 5; i++) {
        enter(uint8_t(0x40 + i));
        ASSERT_TRUE(out->hookProc());
    }
    // Headers begin at multiples of eight, so three zeros are written first and the second header
    // starts at 16.
    ASSERT_TRUE(header->hookProc()); // at position 13
    ASSERT_TRUE(out->setProperty("leaveAddr", EmuValuesList("0x1234")));
    ASSERT_TRUE(out->setProperty("outReg", EmuValuesList("C")));
    // A is 0 and C is 99, so the byte in the file tells which register was used.
    enter(0, 0x99);
    ASSERT_TRUE(out->hookProc());
    // With leaveAddr set the hook goes to that address instead of returning to the caller.
    EXPECT_EQ(cpu->getPC(), 0x1234);
    tape->closeFile();
    Bytes expected = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74, 0x40, 0x41, 0x42, 0x43, 0x44, 0, 0, 0,
                      0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74, 0x99};
    EXPECT_EQ(TestHost::readFile(base + "o.cas"), std::string(expected.begin(), expected.end()));
}

TEST_F(HookFixture, MsxCasInputFindsHeadersAndReportsTheEndInTheCarry)
{
    // The first block is D3 D3 and six zeros of padding; the second header starts at 16 and has
    // one data byte after it.
    Bytes cas = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74, 0xD3, 0xD3, 0, 0, 0, 0, 0, 0,
                 0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74, 0x55};
    tape->assignFile(file("a.cas", cas), "r");
    auto* header = hook<MsxTapeInHeaderHook>(0xF800);
    auto* in = hook<MsxTapeInHook>();
    enter(0);
    ASSERT_TRUE(header->hookProc());
    EXPECT_FALSE(carry());
    EXPECT_EQ(readWith(in, 2, 0), (Bytes{0xD3, 0xD3}));
    enter(0);
    // Only two bytes of the first block were read, so the header hook has to pass over the padding
    // to find the second header.
    ASSERT_TRUE(header->hookProc());
    enter(0);
    ASSERT_TRUE(in->hookProc());
    EXPECT_EQ(a(), 0x55);
    EXPECT_FALSE(carry());
    // The last byte closed the file: the next read reports no data and opens the tape again.
    EXPECT_FALSE(tape->isOpen());
    // No header call comes in between: the data hook reopens the tape for input by itself, but
    // sets the carry because it has no byte to return.
    enter(0);
    ASSERT_TRUE(in->hookProc());
    EXPECT_TRUE(carry());
    EXPECT_TRUE(tape->isOpen());
}

TEST_F(HookFixture, MsxInputSkipsHeadersInsideDataWhenAsked)
{
    // The header sits at position 1, away from the multiples of eight, and is to be skipped there
    // as well: the byte after 11 is 22.
    Bytes cas = {0x11, 0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74, 0x22};
    tape->assignFile(file("b.cas", cas), "r");
    auto* in = hook<MsxTapeInHook>();
    ASSERT_TRUE(in->setProperty("ignoreHeaders", EmuValuesList("yes")));
    EXPECT_FALSE(in->setProperty("apogeyFix", EmuValuesList("maybe")));
    EXPECT_EQ(readWith(in, 2, 0), (Bytes{0x11, 0x22}));
}

TEST_F(HookFixture, LvovFileWrittenAndReadBackThroughTheMsxHooks)
{
    tape->assignFile(base + "game.lvt", "w");
    auto* outHeader = hook<MsxTapeOutHeaderHook>(0xF800);
    auto* out = hook<MsxTapeOutHook>(0xF803);
    enter(1);
    ASSERT_TRUE(outHeader->hookProc());
    // A program sends the type byte ten times, but the file stores it once. These 17 bytes become
    // the LVOV/2.0/ signature, one D0 and the seven bytes after it.
    Bytes body(10, 0xD0);
    for (uint8_t b : Bytes{'N', 'A', 'M', 'E', 1, 2, 3})
        body.push_back(b);
    for (uint8_t b : body) {
        enter(b);
        ASSERT_TRUE(out->hookProc());
    }
    tape->closeFile();
    EXPECT_EQ(TestHost::readFile(base + "game.lvt"), std::string("LVOV/2.0/\xD0NAME\x01\x02\x03"));

    tape->assignFile(base + "game.lvt", "r");
    auto* inHeader = hook<MsxTapeInHeaderHook>(0xF809);
    auto* in = hook<MsxTapeInHook>(0xF80C);
    enter(0);
    ASSERT_TRUE(inHeader->hookProc());
    EXPECT_FALSE(carry());
    // Reading has to undo the shortening: the single D0 comes back ten times, so the program gets
    // what it wrote.
    EXPECT_EQ(readWith(in, int(body.size()), 0), body);
}

TEST_F(HookFixture, LvovSecondFileOfASetGetsItsOwnHeader)
{
    tape->assignFile(base + "two.lvt", "w");
    auto* outHeader = hook<MsxTapeOutHeaderHook>(0xF800);
    auto* out = hook<MsxTapeOutHook>(0xF803);
    // The header call of the second round comes while the first file is still open, and starts a
    // new file instead of adding to it. The type and data bytes differ by one between the rounds,
    // so mixed-up contents would show.
    for (int file = 0; file < 2; file++) {
        enter(1);
        ASSERT_TRUE(outHeader->hookProc());
        for (int i = 0; i < 11; i++) {
            enter(uint8_t(i < 10 ? 0xD0 + file : 0x40 + file));
            ASSERT_TRUE(out->hookProc());
        }
    }
    tape->closeFile();
    EXPECT_EQ(TestHost::readFile(base + "two.lvt"), std::string("LVOV/2.0/\xD0\x40"));
    // The second file takes the name of the first with the last letter of its extension replaced
    // by 0.
    EXPECT_EQ(TestHost::readFile(base + "two.lv0"), std::string("LVOV/2.0/\xD1\x41"));
}

TEST_F(HookFixture, RfsHooks)
{
    tape->assignFile(file("r.rfs", {0x21, 0x22}), "r");
    auto* inHeader = hook<RfsTapeInHeaderHook>(0xF800);
    auto* in = hook<RfsTapeInHook>();
    // The carry is set on entry, so finding it clear shows that the hook cleared it.
    enter(0, 0, 0x03);
    // Unlike the MSX input hook, this one accepts the call without an open file and does not
    // report the lack of data in the carry.
    ASSERT_TRUE(in->hookProc()); // no file open: A = 0
    EXPECT_EQ(a(), 0);
    EXPECT_FALSE(carry());
    enter(0, 0, 0x03);
    ASSERT_TRUE(inHeader->hookProc());
    EXPECT_FALSE(carry());
    // The third read is past the end of the two-byte file and gives 0.
    EXPECT_EQ(readWith(in, 3, 0), (Bytes{0x21, 0x22, 0x00}));

    tape->assignFile(base + "o.rfs", "w");
    auto* outHeader = hook<RfsTapeOutHeaderHook>(0xF809);
    auto* out = hook<RfsTapeOutHook>(0xF80C);
    // One enter() serves the three calls below: the byte that reaches the file is still the 31 put
    // in C here.
    enter(0, 0x31);
    EXPECT_FALSE(out->hookProc());
    ASSERT_TRUE(outHeader->hookProc());
    ASSERT_TRUE(out->hookProc());
    tape->closeFile();
    EXPECT_EQ(TestHost::readFile(base + "o.rfs"), std::string("\x31"));
}

TEST_F(HookFixture, RealCasFileReadsBlockByBlockAsTheTapeParserFindsThem)
{
    OVRIX_REQUIRE_TESTDATA(cas, "pk8000/ERIC.cas");
    std::string bytes = TestHost::readFile(cas);
    // The parser gives the block positions independently of the hooks. It works on the memory of
    // bytes, which therefore has to stay unchanged while the loop runs.
    TapeFileParser parser(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
    ASSERT_EQ(parser.getFormat(), TapeFileParser::MsxCas);
    tape->assignFile(cas, "r");
    auto* header = hook<MsxTapeInHeaderHook>(0xF800);
    auto* in = hook<MsxTapeInHook>();
    int start = 0, length = 0, blocks = 0;
    while (parser.getNextBlock(start, length)) {
        SCOPED_TRACE(blocks);
        enter(0);
        ASSERT_TRUE(header->hookProc());
        EXPECT_FALSE(carry());
        // Reads exactly the block's length, so the next header call starts at the padding or the
        // header that follows.
        Bytes got = readWith(in, length, 0);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole blocks of the file.
        EXPECT_TRUE(got == Bytes(bytes.begin() + start, bytes.begin() + start + length));
        blocks++;
    }
    // Without this a parser that found nothing would let the test pass with the loop never
    // entered.
    EXPECT_GE(blocks, 2);
    EXPECT_FALSE(tape->isOpen()); // the last byte of the file closed it
}

TEST_F(HookFixture, RealLvtFileDeliversItsTypeByteTenTimes)
{
    OVRIX_REQUIRE_TESTDATA(lvt, "lviv/bstect.lvt");
    std::string bytes = TestHost::readFile(lvt);
    ASSERT_EQ(bytes.substr(0, 9), "LVOV/2.0/");
    tape->assignFile(lvt, "r");
    auto* header = hook<MsxTapeInHeaderHook>(0xF800);
    auto* in = hook<MsxTapeInHook>();
    enter(0);
    ASSERT_TRUE(header->hookProc());
    EXPECT_FALSE(carry());
    Bytes got = readWith(in, int(bytes.size()), 0); // nine header bytes fewer, nine repetitions more
    // The type byte is at position 9, right after the nine characters of the signature. It is
    // expected ten times, followed by the file from position 10 on.
    Bytes expected(10, uint8_t(bytes[9]));
    expected.insert(expected.end(), bytes.begin() + 10, bytes.end());
    EXPECT_TRUE(got == expected);
    // The file closes with its last byte, so this also shows that the number of bytes asked for
    // was exact.
    EXPECT_FALSE(tape->isOpen());
}
