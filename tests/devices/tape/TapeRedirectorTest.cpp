// Tape redirector: opening on demand, the byte layouts of raw, TAP, TZX/TSX and LVT files,
// sequence searches, the hand-over of recordings and the idle close.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devices/tape/CloseFileHook.h"
#include "core/FileLoader.h"
#include "devices/tape/TapeFileParser.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "host/test/TestHost.h"
#include "host/test/TestPlatformHost.h"
#include "tests/support/EmulationFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Gives each test a temporary folder and one redirector named "tape", the name by which the hook
// test passes it to CloseFileHook. File names are put straight after base, with no separator
// added.
struct TapeFixture : EmulationFixture {
    std::string base;
    TapeRedirector* tape = nullptr;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        base = TestHost::useTempBasePath();
        tape = new TapeRedirector;
        tape->setName("tape");
    }
    std::string file(const std::string& name, const Bytes& bytes) { return TestHost::writeFile(base + name, bytes); }
    // Writes the file and assigns it without opening it; the first read does that. A second call
    // in the same test moves the same redirector on to another file.
    void use(const std::string& name, const Bytes& bytes, const std::string& mode = "r")
    {
        tape->assignFile(file(name, bytes), mode);
    }
};

// Ten bytes: the signature "ZXTape!", the end marker 0x1A and version 1.20. Blocks are appended
// directly behind it.
Bytes tzxHeader()
{
    return {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
}

// Keeps the scheduler busy in steps of a fixed number of master ticks.
struct Ticker : ActiveDevice {
    explicit Ticker(uint64_t step) : m_step(step) {}
    // Each call moves this device's own clock on by one step, so the step must be above 0 for time
    // to pass.
    void operate() override { m_curClock += m_step; }
    uint64_t m_step;
};

// The two arguments must be different vectors, because inserting a vector's own range into itself
// is not allowed.
void append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

TEST_F(TapeFixture, RawFileEndsWithItsLastByteAndOpensAgainOnTheNextRead)
{
    use("prog.rk", {1, 2, 3});
    // Assigning a file does not open it, so there is no current file before the first read.
    EXPECT_EQ(tape->getPropertyStringValue("currentFile"), "");
    EXPECT_EQ(tape->readByte(), 1);
    EXPECT_EQ(tape->getPropertyStringValue("currentFile"), base + "prog.rk");
    EXPECT_EQ(tape->readByte(), 2);
    EXPECT_EQ(tape->readByte(), 3);
    // The file closes together with the delivery of byte 3, not at a further read that finds
    // nothing.
    EXPECT_FALSE(tape->isOpen());
    EXPECT_EQ(tape->getPropertyStringValue("currentFile"), "");
    EXPECT_EQ(tape->readByte(), 1); // the same fixed file again
}

TEST_F(TapeFixture, TapBlocksDeliverTheirDataPassOverEmptyBlocksAndEndCleanly)
{
    // Each block is a two-byte length, low byte first, and its data: 3 gives A1 A2 A3, two lengths
    // of 0 give nothing, and 2 gives B1 B2. Length bytes must not reach the reader.
    use("game.tap", {3, 0, 0xA1, 0xA2, 0xA3, 0, 0, 0, 0, 2, 0, 0xB1, 0xB2});
    Bytes got;
    for (int i = 0; i < 5; i++)
        got.push_back(uint8_t(tape->readByte()));
    EXPECT_EQ(got, (Bytes{0xA1, 0xA2, 0xA3, 0xB1, 0xB2}));
    EXPECT_FALSE(tape->isOpen()); // the last byte of the file closed it
    // The next read starts the tape again from its first block, never past the end.
    EXPECT_EQ(tape->readByte(), 0xA1);
}

TEST_F(TapeFixture, TapEndAfterLastBlockDeliversNothingMore)
{
    // Two blocks; the walk after the second finds the end of the file.
    use("two.tap", {1, 0, 0x11, 1, 0, 0x22, 0, 0});
    EXPECT_EQ(tape->readByte(), 0x11);
    EXPECT_EQ(tape->readByte(), 0x22);
    // The two bytes of the empty block are still unread, so delivering 0x22 has not reached the
    // end of the file.
    EXPECT_TRUE(tape->isOpen());
    // Only a zero-length block is left: no data, the file closes, nothing is delivered.
    EXPECT_EQ(tape->readByte(), 0);
    EXPECT_FALSE(tape->isOpen());
    // A cancelled redirector would answer later reads with 0 without opening anything; the plain
    // end of a tape must not leave it in that state.
    EXPECT_FALSE(tape->isCancelled());
}

TEST_F(TapeFixture, TapStrayByteAndCutShortBlock)
{
    // After the one-byte block a single byte 0x05 is left, too little for a two-byte length.
    use("stray.tap", {1, 0, 0x11, 0x05});
    EXPECT_EQ(tape->readByte(), 0x11);
    EXPECT_TRUE(tape->isOpen());
    EXPECT_EQ(tape->readByte(), 0); // the stray byte is no block
    EXPECT_FALSE(tape->isOpen());

    // The length promises five bytes but the file holds two. Both are delivered, and the second
    // closes the file because it is the last byte there is.
    use("short.tap", {5, 0, 0x31, 0x32});
    EXPECT_EQ(tape->readByte(), 0x31);
    EXPECT_EQ(tape->readByte(), 0x32);
    EXPECT_FALSE(tape->isOpen());
}

TEST_F(TapeFixture, TapAdvanceSkipsTheRestOfABlock)
{
    use("skip.tap", {3, 0, 1, 2, 3, 2, 0, 4, 5});
    EXPECT_EQ(tape->readByte(), 1);
    // One of three bytes has been read, so 2 and 3 are skipped. The result is the length of the
    // block now reached, here 2, and the next read gives its first byte.
    EXPECT_EQ(tape->advanceToNextBlock(), 2u);
    EXPECT_EQ(tape->readByte(), 4);
    EXPECT_EQ(tape->readByte(), 5);
    EXPECT_FALSE(tape->isOpen());
    // With the file closed there is no next block, which is reported as length 0.
    EXPECT_EQ(tape->advanceToNextBlock(), 0u);
}

TEST_F(TapeFixture, TzxWalkPassesOverInfoBlocksAndReadsDataBlocks)
{
    Bytes tzx = tzxHeader();
    // One length byte (3) and the text.
    append(tzx, {0x30, 3, 'a', 'b', 'c'});                       // text description
    // Here the length takes two bytes, low byte first: 2, then two bytes of content.
    append(tzx, {0x32, 2, 0, 9, 9});                             // archive info
    Bytes custom = {0x35};
    // The block id and a 16-byte name make 17 bytes. The four-byte length that follows is 1, for
    // the single content byte 7.
    custom.resize(17, 'x');
    append(custom, {1, 0, 0, 0, 7});
    append(tzx, custom);                                         // custom info
    // A two-byte pause (0x03E8 = 1000) comes before the two-byte data length, so the data starts
    // five bytes after the block's first byte.
    append(tzx, {0x10, 0xE8, 0x03, 2, 0, 0xC1, 0xC2});           // standard speed data
    append(tzx, {0x10, 0, 0, 0, 0});                             // empty: passed over
    // The four-byte length of a 0x4B block also counts its 12 parameter bytes, so 12 means no data
    // at all and the 14 used below means two data bytes.
    Bytes tsxEmpty = {0x4B, 12, 0, 0, 0};
    tsxEmpty.resize(tsxEmpty.size() + 12, 0);
    append(tzx, tsxEmpty);                                       // TSX, no data
    Bytes tsx = {0x4B, 14, 0, 0, 0};
    tsx.resize(tsx.size() + 12, 0);
    append(tsx, {0xD1, 0xD2});
    append(tzx, tsx);                                            // TSX with two bytes
    // Glue is a file header inside the tape, with its first letter as the block id. It is ten
    // bytes long like the header itself, and the walk goes on behind it.
    append(tzx, {0x5A, 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}); // glue
    append(tzx, {0x10, 0, 0, 1, 0, 0xE1});
    use("game.tzx", tzx);
    EXPECT_TRUE(tape->getPropertyStringValue("currentFile").empty());
    Bytes got;
    for (int i = 0; i < 5; i++)
        got.push_back(uint8_t(tape->readByte()));
    // The five bytes come from three different blocks; the reader sees no gap between them.
    EXPECT_EQ(got, (Bytes{0xC1, 0xC2, 0xD1, 0xD2, 0xE1}));
    EXPECT_FALSE(tape->isOpen());
}

TEST_F(TapeFixture, TzxBlocksThatEndTheTape)
{
    // Each row follows a one-byte data block. A data block cut short gives none of its bytes here,
    // unlike one in a TAP file. Jumps are signed and relative: 0xFFFD is -3, which from the second
    // block leads to before the first, and 5 leads past the last.
    struct Case {
        const char* what;
        Bytes blocks;
    } cases[] = {
        {"turbo data cut short", {0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0x55}},
        {"unknown block cut inside its length", {0x7E, 1, 0}},
        {"unknown block longer than the tape", {0x7E, 9, 0, 0, 0, 1}},
        {"jump of no blocks", {0x23, 0, 0}},
        {"jump before the first block", {0x23, 0xFD, 0xFF}},
        {"jump past the end of the tape", {0x23, 5, 0}},
        {"data cut short", {0x10, 0, 0, 9, 0, 1, 2}},
        {"TSX length below 12", {0x4B, 5, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"glue without XTape!", {0x5A, 'Y', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}},
        {"text description longer than the tape", {0x30, 9, 'a'}},
        {"archive info cut inside its length", {0x32, 5}},
        {"custom info cut inside its name", {0x35, 'x', 'x'}},
        {"custom info longer than the tape", {0x35, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x',
                                              'x', 'x', 'x', 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes tzx = tzxHeader();
        append(tzx, {0x10, 0, 0, 1, 0, 0x77});
        append(tzx, c.blocks);
        // The extension .tsx takes the same block walk as .tzx.
        use("end.tsx", tzx);
        EXPECT_EQ(tape->readByte(), 0x77);
        // The row's block is still unread, so the file stays open after 0x77. The next read walks
        // into that block, finds no data to deliver, closes the file and returns 0.
        EXPECT_TRUE(tape->isOpen());
        EXPECT_EQ(tape->readByte(), 0);
        EXPECT_FALSE(tape->isOpen());
        EXPECT_FALSE(tape->isCancelled());
    }
}

// Each row's blocks stand between a first data block (0x11) and a last one (0x22); the
// redirector's walk and the parser of images in memory find the same data.
TEST_F(TapeFixture, TzxFramingAndSignalBlocksBetweenDataBlocks)
{
    // A four-byte length of 10 and ten bytes of content, which must not turn up as data.
    Bytes gap18 = {0x18, 10, 0, 0, 0};
    gap18.resize(gap18.size() + 10, 0x5A);
    // The id and 15 parameter bytes, then a three-byte length (2) and the data.
    Bytes turbo = {0x11};
    turbo.resize(1 + 15, 0x01);
    append(turbo, {2, 0, 0, 0x31, 0x32});
    // Seven parameter bytes come before the three-byte length here, so the one data byte is the
    // twelfth byte of the block.
    Bytes pureData = {0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x41};
    // Five parameter bytes, a three-byte length of 3 and three bytes of samples. They are a
    // signal, not tape data, so the row expects none of them.
    Bytes direct = {0x15, 0x4F, 0, 0, 0, 8, 3, 0, 0, 0xAA, 0x55, 0xAA};
    Bytes custom = {0x35};
    custom.resize(17, 'x');
    append(custom, {2, 0, 0, 0, 1, 2});
    // A loop repeats the data inside it: a count of 3 around the block with 0x66 gives that byte
    // three times. A jump counts from its own block, so 2 passes over the block with 0x99 and
    // lands on the text block.
    struct Case {
        const char* what;
        Bytes blocks;
        Bytes data; // between the first block's 0x11 and the last one's 0x22
    } cases[] = {
        {"pause, then a group around the data", {0x20, 0xE8, 0x03, 0x21, 4, 'g', 'a', 'm', 'e', 0x10, 0, 0, 1, 0, 0x55, 0x22},
         {0x55}},
        {"stop the tape (pause 0) and stop if 48K", {0x20, 0, 0, 0x2A, 0, 0, 0, 0}, {}},
        {"turbo data", turbo, {0x31, 0x32}},
        {"pure data", pureData, {0x41}},
        {"pure tone, pulse sequence, direct and CSW recordings", {}, {}},
        {"loop of three around a data block", {0x24, 3, 0, 0x12, 0x78, 8, 0x1F, 0, 0x10, 0, 0, 1, 0, 0x66, 0x25},
         {0x66, 0x66, 0x66}},
        {"loop of signal blocks only", {0x24, 0xFF, 0xFF, 0x13, 2, 1, 0, 2, 0, 0x25}, {}},
        {"jump over the next block", {0x23, 2, 0, 0x10, 0, 0, 1, 0, 0x99, 0x30, 1, 'a'}, {}},
        {"info blocks: message, hardware, select, emulation, custom, snapshot",
         {0x31, 5, 2, 'h', 'i', 0x33, 1, 0, 0, 1, 0x28, 3, 0, 1, 0, 0, 0x34, 0, 0, 0, 0, 0, 0, 0, 0,
          0x40, 0, 1, 0, 0, 0xEE},
         {}},
        {"call sequence, return, set signal level", {0x26, 1, 0, 1, 0, 0x27, 0x2B, 1, 0, 0, 0, 1}, {}},
        {"a block of a later version, passed over by its length", {0x7E, 3, 0, 0, 0, 1, 2, 3}, {}},
    };
    // Rows 4 and 8 are completed here from the vectors built above. The indexes follow the order
    // of the table, so a row inserted before them means changing these numbers.
    cases[4].blocks = {0x12, 0x78, 8, 0x1F, 0x0F, 0x13, 2, 1, 0, 2, 0};
    append(cases[4].blocks, direct);
    append(cases[4].blocks, gap18);
    append(cases[4].blocks, {0x19, 4, 0, 0, 0, 1, 2, 3, 4});
    append(cases[8].blocks, custom);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes tzx = tzxHeader();
        append(tzx, {0x10, 0, 0, 1, 0, 0x11});
        append(tzx, c.blocks);
        // The text block keeps the file open after 0x22, so the end of the tape has to be found by
        // one more walk.
        append(tzx, {0x10, 0, 0, 1, 0, 0x22, 0x30, 1, 'z'});
        Bytes expected = {0x11};
        append(expected, c.data);
        expected.push_back(0x22);

        use("blocks.tzx", tzx);
        Bytes got;
        // The file must be closed before the first read and open before each later one. If it
        // closes too early the loop stops, and got stays short; otherwise the next read would open
        // the file again and deliver 0x11 from the start.
        for (size_t i = 0; i < expected.size() && tape->isOpen() == (i != 0); i++)
            got.push_back(uint8_t(tape->readByte()));
        EXPECT_EQ(got, expected);
        // Only the text block is left: the tape has ended.
        EXPECT_EQ(tape->readByte(), 0);
        EXPECT_FALSE(tape->isOpen());

        // The parser reports each data block as an offset into the whole image and a length. A
        // block inside a loop has to come out once for each turn to match the bytes read above.
        TapeFileParser parser(tzx.data(), int(tzx.size()));
        Bytes parsed;
        int start = 0, length = 0;
        while (parser.getNextBlock(start, length))
            parsed.insert(parsed.end(), tzx.begin() + start, tzx.begin() + start + length);
        EXPECT_EQ(parsed, expected);
    }
}

TEST_F(TapeFixture, LvtSetReadsThroughItsFilesAndStopsAtAMissingOne)
{
    // This file is not assigned anywhere; the redirector has to derive its name from prog.lvt when
    // that one ends.
    file("prog.lv0", {4, 5});
    use("prog.lvt", {1, 2, 3});
    Bytes got;
    for (int i = 0; i < 5; i++)
        got.push_back(uint8_t(tape->readByte()));
    EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5}));
    // prog.lv1 is missing: closed, and not cancelled, so the next read opens a file again.
    EXPECT_FALSE(tape->isOpen());
    EXPECT_FALSE(tape->isCancelled());
    // Reading starts over with the assigned prog.lvt, not with the last file of the set that was
    // found.
    EXPECT_EQ(tape->readByte(), 1);
}

