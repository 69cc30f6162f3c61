// The parsed command line: long options with their values, the bare file name to run
// or load, and the single-dash switches that select a platform. Parsing never fails;
// every problem becomes a line of the warnings text.

#ifndef OVRIX_CMDLINE_H
#define OVRIX_CMDLINE_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/PlatformInfo.h"

class CmdLine
{
public:
    CmdLine(int argc, const char* const* argv);

    bool checkParam(const std::string& name) const;
    // The value of a parameter; empty also for an option that takes none (use checkParam).
    std::string operator[](const std::string& name) const;

    // Sets "platform" from the single-dash switches, unless --platform gave it already;
    // when several catalogue entries match, the last one wins.
    void processPlatforms(const std::vector<PlatformInfo>& platforms);

    // One line per problem, each ending with a line feed; empty when there was none.
    const std::string& getWarnings() const { return m_warnings; }

private:
    std::map<std::string, bool> m_options; // long option -> takes a value
    std::vector<std::string> m_rendererNames;
    std::map<std::string, std::string> m_params;
    std::set<std::string> m_platformOptions;
    std::string m_warnings;
};

// Shows the usage text in an information box.
void displayCmdLineHelp();

// The program's entry (main calls it): parses the command line, brings up the host,
// runs the emulation and tears it down. 1 when the host cannot be initialised, else 0.
int emuMain(int argc, char** argv);

#endif // OVRIX_CMDLINE_H
