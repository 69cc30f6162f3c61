// A machine of the catalogue built from the program's own ovrix.conf and its platform
// configuration, through the same platform code the program uses, run headless. The
// user's files are put where data/README.md tells the user to put them.

#ifndef OVRIX_MACHINEFIXTURE_H
#define OVRIX_MACHINEFIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/CmdLine.h"
#include "core/EmuCalls.h"
#include "core/EmuKeys.h"
#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "core/CrtRenderer.h"
#include "devices/video/ScreenTextReader.h"
#include "host/Pal.h"
#include "host/test/TestHost.h"
#include "host/test/TestPlatformHost.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestSupport.h"

namespace machine_fixture {

inline std::string readFile(const std::string& path)
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    fclose(f);
    return text;
}

inline void writeFile(const std::string& path, const std::string& data)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

inline PalKeyCode keyFor(char c)
{
    if (c >= 'A' && c <= 'Z')
        return PalKeyCode(int(PalKeyCode::A) + (c - 'A'));
    if (c >= '1' && c <= '9')
        return PalKeyCode(int(PalKeyCode::Digit1) + (c - '1'));
    switch (c) {
    case '0': return PalKeyCode::Digit0;
    case ',': return PalKeyCode::Comma;
    case ' ': return PalKeyCode::Space;
    case '\n': return PalKeyCode::Enter;
    default: return PalKeyCode::None;
    }
}

} // namespace machine_fixture

struct MachineFixture : ::testing::Test {
    std::string base;
    std::vector<const char*> argv = {"ovrix"};
    CmdLine* cmdLine = nullptr;
    Emulation* emulation = nullptr;
    Platform* platform = nullptr;
    std::string objName;

    // Also ends a machine in the middle of a test, before the next one starts.
    void TearDown() override
    {
        delete g_emulation;
        delete cmdLine;
        cmdLine = nullptr;
        emulation = nullptr;
        platform = nullptr;
        TestHost::reset();
        TestPlatformHost::reset();
    }
    // A fresh program folder with the data folder's configuration files.
    void prepare()
    {
        if (g_emulation) // a machine of an earlier row of the same test
            TearDown();
        TestHost::reset();
        TestPlatformHost::reset();
        base = TestHost::makeTempDir();
        TestHost::setBasePath(base);
        const std::string data = OVRIX_DATA_DIR;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
            if (entry.is_regular_file() && entry.path().extension() == ".conf") {
                std::string rel = std::filesystem::relative(entry.path(), data).string();
                machine_fixture::writeFile(base + rel, machine_fixture::readFile(entry.path().string()));
            }
        }
    }
    // A user's file: the bytes of a test-data file under the name a configuration reads.
    void putFile(const std::string& relName, const std::string& bytes) { machine_fixture::writeFile(base + relName, bytes); }
    void putTestDataFile(const std::string& relName, const std::string& path)
    {
        putFile(relName, machine_fixture::readFile(path));
    }
    // Starts the catalogue entry of this object name.
    void start(const std::string& name)
    {
        objName = name;
        std::string conf = machine_fixture::readFile(base + "ovrix.conf");
        machine_fixture::writeFile(base + "ovrix.conf", conf + "emulation.runPlatform = " + name + "\n");
        cmdLine = new CmdLine(int(argv.size()), argv.data());
        emulation = new Emulation(*cmdLine);
        ASSERT_EQ(emulation->getPlatformList().size(), 1u) << TestHost::logText();
        platform = emulation->getPlatformList().front();
        // Keys by position: the tests type Latin capitals and digits.
        ASSERT_TRUE(emuSetPropertyValue(name + ".kbdLayout", "layout", "qwerty"));
    }
    void run(double seconds) { emulation->exec(uint64_t(double(emulation->getFrequency()) * seconds)); }
    // The screen memory of a character machine; the picture read against the machine's own
    // font (its configuration's "screenText" reader) on a graphics machine.
    std::string screen()
    {
        const char* text = platform->getRenderer() ? platform->getRenderer()->getTextScreen() : nullptr;
        if (text)
            return text;
        auto* reader = dynamic_cast<ScreenTextReader*>(EmuObject::findObj(platform->getName() + ".screenText"));
        return reader ? reader->readScreen() : "";
    }
    void type(const std::string& text, double keyTime = 0.06)
    {
        for (char c : text) {
            PalKeyCode key = machine_fixture::keyFor(c);
            emuKeyboard(platform->getWindow(), key, true, unsigned(c == '\n' ? '\r' : c));
            run(keyTime);
            emuKeyboard(platform->getWindow(), key, false, 0);
            run(keyTime);
        }
    }
    // Leaves the last frame with the other test pictures, for a person to look at.
    void savePicture(const std::string& name)
    {
        std::filesystem::create_directories(OVRIX_TEST_OUTPUT_DIR);
        EXPECT_TRUE(writePng(std::string(OVRIX_TEST_OUTPUT_DIR) + "/" + name, platform->getRenderer()->getPixelData()));
    }
    uint8_t peek(int addr) { return platform->getCpu()->getAddrSpace()->readByte(addr); }
};

// A bitmap screen read as text: each cell of cellWidth x cellHeight pixels (at most 8 wide)
// becomes its rows as bytes, bit 7 the leftmost pixel and a bit set where the pixel differs
// from the screen's first one (the background), looked up in glyphs (built the same way from the machine's
// font); '?' where no glyph matches. Trailing blanks of each row are dropped.
inline std::string matchCells(const EmuPixelData& pix, int cols, int rows, int cellWidth, int cellHeight,
                              const std::map<std::string, char>& glyphs)
{
    std::string res;
    for (int row = 0; row < rows; row++) {
        std::string line;
        for (int col = 0; col < cols; col++) {
            const uint32_t* cell = pix.pixelData + size_t(row * cellHeight) * size_t(pix.width) + col * cellWidth;
            std::string key;
            for (int y = 0; y < cellHeight; y++) {
                uint8_t b = 0;
                for (int x = 0; x < cellWidth; x++)
                    if (cell[size_t(y) * size_t(pix.width) + size_t(x)] != pix.pixelData[0])
                        b |= uint8_t(0x80 >> x);
                key += char(b);
            }
            auto it = glyphs.find(key);
            line += it == glyphs.end() ? '?' : it->second;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        res += line + "\n";
    }
    return res;
}

// The hex digits a monitor prints for a byte.
inline std::string hexByte(uint8_t b)
{
    char text[3];
    snprintf(text, sizeof text, "%02X", b);
    return text;
}

#endif // OVRIX_MACHINEFIXTURE_H