TEST_F(TapeFixture, ExtensionsInMixedCaseAreRaw)
{
    // Taken as raw, the file delivers its length bytes too, so the first read gives 3. As a TAP
    // file it would give 9.
    use("game.Tap", {3, 0, 9});
    EXPECT_EQ(tape->readByte(), 3);
    EXPECT_FALSE(tape->isTap());
    // Two bytes are still unread, so the file has to be closed by hand before the next one is
    // assigned.
    tape->closeFile();
    use("game.TAP", {1, 0, 9});
    EXPECT_EQ(tape->readByte(), 9);
    EXPECT_TRUE(tape->isTap());
}

TEST_F(TapeFixture, ReadByteSkipSeqSkipsAWholeHeaderOnly)
{
    const uint8_t header[8] = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};
    use("a.cas", {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74, 0x42, 0x43});
    // The whole header matches and is dropped; the result is the first byte behind it.
    EXPECT_EQ(tape->readByteSkipSeq(header, 8), 0x42);
    EXPECT_EQ(tape->readByte(), 0x43);

    // Just the eighth byte differs, so seven bytes have matched before the mismatch shows. All of
    // them must still be delivered, starting with 0x1F.
    use("b.cas", {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x00, 0x42});
    EXPECT_EQ(tape->readByteSkipSeq(header, 8), 0x1F);
    EXPECT_EQ(tape->readByte(), 0xA6); // continues with the second byte
}

