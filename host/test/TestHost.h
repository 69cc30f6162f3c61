// The toolkit-free host: what the tests and the benchmark program link in place of Qt.
// Files live on disk under a base folder the test chooses; the counter is set by hand;
// log lines, message boxes, samples and frames are captured; dialogs answer from a script.
//
// What each host function does here:
//   palInit / palStart / palExecute / palQuit
//                          recorded; palExecute runs the execute handler, if any, and returns:
//                          there is no event loop, the tests drive the emulation themselves
//   palRequestForQuit      counted (TestPlatformHost::quitRequests)
//   palGetBasePath         the base folder (setBasePath, useTempBasePath)
//   palGetPalDefines       the symbols of setPalDefines, "QT" until set, so that the project's
//                          configuration files read here as they do in the program
//   palGetPlatformDefines  the options of setPlatformDefines for the platform's group (the object
//                          name up to its first "."), added where the map has no such key yet
//   palGetDefaultPlatform  TestPlatformHost::setDefaultPlatform, "" until set
//   palGetCounter          the counter of setCounter / advanceCounter, in nanoseconds
//   palGetCounterFreq      1000000000
//   palPlaySample          recorded once palStart has run, dropped before
//   palSetVsync / palSetSampleRate   recorded, answer true (setAcceptSampleRate)
//   files, PalFile         the real file system (std::filesystem and stdio)
//   palOpenFileDialog      answers from a queue; "" (cancel) when it is empty
//   palMsgBox, the platform chooser and configuration dialog, the clipboard and the
//   configuration-window hooks     recorded and scripted in TestPlatformHost.h
//   palUpdateConfig        counted
// Frames and windows: see TestWindow.h.

#ifndef OVRIX_TESTHOST_H
#define OVRIX_TESTHOST_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TestHost {

// Restores the start state: every capture and queue emptied (those of TestPlatformHost too),
// counter 0, host not started, the defaults of the settings above. The base path stays.
void reset();

// ---- Files ----

// The program's directory as palGetBasePath reports it (a trailing "/" is added).
void setBasePath(const std::string& path);
// A new empty folder under the system's temporary folder, with a trailing "/". Every folder
// made here is removed with its contents when the test program ends.
std::string makeTempDir();
// makeTempDir() made the base path; returns it.
std::string useTempBasePath();
// Writes a file, creating its folders; a relative name is taken under the base path.
// Returns the full name written.
std::string writeFile(const std::string& fileName, const std::string& contents);
std::string writeFile(const std::string& fileName, const std::vector<uint8_t>& contents);
// The whole file as bytes in a string, "" when it cannot be read; names as writeFile.
std::string readFile(const std::string& fileName);

// ---- Life cycle and configuration ----

// What palInit answers (true until set): false plays a host that cannot start.
void setInitResult(bool result);
// The life-cycle calls made so far, in order: "palInit", "palStart", "palExecute", "palQuit".
const std::vector<std::string>& lifeCycleCalls();
bool started(); // palStart ran
// Run inside palExecute in place of the event loop, e.g. to drive emulation cycles.
void setExecuteHandler(std::function<void()> handler);

void setPalDefines(const std::vector<std::string>& defines);
// Options of a platform group ("rk86" also serves the object name "rk86.2").
void setPlatformDefines(const std::string& platformGroup, const std::map<std::string, std::string>& defines);

// How often the core asked the host to refresh its view of the options (palUpdateConfig).
int updateConfigCount();

// ---- Time and audio ----

void setCounter(int64_t nanoseconds);
void advanceCounter(int64_t nanoseconds);
// The counter follows the host's real steady clock (for the benchmark's full-throttle runs)
// instead of the value set by hand.
void useHostClock(bool on);
// The counter reads this function instead (null: back to the above). The benchmark's
// profiling runs make host time a fixed share of emulated time with it.
void useCounterSource(std::function<int64_t()> source);

struct Sample {
    int16_t left;
    int16_t right;
};
const std::vector<Sample>& samples();
void clearSamples();

// palSetSampleRate answers this (true until set); the last values asked for, -1 / false before.
void setAcceptSampleRate(bool accept);
int lastSampleRateRequest();
bool lastVsyncRequest();

// ---- File dialogs and log ----

// File dialogs answer from a queue, first in first out; an empty queue answers "" (cancel).
struct FileDialogRequest {
    std::string title;
    std::string filter;
    bool write = false;
    std::string defaultName;
};
void pushFileDialogAnswer(const std::string& fileName);
const std::vector<FileDialogRequest>& fileDialogRequests();

// Complete log lines written through palLog, in order (without their line feeds).
const std::vector<std::string>& logLines();
// Everything logged, unfinished last line included.
std::string logText();
void clearLog();
// Every complete log line and every message box is also written to standard error as it
// comes (the benchmark program's runs), besides being captured.
void echoLogToStderr(bool on);

} // namespace TestHost

#endif // OVRIX_TESTHOST_H
