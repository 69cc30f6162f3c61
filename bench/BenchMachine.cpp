// ovrix-bench machine: builds a platform from a program directory's ovrix.conf exactly as
// the program does, runs it at full throttle for a number of emulated seconds, optionally
// typing on its keyboard, and reports the emulated speed.
//
//   ovrix-bench machine --data DIR --platform NAME --seconds N [--file PROGRAM] [--keys TEXT]
//                       [--define NAME=VALUE]... [--text] [--png FILE]
//       NAME is the platform's catalogue option word; DIR is taken as the program's
//       directory (configurations and the user's ROM files). PROGRAM is loaded and run
//       through the platform's loader, as the program's own command line does it. TEXT is
//       typed on the way (see keyScriptHelp). --define sets a platform option (CFG_GS=ON)
//       as the options dialog does. --text prints the screen text, --png writes the last
//       frame. The last line is "emulated=<s> host=<s> speed=<emulated s per host s>".
//       The emulator's log lines and message boxes go to standard error as they come.
//
//   Comparing orders of service:
//     --plain-scan      every event takes a full scan of the scheduler list (no batching)
//     --serve-trace     prints "serve-trace events=<n> hash=<h> samples=<n> hash=<h>" before
//                       the last line: the events of every device but processors, each with
//                       its present and the processor's clock then, and the sound played; a
//                       plain and a batched run match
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
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/KeyScript.h"
#include "core/CmdLine.h"
#include "core/Cpu.h"
#include "core/EmuCalls.h"
#include "core/EmuKeys.h"
#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "core/Platform.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "core/CrtRenderer.h"
#include "host/Pal.h"
#include "host/test/TestHost.h"
#include "tests/support/PngWriter.h"

int runMachine(const std::vector<std::string>& args);
std::string benchScreenText(Platform* platform); // BenchScreenText.cpp

namespace {

void printMachineHelp(std::FILE* out)
{
    std::fprintf(out, "usage: ovrix-bench machine --data DIR --platform NAME --seconds N [options]\n"
                      "  --data DIR          the program's folder: configurations and ROM files\n"
                      "  --platform NAME     the platform's command-line option word (rk86, zx48, ...)\n"
                      "  --seconds N         emulated seconds to run\n"
                      "  --file PROGRAM      a program loaded and run by the platform's loader\n"
                      "  --keys TEXT         keys typed while the machine runs (below)\n"
                      "  --define NAME=VALUE a platform option, as the options dialog sets it\n"
                      "  --text              print the screen text at the end\n"
                      "  --png FILE          write the last frame\n"
                      "  --tape-out FILE     record the tape output: a .wav or .csw recording of the\n"
                      "                      signal, or the file the tape hooks write in the machine's format\n"
                      "  --tape-in FILE      play a .wav or .csw recording into the tape input once the\n"
                      "                      keys are typed, or give the file the tape hooks read\n"
                      "  --disk-a FILE .. --disk-d FILE, --hdd FILE, --edd FILE, --edd2 FILE\n"
                      "                      disk images mounted in the drives, RAM-disk files loaded\n"
                      "  --rom-disk FILE     the ROM-disk image (the platform option CFG_ROMDISK_FILE)\n"
                      "  --plain-scan        a full scan of the devices for every event (no batching)\n"
                      "  --serve-trace       print hashes of the events served (all but processors')\n"
                      "                      and of the sound played\n"
                      "  --as-if-speed X     host time is read as 1/X of emulated time, not from the\n"
                      "                      host clock: a profiler's run then has the passes and the\n"
                      "                      sound mixer's pace of a run at X times real time\n"
                      "  --help              this text\n"
                      "%s"
                      "  The last line is \"emulated=<s> host=<s> speed=<x real time>\"; log lines and\n"
                      "  message boxes go to standard error.\n",
                 keyScriptHelp);
}

// The order of service as a hash: each event of a device other than a processor (whose
// steps a batching scheduler runs in rows, unseen), with the present and the processor's
// clock. Devices are numbered in the order they are first served.
struct ServeTrace {
    Cpu* cpu = nullptr;
    uint64_t events = 0;
    uint64_t hash = 14695981039346656037ull;
    std::map<const IActive*, uint64_t> numbers;

