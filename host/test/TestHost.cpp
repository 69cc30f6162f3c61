#include "TestHost.h"

#include "Pal.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <list>
#include <map>

namespace {
std::string g_basePath = "./";
std::vector<std::string> g_logLines;
std::string g_logPending;
std::deque<std::string> g_fileDialogAnswers;
std::vector<TestHost::FileDialogRequest> g_fileDialogRequests;
int g_updateConfigCount = 0;
std::vector<TestHost::Sample> g_samples;
bool g_initResult = true;
std::vector<std::string> g_lifeCycleCalls;
std::vector<std::string> g_palDefines = {"QT"};
std::map<std::string, std::map<std::string, std::string>> g_platformDefines;
} // namespace

namespace TestHost {

void reset()
{
    g_logLines.clear();
    g_logPending.clear();
    g_fileDialogAnswers.clear();
    g_fileDialogRequests.clear();
    g_updateConfigCount = 0;
    g_samples.clear();
    g_initResult = true;
    g_lifeCycleCalls.clear();
    g_palDefines = {"QT"};
    g_platformDefines.clear();
}

void setBasePath(const std::string& path)
{
    g_basePath = path;
    if (g_basePath.empty() || g_basePath.back() != '/')
        g_basePath += '/';
}

const std::vector<std::string>& logLines()
{
    return g_logLines;
}

std::string logText()
{
    std::string text;
    for (const std::string& line : g_logLines)
        text += line + "\n";
    return text + g_logPending;
}

void clearLog()
{
    g_logLines.clear();
    g_logPending.clear();
}

void pushFileDialogAnswer(const std::string& fileName)
{
    g_fileDialogAnswers.push_back(fileName);
}

const std::vector<FileDialogRequest>& fileDialogRequests()
{
    return g_fileDialogRequests;
}

int updateConfigCount()
{
    return g_updateConfigCount;
}

const std::vector<Sample>& samples()
{
    return g_samples;
}

void clearSamples()
{
    g_samples.clear();
}

void setInitResult(bool result)
{
    g_initResult = result;
}

const std::vector<std::string>& lifeCycleCalls()
{
    return g_lifeCycleCalls;
}

void setPalDefines(const std::vector<std::string>& defines)
{
    g_palDefines = defines;
}

void setPlatformDefines(const std::string& platformName, const std::map<std::string, std::string>& defines)
{
    g_platformDefines[platformName] = defines;
}

} // namespace TestHost

std::string palOpenFileDialog(const std::string& title, const std::string& filter, bool write, PalWindow* window)
{
    (void)window;
    g_fileDialogRequests.push_back({title, filter, write});
    if (g_fileDialogAnswers.empty())
        return "";
    std::string answer = g_fileDialogAnswers.front();
    g_fileDialogAnswers.pop_front();
    return answer;
}

void palUpdateConfig()
{
    ++g_updateConfigCount;
}

void palPlaySample(int16_t left, int16_t right)
{
    g_samples.push_back({left, right});
}

bool palInit(int& argc, char** argv)
{
    (void)argc;
    (void)argv;
    g_lifeCycleCalls.push_back("palInit");
    return g_initResult;
}

void palStart()
{
    g_lifeCycleCalls.push_back("palStart");
}

// No event loop: the tests drive the emulation themselves, so the loop ends at once.
void palExecute()
{
    g_lifeCycleCalls.push_back("palExecute");
}

void palQuit()
{
    g_lifeCycleCalls.push_back("palQuit");
}

void palGetPalDefines(std::list<std::string>& defines)
{
    defines.insert(defines.end(), g_palDefines.begin(), g_palDefines.end());
}

void palGetPlatformDefines(const std::string& platformName, std::map<std::string, std::string>& definesMap)
{
    auto it = g_platformDefines.find(platformName);
    if (it != g_platformDefines.end())
        for (const auto& define : it->second)
            definesMap[define.first] = define.second;
}

uint8_t* palReadFile(const std::string& fileName, int& fileSize, bool useBasePath)
{
    std::string fullName = useBasePath ? palMakeFullFileName(fileName) : fileName;
    std::ifstream file(fullName, std::ios::binary);
    if (!file)
        return nullptr;
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    uint8_t* buf = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), buf);
    fileSize = int(bytes.size());
    return buf;
}

void palLog(const std::string& text)
{
    g_logPending += text;
    size_t pos;
    while ((pos = g_logPending.find('\n')) != std::string::npos) {
        g_logLines.push_back(g_logPending.substr(0, pos));
        g_logPending.erase(0, pos + 1);
    }
}

std::string palGetBasePath()
{
    return g_basePath;
}