TEST_F(TapeFixture, WaitForSequenceAnswersTrueWhenTheSequenceIsMissing)
{
    const uint8_t seq[2] = {0xE6, 0x01};
    // The first 0xE6 is followed by 0x02, so the search must go on after a partial match and stop
    // behind the second 0xE6.
    use("found.rk", {0, 0xE6, 0x02, 0xE6, 0x01, 0x55, 0x56});
    EXPECT_FALSE(tape->waitForSequence(seq, 2));
    EXPECT_EQ(tape->readByte(), 0x55);

    use("missing.rk", {0, 0xE6, 0x02, 0x55});
    // The return value tells of failure: true means that the search reached the end of the file,
    // which also closed it.
    EXPECT_TRUE(tape->waitForSequence(seq, 2));
    EXPECT_FALSE(tape->isOpen());
}

TEST_F(TapeFixture, SkipSeqClosesTheFileAtAMismatch)
{
    const uint8_t seq[3] = {'L', 'V', 'O'};
    // The third byte is X instead of O, and the file is closed although two bytes are left.
    use("x.lvt", {'L', 'V', 'X', 1, 2});
    tape->skipSeq(seq, 3);
    EXPECT_FALSE(tape->isOpen());
}

TEST_F(TapeFixture, CancelledDialogStandsAsideUntilClosed)
{
    // Without an assigned file the redirector asks for one through the dialog at the first read.
    tape->setProperty("mode", EmuValuesList("r"));
    EXPECT_EQ(tape->readByte(), 0); // the dialog answers "" (cancel)
    // An assertion, because the next lines index the first request and need it to exist.
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 1u);
    EXPECT_EQ(TestHost::fileDialogRequests()[0].title, "Open tape file");
    EXPECT_EQ(TestHost::fileDialogRequests()[0].filter,
              "All Files (*.*)|*|Wav Files (*.wav)|*.wav;*.WAV|CSW Files (*.csw)|*.csw;*.CSW");
    EXPECT_TRUE(tape->isCancelled());
    EXPECT_EQ(tape->readByte(), 0);
    EXPECT_EQ(TestHost::fileDialogRequests().size(), 1u); // no second dialog
    // Resetting ends the cancelled state, so the following read may ask again. The answer has to
    // be queued before that read, or the dialog would be cancelled once more.
    tape->reset();
    EXPECT_FALSE(tape->isCancelled());
    TestHost::pushFileDialogAnswer(file("chosen.rk", {0x99}));
    EXPECT_EQ(tape->readByte(), 0x99);
}

