// The ZX Spectrum 48K ROM on a bare Z80 configuration (no Spectrum machine model): ROM,
// RAM, a port 0xFE that reads 0xFF (no key down, no tape) and a 50 Hz interrupt. After
// its start-up the ROM prints the copyright line at the bottom of the screen, which is
// read back by matching the character cells against the ROM's own font.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ConfigReader.h"
#include "core/Cpu.h"
#include "tests/support/EmulationFixture.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestSupport.h"

namespace {

struct Holder : ParentObject {
    void addChild(EmuObject* child) override { children.push_back(child); }
    ~Holder() override
    {
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            delete *it;
    }
    std::vector<EmuObject*> children;
};

std::string configuration(const std::string& rom)
{
    return "Rom rom = \"" + rom + "\", 0x4000\n"
           "Ram ram = 0xC000\n"
           "AddrSpace mem\n"
           "mem.range = rom, 0, 0x3FFF\n"
           "mem.range = ram, 0x4000, 0xFFFF\n"
           "# Keyboard and tape port: every half-row up, no tape signal\n"
           "Register ula\n"
           "ula.defaultInput = 0xFF\n"
           "AddrSpace io\n"
           "io.addrMask = 0xFF\n"
           "io.range = ula, 0xFE, 0xFE\n"
           "CpuZ80 cpu\n"
           "cpu.addrSpace = mem\n"
           "cpu.ioAddrSpace = io\n"
           "cpu.16bitPorts = yes\n"
           "PeriodicInt8080 frameInt = &cpu, 7, 50\n"
           "frameInt.active = yes\n";
}

// Bitmap byte of pixel line `line` (0-7) of character cell (row, column).
uint16_t cellAddress(int row, int column, int line)
{
    return uint16_t(0x4000 | ((row & 0x18) << 8) | (line << 8) | ((row & 7) << 5) | column);
}

using Zx48RomBoot = EmulationFixture;

TEST_F(Zx48RomBoot, ShowsTheCopyrightLine)
{
    OVRIX_REQUIRE_TESTDATA(rom, "zx/48.rom");
    emulation->setFrequency(3500000);
    std::string configFile = std::string(OVRIX_TEST_OUTPUT_DIR) + "/zx48-bare.conf";
    std::filesystem::create_directories(OVRIX_TEST_OUTPUT_DIR);
    std::ofstream(configFile) << configuration(rom);
    Holder parent;
    ConfigReader reader(configFile);
    ASSERT_TRUE(reader.processConfigFile(&parent));
    auto* cpu = dynamic_cast<Cpu*>(EmuObject::findObj("cpu"));
    auto* mem = dynamic_cast<AddressableDevice*>(EmuObject::findObj("mem"));
    ASSERT_TRUE(cpu && mem && EmuObject::findObj("frameInt"));
    for (EmuObject* obj : parent.children)
        obj->init();
    for (EmuObject* obj : parent.children)
        obj->reset();

    for (int tenth = 0; tenth < 30; tenth++)
        emulation->exec(350000);

    std::string bottom;
    for (int column = 0; column < 32; column++) {
        char found = '?';
        for (int code = 0x20; code < 0x80; code++) {
            bool same = true;
            for (int line = 0; line < 8 && same; line++)
                same = mem->readByte(cellAddress(23, column, line)) == mem->readByte(0x3D00 + (code - 0x20) * 8 + line);
            if (same) {
                found = char(code);
                break;
            }
        }
        bottom += found;
    }

    // A picture of the bitmap, ink black on white paper, for a person to look at.
    std::vector<uint32_t> pixels(256 * 192);
    for (int y = 0; y < 192; y++)
        for (int x = 0; x < 256; x++) {
            uint8_t byte = mem->readByte(cellAddress(y / 8, x / 8, y % 8));
            pixels[size_t(y * 256 + x)] = (byte & (0x80 >> (x % 8))) ? 0x000000 : 0xFFFFFF;
        }
    EmuPixelData frame;
    frame.width = 256;
    frame.height = 192;
    frame.pixelData = pixels.data();
    EXPECT_TRUE(writePng(std::string(OVRIX_TEST_OUTPUT_DIR) + "/zx48-bare-boot.png", frame));

    // 0x7F is the ROM's copyright sign.
    EXPECT_EQ(bottom.substr(0, 28), "\x7F 1982 Sinclair Research Ltd") << bottom;
}

} // namespace
