// The SD card's SPI protocol and the three adapter schemes.

#include <gtest/gtest.h>

#include <memory>

#include "devices/storage/SdCard.h"
#include "host/test/TestHost.h"
#include "tests/devices/storage/AdapterHosts.h"
#include "tests/devices/storage/StorageTestSupport.h"
#include "tests/support/EmulationFixture.h"

using namespace storagetest;

namespace {

// Each test gets its own image file and a card on it. An exchange has two halves: sendCommand()
// clocks a frame in, and answer() clocks the reply out. The adapter tests send the same bytes
// through ports to the same card, so their replies can be compared with the direct ones.
struct SdFixture : EmulationFixture {
    static constexpr int BLOCKS = 16;
    std::string name;
    std::unique_ptr<SdCard> card;
    std::vector<uint8_t> image;

    void SetUp() override
    {
        EmulationFixture::SetUp();
        name = TestHost::makeTempDir() + "sd.img";
        // Since 7 * 512 is a multiple of 256, i * 7 alone would make the blocks identical. Adding
        // the block number sets them apart: block 3 begins with 3, block 4 with 4, so a read from
        // the wrong block shows.
        for (int i = 0; i < BLOCKS * 512; i++)
            image.push_back(uint8_t(i * 7 + (i >> 9)));
        putBytes(name, image);
        card = std::make_unique<SdCard>();
        // The file has to be written by now, because the property refuses a name with no file
        // behind it.
        ASSERT_TRUE(card->setProperty("imageFile", EmuValuesList(name)));
    }
    void TearDown() override
    {
        // Without this the card would live until the fixture's members are destroyed, which is
        // after the base teardown.
        card.reset();
        EmulationFixture::TearDown();
    }
    // Sends the six-byte frame, argument high byte first: CMD17 for address 1536 goes out as 51 00
    // 00 06 00 95. The last byte is the CRC of CMD0 and goes with the other commands too. The card
    // has to stay at 0xFF meanwhile, so a reply left partly unread by the previous command fails
    // here.
    void sendCommand(uint8_t index, uint32_t arg)
    {
        for (uint8_t b : {uint8_t(0x40 | index), uint8_t(arg >> 24), uint8_t(arg >> 16), uint8_t(arg >> 8),
                          uint8_t(arg), uint8_t(0x95)})
            EXPECT_EQ(card->io(b), 0xFF);
    }
    // SPI gives a byte only in exchange for one, so 0xFF is sent as filler; its top bits are 11,
    // not the 01 that begins a command.
    std::vector<uint8_t> answer(int n)
    {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < n; i++)
            bytes.push_back(card->io(0xFF));
        return bytes;
    }
};

} // namespace

TEST_F(SdFixture, ResetAndReadSingleBlockAnswerAsTheCardDoes)
{
    sendCommand(0, 0);
    EXPECT_EQ(answer(3), (std::vector<uint8_t>{0xFF, 0x01, 0xFF}));
    // CMD1 takes the card out of the idle state, so R1 goes from 0x01 to 0x00.
    sendCommand(1, 0);
    EXPECT_EQ(answer(2), (std::vector<uint8_t>{0xFF, 0x00}));
    // The argument is a byte address, not a block number.
    sendCommand(17, 3 * 512);
    // Four bytes come before the data (filler, R1, filler, the token 0xFE), and after it two CRC
    // bytes and one 0xFF that shows the card is quiet again.
    std::vector<uint8_t> r = answer(4 + 512 + 3);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 4), (std::vector<uint8_t>{0xFF, 0x00, 0xFF, 0xFE}));
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 4, r.begin() + 516),
              std::vector<uint8_t>(image.begin() + 3 * 512, image.begin() + 4 * 512));
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 516, r.end()), (std::vector<uint8_t>{0x00, 0x00, 0xFF}));
}

