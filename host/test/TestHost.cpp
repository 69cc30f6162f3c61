// The toolkit-free host: life cycle, time, audio, dialogs, clipboard and log.
// Files are in TestHostFiles.cpp, windows in TestPalWindow.cpp.

#include "host/test/TestHost.h"
#include "host/test/TestPlatformHost.h"

#include "core/EmuConfig.h"
#include "core/PlatformInfo.h"
#include "host/Pal.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <map>

namespace {

// All state of the host sits in this one record, shared by the test-side setters and getters and
// by the pal functions the core calls. The initialisers are the start state that TestHost::reset()
// returns to, so a new field needs its default here.
struct HostState {
    bool initResult = true;
    std::vector<std::string> lifeCycleCalls;
    bool started = false;
    int quitRequests = 0;
    std::function<void()> executeHandler;

    std::vector<std::string> palDefines{"QT"};
    std::map<std::string, std::map<std::string, std::string>> platformDefines;
    std::string defaultPlatform;
    int updateConfigCount = 0;

    int64_t counter = 0;
    // Takes effect only while counterSource is empty.
    bool hostClock = false; // the counter follows the host's steady clock
    std::function<int64_t()> counterSource; // or this, where set
    std::vector<TestHost::Sample> samples;
    bool acceptSampleRate = true;
    // -1 means that no rate has been asked for since the start or the last reset.
    int lastSampleRate = -1;
    bool lastVsync = false;

    std::deque<std::string> fileDialogAnswers;
    std::vector<TestHost::FileDialogRequest> fileDialogRequests;

    std::vector<TestPlatformHost::MsgBox> msgBoxes;
    std::deque<TestPlatformHost::ChooserAnswer> chooserAnswers;
    std::vector<int> chooserCalls;
    bool chooseConfigurationAnswer = false;
    std::vector<TestPlatformHost::ConfigTabCall> configTabCalls;
    std::string runFileName;
    std::string clipboard;

    std::vector<std::string> logLines;
    // Text after the last line feed; it waits here until a later palLog() completes the line.
    std::string logPending;
    bool echoLog = false; // log lines and message boxes also go to standard error
};

// The record is built on first use, so it is ready even if another file's static initialisation
// calls in early.
HostState& host()
{
    static HostState state;
    return state;
}

} // namespace

namespace TestHost {

void reset()
{
    // Assigns over the one record instead of replacing it. References returned earlier, such as
    // that of samples(), stay bound to the live containers and now see them empty; iterators and
    // element references into them do not survive.
    host() = HostState();
}

void setInitResult(bool result)
{
    host().initResult = result;
}

const std::vector<std::string>& lifeCycleCalls()
{
    return host().lifeCycleCalls;
}

bool started()
{
    return host().started;
}

void setExecuteHandler(std::function<void()> handler)
{
    host().executeHandler = std::move(handler);
}

void setPalDefines(const std::vector<std::string>& defines)
{
    host().palDefines = defines;
}

void setPlatformDefines(const std::string& platformGroup, const std::map<std::string, std::string>& defines)
{
    // Replaces the whole set of an earlier call for the same group; the two are not merged.
    host().platformDefines[platformGroup] = defines;
}

int updateConfigCount()
{
    return host().updateConfigCount;
}

void setCounter(int64_t nanoseconds)
{
    // While a counter source or the host clock is in use this value is stored but not reported. It
    // shows again once both are off.
    host().counter = nanoseconds;
}

void advanceCounter(int64_t nanoseconds)
{
    host().counter += nanoseconds;
}

void echoLogToStderr(bool on)
{
    host().echoLog = on;
}

void useHostClock(bool on)
{
    host().hostClock = on;
}

void useCounterSource(std::function<int64_t()> source)
{
    // An empty function switches the source off, since palGetCounter() tests it before calling.
    host().counterSource = std::move(source);
}

const std::vector<Sample>& samples()
{
    return host().samples;
}

void clearSamples()
{
    host().samples.clear();
}

void setAcceptSampleRate(bool accept)
{
    host().acceptSampleRate = accept;
}

int lastSampleRateRequest()
{
    return host().lastSampleRate;
}

bool lastVsyncRequest()
{
    return host().lastVsync;
}

void pushFileDialogAnswer(const std::string& fileName)
{
    // Each answer serves one dialog, so a test queues them in the order in which the dialogs will
    // open.
    host().fileDialogAnswers.push_back(fileName);
}

const std::vector<FileDialogRequest>& fileDialogRequests()
{
    return host().fileDialogRequests;
}

const std::vector<std::string>& logLines()
{
    return host().logLines;
}

std::string logText()
{
    // Rebuilds the text from the finished lines, giving each its line feed back, and ends with the
    // unfinished rest. With the line "ab" and "c" pending the result is "ab\nc".
    std::string text;
    for (const std::string& line : host().logLines)
        text += line + "\n";
    return text + host().logPending;
}

void clearLog()
{
    host().logLines.clear();
    // Without this, the start of an unfinished line would turn up in front of the first line
    // logged afterwards.
    host().logPending.clear();
}

} // namespace TestHost