    void mix(uint64_t value)
    {
        for (int i = 0; i < 8; i++, value >>= 8)
            hash = (hash ^ (value & 0xFF)) * 1099511628211ull;
    }
    static void observe(void* context, const IActive* device, uint64_t clock)
    {
        auto* trace = static_cast<ServeTrace*>(context);
        if (dynamic_cast<const Cpu*>(device))
            return;
        auto it = trace->numbers.emplace(device, trace->numbers.size()).first;
        trace->mix(it->second);
        trace->mix(clock);
        trace->mix(trace->cpu ? trace->cpu->getClock() : 0);
        ++trace->events;
    }
};

int machineUsage()
{
    printMachineHelp(stderr);
    return 2;
}

// The platform group (its object name up to the first ".") that the catalogue of the main
// configuration file gives the option word; the word itself when no line names it.
std::string platformGroup(const std::string& mainConfig, const std::string& option)
{
    std::ifstream file(mainConfig);
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, 18, "config.addPlatform") != 0)
            continue;
        std::vector<std::string> fields;
        std::string field;
        std::istringstream fieldStream(line.substr(line.find('=') + 1));
        while (std::getline(fieldStream, field, ',')) {
            size_t first = field.find_first_not_of(" \t"), last = field.find_last_not_of(" \t\r");
            fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
        }
        if (fields.size() == 4 && fields[3] == option)
            return fields[2].substr(0, fields[2].find('.'));
    }
    return option;
}

} // namespace

