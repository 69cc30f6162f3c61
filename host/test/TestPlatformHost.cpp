/*
 * Stands in for the platform layer's dialogs, messages, clipboard and configuration hooks without
 * showing anything. The pal functions called by the emulator write their arguments to variables
 * private to this source, or take their answer from them; the functions in the TestPlatformHost
 * namespace let a test read those records and script those answers. A test queues its answers
 * before it runs the code that asks. The variables last as long as the process, so records pass
 * from one test to the next unless reset() is called between them.
 */
#include "TestPlatformHost.h"

#include <deque>

#include "EmuConfig.h"
#include "Pal.h"
#include "PlatformInfo.h"

namespace {
std::vector<TestPlatformHost::MsgBox> g_msgBoxes;
int g_quitRequests = 0;
std::string g_defaultPlatform;
std::deque<TestPlatformHost::ChooserAnswer> g_chooserAnswers;
std::vector<int> g_chooserCalls;
bool g_chooseConfigurationAnswer = false;
std::vector<TestPlatformHost::ConfigTabCall> g_configTabCalls;
std::string g_runFileName;
std::string g_clipboard;
} // namespace

namespace TestPlatformHost {

void reset()
{
    g_msgBoxes.clear();
    g_quitRequests = 0;
    g_defaultPlatform.clear();
    g_chooserAnswers.clear();
    g_chooserCalls.clear();
    g_chooseConfigurationAnswer = false;
    g_configTabCalls.clear();
    g_runFileName.clear();
    g_clipboard.clear();
}

// The reference follows the live list: later messages appear in it, and reset() empties it.
const std::vector<MsgBox>& msgBoxes()
{
    return g_msgBoxes;
}

int quitRequests()
{
    return g_quitRequests;
}

void setDefaultPlatform(const std::string& objName)
{
    g_defaultPlatform = objName;
}

void pushChooserAnswer(const ChooserAnswer& answer)
{
    g_chooserAnswers.push_back(answer);
}

const std::vector<int>& chooserCalls()
{
    return g_chooserCalls;
}

void setChooseConfigurationAnswer(bool accept)
{
    g_chooseConfigurationAnswer = accept;
}

const std::vector<ConfigTabCall>& configTabCalls()
{
    return g_configTabCalls;
}

std::string runFileName()
{
    return g_runFileName;
}

std::string clipboardText()
{
    return g_clipboard;
}

void setClipboardText(const std::string& text)
{
    g_clipboard = text;
}

} // namespace TestPlatformHost

void palMsgBox(const std::string& msg, bool critical)
{
    g_msgBoxes.push_back({msg, critical});
}

void palRequestForQuit()
{
    ++g_quitRequests;
}

std::string palGetDefaultPlatform()
{
    return g_defaultPlatform;
}

bool palChoosePlatform(std::vector<PlatformInfo>& platforms, int& pos, bool& newWindow, bool setDefault,
                       PalWindow* window)
{
    (void)platforms;
    (void)setDefault;
    (void)window;
    // The row is noted before an answer is looked for, so cancelled calls are listed too, with the
    // position the caller passed in.
    g_chooserCalls.push_back(pos);
    if (g_chooserAnswers.empty())
        return false;
    // A copy is needed because pop_front() destroys the element that front() refers to.
    TestPlatformHost::ChooserAnswer answer = g_chooserAnswers.front();
    g_chooserAnswers.pop_front();
    // A scripted cancel uses up its place in the queue and leaves pos and newWindow as the caller
    // set them.
    if (!answer.accept)
        return false;
    pos = answer.pos;
    newWindow = answer.newWindow;
    return true;
}

bool palChooseConfiguration(const std::string& platformName, PalWindow* window)
{
    (void)platformName;
    (void)window;
    return g_chooseConfigurationAnswer;
}

void palSetRunFileName(const std::string& runFileName)
{
    g_runFileName = runFileName;
}

void palShowConfigWindow(int curTabId)
{
    (void)curTabId;
}

void palAddTabToConfigWindow(int tabId, const std::string& tabName)
{
    g_configTabCalls.push_back({"add", tabId, tabName, 0, {}});
}

void palRemoveTabFromConfigWindow(int tabId)
{
    g_configTabCalls.push_back({"remove", tabId, "", 0, {}});
}

void palAddRadioSelectorToTab(int tabId, int column, const std::string& caption, const std::string& object,
                              const std::string& property, SelectItem* items, int nItems)
{
    (void)object;
    (void)property;
    // The selected values are kept in the order of the items; with none selected the list stays
    // empty.
    TestPlatformHost::ConfigTabCall call{"radio", tabId, caption, column, {}};
    for (int i = 0; i < nItems; i++)
        if (items[i].selected)
            call.selected.push_back(items[i].value);
    g_configTabCalls.push_back(call);
}

void palSetTabOptFileName(int tabId, const std::string& optFileName)
{
    g_configTabCalls.push_back({"optFile", tabId, optFileName, 0, {}});
}

void palCopyTextToClipboard(const char* text)
{
    // A null text is recorded as empty, since a std::string must not be assigned from a null
    // pointer.
    g_clipboard = text ? text : "";
}

std::string palGetTextFromClipboard()
{
    return g_clipboard;
}

std::string palMakeFullFileName(const std::string& fileName)
{
    // "tapes/a.cas" gets the base path in front, while "/tmp/a.cas" and an empty name come back
    // unchanged. No separator is inserted, so the base path has to end with one.
    if (fileName.empty() || fileName[0] == '/')
        return fileName;
    return palGetBasePath() + fileName;
}
