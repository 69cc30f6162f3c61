// The toolkit-free host: what the tests and the benchmark program link in place of Qt.
// Files live on disk under a base folder the test chooses; the counter is set by hand;
// log lines, message boxes, samples and frames are captured; dialogs answer from a script.

#ifndef OVRIX_TESTHOST_H
#define OVRIX_TESTHOST_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TestHost {

// Restores the start state: empty captures, counter 0, base path unchanged, and the
// answers and symbols below back to their defaults.
void reset();

// The program's directory as palGetBasePath reports it (with a trailing "/").
void setBasePath(const std::string& path);

// Complete log lines written through palLog, in order (without their line feeds).
const std::vector<std::string>& logLines();
// Everything logged, unfinished last line included.
std::string logText();
void clearLog();

// File dialogs answer from a queue, first in first out; an empty queue answers "" (cancel).
struct FileDialogRequest {
    std::string title;
    std::string filter;
    bool write = false;
};
void pushFileDialogAnswer(const std::string& fileName);
const std::vector<FileDialogRequest>& fileDialogRequests();

// How often the core asked the host to refresh its view of the options (palUpdateConfig).
int updateConfigCount();

// Stereo pairs sent through palPlaySample, in order.
struct Sample {
    int16_t left;
    int16_t right;
};
const std::vector<Sample>& samples();
void clearSamples();

// What palInit answers (true after reset), and the life-cycle calls made so far
// ("palInit", "palStart", "palExecute", "palQuit"), in order.
void setInitResult(bool result);
const std::vector<std::string>& lifeCycleCalls();

// The predefined configuration symbols palGetPalDefines lists ("QT" after reset, as the
// program's own host does, so configuration files read the same here), and the
// user options palGetPlatformDefines gives for a platform (none after reset).
void setPalDefines(const std::vector<std::string>& defines);
void setPlatformDefines(const std::string& platformName, const std::map<std::string, std::string>& defines);

} // namespace TestHost

#endif // OVRIX_TESTHOST_H
