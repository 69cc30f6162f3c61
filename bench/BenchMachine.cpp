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

#include "CmdLine.h"
#include "KeyScript.h"
#include "CrtRenderer.h"
#include "EmuCalls.h"
#include "EmuKeys.h"
#include "EmuWindow.h"
#include "Emulation.h"
#include "Pal.h"
#include "Platform.h"
#include "PngWriter.h"
#include "TestHost.h"

int runMachine(const std::vector<std::string>& args);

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
                      "  --help              this text\n"
                      "%s"
                      "  The last line is \"emulated=<s> host=<s> speed=<x real time>\"; log lines and\n"
                      "  message boxes go to standard error.\n",
                 keyScriptHelp);
}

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

} // namespace

int runMachine(const std::vector<std::string>& args)
{
    std::string dataDir, platformName, keys, pngFile, programFile;
    std::map<std::string, std::string> defines;
    double seconds = -1;
    bool printText = false;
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
        else
            return machineUsage();
    }
    if (dataDir.empty() || platformName.empty() || seconds < 0)
        return machineUsage();
    std::vector<KeyStroke> strokes;
    std::string keyError;
    if (!parseKeyScript(keys, strokes, keyError)) {
        std::fprintf(stderr, "ovrix-bench: --keys: \"%s\" is no key\n%s", keyError.c_str(), keyScriptHelp);
        return 2;
    }

    TestHost::echoLogToStderr(true);
    TestHost::setBasePath(dataDir);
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

    double emulated = 0;
    auto runFor = [&](double s) {
        if (s <= 0)
            return;
        emulation->exec(uint64_t(double(frequency) * s));
        emulated += s;
    };
    auto start = std::chrono::steady_clock::now();
    runFor(std::min(c_typingStart, seconds));
    typeKeys(platform->getWindow(), strokes, seconds, emulated, runFor);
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

    int result = 0;
    CrtRenderer* renderer = platform->getRenderer();
    if (printText) {
        const char* text = renderer ? renderer->getTextScreen() : nullptr;
        std::printf("%s", text ? text : "");
    }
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
