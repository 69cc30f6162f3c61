// Every frame the window is handed, with the border, while real programs change the screen
// and the border under the beam: the raster draws lazily, skips what it already holds and
// catches up only where a write meets a byte the beam has passed, and none of that may
// change a pixel. The hashes were taken from the renderer as it was before, which looked
// at every cell of every frame in the beam's order, and before block copies and delay
// loops ran in one step.

#include <cstdint>
#include <string>

#include "core/Cpu.h"
#include "core/CpuHook.h"
#include "tests/machines/zx/ZxFixture.h"

namespace {

// Copies the ROM's bytes to the screens (the 128's second one in bank 7), then loops:
// border stripes of a timed OUT (FE) loop, an LDIR of 768 bytes into the middle third from
// a source that moves each turn, 256 attributes counted up one by one (FLASH among them),
// and every 8th turn the other screen shown through 7FFD.
const char* const c_effectCode =
    "f331f07f2100580100037dac77230b78b120f7210000110040010018edb03e1701fd7fed792100181100c001"
    "001bedb006283a74804f79e607d3fe0c163c1520fd10f32a7280110048010003edb02a728023227280210059"
    "06007e3c772310fa3a74803c327480e608f61701fd7fed7918be000000";
// Opens the main screen's channel and prints "hello " through RST 10h for ever, with the
// scroll count kept up: the ROM scrolls the screen with its LDIRs every few lines.
const char* const c_scrollCode = "3e02cd01163eff328c5c2115807eb728f4d72318f868656c6c6f2000";

// Sends the processor to 8000h at the first frame interrupt it takes, once: the code
// starts at a moment the emulation fixes, not where the test's run happened to stop.
struct StartAtInterrupt : CpuHook {
    StartAtInterrupt() : CpuHook(0x0038) {}
    bool hookProc() override
    {
        setEnabled(false);
        static_cast<Cpu8080Compatible*>(getCpu())->setPC(0x8000);
        return true;
    }
};

struct ZxFramesFixture : ZxFixture {
    // Puts the code at 8000h, to run from the next frame interrupt on.
    void runCode(const char* hex)
    {
        AddressableDevice* memory = platform->getCpu()->getAddrSpace();
        std::string text(hex);
        for (size_t i = 0; i + 1 < text.size(); i += 2)
            memory->writeByte(int(0x8000 + i / 2), uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
        // Unnamed, the hook goes with the processor.
        ASSERT_TRUE(platform->getCpu()->addHook(new StartAtInterrupt));
    }
    // The frames handed on within the time, each hashed as the window gets it (FNV-1a over
    // its pixels, then over the frame hashes), and how many.
    std::string hashFrames(double seconds)
    {
        CrtRenderer* renderer = platform->getRenderer();
        uint64_t hash = 14695981039346656037ull;
        int frames = 0;
        int frameNo = renderer->getFrameNo();
        for (int step = 0; step < int(seconds * 1000); step++) {
            run(0.001);
            if (renderer->getFrameNo() == frameNo)
                continue;
            frameNo = renderer->getFrameNo();
            EmuPixelData data = renderer->getPixelData();
            uint64_t frameHash = 14695981039346656037ull;
            for (size_t i = 0; i < size_t(data.width) * size_t(data.height); i++)
                frameHash = (frameHash ^ data.pixelData[i]) * 1099511628211ull;
            hash = (hash ^ frameHash) * 1099511628211ull;
            frames++;
        }
        char text[40];
        std::snprintf(text, sizeof text, "%d %016llx", frames, static_cast<unsigned long long>(hash));
        return text;
    }
};

TEST_F(ZxFramesFixture, FramesOfRealProgramsAreThoseOfThePlainRenderer)
{
    struct Case {
        const char* what;
        const char* object;
        const char* roms[4];
        const char* fontRom;
        const char* code; // null: the ROM's own screens
        const char* frames;
    } cases[] = {
        {"48K BASIC scrolling", "zx", {"zx/48.rom"}, "zx/48.rom", c_scrollCode, "150 e4313c6a13353feb"},
        {"48K border and screen effect", "zx", {"zx/48.rom"}, "zx/48.rom", c_effectCode, "150 704b8d5899450586"},
        {"128K menu", "zx.128", {"zx/128-0.rom", "zx/128-1.rom"}, "zx/128-1.rom", nullptr, "150 6a63d0679b8220ff"},
        {"128K effect with both screens", "zx.128", {"zx/128-0.rom", "zx/128-1.rom"}, "zx/128-1.rom", c_effectCode, "150 8de35d84b2028d87"},
        {"Pentagon menu", "zx.pentagon", {"zx/pentagon-0.rom", "zx/pentagon-1.rom", "zx/trdos.rom"}, "zx/pentagon-1.rom",
         nullptr, "146 ad806fd0d3786305"},
        {"Pentagon effect with both screens", "zx.pentagon",
         {"zx/pentagon-0.rom", "zx/pentagon-1.rom", "zx/trdos.rom"}, "zx/pentagon-1.rom", c_effectCode, "146 6f906234ac0624c7"},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> roms;
        bool present = true;
        for (const char* rom : c.roms)
            if (rom) {
                present = present && !testDataFile(rom).empty();
                roms.push_back({rom, rom});
            }
        if (!present) {
            std::printf("skipped: %s (ROMs not in the test data)\n", c.what);
            continue;
        }
        ASSERT_TRUE(startZx(c.object, roms, c.fontRom)) << c.what << "\n" << TestHost::logText();
        ASSERT_TRUE(emuSetPropertyValue(std::string(c.object) + ".crtRenderer", "visibleArea", "yes")) << c.what;
        run(2.5);
        if (c.code)
            runCode(c.code);
        EXPECT_EQ(hashFrames(3.0), c.frames) << c.what;
        savePicture("zx-frames-" + std::to_string(&c - cases) + ".png");
    }
}

} // namespace
