// ovrix-bench machine: builds a platform from a program directory's ovrix.conf exactly as
// the program does, runs it at full throttle for a number of emulated seconds, optionally
// typing on its keyboard, and reports the emulated speed.
//
//   ovrix-bench machine --data DIR --platform NAME --seconds N [--file PROGRAM] [--keys TEXT]
//                       [--text] [--png FILE]
//       NAME is the platform's catalogue option word; DIR is taken as the program's
//       directory (configurations and the user's ROM files). PROGRAM is loaded and run
//       through the platform's loader, as the program's own command line does it. TEXT is
//       typed on the way, "\n" standing for Enter. --text prints the screen text (a graphics
//       machine's read against its own font, BenchScreenText.cpp), --png writes the last frame.
//       The last line is "emulated=<s> host=<s> speed=<emulated s per host s>".
//
//   Tape and media, as the program's menus give them:
//     --tape-out FILE   the machine's tape output: a .wav or .csw name records the signal
//                       from its first change after the keys begin; another name is the
//                       file its tape hooks write in the machine's own format
//     --tape-in FILE    a .wav or .csw recording played into the tape input once the keys
//                       are typed; another name is the file the tape hooks read
//     --disk-a FILE .. --disk-d FILE, --hdd FILE, --edd FILE, --edd2 FILE
//                       disk images mounted in the drives, RAM-disk files loaded
//     --rom-disk FILE   the ROM-disk image (the platform option CFG_ROMDISK_FILE)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CmdLine.h"
#include "CrtRenderer.h"
#include "EmuCalls.h"
#include "EmuKeys.h"
#include "EmuWindow.h"
#include "Emulation.h"
#include "Pal.h"
#include "Platform.h"
#include "PngWriter.h"
#include "TapeRedirector.h"
#include "WavReader.h"
#include "TestHost.h"

int runMachine(const std::vector<std::string>& args);
std::string benchScreenText(Platform* platform); // BenchScreenText.cpp

namespace {

int machineUsage()
{
    std::fprintf(stderr, "usage: ovrix-bench machine --data DIR --platform NAME --seconds N [--file PROGRAM] "
                         "[--keys TEXT] [--text] [--png FILE] [--tape-out FILE] [--tape-in FILE] "
                         "[--disk-a FILE] [--disk-b FILE] [--disk-c FILE] [--disk-d FILE] [--hdd FILE] "
                         "[--edd FILE] [--edd2 FILE] [--rom-disk FILE]\n");
    return 2;
}

// The host key that types a character on a US keyboard (with Shift for the upper signs);
// the character goes along with both the press and the release, as a host sends it. Every
// printable ASCII character has its key.
PalKeyCode keyFor(char c)
{
    if (c >= 'A' && c <= 'Z')
        return PalKeyCode(int(PalKeyCode::A) + (c - 'A'));
    if (c >= 'a' && c <= 'z')
        return PalKeyCode(int(PalKeyCode::A) + (c - 'a'));
    if (c >= '1' && c <= '9')
        return PalKeyCode(int(PalKeyCode::Digit1) + (c - '1'));
    switch (c) {
    case '0': return PalKeyCode::Digit0;
    case '\n': return PalKeyCode::Enter;
    case ' ': return PalKeyCode::Space;
    case ',': return PalKeyCode::Comma;
    case '.': return PalKeyCode::Period;
    case '/': return PalKeyCode::Slash;
    case '-': return PalKeyCode::Minus;
    case '=': return PalKeyCode::Equals;
    case ';': return PalKeyCode::Semicolon;
    case '\'': return PalKeyCode::Apostrophe;
    case '[': return PalKeyCode::LeftBracket;
    case ']': return PalKeyCode::RightBracket;
    case '\\': return PalKeyCode::Backslash;
    case '`': return PalKeyCode::Backquote;
    case '!': return PalKeyCode::Digit1;
    case '@': return PalKeyCode::Digit2;
    case '#': return PalKeyCode::Digit3;
    case '$': return PalKeyCode::Digit4;
    case '%': return PalKeyCode::Digit5;
    case '^': return PalKeyCode::Digit6;
    case '&': return PalKeyCode::Digit7;
    case '*': return PalKeyCode::Digit8;
    case '(': return PalKeyCode::Digit9;
    case ')': return PalKeyCode::Digit0;
    case '_': return PalKeyCode::Minus;
    case '+': return PalKeyCode::Equals;
    case '{': return PalKeyCode::LeftBracket;
    case '}': return PalKeyCode::RightBracket;
    case '|': return PalKeyCode::Backslash;
    case ':': return PalKeyCode::Semicolon;
    case '"': return PalKeyCode::Apostrophe;
    case '<': return PalKeyCode::Comma;
    case '>': return PalKeyCode::Period;
    case '?': return PalKeyCode::Slash;
    case '~': return PalKeyCode::Backquote;
    default: return PalKeyCode::None;
    }
}

std::string unescape(const std::string& text)
{
    std::string res;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            res += '\n';
            ++i;
        } else {
            res += text[i];
        }
    }
    return res;
}