TEST_F(SdFixture, EveryCommandGetsItsResponse)
{
    // The card enters the table in the idle state, with the reply to CMD0 fully read.
    sendCommand(0, 0);
    answer(2);
    struct Case {
        const char* what;
        uint8_t index;
        uint32_t arg;
        std::vector<uint8_t> start; // the first bytes of the answer
        int length;                 // bytes up to the last of the response
    };
    // The rows depend on their order, as they share one card: CMD55 still expects the idle bit,
    // and the row after it clears that bit for the rest. The length 22 is four leading bytes, a
    // 16-byte register and two CRC bytes. BLOCKS * 512 = 8192 is the first address past the image.
    const Case cases[] = {
        {"CMD8 is not known to a version 1 card", 8, 0x1AA, {0xFF, 0x04}, 2},
        {"CMD55 while idle", 55, 0, {0xFF, 0x01}, 2},
        {"ACMD41 ends the idle state", 41, 0, {0xFF, 0x00}, 2},
        {"CMD58 gives the OCR", 58, 0, {0xFF, 0x00, 0x80, 0xFF, 0x80, 0x00}, 6},
        {"CMD59", 59, 0, {0xFF, 0x00}, 2},
        {"CMD16 of 512", 16, 512, {0xFF, 0x00}, 2},
        {"CMD16 of another size", 16, 1024, {0xFF, 0x40}, 2},
        {"CMD9 gives the CSD", 9, 0, {0xFF, 0x00, 0xFF, 0xFE, 0x00, 0x0E}, 22},
        {"CMD10 gives the CID", 10, 0, {0xFF, 0x00, 0xFF, 0xFE, 0x00, 'O', 'V'}, 22},
        {"CMD17 past the image: address error", 17, BLOCKS * 512, {0xFF, 0x20}, 2},
        {"CMD24 past the image: address error", 24, BLOCKS * 512, {0xFF, 0x20}, 2},
    };
    for (const Case& c : cases) {
        sendCommand(c.index, c.arg);
        // One byte more than the response is read, so r.back() is what the card sends once it has
        // finished.
        std::vector<uint8_t> r = answer(c.length + 1);
        EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + long(c.start.size())), c.start) << c.what;
        EXPECT_EQ(r.back(), 0xFF) << c.what << ": done, the card is ready for the next command";
        // The card is never left answering 0xFF for ever: the next command is served.
        sendCommand(17, 0);
        std::vector<uint8_t> next = answer(4);
        // The idle bit is masked because the rows before ACMD41 leave the card idle, and it serves
        // the read even then.
        EXPECT_EQ(next[1] & 0xFE, 0x00) << c.what << ": R1, the idle bit aside";
        EXPECT_EQ(next[3], 0xFE) << c.what << ": the data token";
        // Takes the rest of the block and its CRC; otherwise the next sendCommand() would meet
        // data instead of 0xFF.
        answer(512 + 2);
    }
}

TEST_F(SdFixture, CsdGivesTheCapacityOfTheImage)
{
    // 1024 blocks replace the 16 of the fixture, and the property is set again so that the card
    // takes up the new size.
    std::vector<uint8_t> bytes(1024 * 512, 0);
    putBytes(name, bytes);
    ASSERT_TRUE(card->setProperty("imageFile", EmuValuesList(name)));
    sendCommand(9, 0);
    std::vector<uint8_t> r = answer(22);
    const uint8_t* csd = r.data() + 4;
    // The version 1 layout spreads the 12 bits of C_SIZE over three bytes. Capacity is (C_SIZE +
    // 1) << (C_SIZE_MULT + 2 + READ_BL_LEN), and the test accepts any split that gives the right
    // product: 255, 0 and 9 would give 256 << 11 = 524288.
    int cSize = ((csd[6] & 3) << 10) | (csd[7] << 2) | (csd[8] >> 6);
    int cSizeMult = ((csd[9] & 3) << 1) | (csd[10] >> 7);
    int readBlLen = csd[5] & 0x0F;
    EXPECT_EQ(int64_t(cSize + 1) << (cSizeMult + 2 + readBlLen), 1024 * 512);
}

