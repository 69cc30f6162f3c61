// The reader of the configuration language: directives (include, define, ifdef, ifndef,
// if, else, endif, @variables), object lines, property lines and connect lines.
// One reader reads one top-level file (with what it includes) for one owner.

#ifndef OVRIX_CONFIGREADER_H
#define OVRIX_CONFIGREADER_H

#include <map>
#include <sstream>
#include <stack>
#include <string>
#include <utility>
#include <vector>

#include "core/EmuObjects.h"
#include "core/Parameters.h"

class ConfigReader : public EmuObject
{
public:
    // platformName empty: the objects get no name prefix (the main configuration file).
    // optionsName: the catalogue name whose user options apply, when the prefix is that of
    // a second copy of the platform ("rk86$1"); empty for the prefix itself.
    ConfigReader(const std::string& fileName, const std::string& platformName = "",
                 const std::string& optionsName = "");
    ~ConfigReader() override;

    // Carries out every statement; true when at least one object or property line was read.
    bool processConfigFile(ParentObject* parent);

    // The next object or property statement (connect lines are carried out here). For an
    // object line first is the class and second the object name; for a property line
    // first is empty, second the object name and third the property. False at the end.
    bool getNextLine(std::string& first, std::string& second, std::string& third, EmuValuesList* values);
    void fillValuesList(std::string text, EmuValuesList* values);

    // The first error met, as "File <name>, line <n>: <what>", "" when there was none: the
    // first cause of whatever the configuration then lacks.
    const std::string& getFirstError() const { return m_firstError; }

    // Includes may nest this deep; a deeper one is taken for a file including itself.
    static constexpr int c_maxIncludeDepth = 32;
    // How many variable references one value list may expand.
    static constexpr int c_maxVariableExpansions = 64;

private:
    struct ConfigReaderState {
        std::istringstream* inputStream;
        int lineNum;
        std::string fileName;
    };

    void openFile();
    void stop();
    void abortReading();
    // Logs "File <name>, line <n> : <text>" and keeps the first.
    void error(const std::string& text);
    void noteConditionOpened();
    void parseConnect(std::string rest, std::string source);
    EmuObject* createObject(const std::string& className, const std::string& objName,
                            const EmuValuesList& values);

    std::string m_prefix;
    std::string m_curFileName;
    std::istringstream* m_inputStream = nullptr;
    int m_curLineNum = 0;
    std::map<std::string, std::string> m_symbols;
    std::stack<ConfigReaderState> m_includeStack;
    std::stack<bool> m_conditionStack;
    int m_skipDepth = 0;
    bool m_isActive = true;
    std::string m_firstError;
    std::vector<std::pair<std::string, int>> m_openConditions; // file and line of each open if(n)def
};

#endif // OVRIX_CONFIGREADER_H
