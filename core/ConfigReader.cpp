/*
 * Reads a line-based configuration script and builds and wires objects from it. processConfigFile
 * runs the loop: getNextLine deals with conditions, symbols, includes and connections itself and
 * hands back only object creations and property settings. Lines are cut up by getToken, and value
 * lists by fillValuesList, which also expands variables. Symbols and open conditions belong to the
 * reader, not to a file, so they carry over between a file and what it includes. Statements take
 * effect in reading order, so an object has to exist before a property or connection names it.
 */
#include "core/ConfigReader.h"

#include <list>

#include "core/ObjectFactory.h"
#include "host/Pal.h"

namespace {

// Blanks separate words but never come back as tokens, because getToken trims before it looks:
// "ram.size = 4" gives "ram", ".", "size", "=" and "4".
const char* const c_wordDelimiters = " \t.=";
// There is no blank here, so an unquoted value may contain some: "a b,c" is the two values "a b"
// and "c".
const char* const c_listDelimiters = ",\"";
const char* const c_quoteDelimiters = "\"";
const char* const c_operatorDelimiters = " \t";
const char* const c_connectDelimiters = ".";
// Cuts "out[4-7]" into "out", "[", "4", "-", "7" and "]", and "in(3)" into "in", "(", "3" and ")".
const char* const c_connectPartDelimiters = "[]()-";

// Only tab, carriage return and blank: a stray line feed or other control character stays.
void trim(std::string& text)
{
    const char* const blanks = "\t\r ";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    size_t last = text.find_last_not_of(blanks);
    text = text.substr(first, last - first + 1);
}

std::string deQuote(std::string text)
{
    trim(text);
    // Blanks inside the quotes stay. The length test keeps a lone quote from counting as both the
    // opening and the closing one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// Takes the next token off the front of the line. A delimiter is a token of its own, the
// arrow "->" always is one, and a "#" where a token would begin comments out the rest.
std::string getToken(std::string& line, const char* delimiters)
{
    trim(line);
    if (line.empty() || line[0] == '#') {
        line.clear();
        return "";
    }
    size_t delimPos = line.find_first_of(delimiters);
    // The arrow can end a token too. Cutting "out -> dst.in" at "." finds the arrow before the
    // dot, so the token is "out", trimmed because a blank is no delimiter there, and the arrow is
    // left for the next call.
    size_t arrowPos = line.find("->");
    std::string token;
    if (arrowPos == 0) {
        token = "->";
        line = line.substr(2);
        trim(line);
    } else if (delimPos == std::string::npos) {
        token = line;
        line.clear();
    } else if (delimPos == 0) {
        token = line.substr(0, 1);
        line = line.substr(1);
        trim(line);
    } else if (arrowPos != std::string::npos && arrowPos < delimPos) {
        token = line.substr(0, arrowPos);
        trim(token);
        line = line.substr(arrowPos);
    } else {
        token = line.substr(0, delimPos);
        line = line.substr(delimPos);
        trim(line);
    }
    return token;
}

// The same tokens as above, taken from a position in the line that moves on past each one,
// so that a long value list is read in time linear in its length (cutting the front off the
// line for each token would copy the rest every time).
void skipBlanks(const std::string& line, size_t& pos)
{
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r'))
        pos++;
}

// Leaves pos on the next character that is not blank, or at the end of the line. fillValuesList
// relies on this when it looks at text[pos] for "@" or a comma.
std::string getToken(const std::string& line, size_t& pos, const char* delimiters)
{
    skipBlanks(line, pos);
    if (pos >= line.size() || line[pos] == '#') {
        pos = line.size();
        return "";
    }
    if (line.compare(pos, 2, "->") == 0) {
        pos += 2;
        skipBlanks(line, pos);
        return "->";
    }
    size_t delimPos = line.find_first_of(delimiters, pos);
    if (delimPos == std::string::npos) {
        // Always finds something, since the character at pos is not blank.
        size_t last = line.find_last_not_of("\t\r ");
        std::string token = line.substr(pos, last + 1 - pos);
        pos = line.size();
        return token;
    }
    if (delimPos == pos) {
        pos++;
        skipBlanks(line, pos);
        return line.substr(delimPos, 1);
    }
    // Looks for an arrow only as far as the delimiter. A search through the whole line for each
    // token would make long lists quadratic again.
    for (size_t i = pos; i + 1 < delimPos; i++)
        if (line[i] == '-' && line[i + 1] == '>') {
            std::string token = line.substr(pos, i - pos);
            trim(token);
            pos = i;
            return token;
        }
    std::string token = line.substr(pos, delimPos - pos);
    pos = delimPos;
    skipBlanks(line, pos);
    return token;
}

std::string cutComment(const std::string& text)
{
    size_t hashPos = text.find('#');
    return hashPos == std::string::npos ? text : text.substr(0, hashPos);
}

// Standard stream extraction of an int: leading blanks, optional sign, digits; false when
// the text does not begin with a number or the number does not fit.
bool readInt(const std::string& text, int& value)
{
    // Text after the number is ignored, so "3x" reads as 3. On failure value keeps what it held.
    std::istringstream stream(text);
    int n = 0;
    stream >> n;
    if (stream.fail())
        return false;
    value = n;
    return true;
}

} // namespace

ConfigReader::ConfigReader(const std::string& fileName, const std::string& platformName,
                           const std::string& optionsName)
    : m_curFileName(fileName)
{
    // With the platform "pc" the prefix is "pc.", and "cpu" in the script means the object
    // "pc.cpu". Without a platform, names are used as written.
    if (!platformName.empty())
        m_prefix = platformName + ".";

    std::list<std::string> palDefines;
    palGetPalDefines(palDefines);
    for (const std::string& define : palDefines)
        m_symbols[define] = "";

    // Comes after the host's defines, so a platform define of the same name replaces them.
    // optionsName, when given, takes the place of the platform name in this lookup only.
    if (!platformName.empty()) {
        std::map<std::string, std::string> platformDefines;
        palGetPlatformDefines(optionsName.empty() ? platformName : optionsName, platformDefines);
        for (const auto& define : platformDefines)
            m_symbols[define.first] = define.second;
    }

    openFile();
}

ConfigReader::~ConfigReader()
{
    abortReading();
}

// Overwrites m_inputStream without freeing it, so the stream of an including file has to be on the
// include stack before this is called.
void ConfigReader::openFile()
{
    std::string text;
    int fileSize = 0;
    uint8_t* buf = palReadFile(m_curFileName, fileSize, true);
    if (buf) {
        int start = 0;
        // The length is tested first so that a shorter file is not read past its end. A file that
        // holds nothing but the mark gives an empty text.
        if (fileSize > 2 && buf[0] == 0xEF && buf[1] == 0xBB && buf[2] == 0xBF)
            start = 3; // UTF-8 byte-order mark
        if (fileSize > start)
            text.assign(reinterpret_cast<const char*>(buf) + start, size_t(fileSize - start));
        delete[] buf;
    }
    // A missing file reads like an empty one, without a message.
    m_inputStream = new std::istringstream(text);
    m_curLineNum = 0;
}

// Ends the current file only and resumes the file that included it, at the line where it was left.
// With no includer the stream stays null, which ends the loop in getNextLine.
void ConfigReader::stop()
{
    delete m_inputStream;
    m_inputStream = nullptr;
    if (m_includeStack.empty())
        return;
    // A reference into the stack, so its fields have to be copied before the pop.
    const ConfigReaderState& state = m_includeStack.top();
    m_inputStream = state.inputStream;
    m_curLineNum = state.lineNum;
    m_curFileName = state.fileName;
    m_includeStack.pop();
}

// An error that ends the reading ends every suspended includer as well.
void ConfigReader::abortReading()
{
    // A stream is owned either by m_inputStream or by one stack entry, so deleting both kinds
    // frees each stream once.
    delete m_inputStream;
    m_inputStream = nullptr;
    while (!m_includeStack.empty()) {
        delete m_includeStack.top().inputStream;
        m_includeStack.pop();
    }
}

// Goes together with a push onto m_conditionStack, and endif pops both. The two stay equally long,
// so the last entry here is the innermost condition still open.
void ConfigReader::noteConditionOpened()
{
    m_openConditions.push_back({m_curFileName, m_curLineNum});
}

// Only records the problem: the log gets every message and m_firstError keeps the first. Whether
// reading goes on is up to the caller, which may continue, call stop or call abortReading.
void ConfigReader::error(const std::string& text)
{
    std::string place = "File " + m_curFileName + ", line " + std::to_string(m_curLineNum);
    emuLog << place << " : " << text << "\n";
    if (m_firstError.empty())
        m_firstError = place + ": " + text;
}

// Appends to values and does not clear it. The text is taken by value because expanding a variable
// rewrites it.
void ConfigReader::fillValuesList(std::string text, EmuValuesList* values)
{
    // Counts the expansions of the whole list, not those of one variable, so a loop that passes
    // through several variables is caught as well.
    int expansions = 0;
    size_t pos = 0;
    skipBlanks(text, pos);
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == '@') {
            std::string name = getToken(text, pos, c_listDelimiters).substr(1);
            auto it = m_symbols.find(name);
            if (it == m_symbols.end()) {
                error(std::string("variable @") + name + " not found");
                return;
            }
            // A variable whose value refers back to itself, at its start or after a comma,
            // would never stop expanding.
            if (++expansions > c_maxVariableExpansions) {
                error(std::string("variable @") + name + " refers to itself");
                return;
            }
            // The variable's text is put in front of what is left and read again, so it may hold
            // several values or begin with another variable: with size set to "64,2", the list
            // "@size,1" becomes "64,2,1" and gives three values.
            text = it->second + text.substr(pos);
            pos = 0;
            skipBlanks(text, pos);
        }