TEST_F(SdFixture, WriteEndsWithTheDataResponseToken)
{
    std::vector<uint8_t> block(512);
    for (int i = 0; i < 512; i++)
        block[size_t(i)] = uint8_t(255 - i);
    // An accepted CMD24 gives its R1 at the first clock, without the 0xFF that leads the replies
    // above. After the start token 0xFE come 512 data bytes and two CRC bytes; the data response
    // is due only then.
    auto write = [&](uint32_t arg) {
        sendCommand(24, arg);
        EXPECT_EQ(card->io(0xFF), 0x00);
        EXPECT_EQ(card->io(0xFE), 0x00);
        for (uint8_t b : block)
            card->io(b);
        card->io(0);
        card->io(0);
        return answer(2);
    };
    EXPECT_EQ(write(5 * 512), (std::vector<uint8_t>{0x05, 0xFF}));
    // The file is read while the card still has it open, so the block has to be on disk by the
    // time the token is given.
    std::vector<uint8_t> file = getBytes(name);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 5 * 512, file.begin() + 6 * 512), block);

    ASSERT_TRUE(card->setProperty("readOnly", EmuValuesList("yes")));
    EXPECT_EQ(card->getPropertyStringValue("readOnly"), "yes");
    EXPECT_EQ(write(6 * 512), (std::vector<uint8_t>{0x0D, 0xFF})) << "a read-only card refuses the write";
    // Comparing the whole file shows that block 6 was left alone and that block 5 kept the earlier
    // write.
    EXPECT_EQ(getBytes(name), file);
    EXPECT_FALSE(card->setProperty("readOnly", EmuValuesList("perhaps")));
    EXPECT_FALSE(card->setProperty("imageFile", EmuValuesList(name + ".missing")));
}

TEST_F(SdFixture, DeselectedCardAnswersAllOnesAndDoesNotAdvance)
{
    SdAdapter adapter;
    adapter.attachSdCard(card.get());
    ASSERT_TRUE(adapter.setProperty("type", EmuValuesList("tkdzrl")));
    // In this scheme bit 0 of port 1 selects the card and a write to port 0 exchanges a whole
    // byte.
    adapter.writeByte(1, 1);
    adapter.writeByte(0, 0x40); // CMD0, first three bytes
    adapter.writeByte(0, 0);
    adapter.writeByte(0, 0);
    adapter.writeByte(1, 0); // deselected
    // Had the card seen these bytes, they would have completed the pending frame with a wrong
    // content.
    for (int i = 0; i < 10; i++) {
        adapter.writeByte(0, 0x51);
        EXPECT_EQ(adapter.readByte(0), 0xFF);
    }
    EXPECT_EQ(adapter.readByte(1), 0);
    adapter.writeByte(1, 1);
    // The last three bytes complete the frame of which 40 00 00 went in before the deselection.
    for (uint8_t b : {0x00, 0x00, 0x95})
        adapter.writeByte(0, b);
    // Reading port 0 gives what came in during the last write, so each reply byte takes a write of
    // 0xFF first.
    adapter.writeByte(0, 0xFF);
    EXPECT_EQ(adapter.readByte(0), 0xFF);
    adapter.writeByte(0, 0xFF);
    EXPECT_EQ(adapter.readByte(0), 0x01) << "the CMD0 begun before";

    // r5vox: select is bit 2 of the data port.
    ASSERT_TRUE(adapter.setProperty("type", EmuValuesList("r5vox")));
    adapter.reset();
    // Clocks 0x40, the first byte of a CMD0, high bit first. Had the card taken it, the frame sent
    // below would be one byte out of step.
    for (int bit = 7; bit >= 0; bit--) {
        int d = (0x40 >> bit) & 1;
        adapter.writeByte(0, uint8_t(d));     // deselected, clock low
        adapter.writeByte(0, uint8_t(2 | d)); // clock high
    }
    // The loop left the card deselected, and sendCommand() talks to the card directly, past the
    // adapter.
    card->setSelected(true);
    sendCommand(0, 0);
    EXPECT_EQ(answer(2), (std::vector<uint8_t>{0xFF, 0x01})) << "the bits clocked while deselected went nowhere";
    EXPECT_FALSE(adapter.setProperty("type", EmuValuesList("spi")));
}

