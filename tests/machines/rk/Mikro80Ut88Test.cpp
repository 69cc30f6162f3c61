#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/AddrSpace.h"
#include "core/Memory.h"
#include "core/PlatformCore.h"
#include "cpu/Cpu8080.h"
#include "host/test/TestHost.h"
#include "machines/rk/Mikro80.h"
#include "machines/rk/Ut88.h"
#include "tests/support/EmulationFixture.h"

namespace {

// A font whose every glyph is blank except code 0x41, whose every line lights only its
// leftmost pixel (stored inverted: a 0 bit is lit).
std::string testFont()
{
    std::string font(2048, char(0xFF));
    for (int line = 0; line < 8; line++)
        font[size_t(0x41 * 8 + line)] = char(0xDF);
    return font;
}

// The objects are made once the root object stands, so that links find them by name.
struct TextScreenFixture : EmulationFixture {
    std::unique_ptr<Ram> screenRam;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        TestHost::useTempBasePath();
        TestHost::writeFile("font.bin", testFont());
        screenRam.reset(new Ram(0x1000));
        screenRam->setName("screen");
    }
    void TearDown() override
    {
        screenRam.reset();
        EmulationFixture::TearDown();
    }
    template <class R> void setUp(R& renderer)
    {
        ASSERT_TRUE(renderer.setProperty("font", EmuValuesList("font.bin")));
        ASSERT_TRUE(renderer.setProperty("screenMemory", EmuValuesList("screen")));
    }
    static uint32_t pixel(CrtRenderer& renderer, int x, int y)
    {
        EmuPixelData frame = renderer.getPixelData();
        return frame.pixelData[y * frame.width + x];
    }
};

} // namespace

TEST_F(TextScreenFixture, Mikro80InverseComesFromTheNextAttribute)
{
    Mikro80Renderer renderer;
    setUp(renderer);
    uint8_t* mem = screenRam->getDataPtr();
    // Row 1: 'A' at column 4 (bit 7 set, which neither the glyph nor the text sees), the
    // inverse attribute of column 5.
    mem[2048 + 64 + 4] = 0xC1;
    mem[64 + 5] = 0x80;
    // The attribute of column 0 of row 2 would be the next one of column 63 of row 1.
    mem[128] = 0x80;
    renderer.renderFrame();
    EmuPixelData frame = renderer.getPixelData();
    EXPECT_EQ(frame.width, 384);
    EXPECT_EQ(frame.height, 320);
    EXPECT_NEAR(frame.aspectRatio, 12.0 / 13.0, 1e-9);
    const int x = 4 * 6, y = 10;
    EXPECT_EQ(pixel(renderer, x, y), 0x000000u) << "inverse: the lit pixel is dark";
    EXPECT_EQ(pixel(renderer, x + 1, y), 0xC0C0C0u);
    EXPECT_EQ(pixel(renderer, x + 1, y + 9), 0xC0C0C0u) << "inverse: lines 8 and 9 lit";
    EXPECT_EQ(pixel(renderer, x + 6, y), 0x000000u) << "column 5 itself is not inverse";
    EXPECT_EQ(pixel(renderer, 63 * 6, y), 0x000000u) << "the last column is never inverse";
    EXPECT_EQ(renderer.getTextScreen(), std::string("A\n"));
    // The alternative drawing is accepted and changes nothing.
    renderer.setProperty("altRenderer", EmuValuesList("yes"));
    renderer.renderFrame();
    EXPECT_EQ(renderer.getPixelData().width, 384);
}

TEST_F(TextScreenFixture, Mikro80RendererTimesItsOwnFrames)
{
    emulation->setFrequency(8000000);
    Mikro80Renderer renderer;
    setUp(renderer);
    // A frame every 25.6 ms; it is built when it is taken.
    emulation->exec(204800 * 10 + 1);
    EXPECT_EQ(renderer.getClock(), 204800u * 12); // frames at 0, 25.6 ms, ... 281.6 ms
    int before = renderer.getFrameNo();
    renderer.getPixelData();
    renderer.getPixelData();
    EXPECT_EQ(renderer.getFrameNo(), before + 1);
}