struct MediaOptions {
    std::string tapeOut, tapeIn, romDisk;
    std::vector<std::pair<std::string, std::string>> images; // object name, file
};

// Takes one tape or media option with its value; false when args[i] is none of them.
bool parseMediaOption(const std::vector<std::string>& args, size_t& i, MediaOptions& media)
{
    static const char* const imageOptions[][2] = {
        {"--disk-a", "diskA"}, {"--disk-b", "diskB"}, {"--disk-c", "diskC"}, {"--disk-d", "diskD"},
        {"--hdd", "hdd"},      {"--edd", "ramDisk"},  {"--edd2", "ramDisk2"},
    };
    if (i + 1 >= args.size())
        return false;
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    if (option == "--tape-out")
        media.tapeOut = value;
    else if (option == "--tape-in")
        media.tapeIn = value;
    else if (option == "--rom-disk")
        media.romDisk = value;
    else {
        bool found = false;
        for (const auto& entry : imageOptions) {
            if (option == entry[0]) {
                media.images.emplace_back(entry[1], value);
                found = true;
            }
        }
        if (!found)
            return false;
    }
    i++;
    return true;
}

// Options read while the configuration is built: the ROM disk is a constructor argument.
void applyPlatformDefines(const std::string& platformName, const MediaOptions& media)
{
    if (!media.romDisk.empty())
        TestHost::setPlatformDefines(platformName, {{"CFG_ROMDISK_FILE", media.romDisk}});
}

bool isRecordingName(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    return tail == ".wav" || tail == ".WAV" || tail == ".csw" || tail == ".CSW";
}

// Mounts the images and connects the tape files of a built platform; a refusal is an
// error of the run, named on standard error.
bool applyMediaOptions(Emulation* emulation, Platform* platform, const MediaOptions& media)
{
    const std::string prefix = platform->getName() + ".";
    bool ok = true;
    if (!media.romDisk.empty()) {
        // The configuration takes any name; a missing image would only leave the disk empty.
        FILE* image = std::fopen(palMakeFullFileName(media.romDisk).c_str(), "rb");
        if (!image) {
            std::fprintf(stderr, "ovrix-bench: %s: the ROM-disk image cannot be read\n", media.romDisk.c_str());
            ok = false;
        } else {
            std::fclose(image);
        }
    }
    for (const auto& image : media.images) {
        if (!emulation->findObject(prefix + image.first)) {
            std::fprintf(stderr, "ovrix-bench: the platform has no %s for %s\n", image.first.c_str(), image.second.c_str());
            ok = false;
        } else if (!emuSetPropertyValue(prefix + image.first, "fileName", image.second) ||
                   emuGetPropertyValue(prefix + image.first, "fileName").empty()) {
            std::fprintf(stderr, "ovrix-bench: %s: cannot be used as %s\n", image.second.c_str(), image.first.c_str());
            ok = false;
        }
    }
    if (!media.tapeOut.empty()) {
        TapeRedirector* tape = platform->getTapeOutRedirector();
        if (!tape) {
            std::fprintf(stderr, "ovrix-bench: the platform has no tape output\n");
            ok = false;
        } else if (!isRecordingName(media.tapeOut)) {
            tape->setProperty("fileName", EmuValuesList(media.tapeOut));
        }
    }
    if (!media.tapeIn.empty() && !isRecordingName(media.tapeIn)) {
        auto tape = dynamic_cast<TapeRedirector*>(emulation->findObject(prefix + "tapeInFile"));
        if (!tape) {
            std::fprintf(stderr, "ovrix-bench: the platform has no tape file input\n");
            ok = false;
        } else {
            tape->setProperty("fileName", EmuValuesList(media.tapeIn));
        }
    }
    return ok;
}

// A recording of the tape output starts when the keys begin, at the machine's prompt (a
// monitor's return to its command loop after its start-up would close it again).
bool startTapeRecording(Platform* platform, const MediaOptions& media)
{
    if (media.tapeOut.empty() || !isRecordingName(media.tapeOut))
        return true;
    TapeRedirector* tape = platform->getTapeOutRedirector();
    if (!tape || !tape->startRecording(palMakeFullFileName(media.tapeOut))) {
        std::fprintf(stderr, "ovrix-bench: %s: cannot be created\n", media.tapeOut.c_str());
        return false;
    }
    return true;
}

// A recording starts playing once the keys are typed, so that the load command typed
// among them hears it from its first pulse.
bool startTapeInput(Emulation* emulation, const MediaOptions& media)
{
    if (media.tapeIn.empty() || !isRecordingName(media.tapeIn))
        return true;
    WavReader* reader = emulation->getWavReader();
    if (!reader || !reader->loadFile(palMakeFullFileName(media.tapeIn), nullptr)) {
        std::fprintf(stderr, "ovrix-bench: %s: cannot be played\n", media.tapeIn.c_str());
        return false;
    }
    return true;
}

} // namespace