        std::string value = getToken(text, pos, c_listDelimiters);
        // Inside quotes only a quote ends the token, so commas survive: "a,b",3 gives the values
        // a,b and 3.
        if (value == "\"") {
            value = getToken(text, pos, c_quoteDelimiters);
            getToken(text, pos, c_quoteDelimiters); // the closing quote
        }

        if (!value.empty()) {
            // "&" stands for the platform prefix: under the platform "pc", "&cpu" becomes
            // "pc.cpu", while "&platform" is "pc" without the dot. This comes after the quotes are
            // removed, so it applies to quoted values too.
            if (value[0] == '&') {
                if (value == "&platform")
                    value = m_prefix.empty() ? "" : m_prefix.substr(0, m_prefix.size() - 1);
                else
                    value = m_prefix + value.substr(1);
            }
            values->addValue(value);
        }

        // The separating comma. Stray text before it is lost, and the comma after such
        // text still separates rather than becoming a value of its own.
        std::string separator = getToken(text, pos, c_listDelimiters);
        if (separator != "," && separator != "\"" && pos < text.size() && text[pos] == ',')
            getToken(text, pos, c_listDelimiters);
    }
}

// Returns true with one statement: class, name and an empty string for an object creation, or an
// empty string, object and property for a setting. The caller has to empty values between calls.
// False means that reading is over, at the end of the outermost file or after an error that
// aborts; further calls also give false, as no stream is left.
bool ConfigReader::getNextLine(std::string& first, std::string& second, std::string& third,
                               EmuValuesList* values)
{
    while (m_inputStream) {
        std::string line;
        if (!std::getline(*m_inputStream, line)) {
            // Checked only at the end of the outermost file, so a condition opened in an included
            // file may be closed by its includer. The position is moved to the innermost open
            // condition so that the message points there.
            if (m_includeStack.empty() && !m_conditionStack.empty()) {
                // Everything after it was read as its condition said: the first cause of
                // what is missing then.
                m_curFileName = m_openConditions.back().first;
                m_curLineNum = m_openConditions.back().second;
                error("error: if(n)def without endif");
                while (!m_conditionStack.empty())
                    m_conditionStack.pop();
                m_openConditions.clear();
            }
            stop();
            continue;
        }
        ++m_curLineNum;

        std::string firstToken = getToken(line, c_wordDelimiters);
        if (firstToken.empty())
            continue;

        if (firstToken == "ifdef" || firstToken == "ifndef") {
            // Conditions inside a skipped block are only counted, so that their endif is not taken
            // for that of the block. With A and B undefined, "ifdef A, ifdef B, endif, endif"
            // raises the count to 1, lowers it to 0, and the last endif closes A.
            if (!m_isActive) {
                ++m_skipDepth;
                continue;
            }
            EmuValuesList symbol;
            fillValuesList(line, &symbol);
            if (symbol.size() != 1) {
                error("error: invalid if(n)def syntax");
                abortReading();
                return false;
            }
            noteConditionOpened();
            m_conditionStack.push(m_isActive);
            // Defines and "@" variables share one table, so ifdef is also true for a name that was
            // assigned a value with "@name = ...".
            bool defined = m_symbols.count(symbol[0].asString()) != 0;
            m_isActive = firstToken == "ifdef" ? defined : !defined;
            continue;
        }

        if (firstToken == "if") {
            if (!m_isActive) {
                ++m_skipDepth;
                continue;
            }
            std::string symbolName = getToken(line, c_wordDelimiters);
            // An unknown symbol compares as an empty string and is no error.
            auto it = m_symbols.find(symbolName);
            std::string symbolValue = it == m_symbols.end() ? "" : it->second;
            // The operator ends at a blank, so one has to stand between it and the value; "==A"
            // would be read as the operator and refused.
            std::string op = getToken(line, c_operatorDelimiters);
            if (op != "==" && op != "!=") {
                error("error: invalid if syntax");
                abortReading();
                return false;
            }
            // Both sides lose outer blanks and quotes, so a variable stored as "A" with its quotes
            // equals a plain A. The comment has to go first, or the closing quote would not be the
            // last character.
            bool equal = deQuote(symbolValue) == deQuote(cutComment(line));
            noteConditionOpened();
            m_conditionStack.push(m_isActive);
            m_isActive = op == "==" ? equal : !equal;
            continue;
        }

        if (firstToken == "else") {
            // Belongs to a condition nested in a skipped block, so the state of the outer block
            // must not flip.
            if (m_skipDepth > 0)
                continue;
            if (m_conditionStack.empty()) {
                error("error: else without if(n)def");
                // Gives up the rest of this file only; an including file carries on after its
                // include line.
                stop();
                continue;
            }
            m_isActive = !m_isActive;
            continue;
        }

        if (firstToken == "endif") {
            if (m_skipDepth > 0) {
                --m_skipDepth;
                continue;
            }
            if (m_conditionStack.empty()) {
                error("error: endif without if(n)def");
                stop();
                continue;
            }
            m_isActive = m_conditionStack.top();
            m_conditionStack.pop();
            m_openConditions.pop_back();
            continue;
        }

        // Has to stand after the condition keywords: they must be seen even in a skipped block, or
        // it could never end. The statements below are dropped while inactive.
        if (!m_isActive)
            continue;

        if (firstToken == "define") {
            EmuValuesList symbol;
            fillValuesList(line, &symbol);
            if (symbol.size() != 1) {
                error("error: invalid define syntax");
                abortReading();
                return false;
            }
            m_symbols[symbol[0].asString()] = "";
            continue;
        }

        if (firstToken == "include") {
            EmuValuesList fileName;
            fillValuesList(line, &fileName);
            // Only the first value is used. As the list is expanded first, the file name may come
            // from a variable.
            if (fileName.size() == 0) {
                error("warning: invalid include syntax, ignoring");
                continue;
            }
            // A file that includes itself, directly or through others, would otherwise
            // open streams until memory runs out.
            if (int(m_includeStack.size()) >= c_maxIncludeDepth) {
                error("error: include of " + fileName[0].asString() + " nested deeper than " +
                      std::to_string(c_maxIncludeDepth) + " files, recursive include?");
                abortReading();
                return false;
            }
            // Saved before the name, line and stream are replaced, so that stop can restore them.
            // The test above limits how many files may be suspended here at once.
            m_includeStack.push({m_inputStream, m_curLineNum, m_curFileName});
            m_curFileName = fileName[0].asString();
            openFile();
            continue;
        }

        std::string secondToken = getToken(line, c_wordDelimiters);

        if (firstToken[0] == '@' && secondToken == "=") {
            // Stored unexpanded: variables inside the text are looked up when it is used, so a
            // later change to one of them still takes effect. The text is cut at the first "#",
            // even one within quotes.
            m_symbols[firstToken.substr(1)] = cutComment(line);
            continue;
        }

        if (firstToken == "connect") {
            parseConnect(line, secondToken);
            continue;
        }

        // The dot after the first word marks a property setting, as in "ram.size = 4". A mistake
        // in such a line costs only that line, whereas one in an object line below ends the
        // reading.
        if (secondToken == ".") {
            std::string propertyName = getToken(line, c_wordDelimiters);
            if (propertyName.empty() || propertyName == "=") {
                error("property expected");
                continue;
            }
            if (getToken(line, c_wordDelimiters) != "=") {
                error("\"=\" expected");
                continue;
            }
            fillValuesList(line, values);
            first = "";
            second = firstToken;
            third = propertyName;
            return true;
        }

        if (secondToken.empty() || secondToken == "=") {
            error("object name expected");
            abortReading();
            return false;
        }
        // The equals sign may be missing: a class and a name alone create an object with an empty
        // value list.
        std::string equalsSign = getToken(line, c_wordDelimiters);
        if (!equalsSign.empty() && equalsSign != "=") {
            error("EOL or \"=\" expected");
            abortReading();
            return false;
        }
        fillValuesList(line, values);
        first = firstToken;
        second = secondToken;
        third = "";
        return true;
    }
    return false;
}