TEST_F(TapeFixture, WriteModeAsksWithTheSaveTitleAndWritesTheBytes)
{
    tape->setProperty("mode", EmuValuesList("w"));
    TestHost::pushFileDialogAnswer(base + "out.rk");
    tape->writeByte(0x12);
    tape->writeByte(0x34);
    // Two bytes were written with a single request: the file stays open from one write to the
    // next.
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 1u);
    EXPECT_EQ(TestHost::fileDialogRequests()[0].title, "Save tape file");
    EXPECT_TRUE(TestHost::fileDialogRequests()[0].write);
    // The file is closed before it is read back, so that both bytes have reached it.
    tape->closeFile();
    EXPECT_EQ(TestHost::readFile(base + "out.rk"), std::string("\x12\x34"));
}

TEST_F(TapeFixture, RecordingIsHandedToTheWavReader)
{
    auto* reader = new WavReader;
    reader->setName("wavReader");
    emulation->attachWavReader(reader);
    // A CSW file with one pulse of 3 samples.
    Bytes csw = {'C', 'o', 'm', 'p', 'r', 'e', 's', 's', 'e', 'd', ' ', 'S', 'q', 'u', 'a', 'r',
                 'e', ' ', 'W', 'a', 'v', 'e', 0x1A, 1, 1, 0x44, 0xAC, 1, 0, 0, 0, 0, 3};
    // The bytes are a 32-byte header, with 0x44 0xAC for 44100 samples a second, and one pulse
    // byte.
    use("tape.csw", csw);
    // A recording has no bytes to deliver. The redirector hands the file over, returns 0 and stays
    // cancelled, so that later reads do not open the file while its signal plays.
    EXPECT_EQ(tape->readByte(), 0);
    EXPECT_TRUE(tape->isCancelled());
    EXPECT_FALSE(tape->isOpen());
    EXPECT_EQ(tape->getPropertyStringValue("currentFile"), "");
    EXPECT_TRUE(reader->isPlaying());
    EXPECT_EQ(reader->getTapeRedirector(), tape);

    // The redirector goes with its machine: the playback stops and forgets it.
    delete tape;
    tape = nullptr;
    EXPECT_FALSE(reader->isPlaying());
    EXPECT_EQ(reader->getTapeRedirector(), nullptr);
    // One emulated second, far longer than the three samples. A reader that still held the deleted
    // redirector would use it at the end of the recording.
    emulation->exec(16000000);
    EXPECT_FALSE(reader->getCurValue());
}