TEST_F(SdFixture, MsxSchemeShiftsOneBitAWriteInBitSeven)
{
    SdAdapter adapter;
    adapter.attachSdCard(card.get());
    ASSERT_TRUE(adapter.setProperty("type", EmuValuesList("msx")));
    // Each write is a whole clock, so eight writes exchange a byte and one read then fetches the
    // received byte. 0x95 goes out as 80 00 00 80 00 80 00 80.
    auto sendByte = [&](uint8_t value) {
        for (int bit = 7; bit >= 0; bit--)
            adapter.writeByte(0, uint8_t(((value >> bit) & 1) << 7));
        return adapter.readByte(0);
    };
    for (uint8_t b : {0x40, 0x00, 0x00, 0x00, 0x00, 0x95})
        sendByte(b);
    EXPECT_EQ(sendByte(0xFF), 0xFF);
    EXPECT_EQ(sendByte(0xFF), 0x01);
    EXPECT_EQ(adapter.readByte(1), 0xFF);
}

TEST_F(SdFixture, R5voxSchemeClocksBitsInAndOut)
{
    SdAdapter adapter;
    adapter.attachSdCard(card.get());
    ASSERT_TRUE(adapter.setProperty("type", EmuValuesList("r5vox")));
    // The bits read back while the next byte is clocked out are the previous answer.
    auto sendByte = [&](uint8_t value) {
        uint8_t in = 0;
        for (int bit = 7; bit >= 0; bit--) {
            in = uint8_t(in << 1 | (adapter.readByte(0) >> 7));
            int d = (value >> bit) & 1;
            // Data is in bit 0, the clock in bit 1 and select in bit 2: a one bit is written as 5
            // then 7, a zero bit as 4 then 6.
            adapter.writeByte(0, uint8_t(4 | d));
            adapter.writeByte(0, uint8_t(4 | 2 | d));
        }
        return in;
    };
    // The six frame bytes are followed by two fillers, during which the card gives 0xFF and then
    // R1. Reading lags by one byte, so R1 is seen in the ninth call.
    for (uint8_t b : {0x40, 0x00, 0x00, 0x00, 0x00, 0x95, 0xFF, 0xFF})
        sendByte(b);
    EXPECT_EQ(sendByte(0xFF), 0x01) << "the answer to the last clocked byte, bit by bit";
}

TEST_F(SdFixture, PpiAdapterSchemes)
{
    PpiSdAdapter ppi;
    EXPECT_EQ(ppi.getPortA(), 0xFF);
    ASSERT_TRUE(ppi.setProperty("type", EmuValuesList("tkdzrl")));
    ppi.attachSdCard(card.get());
    SdPortHost host{ppi};
    EXPECT_EQ(host.command(0, 0), 0x01);
    EXPECT_EQ(host.command(1, 0), 0x00);
    EXPECT_EQ(host.readBlock(2), std::vector<uint8_t>(image.begin() + 1024, image.begin() + 1536));
    // A strobe with bit 3 set makes no transfer.
    ppi.setPortB(0x40);
    // Bit 4 rising is the strobe. If 0x40 were transferred here, the CMD0 that follows would be
    // out of step and not answer 0x01.
    ppi.setPortC(0x08);
    ppi.setPortC(0x18);
    EXPECT_EQ(host.command(0, 0), 0x01);

    ASSERT_TRUE(ppi.setProperty("type", EmuValuesList("r5vox")));
    ppi.reset();
    auto sendByte = [&](uint8_t value) {
        uint8_t in = 0;
        for (int bit = 7; bit >= 0; bit--) {
            in = uint8_t(in << 1 | (ppi.getPortA() & 1));
            int d = (value >> bit) & 1;
            // Here the data bit is bit 0 of port C and the clock is bit 5; the card's bit comes
            // back in bit 0 of port A.
            ppi.setPortC(uint8_t(d));
            ppi.setPortC(uint8_t(0x20 | d));
        }
        return in;
    };
    for (uint8_t b : {0x40, 0x00, 0x00, 0x00, 0x00, 0x95, 0xFF, 0xFF})
        sendByte(b);
    EXPECT_EQ(sendByte(0xFF), 0x01);

    ASSERT_TRUE(ppi.setProperty("type", EmuValuesList("msx")));
    EXPECT_EQ(ppi.getPortA(), 0xFF);
}
