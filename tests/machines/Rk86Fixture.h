// The RK-86 with its real monitor ROM and character generator, built from the program's
// own ovrix.conf and rk86/rk86.conf through the same platform code the program uses, run
// headless. The user's files are put where the README tells the user to put them.

#ifndef OVRIX_RK86FIXTURE_H
#define OVRIX_RK86FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "CmdLine.h"
#include "CrtRenderer.h"
#include "EmuCalls.h"
#include "EmuKeys.h"
#include "Emulation.h"
#include "Platform.h"
#include "TestHost.h"
#include "TestPlatformHost.h"

// Bytes go out in binary mode, since the same helper copies ROM images as well as text. ASSERT_NE
// compiles only in a function returning void, and on failure it leaves just this function, not the
// caller.
inline void writeText(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// A file that can't be opened gives an empty string, the same as an empty file, so callers see no
// error here. Zero bytes survive because each chunk is appended with its length.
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

// Relies on A to Z and Digit1 to Digit9 being consecutive in PalKeyCode: 'D' becomes A + 3. Zero
// has its own case, and characters not listed, lower case included, give None.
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

// A test calls start() first, since run(), screen() and type() use the pointers it sets, then
// alternates type() and run() and reads the result with screen().
struct Rk86Fixture : ::testing::Test {
    std::string base;
    std::vector<const char*> argv = {"ovrix"};
    CmdLine* cmdLine = nullptr;
    Emulation* emulation = nullptr;
    Platform* platform = nullptr;

    void TearDown() override
    {
        // The emulation goes before the CmdLine it was constructed from. cmdLine is still null if
        // start() was never reached, and deleting null does nothing.
        delete g_emulation;
        delete cmdLine;
        TestHost::reset();
        TestPlatformHost::reset();
    }
    void start(const std::string& rom, const std::string& font)
    {
        TestHost::reset();
        TestPlatformHost::reset();
        base = TestHost::makeTempDir();
        TestHost::setBasePath(base);
        // The directory must exist before the writes below, as fopen doesn't create one.
        mkdir((base + "rk86").c_str(), 0755);
        const std::string data = OVRIX_DATA_DIR;
        // The platform choice is appended to a temporary copy, leaving the program's own
        // ovrix.conf untouched.
        writeText(base + "ovrix.conf", readFile(data + "/ovrix.conf") + "emulation.runPlatform = rk86\n");
        writeText(base + "rk86/rk86.conf", readFile(data + "/rk86/rk86.conf"));
        writeText(base + "rk86/mon32.bin", readFile(rom));
        writeText(base + "rk86/font.bin", readFile(font));
        writeText(base + "dbgfont.bin", readFile(data + "/../resources/dbgfont/dbgfont.bin"));
        cmdLine = new CmdLine(int(argv.size()), argv.data());
        // Constructed only after the base path is set and the files are in place, because the
        // platform list is read straight afterwards.
        emulation = new Emulation(*cmdLine);
        ASSERT_EQ(emulation->getPlatformList().size(), 1u) << TestHost::logText();
        platform = emulation->getPlatformList().front();
        // Keys by position: the tests type Latin capitals and digits.
        ASSERT_TRUE(emuSetPropertyValue("rk86.kbdLayout", "layout", "qwerty"));
    }
    void run(double seconds) { emulation->exec(uint64_t(double(emulation->getFrequency()) * seconds)); }
    std::string screen()
    {
        const char* text = platform->getRenderer() ? platform->getRenderer()->getTextScreen() : nullptr;
        return text ? text : "";
    }
    void type(const std::string& text)
    {
        for (char c : text) {
            emuKeyboard(platform->getWindow(), keyFor(c), true, unsigned(c == '\n' ? '\r' : c));
            run(0.06);
            emuKeyboard(platform->getWindow(), keyFor(c), false, 0);
            run(0.06);
        }
    }
};

#endif // OVRIX_RK86FIXTURE_H