TEST_F(TapeFixture, IdleTimeoutClosesTheFile)
{
    Ticker ticker(16000); // 1 ms steps, so that runs end near their targets
    tape->setProperty("timeout", EmuValuesList("100"));
    use("idle.rk", {1, 2, 3});
    EXPECT_EQ(tape->readByte(), 1);
    emulation->exec(16000 * 60);
    EXPECT_TRUE(tape->isOpen());
    EXPECT_EQ(tape->readByte(), 2); // restarts the timer
    // 150 ms after the first read but 90 ms after the second, so the file is open only if the
    // second read restarted the 100 ms.
    emulation->exec(16000 * 90);
    EXPECT_TRUE(tape->isOpen());
    // Now 110 ms have passed since the last read, more than the timeout.
    emulation->exec(16000 * 20);
    EXPECT_FALSE(tape->isOpen());
}

TEST_F(TapeFixture, CloseFileHookClosesEveryRedirectorItKnows)
{
    auto* second = new TapeRedirector;
    second->setName("tape2");
    // Both files hold two bytes, because a one-byte file would be closed by the read that opens it
    // and the hook would have nothing to do.
    use("a.rk", {1, 2});
    second->assignFile(file("b.rk", {3, 4}), "r");
    tape->readByte();
    second->readByte();
    auto* hook = new CloseFileHook(0xF800);
    ASSERT_TRUE(hook->setProperty("addTapeRedirector", EmuValuesList("tape")));
    ASSERT_TRUE(hook->setProperty("addTapeRedirector", EmuValuesList("tape2")));
    hook->setEnabled(false);
    // A disabled hook leaves the files alone.
    EXPECT_FALSE(hook->hookProc());
    EXPECT_TRUE(tape->isOpen());
    hook->setEnabled(true);
    EXPECT_FALSE(hook->hookProc()); // the instruction still runs
    EXPECT_FALSE(tape->isOpen());
    EXPECT_FALSE(second->isOpen());
}