namespace TestPlatformHost {

// Clears only these records, so that a test may reset them without losing its host setup.
void reset()
{
    // Samples, log, counter, life-cycle calls, file dialog queue and the define tables keep their
    // contents; TestHost::reset() is the call that clears those as well.
    HostState& state = host();
    state.msgBoxes.clear();
    state.quitRequests = 0;
    state.defaultPlatform.clear();
    state.chooserAnswers.clear();
    state.chooserCalls.clear();
    state.chooseConfigurationAnswer = false;
    state.configTabCalls.clear();
    state.runFileName.clear();
    state.clipboard.clear();
}

const std::vector<MsgBox>& msgBoxes()
{
    return host().msgBoxes;
}

int quitRequests()
{
    return host().quitRequests;
}

void setDefaultPlatform(const std::string& objName)
{
    host().defaultPlatform = objName;
}

void pushChooserAnswer(const ChooserAnswer& answer)
{
    host().chooserAnswers.push_back(answer);
}

const std::vector<int>& chooserCalls()
{
    return host().chooserCalls;
}

void setChooseConfigurationAnswer(bool accept)
{
    host().chooseConfigurationAnswer = accept;
}

const std::vector<ConfigTabCall>& configTabCalls()
{
    return host().configTabCalls;
}

std::string runFileName()
{
    return host().runFileName;
}

std::string clipboardText()
{
    return host().clipboard;
}

void setClipboardText(const std::string& text)
{
    host().clipboard = text;
}

} // namespace TestPlatformHost

// ---- Life cycle and configuration ----

bool palInit(int& argc, char** argv)
{
    (void)argc;
    (void)argv;
    // Recorded before the answer is given, so a start that is set to fail still appears in the
    // list.
    host().lifeCycleCalls.push_back("palInit");
    return host().initResult;
}

void palStart()
{
    host().lifeCycleCalls.push_back("palStart");
    // From here on palPlaySample() keeps what it is given. palQuit() does not clear the flag; only
    // TestHost::reset() does.
    host().started = true;
}

void palExecute()
{
    host().lifeCycleCalls.push_back("palExecute");
    // The handler runs synchronously, and palExecute() returns when it does. Without a handler it
    // returns at once.
    if (host().executeHandler)
        host().executeHandler();
}

void palRequestForQuit()
{
    // Only counted: nothing is stopped, so an execute handler that loops has to watch the count
    // itself.
    ++host().quitRequests;
}

void palQuit()
{
    host().lifeCycleCalls.push_back("palQuit");
}

void palIdle()
{
}

void palGetPalDefines(std::list<std::string>& defines)
{
    // Appends to the caller's list and leaves what is already there.
    for (const std::string& define : host().palDefines)
        defines.push_back(define);
}

void palGetPlatformDefines(const std::string& platformName, std::map<std::string, std::string>& definesMap)
{
    // Cuts the name at its first dot: "rk86.2" gives "rk86". Without a dot find() returns npos and
    // substr() keeps the whole name.
    std::string group = platformName.substr(0, platformName.find('.'));
    // Looked up with find() because operator[] would add an empty entry for every group asked
    // about.
    auto it = host().platformDefines.find(group);
    if (it == host().platformDefines.end())
        return;
    for (const auto& define : it->second)
        definesMap.insert(define); // a symbol the reader holds already keeps its value
}

std::string palGetDefaultPlatform()
{
    return host().defaultPlatform;
}

void palUpdateConfig()
{
    ++host().updateConfigCount;
}

// ---- Time and audio ----

int64_t palGetCounter()
{
    // The first source that is set wins: the function, then the steady clock, then the value set
    // by hand. The steady clock never runs backwards when the system time is changed.
    if (host().counterSource)
        return host().counterSource();
    if (host().hostClock)
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return host().counter;
}

int64_t palGetCounterFreq()
{
    // Ticks per second: the counter is in nanoseconds, so a difference of 1000000 is one
    // millisecond.
    return 1000000000;
}

void palPlaySample(int16_t left, int16_t right)
{
    if (host().started)
        host().samples.push_back({left, right});
}

bool palSetVsync(bool vsync)
{
    host().lastVsync = vsync;
    return true;
}