TEST_F(TextScreenFixture, Ut88CursorShowsUnderThePreviousCell)
{
    Ut88Renderer renderer;
    setUp(renderer);
    uint8_t* mem = screenRam->getDataPtr();
    mem[64 * 2 + 9] = 0x41;
    mem[64 * 2 + 10] = 0x80; // cursor mark: a space with bit 7
    mem[64 * 2 + 63] = 0x80; // nothing to show it under beyond the last column
    renderer.renderFrame();
    EmuPixelData frame = renderer.getPixelData();
    EXPECT_EQ(frame.width, 384);
    EXPECT_EQ(frame.height, 280);
    EXPECT_EQ(pixel(renderer, 9 * 6, 20), 0xC0C0C0u);
    EXPECT_EQ(pixel(renderer, 9 * 6 + 1, 20), 0x000000u);
    for (int x = 0; x < 6; x++) {
        EXPECT_EQ(pixel(renderer, 9 * 6 + x, 28), 0xC0C0C0u) << x;
        EXPECT_EQ(pixel(renderer, 9 * 6 + x, 29), 0x000000u) << x;
        EXPECT_EQ(pixel(renderer, 10 * 6 + x, 28), 0x000000u) << x;
    }
    EXPECT_EQ(renderer.getTextScreen(), std::string("A\n"));

    // The visible area: a bigger frame with the picture 1 pixel right and 3 lines down.
    EXPECT_EQ(renderer.getPropertyStringValue("visibleArea"), "no");
    renderer.toggleCropping();
    EXPECT_EQ(renderer.getPropertyStringValue("visibleArea"), "yes");
    renderer.renderFrame();
    frame = renderer.getPixelData();
    EXPECT_EQ(frame.width, 417);
    EXPECT_EQ(frame.height, 288);
    EXPECT_NEAR(frame.aspectRatio, 288.0 * 4 / 3 / 417, 1e-9);
    EXPECT_EQ(pixel(renderer, 9 * 6 + 1, 23), 0xC0C0C0u);
    EXPECT_EQ(pixel(renderer, 9 * 6, 23), 0x000000u);
}

namespace {

struct Ut88RamDiskParts {
    Ram normal{0x10000};
    Ram disk1{0x10000};
    Ram disk2{0x10000};
    AddrSpace normalSpace; // normal memory as the machine decodes it
    Ut88AddrSpaceMapper mapper{3};
    Ut88MemPageSelector selector;
    Cpu8080 cpu;
    PlatformCore core;
};

struct Ut88RamDiskFixture : EmulationFixture {
    std::unique_ptr<Ut88RamDiskParts> parts;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        parts.reset(new Ut88RamDiskParts);
        Ut88AddrSpaceMapper& mapper = parts->mapper;
        Ut88MemPageSelector& selector = parts->selector;
        Cpu8080& cpu = parts->cpu;
        Ram &normal = parts->normal, &disk1 = parts->disk1, &disk2 = parts->disk2;
        mapper.attachPage(0, &normal);
        mapper.attachPage(1, &disk1);
        mapper.attachPage(2, &disk2);
        mapper.setName("mapper");
        cpu.setName("cpu");
        ASSERT_TRUE(mapper.setProperty("cpu", EmuValuesList("cpu")));
        ASSERT_TRUE(selector.setProperty("mapper", EmuValuesList("mapper")));
        cpu.attachAddrSpace(&mapper);
        cpu.attachCore(&parts->core);
    }
    void TearDown() override
    {
        parts.reset();
        EmulationFixture::TearDown();
    }
};

} // namespace

TEST_F(Ut88RamDiskFixture, SelectorTakesTheLowestClearBit)
{
    Ut88MemPageSelector& selector = parts->selector;
    Ut88AddrSpaceMapper& mapper = parts->mapper;
    // Before "pages" every value selects normal memory.
    selector.writeByte(0, 0xFE);
    EXPECT_EQ(mapper.getCurPage(), 0);
    ASSERT_TRUE(selector.setProperty("pages", EmuValuesList("4")));
    struct Case { uint8_t value; int page; } cases[] = {
        {0xFE, 1}, {0xFD, 2}, {0xFF, 0}, {0xF0, 1}, {0x0F, 0}, {0xFD, 2}, {0xFB, 3}, {0xF7, 4}, {0x00, 1},
    };
    for (const Case& c : cases) {
        selector.writeByte(0x40, c.value);
        // Pages beyond what the mapper has leave it where it was; this mapper has three.
        int expected = c.page < 3 ? c.page : mapper.getCurPage();
        EXPECT_EQ(mapper.getCurPage(), expected) << int(c.value);
    }
}