TEST_F(TapeFixture, ElapsedTimerFiresOnceAfterItsTimeWhateverTheSpeed)
{
    // Notes the emulated clock at each firing, so the tests can check both the moment and the
    // number of firings.
    struct Counter : ElapsedTimer {
        std::vector<uint64_t> firedAt;
        void onElapse() override { firedAt.push_back(g_emulation->getCurClock()); }
    };
    emulation->setFrequency(2000000);
    Ticker ticker(1000);
    auto* timer = new Counter;
    // At 2 MHz, 1000 ms are 2000000 ticks. The speed-up by 8 must not change that number, as the
    // timer counts emulated time.
    emulation->setTemporarySpeedUpFactor(8);
    uint64_t start = emulation->getCurClock();
    timer->start(1000);
    // Five emulated seconds, enough for a timer that restarted itself to fire several times.
    emulation->exec(10000000);
    ASSERT_EQ(timer->firedAt.size(), 1u); // once per start
    EXPECT_EQ(timer->firedAt[0], start + 2000000);
    start = emulation->getCurClock();
    // A time of 0 fires at the clock value of the start, without waiting for a step to pass.
    timer->start(0);
    emulation->exec(1000);
    ASSERT_EQ(timer->firedAt.size(), 2u);
    EXPECT_EQ(timer->firedAt[1], start);
    timer->start(10);
    timer->stop();
    // 50 ms at 2 MHz, well past the 10 ms of the stopped timer.
    emulation->exec(100000);
    EXPECT_EQ(timer->firedAt.size(), 2u);
}

