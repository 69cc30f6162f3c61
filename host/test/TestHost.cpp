#include "TestHost.h"

#include "Pal.h"

#include <map>

namespace {
std::string g_basePath = "./";
std::vector<std::string> g_logLines;
std::string g_logPending;
} // namespace

namespace TestHost {

void reset()
{
    g_logLines.clear();
    g_logPending.clear();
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

} // namespace TestHost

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