namespace {

// Typing starts half a second into the run, when a monitor has come up.
const double c_typingStart = 0.5;
// Each key is held and then released for this long: the slowest keyboard scan among the
// monitors (the UT-88's, which reads a key only after several quiet scans) misses shorter
// taps, and a scan with debouncing wants the key up for as long.
const double c_keyHoldSeconds = 0.1;

// Presses and releases each stroke in turn while the machine runs, modifiers around the key;
// stops at the run's end.
void typeKeys(PalWindow* window, const std::vector<KeyStroke>& strokes, double seconds, double& emulated,
              const std::function<void(double)>& runFor)
{
    for (const KeyStroke& stroke : strokes) {
        if (stroke.pauseSeconds > 0) {
            runFor(std::min(stroke.pauseSeconds, seconds - emulated));
            continue;
        }
        if (emulated + 2 * c_keyHoldSeconds > seconds)
            break;
        const PalKeyCode modifiers[] = {stroke.shift ? PalKeyCode::LShift : PalKeyCode::None,
                                        stroke.ctrl ? PalKeyCode::LCtrl : PalKeyCode::None,
                                        stroke.alt ? PalKeyCode::LAlt : PalKeyCode::None};
        for (PalKeyCode modifier : modifiers)
            if (modifier != PalKeyCode::None)
                emuKeyboard(window, modifier, true);
        emuKeyboard(window, stroke.key, true, stroke.unicode);
        runFor(c_keyHoldSeconds);
        emuKeyboard(window, stroke.key, false, stroke.unicode);
        for (PalKeyCode modifier : modifiers)
            if (modifier != PalKeyCode::None)
                emuKeyboard(window, modifier, false);
        runFor(c_keyHoldSeconds);
    }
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
    std::map<std::string, std::string> defines;
    double seconds = -1;
    double asIfSpeed = 0;
    bool printText = false;
    bool plainScan = false;
    bool serveTrace = false;
    MediaOptions media;
    for (size_t i = 0; i < args.size(); i++) {
        bool hasValue = i + 1 < args.size();
        if (args[i] == "--help") {
            printMachineHelp(stdout);
            return 0;
        }
        if (args[i] == "--define" && hasValue) {
            const std::string& define = args[++i];
            size_t eq = define.find('=');
            if (eq == 0 || eq == std::string::npos) {
                std::fprintf(stderr, "ovrix-bench: --define %s: NAME=VALUE expected\n", define.c_str());
                return 2;
            }
            defines[define.substr(0, eq)] = define.substr(eq + 1);
        } else if (args[i] == "--data" && hasValue)
            dataDir = args[++i];
        else if (args[i] == "--platform" && hasValue)
            platformName = args[++i];
        else if (args[i] == "--seconds" && hasValue)
            seconds = std::atof(args[++i].c_str());
        else if (args[i] == "--file" && hasValue)
            programFile = args[++i];
        else if (args[i] == "--keys" && hasValue)
            keys = args[++i];
        else if (args[i] == "--png" && hasValue)
            pngFile = args[++i];
        else if (args[i] == "--text")
            printText = true;
        else if (args[i] == "--plain-scan")
            plainScan = true;
        else if (args[i] == "--serve-trace")
            serveTrace = true;
        else if (args[i] == "--as-if-speed" && hasValue)
            asIfSpeed = std::atof(args[++i].c_str());
        else if (!parseMediaOption(args, i, media))
            return machineUsage();
    }
    if (dataDir.empty() || platformName.empty() || seconds < 0 || asIfSpeed < 0)
        return machineUsage();
    std::vector<KeyStroke> strokes;
    std::string keyError;
    if (!parseKeyScript(keys, strokes, keyError)) {
        std::fprintf(stderr, "ovrix-bench: --keys: \"%s\" is no key\n%s", keyError.c_str(), keyScriptHelp);
        return 2;
    }

    TestHost::echoLogToStderr(true);
    TestHost::setBasePath(dataDir);
    if (!media.romDisk.empty() && !defines.count("CFG_ROMDISK_FILE"))
        defines["CFG_ROMDISK_FILE"] = media.romDisk; // a constructor argument of the ROM disk
    if (!defines.empty())
        TestHost::setPlatformDefines(platformGroup(palGetBasePath() + "ovrix.conf", platformName), defines);
    std::string option = "-" + platformName;
    std::vector<const char*> argv = {"ovrix-bench", option.c_str()};
    if (!programFile.empty())
        argv.push_back(programFile.c_str());
    CmdLine cmdLine(int(argv.size()), argv.data());
    Emulation* emulation = new Emulation(cmdLine);
    if (emulation->getPlatformList().empty()) {
        std::fprintf(stderr, "ovrix-bench: %sovrix.conf: no platform \"%s\" could be built\n",
                     palGetBasePath().c_str(), platformName.c_str());
        delete emulation;
        return 1;
    }
    Platform* platform = emulation->getPlatformList().front();
    int64_t frequency = emulation->getFrequency();
    if (!applyMediaOptions(emulation, platform, media)) {
        delete emulation;
        return 1;
    }

    emulation->setBatching(!plainScan);
    ServeTrace trace;
    if (serveTrace) {
        palStart(); // the test host keeps the samples played from then on
        trace.cpu = platform->getCpu();
        emulation->setServeObserver(&ServeTrace::observe, &trace);
    }

    double emulated = 0;
    auto runFor = [&](double s) {
        if (s <= 0)
            return;
        emulation->exec(uint64_t(double(frequency) * s));
        emulated += s;
    };
    auto start = std::chrono::steady_clock::now();
    runFor(std::min(c_typingStart, seconds));
    if (!startTapeRecording(platform, media)) {
        delete emulation;
        return 1;
    }
    typeKeys(platform->getWindow(), strokes, seconds, emulated, runFor);
    int result = 0;
    if (!startTapeInput(emulation, media))
        result = 1;
    // The rest runs as the program runs at full throttle: host cycles of the main loop, each
    // repeating the scheduler for most of its share of host time, with the sound mixer
    // re-clocked to the pass count as the loop does it.
    if (emulated < seconds) {
        if (asIfSpeed > 0) {
            // Emulated nanoseconds over X, from a start that is not 0 ("no cycle yet").
            double nanosecondsPerTick = 1e9 / double(frequency) / asIfSpeed;
            TestHost::useCounterSource([emulation, nanosecondsPerTick]() {
                return int64_t(1000000000 + double(emulation->getCurClock()) * nanosecondsPerTick);
            });
        } else {
            TestHost::useHostClock(true);
        }
        emulation->fullThrottleOn();
        uint64_t end = emulation->getCurClock() + uint64_t(double(frequency) * (seconds - emulated));
        while (emulation->getCurClock() < end)
            emulation->mainLoopCycle();
        emulation->fastForwardOff();
        TestHost::useHostClock(false);
        TestHost::useCounterSource(nullptr);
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
    if (serveTrace) {
        emulation->setServeObserver(nullptr, nullptr);
        ServeTrace sound;
        for (const TestHost::Sample& sample : TestHost::samples())
            sound.mix(uint64_t(uint16_t(sample.left)) | uint64_t(uint16_t(sample.right)) << 16);
        std::printf("serve-trace events=%llu hash=%016llx samples=%zu hash=%016llx\n",
                    (unsigned long long)trace.events, (unsigned long long)trace.hash, TestHost::samples().size(),
                    (unsigned long long)sound.hash);
    }
    std::printf("emulated=%.3f host=%.3f speed=%.1f\n", emulated, hostSeconds,
                hostSeconds > 0 ? emulated / hostSeconds : 0.0);
    std::fflush(stdout);
    delete emulation;
    return result;
}
