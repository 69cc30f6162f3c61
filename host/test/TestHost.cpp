#include "TestHost.h"

#include "Pal.h"

#include <deque>
#include <map>

namespace {
std::string g_basePath = "./";
std::vector<std::string> g_logLines;
std::string g_logPending;
std::deque<std::string> g_fileDialogAnswers;
std::vector<TestHost::FileDialogRequest> g_fileDialogRequests;
int g_updateConfigCount = 0;
std::vector<TestHost::Sample> g_samples;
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
