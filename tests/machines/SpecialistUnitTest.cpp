// The Specialist's classes on their own: the key matrix, the colour plane, the renderer's
// modes and the tape-image loader, with small fixtures written here.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EmulationFixture.h"
#include "Specialist.h"
#include "TestHost.h"

namespace {

// Joins a keyboard and a video RAM to one port circuit, so a test can press keys or write bytes on
// one side and see the result through the ports on the other. No machine is started: the tests
// drive the ports themselves.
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
        circuit.reset(new SpecPpi8255Circuit);
        // The circuit is given its partners by name, so both must exist and carry their names
        // before this point.
        ASSERT_TRUE(circuit->setProperty("specKeyboard", EmuValuesList("kbd")));
        ASSERT_TRUE(circuit->setProperty("videoRam", EmuValuesList("vram")));
    }
    void TearDown() override
    {
        // The circuit goes first because it was connected to the other two, and the base fixture
        // is torn down last, the reverse of SetUp.
        circuit.reset();
        videoRam.reset();
        keyboard.reset();
        EmulationFixture::TearDown();
    }
    // Port B rows (bits 2-7) with only column col driven low.
    int rowsOfColumn(int col)
    {
        // Columns 0-7 go out on port A and 8-11 on the low half of port C. Column 8 gives FEFF:
        // port A is FF and port C 0E.
        uint16_t columns = uint16_t(~(1 << col));
        circuit->setPortA(uint8_t(columns));
        circuit->setPortC(uint8_t((columns >> 8) & 0x0F));
        // The shift drops bits 0 and 1, so row 0 lands in bit 0. A pressed key reads 0, and 3F
        // means no key in this column.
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
    // The same key scanned the other way: row 1 is driven low on port B bit 3, and column 8
    // answers in port C bit 0. Port A, with columns 0-7, stays FF.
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
    // Shift has a line of its own, port B bit 1, low while held. rowsOfColumn shifts that bit out,
    // so the matrix must look empty in all 12 columns.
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
        {"sp580", EmuKey::Tab, 10, 5},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(keyboard->setProperty("matrix", EmuValuesList(c.kind)));
        // The key of the case before is never released, so it is cleared here or it could show up
        // in this case's columns.
        keyboard->resetKeys();
        keyboard->processKey(c.key, true);
        for (int col = 0; col < 12; col++) {
            // Row 5 pressed gives 3F & ~20 = 1F. A column of -1 matches no pass of the loop, so
            // every column must then read 3F.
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
    // The colour is taken at the moment of the write: changing port C afterwards must leave the
    // byte at 100 with 90. The byte at 101, not written since the reset, holds 70.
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
    // Refusing the MX mode does not block later changes: a mode this model has is still accepted.
    ASSERT_TRUE(renderer.setProperty("colorMode", EmuValuesList("4color")));
}

TEST_F(SpecFixture, TheMxKeepsItsColourModeAgainstTheSharedOptions)
{
    SpecRenderer mx;
    ASSERT_TRUE(mx.setProperty("colorMode", EmuValuesList("mx")));
    // Toggling has no effect in the MX mode, unlike on the other model, where it leads from 8color
    // to mono.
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
    // A block is a start and an inclusive end address, low byte first, then the data: 00 10 02 10
    // means 1000 to 1002, three bytes. "short data" ends at 1005 and would need six. The lengths
    // are passed explicitly because the images contain zero bytes.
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
        {"too short", std::string("\x00\x10\x00\x10\xAA", 5), false},
    };
    for (const Case& c : cases) {
        // Clears the first target byte, so an AA left by an earlier case cannot pass for a
        // successful load.
        ram.writeByte(0x1000, 0);
        EXPECT_EQ(loader.loadMemFile(reinterpret_cast<const uint8_t*>(c.bytes.data()), int(c.bytes.size()), "f",
                                     false),
                  c.loads)
            << c.what;
        if (c.loads)
            EXPECT_EQ(ram.readByte(0x1000), 0xAA) << c.what;
    }
    // A missing checksum does not refuse the image; it only leaves a warning with the name given
    // to the loader.
    EXPECT_NE(TestHost::logText().find("Warning: no checksum in file f"), std::string::npos);
}
