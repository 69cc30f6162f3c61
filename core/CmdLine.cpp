/*
 * Turns the argument list into a map of named parameters, a set of platform switches and a text of
 * warnings. The constructor does all the parsing; processPlatforms may then fill in "platform"
 * from the switches and a catalogue, so it has to run before that parameter is read. Lookups go
 * through checkParam for presence and operator[] for the value.
 */
#include "core/CmdLine.h"

#include <algorithm>

#include "host/Pal.h"

CmdLine::CmdLine(int argc, const char* const* argv)
    : m_options{{"help", false},   {"platform", true}, {"conf-file", true}, {"post-conf", true},
                {"load", true},    {"run", true},      {"disk-a", true},    {"disk-b", true},
                {"disk-c", true},  {"disk-d", true},   {"hdd", true},       {"edd", true},
                {"edd2", true}},
      // Renderer switches of other builds of the program; accepted and ignored here.
      m_rendererNames{"opengl", "angle", "dx9", "dx11", "warp", "soft"}
{
    std::string bareFileName;
    bool loadFlag = false;

    // A single pass that starts after the program name. When several bare file names are given the
    // last one stays, whereas a repeated long option keeps its first value.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.empty() || arg[0] != '-') {
            bareFileName = arg;
            continue;
        }
        if (arg.compare(0, 2, "--") == 0) {
            std::string name = arg.substr(2);
            auto option = m_options.find(name);
            if (option == m_options.end()) {
                m_warnings += "Unknown option --" + name + "\n";
                continue;
            }
            std::string value;
            if (option->second) {
                // A following argument that begins with "-" is taken as the next option, so no
                // value can begin with a dash. It isn't consumed here and is parsed in its own
                // turn.
                if (i + 1 >= argc || argv[i + 1][0] == '-') {
                    m_warnings += "No parameter for option --" + name + "\n";
                    continue;
                }
                value = argv[++i];
            }
            if (m_params.count(name))
                m_warnings += "Duplicate option --" + name + "\n";
            else
                m_params[name] = value;
            continue;
        }
        if (arg == "-l") {
            loadFlag = true;
            continue;
        }
        // A switch that is no renderer name is kept without a warning, as the platform catalogue
        // isn't known yet.
        std::string word = arg.substr(1);
        if (std::find(m_rendererNames.begin(), m_rendererNames.end(), word) == m_rendererNames.end())
            m_platformOptions.insert(word);
    }

    // Decided after the loop so that "-l" works before or after the file name. An explicit --load
    // or --run beats the bare name.
    if (!bareFileName.empty()) {
        std::string key = loadFlag ? "load" : "run";
        if (m_params.count(key))
            m_warnings += "Ignoring -" + key + "\n";
        else
            m_params[key] = bareFileName;
    }
}

bool CmdLine::checkParam(const std::string& name) const
{
    return m_params.count(name) != 0;
}

std::string CmdLine::operator[](const std::string& name) const
{
    // Uses find because the map's own operator[] would insert the missing name, and checkParam
    // would then report it as given.
    auto it = m_params.find(name);
    return it == m_params.end() ? "" : it->second;
}

void CmdLine::processPlatforms(const std::vector<PlatformInfo>& platforms)
{
    // Tested once before the loop, so a match found below does not keep a later one from replacing
    // it.
    if (checkParam("platform"))
        return;
    for (const PlatformInfo& platform : platforms)
        if (m_platformOptions.count(platform.cmdLineOption))
            m_params["platform"] = platform.objName;
}

void displayCmdLineHelp()
{
    // This list is separate from m_options, so a new option has to be entered in both.
    palMsgBox("Usage: Ovrixqt [options]\n"
              "\n"
              "Options are:\n"
              " --platform <platform_name>\n"
              " --conf-file <conf_file>\n"
              " --post-conf <post_conf_file>\n"
              " --run <file_to_run>\n"
              " --load <file_to_load>\n"
              " --disk-a <image_file>\n"
              " --disk-b <image_file>\n"
              " --disk-c <image_file>\n"
              " --disk-d <image_file>\n"
              " --hdd <image_file>\n"
              " --edd <image_file>\n"
              " --edd2 <image_file>\n"
              "\n"
              "For more help see \"Ovrix v4 Manual.rtf\"\n",
              false);
}