bool palSetSampleRate(int sampleRate)
{
    // The request is noted even when the answer is a refusal, so a test can check which rate was
    // tried.
    host().lastSampleRate = sampleRate;
    return host().acceptSampleRate;
}

// ---- Dialogs, messages, clipboard and log ----

std::string palOpenFileDialog(const std::string& title, const std::string& filter, bool write, PalWindow* window,
                              const std::string& defaultName, const std::string& folderKind)
{
    (void)window;
    (void)folderKind;
    // Recorded before the queue is looked at, so cancelled dialogs are listed too.
    host().fileDialogRequests.push_back({title, filter, write, defaultName});
    if (host().fileDialogAnswers.empty())
        return "";
    std::string answer = host().fileDialogAnswers.front();
    host().fileDialogAnswers.pop_front();
    return answer;
}

void palMsgBox(const std::string& msg, bool critical)
{
    // The "error: " prefix goes only to standard error; the record keeps the bare text and the
    // critical flag. The call returns at once, with no user to wait for.
    if (host().echoLog)
        std::fprintf(stderr, "%s%s\n", critical ? "error: " : "", msg.c_str());
    host().msgBoxes.push_back({msg, critical});
}

bool palChoosePlatform(std::vector<PlatformInfo>& platforms, int& pos, bool& newWindow, bool setDefault,
                       PalWindow* window)
{
    (void)platforms;
    (void)setDefault;
    (void)window;
    // Keeps the position the caller passed in, before an accepted answer overwrites it.
    host().chooserCalls.push_back(pos);
    if (host().chooserAnswers.empty())
        return false;
    // Copied before the pop, which destroys the queued element. A declined answer is used up as
    // well.
    TestPlatformHost::ChooserAnswer answer = host().chooserAnswers.front();
    host().chooserAnswers.pop_front();
    if (!answer.accept)
        return false;
    // The caller's variables change only on acceptance; after a cancel or with an empty queue they
    // keep their values.
    pos = answer.pos;
    newWindow = answer.newWindow;
    return true;
}

bool palChooseConfiguration(const std::string& platformName, PalWindow* window)
{
    (void)platformName;
    (void)window;
    // One fixed answer for every call, unlike the chooser's queue; it is false until set.
    return host().chooseConfigurationAnswer;
}

void palCopyTextToClipboard(const char* text)
{
    // A null pointer empties the clipboard, as building a std::string from null is undefined.
    host().clipboard = text ? text : "";
}

std::string palGetTextFromClipboard()
{
    return host().clipboard;
}

void palLog(const std::string& text)
{
    // Text may arrive in pieces of any length. "ab\ncd" followed by "e\n" gives the lines "ab" and
    // "cde", with nothing pending.
    HostState& state = host();
    state.logPending += text;
    size_t pos;
    // One call may complete several lines, so the search repeats until no line feed is left.
    while ((pos = state.logPending.find('\n')) != std::string::npos) {
        if (state.echoLog)
            std::fprintf(stderr, "%s\n", state.logPending.substr(0, pos).c_str());
        state.logLines.push_back(state.logPending.substr(0, pos));
        // The extra 1 takes the line feed too; left in place, it would be found again as an empty
        // line without end.
        state.logPending.erase(0, pos + 1);
    }
}

// ---- Hooks of a configuration window: recorded ----

void palSetRunFileName(const std::string& runFileName)
{
    host().runFileName = runFileName;
}

void palShowConfigWindow(int curTabId)
{
    (void)curTabId;
}

void palAddTabToConfigWindow(int tabId, const std::string& tabName)
{
    host().configTabCalls.push_back({"add", tabId, tabName, 0, {}});
}

void palRemoveTabFromConfigWindow(int tabId)
{
    host().configTabCalls.push_back({"remove", tabId, "", 0, {}});
}

void palAddRadioSelectorToTab(int tabId, int column, const std::string& caption, const std::string& object,
                              const std::string& property, SelectItem* items, int nItems)
{
    (void)object;
    (void)property;
    // Notes the caption, the column and the values of the preselected items, in item order. With
    // nItems 0 the selection stays empty and items is not touched.
    TestPlatformHost::ConfigTabCall call{"radio", tabId, caption, column, {}};
    for (int i = 0; i < nItems; i++)
        if (items[i].selected)
            call.selected.push_back(items[i].value);
    host().configTabCalls.push_back(call);
}

void palSetTabOptFileName(int tabId, const std::string& optFileName)
{
    host().configTabCalls.push_back({"optFile", tabId, optFileName, 0, {}});
}

void palWxProcessMessages() {}