int runMachine(const std::vector<std::string>& args)
{
    std::string dataDir, platformName, keys, pngFile, programFile;
    double seconds = -1;
    bool printText = false;
    MediaOptions media;
    for (size_t i = 0; i < args.size(); i++) {
        bool hasValue = i + 1 < args.size();
        if (args[i] == "--data" && hasValue)
            dataDir = args[++i];
        else if (args[i] == "--platform" && hasValue)
            platformName = args[++i];
        else if (args[i] == "--seconds" && hasValue)
            seconds = std::atof(args[++i].c_str());
        else if (args[i] == "--file" && hasValue)
            programFile = args[++i];
        else if (args[i] == "--keys" && hasValue)
            keys = unescape(args[++i]);
        else if (args[i] == "--png" && hasValue)
            pngFile = args[++i];
        else if (args[i] == "--text")
            printText = true;
        else if (!parseMediaOption(args, i, media))
            return machineUsage();
    }
    if (dataDir.empty() || platformName.empty() || seconds < 0)
        return machineUsage();

    TestHost::setBasePath(dataDir);
    applyPlatformDefines(platformName, media);
    std::string option = "-" + platformName;
    std::vector<const char*> argv = {"ovrix-bench", option.c_str()};
    if (!programFile.empty())
        argv.push_back(programFile.c_str());
    CmdLine cmdLine(int(argv.size()), argv.data());
    Emulation* emulation = new Emulation(cmdLine);
    if (emulation->getPlatformList().empty()) {
        std::fprintf(stderr, "ovrix-bench: %sovrix.conf: no platform \"%s\" could be built\n%s",
                     palGetBasePath().c_str(), platformName.c_str(), TestHost::logText().c_str());
        delete emulation;
        return 1;
    }
    Platform* platform = emulation->getPlatformList().front();
    int64_t frequency = emulation->getFrequency();
    if (!applyMediaOptions(emulation, platform, media)) {
        std::fprintf(stderr, "%s", TestHost::logText().c_str());
        delete emulation;
        return 1;
    }

    // Keys go in while the machine runs: each held for 60 ms and released for 60 ms, so
    // that a ROM's keyboard scan with its debouncing sees every one. Typing starts after
    // half a second, when a monitor has come up.
    const double keyTime = 0.06;
    double emulated = 0;
    auto runFor = [&](double s) {
        if (s <= 0)
            return;
        emulation->exec(uint64_t(double(frequency) * s));
        emulated += s;
    };
    auto start = std::chrono::steady_clock::now();
    double typeAt = std::min(0.5, seconds);
    runFor(typeAt);
    if (!startTapeRecording(platform, media)) {
        std::fprintf(stderr, "%s", TestHost::logText().c_str());
        delete emulation;
        return 1;
    }
    for (char c : keys) {
        if (emulated + 2 * keyTime > seconds)
            break;
        PalKeyCode key = keyFor(c);
        unsigned unicode = c == '\n' ? '\r' : unsigned(uint8_t(c));
        emuKeyboard(platform->getWindow(), key, true, unicode);
        runFor(keyTime);
        emuKeyboard(platform->getWindow(), key, false, unicode);
        runFor(keyTime);
    }
    int result = 0;
    if (!startTapeInput(emulation, media))
        result = 1;
    // The rest runs as the program runs at full throttle: host cycles of the main loop, each
    // repeating the scheduler for most of its share of host time, with the sound mixer
    // re-clocked to the pass count as the loop does it.
    if (emulated < seconds) {
        TestHost::useHostClock(true);
        emulation->fullThrottleOn();
        uint64_t end = emulation->getCurClock() + uint64_t(double(frequency) * (seconds - emulated));
        while (emulation->getCurClock() < end)
            emulation->mainLoopCycle();
        emulation->fastForwardOff();
        TestHost::useHostClock(false);
        emulated = seconds + double(emulation->getCurClock() - end) / double(frequency);
    }
    double hostSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    CrtRenderer* renderer = platform->getRenderer();
    if (printText)
        std::printf("%s", benchScreenText(platform).c_str());
    if (!pngFile.empty()) {
        EmuPixelData frame;
        if (renderer)
            frame = renderer->getPixelData();
        if (!writePng(pngFile, frame)) {
            std::fprintf(stderr, "%s: cannot write the frame\n", pngFile.c_str());
            result = 1;
        }
    }
    std::printf("emulated=%.3f host=%.3f speed=%.1f\n", emulated, hostSeconds,
                hostSeconds > 0 ? emulated / hostSeconds : 0.0);
    std::fflush(stdout);
    delete emulation;
    return result;
}