// Handles the rest of a line such as "connect ~src.out[4-7] -> dst.in(1)". The caller has already
// taken the source name, with its "~" if there is one. An error drops this connection only and
// reading goes on.
void ConfigReader::parseConnect(std::string rest, std::string source)
{
    bool inverted = false;
    if (!source.empty() && source[0] == '~') {
        inverted = true;
        source.erase(0, 1);
    }

    if (getToken(rest, c_wordDelimiters) != ".") {
        error("output name expected");
        return;
    }
    // With the dot as the delimiter, this token runs up to the arrow and keeps the brackets, which
    // are cut apart further down.
    std::string outputPart = getToken(rest, c_connectDelimiters);
    if (getToken(rest, c_connectDelimiters) != "->") {
        error("invalid connect syntax");
        return;
    }
    std::string targetName = getToken(rest, c_connectDelimiters);
    if (getToken(rest, c_wordDelimiters) != ".") {
        error("output name expected");
        return;
    }
    std::string inputPart = getToken(rest, c_connectDelimiters);

    // Names are trimmed so that a blank may stand before "[" or "(".
    std::string outputName = getToken(outputPart, c_connectPartDelimiters);
    trim(outputName);
    std::string lowText, highText;
    bool hasLow = false, hasHigh = false;
    if (getToken(outputPart, c_connectPartDelimiters) == "[") {
        lowText = getToken(outputPart, c_connectPartDelimiters);
        hasLow = true;
        if (getToken(outputPart, c_connectPartDelimiters) != "]") {
            // that token was the range separator
            highText = getToken(outputPart, c_connectPartDelimiters);
            hasHigh = true;
            if (getToken(outputPart, c_connectPartDelimiters) != "]") {
                error("systax error");
                return;
            }
        }
    }

    std::string inputName = getToken(inputPart, c_connectPartDelimiters);
    trim(inputName);
    std::string indexText;
    bool hasIndex = false;
    if (getToken(inputPart, c_connectPartDelimiters) == "(") {
        indexText = getToken(inputPart, c_connectPartDelimiters);
        hasIndex = true;
        if (getToken(inputPart, c_connectPartDelimiters) != ")") {
            error("systax error");
            return;
        }
    }

    std::string sourceFullName = m_prefix + source;
    EmuObject* sourceObj = findObj(sourceFullName);
    if (!sourceObj) {
        error(std::string("object ") + sourceFullName + " not found!");
        return;
    }
    std::string targetFullName = m_prefix + targetName;
    EmuObject* targetObj = findObj(targetFullName);
    if (!targetObj) {
        error(std::string("object ") + targetFullName + " not found!");
        return;
    }

    int index = 0, low = 0, high = 0;
    // The names and numbers are tied by reference, so a successful read fills index, low and high
    // directly. Parts that were not written are skipped and stay 0.
    const struct {
        bool given;
        const std::string& text;
        int& value;
    } numbers[] = {{hasIndex, indexText, index}, {hasLow, lowText, low}, {hasHigh, highText, high}};
    for (const auto& number : numbers) {
        if (number.given && !readInt(number.text, number.value)) {
            error(number.text + " is not valid value!");
            return;
        }
    }

    EmuConnectionParams params;
    if (hasLow) {
        if (!hasHigh)
            high = low;
        // Bits are numbered 0 to 31 in the 32-bit output value.
        if (high < low || low < 0 || high > 31) {
            error("invalid range!");
            return;
        }
        // For "[4-7]" the width is 4, so the mask is 15 shifted left by 4, which is 0xF0, and the
        // shift is 4. The 64-bit constant is needed for "[0-31]", where a 32-bit one would be
        // shifted by its full width.
        int width = high - low + 1;
        params.mask = unsigned(((uint64_t(1) << width) - 1) << low);
        params.shift = low;
        // Inversion covers only the selected bits: "~" with "[4-7]" gives 0xF0 here as well.
        params.xorMask = inverted ? params.mask : 0;
    } else {
        // Without brackets the whole 32-bit value is connected, unshifted.
        params.mask = 0xFFFFFFFF;
        params.shift = 0;
        params.xorMask = inverted ? 0xFFFFFFFF : 0;
    }
    params.indexed = hasIndex;
    params.index = hasIndex ? index : 0;

    if (!sourceObj->connect(outputName, targetObj, inputName, params)) {
        error("connection error!");
    }
}