TEST_F(Ut88RamDiskFixture, OnlyStackAccessesReachTheSelectedPage)
{
    Ram &normal = parts->normal, &disk1 = parts->disk1, &disk2 = parts->disk2;
    Cpu8080& cpu = parts->cpu;
    // LXI SP,8000; LXI H,1234; PUSH H; SHLD 7FFE; POP D; HLT
    const uint8_t program[] = {0x31, 0x00, 0x80, 0x21, 0x34, 0x12, 0xE5, 0x22, 0xFE, 0x7F, 0x2A, 0x00, 0x00,
                               0xD1, 0x76};
    for (size_t i = 0; i < sizeof program; i++)
        normal.writeByte(int(i), program[i]);
    parts->mapper.setCurPage(1);
    for (int i = 0; i < 4; i++)
        cpu.operate();
    // The PUSH went to the RAM disk, the SHLD to normal memory at the same address.
    EXPECT_EQ(disk1.readByte(0x7FFE), 0x34);
    EXPECT_EQ(disk1.readByte(0x7FFF), 0x12);
    EXPECT_EQ(normal.readByte(0x7FFE), 0x34);
    normal.writeByte(0x7FFE, 0x55);
    cpu.operate(); // LHLD 0000 (a plain read from normal memory)
    cpu.operate(); // POP D: from the RAM disk
    EXPECT_EQ(cpu.getDE(), 0x1234);
    EXPECT_EQ(disk2.readByte(0x7FFE), 0x00);
}

TEST_F(Ut88RamDiskFixture, NormalMemoryIsReadInPlaceOnlyWhileItIsSelected)
{
    Ram &normal = parts->normal, &disk1 = parts->disk1;
    Cpu8080& cpu = parts->cpu;
    Ut88AddrSpaceMapper& mapper = parts->mapper;
    parts->normalSpace.addRange(0x0000, 0xFFFF, &normal, 0);
    mapper.attachPage(0, &parts->normalSpace);
    // LXI SP,8000; LXI H,1234; PUSH H; SHLD 7FFC; POP D
    const uint8_t program[] = {0x31, 0x00, 0x80, 0x21, 0x34, 0x12, 0xE5, 0x22, 0xFC, 0x7F, 0xD1};
    struct Case { int page; bool inPlace; int pushedToNormal; int pushedToDisk; } cases[] = {
        {0, true, 0x1234, 0x0000},
        {1, false, 0x0000, 0x1234},
        {0, true, 0x1234, 0x0000},
    };
    for (const Case& c : cases) {
        for (int a = 0x7FFC; a <= 0x7FFF; a++) {
            normal.writeByte(a, 0);
            disk1.writeByte(a, 0);
        }
        for (size_t i = 0; i < sizeof program; i++)
            normal.writeByte(int(i), program[i]);
        mapper.setCurPage(c.page);
        cpu.setPC(0);
        for (int i = 0; i < 5; i++)
            cpu.operate();
        EXPECT_EQ(mapper.getDirectReadPages()[0x00] != nullptr, c.inPlace) << c.page;
        EXPECT_EQ(mapper.getDirectWritePages()[0x7F] != nullptr, c.inPlace) << c.page;
        EXPECT_EQ(normal.readByte(0x7FFE) | normal.readByte(0x7FFF) << 8, c.pushedToNormal) << c.page;
        EXPECT_EQ(disk1.readByte(0x7FFE) | disk1.readByte(0x7FFF) << 8, c.pushedToDisk) << c.page;
        EXPECT_EQ(normal.readByte(0x7FFC) | normal.readByte(0x7FFD) << 8, 0x1234) << c.page; // SHLD
        EXPECT_EQ(cpu.getDE(), 0x1234) << c.page;                                            // POP D
    }
}