TEST_F(TapeFixture, AFileThatCannotBeOpenedOrCreatedIsShownToTheUser)
{
    const struct {
        const char* mode;
        const char* name;
        const char* message;
    } cases[] = {
        {"r", "missing.rk", "Can't open file "},
        {"w", "no/such/folder/out.rk", "Can't create file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Drops the message of the previous case, so that the one box checked below belongs to
        // this case.
        TestPlatformHost::reset();
        // The case before leaves the redirector cancelled, so it is closed before the next file is
        // assigned.
        tape->closeFile();
        tape->assignFile(base + c.name, c.mode);
        tape->openFile();
        EXPECT_FALSE(tape->isOpen());
        EXPECT_TRUE(tape->isCancelled());
        EXPECT_TRUE(tape->openFailed());
        ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u);
        // Position 0 means that the box begins with the message and the full path; further text
        // may follow.
        EXPECT_EQ(TestPlatformHost::msgBoxes()[0].text.find(c.message + base + c.name), 0u);
        EXPECT_TRUE(TestPlatformHost::msgBoxes()[0].critical);
    }
    // A cancelled dialog is the user's choice, not a failure.
    TestPlatformHost::reset();
    tape->closeFile();
    // An empty name brings up the dialog, and with no answer queued that counts as a cancel.
    tape->assignFile("", "w");
    tape->openFile();
    EXPECT_TRUE(tape->isCancelled());
    EXPECT_FALSE(tape->openFailed());
    EXPECT_TRUE(TestPlatformHost::msgBoxes().empty());
}

// The redirector and the Lvov loader go from one file of a set to the next by the same rule.
TEST(LvtFileNames, OneRuleForTheSetAndItsNextFile)
{
    // The next name keeps the case of the suffix and leaves the folder alone, even one with a dot
    // in it. A name that is not part of a set comes back unchanged, which tells the caller that
    // there is no next file.
    struct Case {
        const char* name;
        bool lvt;
        const char* next;
    } cases[] = {
        {"game.lvt", true, "game.lv0"},
        {"GAME.LVT", true, "GAME.LV0"},
        {"game.lv0", true, "game.lv1"},
        {"game.LV8", true, "game.LV9"},
        {"dir.x/game.lvt", true, "dir.x/game.lv0"},
        {".lvt", true, ".lv0"},
        {"game.Lvt", false, "game.Lvt"}, // mixed case: a raw tape file
        {"game.lVt", false, "game.lVt"},
        {"game.lvtx", false, "game.lvtx"},
        {"lvt", false, "lvt"},
        {"game.rk", false, "game.rk"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLvtFileName(c.name), c.lvt) << c.name;
        EXPECT_EQ(nextLvtFileName(c.name), c.next) << c.name;
    }
}