EmuObject* ConfigReader::createObject(const std::string& className, const std::string& objName,
                                      const EmuValuesList& values)
{
    EmuObject* obj = ObjectFactory::get()->createObject(className, values);
    // The name is given only after the factory has succeeded; a null result is passed on for the
    // caller to report.
    if (obj)
        obj->setName(objName);
    return obj;
}

// Runs the script to its end. A statement that fails is reported and the next one is still carried
// out. The result tells whether any object or property statement was read, even if it failed; a
// script with only defines or connections gives false.
bool ConfigReader::processConfigFile(ParentObject* parent)
{
    bool anyStatement = false;
    std::string first, second, third;
    EmuValuesList values;
    while (getNextLine(first, second, third, &values)) {
        anyStatement = true;
        if (!first.empty()) {
            std::string fullName = m_prefix + second;
            // Checked before creation, so a repeated name leaves the first object as it is.
            if (findObj(fullName)) {
                error(std::string("Object ") + second + " already exists!");
            } else if (EmuObject* obj = createObject(first, fullName, values)) {
                // Without a parent the object gets no platform and joins no child list.
                obj->setPlatform(parent ? parent->asPlatform() : nullptr);
                if (parent)
                    parent->addChild(obj);
            } else if (!ObjectFactory::get()->isRegistered(first)) {
                error("Can't create object " + first + " " + second + ": unknown class");
            } else {
                error("Can't create object " + first + " " + second);
            }
        } else {
            std::string targetName = m_prefix + second;
            // "platform" is a stand-alone name for the platform object itself: under the prefix
            // "pc.", "platform.x = 1" sets x on "pc" rather than on "pc.platform".
            if (!m_prefix.empty() && second == "platform")
                targetName = m_prefix.substr(0, m_prefix.size() - 1);
            EmuObject* obj = findObj(targetName);
            if (!obj) {
                error(std::string("Object ") + targetName + " not found");
            } else if (!obj->setProperty(third, values)) {
                error(std::string("Set property ") + targetName + "." + third + " failed");
            }
        }
        // fillValuesList only appends, so without this the next statement would begin with the
        // values of this one.
        values.clearList();
    }
    return anyStatement;
}
