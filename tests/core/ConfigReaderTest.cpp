/*
 * Drives ConfigReader with small configuration texts and checks how a line is cut up, which lines
 * count and what reaches the objects. The lower-level tests call getNextLine and fillValuesList
 * directly; the others go through readConfig, which creates objects that find then looks up by
 * full name. TestRegister records what it is sent, and refusals are read from the log of TestHost,
 * often line for line, so the wording and order of messages are part of what is tested. Tests that
 * declare the same names again call newParent in between, because a name still in use is refused.
 */
#include "tests/core/ConfigTestSupport.h"

using namespace configtest;

namespace {

// Turns the list into plain strings, so that whole lists can be compared at once and a mismatch
// prints readable text.
std::vector<std::string> texts(const EmuValuesList& values)
{
    std::vector<std::string> res;
    for (int i = 0; i < values.size(); ++i)
        res.push_back(values[i].asString());
    return res;
}

using Texts = std::vector<std::string>;

} // namespace

TEST_F(ConfigFileFixture, ValueListsSplitAtCommasAndKeepQuotedText)
{
    writeFile("vars.conf", "@A = 1, 2\n@B = @A\n@Q = \"x, y\"\n@SELF = @SELF\n@LOOP = x, @LOOP\nTestRegister r\n");
    struct Case {
        const char* text;
        Texts values;
    } cases[] = {
        {"1, 2", {"1", "2"}},
        {"1 , 2", {"1 ", "2"}},                // blanks before a comma stay with the value
        {"1, 2   \t", {"1", "2"}},             // trailing blanks are not part of the last value
        {"\"a, b\", c", {"a, b", "c"}},        // commas inside quotes
        {"\" a \"", {"a "}},                   // leading blank of a quoted value dropped, trailing kept
        {"\"a\"x, b", {"a", "b"}},             // text after the closing quote up to the comma is lost
        {"", {}},
        {"# all comment", {}},
        {"1, # comment", {"1"}},
        {"1#2", {"1#2"}},                      // a "#" inside a value is part of it
        {"a->b, c", {"a", "b", "c"}},          // the arrow always splits
        {"@A, 3", {"1", "2", "3"}},            // a variable expands into several values
        {"@B", {"1", "2"}},                    // a value beginning with a variable expands again
        {"@Q", {"x, y"}},
        {"x, @A", {"x", "1", "2"}},
        {"x@A", {"x@A"}},                      // variables only where a value begins
        {"&ram, &platform", {"ram", ""}},      // no platform: no prefix
    };
    ConfigReader reader("vars.conf");
    std::string first, second, third;
    EmuValuesList values;
    // Variables become known as the reader passes their lines, so it has to advance to the object
    // line before fillValuesList can expand them.
    ASSERT_TRUE(reader.getNextLine(first, second, third, &values)); // the object line after the variables
    for (const Case& c : cases) {
        values.clearList();
        reader.fillValuesList(c.text, &values);
        EXPECT_EQ(texts(values), c.values) << c.text;
    }
    EXPECT_TRUE(TestHost::logLines().empty()) << TestHost::logText();

    values.clearList();
    reader.fillValuesList("7, @NOPE, 8", &values);
    // An unknown variable ends the list: the 7 before it stays, the 8 after it is not taken.
    EXPECT_EQ(texts(values), Texts{"7"});
    EXPECT_TRUE(logHas("File vars.conf, line 6 : variable @NOPE not found")) << TestHost::logText();

    values.clearList();
    reader.fillValuesList("@SELF", &values);
    EXPECT_EQ(values.size(), 0);
    EXPECT_TRUE(logHas("File vars.conf, line 6 : variable @SELF refers to itself")) << TestHost::logText();

    values.clearList();
    reader.fillValuesList("@LOOP", &values);
    // Each round of @LOOP yields one x and then the variable again, so the number of values equals
    // the number of expansions allowed. @SELF yields nothing per round, which leaves its list
    // empty.
    EXPECT_EQ(values.size(), ConfigReader::c_maxVariableExpansions);
    EXPECT_TRUE(logHas("File vars.conf, line 6 : variable @LOOP refers to itself")) << TestHost::logText();
}

TEST_F(ConfigFileFixture, AValueListOfAMegabyteIsReadWhole)
{
    // 1.6 MB on one line: read token by token from a moving position, not by cutting the
    // front off the rest of the line for each value (which took minutes).
    const int count = 230000;
    std::string line = "r.say = ";
    for (int i = 0; i < count; i++)
        line += (i ? "," : "") + std::to_string(1000000 + i);
    readConfig("TestRegister r\n" + line + "\n");
    auto r = find<TestRegister>("r");
    ASSERT_NE(r, nullptr);
    // One assignment arrives as one entry of said, however many values it has. The count would
    // reveal a lost, split or doubled value; the first, middle (1000000 + 115000 = 1115000) and
    // last texts would reveal a shifted or damaged one.
    ASSERT_EQ(r->said.size(), 1u);
    ASSERT_EQ(r->said[0].size(), size_t(count));
    EXPECT_EQ(r->said[0].front(), "1000000");
    EXPECT_EQ(r->said[0][size_t(count / 2)], std::to_string(1000000 + count / 2));
    EXPECT_EQ(r->said[0].back(), std::to_string(1000000 + count - 1));
}

TEST_F(ConfigFileFixture, ReferencesGetThePlatformPrefix)
{
    // No line is read here: fillValuesList needs only the prefix given to the constructor. &ram
    // turns into rk86.ram and &platform into the prefix alone. Quotes do not shield the &, while
    // ram without it stays as it is.
    ConfigReader reader("none.conf", "rk86");
    EmuValuesList values;
    reader.fillValuesList("&ram, &platform, ram, \"&cpu\"", &values);
    EXPECT_EQ(texts(values), (Texts{"rk86.ram", "rk86", "ram", "rk86.cpu"}));
}

TEST_F(ConfigFileFixture, StatementsAreCutIntoClassNamePropertyAndValues)
{
    // For an object line, first is the class and second the new name; for a property line, first
    // is empty, second is the object and third its property. In the Rom case the # starts no
    // comment, because the value 2048 has already begun when it appears.
    struct Case {
        const char* line;
        const char* first;
        const char* second;
        const char* third;
        Texts values;
    } cases[] = {
        {"Ram ram = 0x8000", "Ram", "ram", "", {"0x8000"}},
        {"Ram ram", "Ram", "ram", "", {}},
        {"\tRam\tram=1,2   ", "Ram", "ram", "", {"1", "2"}},
        {"Rom rom = \"roms/a b.rom\", 2048 # the monitor", "Rom", "rom", "", {"roms/a b.rom", "2048 # the monitor"}},
        {"ram.poke = 0, 1", "", "ram", "poke", {"0", "1"}},
        {"ram . poke=0", "", "ram", "poke", {"0"}},
        {"crt.caption = \"A, B\"", "", "crt", "caption", {"A, B"}},
        {"grp.name =", "", "grp", "name", {}},
    };
    for (const Case& c : cases) {
        // The comment and the blank line must be passed over by the same getNextLine call that
        // returns the statement.
        writeFile("line.conf", std::string("# leading comment\n\n") + c.line + "\n");
        ConfigReader reader("line.conf");
        std::string first, second, third;
        EmuValuesList values;
        ASSERT_TRUE(reader.getNextLine(first, second, third, &values)) << c.line;
        EXPECT_EQ(first, c.first) << c.line;
        EXPECT_EQ(second, c.second) << c.line;
        EXPECT_EQ(third, c.third) << c.line;
        EXPECT_EQ(texts(values), c.values) << c.line;
        values.clearList();
        // The only statement is used up, so a second call has to report the end of the file.
        EXPECT_FALSE(reader.getNextLine(first, second, third, &values)) << c.line;
    }
}

TEST_F(ConfigFileFixture, DirectivesChooseWhichLinesCount)
{
    // QT is set by both host and platform. An ifdef cannot tell the two apart, but the comparison
    // with "replaced" shows that the platform's value wins.
    TestHost::setPalDefines({"QT"});
    TestHost::setPlatformDefines("rk86", {{"CFG_RAM", "64"}, {"QT", "replaced"}});
    // An undefined symbol compares like an empty text, so it equals an empty right side but not 5.
    // In the case of an inactive ifdef with its own else, the inner block lies in a hidden branch,
    // so neither a nor b is read even though QT is defined, and c is hidden too. The outer else
    // then lets d through, and e follows the last endif.
    struct Case {
        const char* name;
        const char* text;
        Texts said; // what reached r.say, in order
    } cases[] = {
        {"ifdef of a host symbol", "ifdef QT\nr.say = yes\nelse\nr.say = no\nendif\n", {"yes"}},
        {"ifndef of a host symbol", "ifndef QT\nr.say = yes\nelse\nr.say = no\nendif\n", {"no"}},
        {"platform option value", "if CFG_RAM == 64\nr.say = 64\nendif\n", {"64"}},
        {"platform option replaces host symbol", "if QT == replaced\nr.say = r\nendif\n", {"r"}},
        {"undefined symbol equals 5", "if X == 5\nr.say = a\nelse\nr.say = b\nendif\n", {"b"}},
        {"undefined symbol differs from 5", "if X != 5\nr.say = a\nendif\n", {"a"}},
        {"undefined symbol equals nothing", "if X ==\nr.say = a\nendif\n", {"a"}},
        {"quoted comparison", "@X = a b\nif X == \"a b\" # comment\nr.say = a\nendif\n", {"a"}},
        {"case-sensitive comparison", "@X = ab\nif X == AB\nr.say = a\nendif\n", {}},
        {"define empties a variable", "@X = 5\ndefine X\nif X == \"\"\nr.say = empty\nendif\n", {"empty"}},
        {"define then ifdef", "define FAST\nifdef FAST\nr.say = f\nendif\n", {"f"}},
        {"variable seen by ifdef", "@V = 1\nifdef V\nr.say = v\nendif\n", {"v"}},
        {"variable value cut at comment", "@V = 7 # seven\nr.say = @V\n", {"7"}},
        {"inactive ifdef with its own else",
         "ifdef NOPE\nifdef QT\nr.say = a\nelse\nr.say = b\nendif\nr.say = c\nelse\nr.say = d\nendif\nr.say = e\n",
         {"d", "e"}},
        {"nested active", "ifdef QT\nifndef NOPE\nr.say = a\nendif\nr.say = b\nendif\n", {"a", "b"}},
        {"inactive directives do nothing", "ifdef NOPE\ndefine QQ\n@W = 1\ninclude x.conf\nendif\nifdef QQ\nr.say = q\nendif\nifdef W\nr.say = w\nendif\n", {}},
        {"reserved words are directives", "ifdef NOPE\nconnect r.out -> r.in\nendif\nr.say = ok\n", {"ok"}},
    };
    for (const Case& c : cases) {
        newParent("rk86");
        readConfig(std::string("TestRegister r\n") + c.text, "rk86");
        auto r = find<TestRegister>("rk86.r");
        ASSERT_NE(r, nullptr) << c.name;
        // Keeps the first value of each assignment, or an empty string for one without values, so
        // the comparison covers which lines were accepted and in what order.
        Texts said;
        for (const auto& values : r->said)
            said.push_back(values.empty() ? "" : values[0]);
        EXPECT_EQ(said, c.said) << c.name;
        EXPECT_TRUE(TestHost::logLines().empty()) << c.name << ": " << TestHost::logText();
    }
}

TEST_F(ConfigFileFixture, ByteOrderMarkAndCarriageReturnsAreIgnored)
{
    // A hex escape takes in every hex digit that follows it, so the text after the mark must not
    // begin with one; the T ends it here. If the mark were kept, the class name would not be
    // recognised, and a kept carriage return would become part of the value "a b".
    EXPECT_TRUE(readConfig("\xEF\xBB\xBFTestRegister r\r\nr.say = a b\r\n# end\r\n"));
    auto r = find<TestRegister>("r");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->said.size(), 1u);
    EXPECT_EQ(r->said[0], Texts{"a b"});

    // Two bytes are no byte-order mark: they are read as text, here a class name alone.
    newParent();
    EXPECT_FALSE(readConfig("\xEF\xBB"));
    EXPECT_EQ(TestHost::logLines(), Texts{"File test.conf, line 1 : object name expected"});
}

TEST_F(ConfigFileFixture, IncludesResumeTheirIncluderWithFileAndLineInMessages)
{
    writeFile("inc1.conf", "include inc2.conf\nr.nosuch = 2\n");
    writeFile("inc2.conf", "r.nosuch = 3\n");
    EXPECT_TRUE(readConfig("TestRegister r\ninclude inc1.conf\ninclude missing.conf\nr.nosuch = 1\n"));
    EXPECT_EQ(TestHost::logLines(), (Texts{
        "File inc2.conf, line 1 : Set property r.nosuch failed",
        "File inc1.conf, line 2 : Set property r.nosuch failed",
        "File test.conf, line 4 : Set property r.nosuch failed",
    }));
}

TEST_F(ConfigFileFixture, ConditionalsMaySpanIncludedFiles)
{
    writeFile("open.conf", "ifdef NOPE\n");
    writeFile("close.conf", "endif\n");
    readConfig("TestRegister r\ninclude open.conf\nr.say = hidden\ninclude close.conf\nr.say = shown\n");
    // While the branch opened in open.conf is inactive, the include of close.conf is skipped
    // as well, so the branch stays open to the end.
    auto r = find<TestRegister>("r");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->said.empty());

    newParent();
    // This endif closes an ifdef opened in the including file. The value inner is read while the
    // block is open and after once it is closed, which makes two. QT has to be defined for this,
    // or the include itself would be skipped.
    writeFile("body.conf", "r.say = inner\nendif\n");
    readConfig("TestRegister r\nifdef QT\ninclude body.conf\nr.say = after\n");
    r = find<TestRegister>("r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->said.size(), 2u);
}

TEST_F(ConfigFileFixture, RecursiveIncludeStopsWithAnError)
{
    // The second include matters: if the error ended only the innermost file, each level above
    // would go on to its own second include, and the attempts would double with every level.
    writeFile("self.conf", "include self.conf\ninclude self.conf\n");
    EXPECT_FALSE(readConfig("include self.conf\nTestRegister r\n"));
    EXPECT_TRUE(logHas("File self.conf, line 1 : error: include of self.conf nested deeper than 32 files, "
                       "recursive include?"))
        << TestHost::logText();
    EXPECT_EQ(find<TestRegister>("r"), nullptr); // the including file is not resumed

    newParent();
    writeFile("a.conf", "include b.conf\n");
    writeFile("b.conf", "include a.conf\n");
    EXPECT_FALSE(readConfig("include a.conf\n"));
    // A circle through two files is caught in the same way, with one message in total and not one
    // for each file still open.
    EXPECT_EQ(TestHost::logLines().size(), 1u) << TestHost::logText();
}

TEST_F(ConfigFileFixture, ObjectsGetThePlatformPrefixAndPropertiesReachThem)
{
    newParent("rk86");
    // Statements use the short names while the objects are stored as rk86.ram and rk86.user; &ram
    // gets the same prefix, so the link finds the register. The name platform stands for the
    // parent itself, so its text lands in parent->said and only the two declared objects become
    // children.
    EXPECT_TRUE(readConfig("TestRegister ram = 0x8000\nram.value = 5\nplatform.say = hello\n"
                           "TestLinkUser user\nuser.register = &ram\n",
                           "rk86"));
    auto ram = find<TestRegister>("rk86.ram");
    ASSERT_NE(ram, nullptr);
    EXPECT_EQ(ram->value, 5u);
    EXPECT_EQ(ram->getPlatform(), nullptr); // the test parent is not a platform
    EXPECT_EQ(parent->said, Texts{"hello"});
    EXPECT_EQ(parent->children.size(), 2u);
    auto user = find<TestLinkUser>("rk86.user");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->linked, ram);
    EXPECT_TRUE(TestHost::logLines().empty()) << TestHost::logText();

    // Without a platform, "platform" is an object name like any other.
    newParent();
    readConfig("platform.say = x\n");
    EXPECT_TRUE(logHas("File test.conf, line 1 : Object platform not found")) << TestHost::logText();
    EXPECT_TRUE(parent->said.empty());
}

TEST_F(ConfigFileFixture, LinkToMissingOrWrongObjectIsRefused)
{
    readConfig("TestRegister r\nTestLinkUser user\n"
               "user.register = &nobody\n"
               "user.register = &user\n"
               "user.register = &r\n");
    // Each refused link logs two lines: first the reason from the lookup, without a position, then
    // the reader's line with file and number. The final link logs nothing and takes effect despite
    // the two refusals before it.
    EXPECT_EQ(TestHost::logLines(), (Texts{
        "Object nobody not found, expected TestRegister",
        "File test.conf, line 3 : Set property user.register failed",
        "Object user is not TestRegister",
        "File test.conf, line 4 : Set property user.register failed",
    }));
    auto user = find<TestLinkUser>("user");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->linked, find<TestRegister>("r"));
}

TEST_F(ConfigFileFixture, EveryLinkPropertyOfTheMachineClassesIsChecked)
{
    // A typo in a link gives a logged refusal, never a silently blank machine.
    struct Case {
        // lookup is the first of the two expected log lines: "not found" when no object has the
        // name, "is not" when one has it but is of another class. For mapper.page and
        // tab.addControl the link is the second value, after a number.
        const char* line;
        const char* lookup;
    };
    const Case cases[] = {
        {"cpu.addrSpace = &addrSpac", "Object addrSpac not found, expected AddressableDevice"},
        {"cpu.ioAddrSpace = &tab", "Object tab is not AddressableDevice"},
        {"cpu.core = &ram", "Object ram is not PlatformCore"},
        {"cpu.addHook = &ram", "Object ram is not CpuHook"},
        {"cpu.cpuWaits = &ram", "Object ram is not CpuWaits"},
        {"cpu.cpuCycleWaits = &nothing", "Object nothing not found, expected CpuCycleWaits"},
        {"mapper.page = 0, &nothing", "Object nothing not found, expected AddressableDevice"},
        {"hook.tapeRedirector = &ram", "Object ram is not TapeRedirector"},
        {"loader.addrSpace = &nothing", "Object nothing not found, expected AddressableDevice"},
        {"loader.tapeRedirector = &ram", "Object ram is not TapeRedirector"},
        {"kbdLayout.helper = &ram", "Object ram is not KbdLayoutHelper"},
        {"tab.addControl = 1, &ram", "Object ram is not EmuConfigControl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        newParent();
        TestHost::clearLog();
        readConfig(std::string("Cpu8080 cpu\nRam ram = 0x100\nAddrSpaceMapper mapper = 2\nRkTapeInHook hook = 0x100\n"
                               "RkFileLoader loader\nRkKbdLayout kbdLayout\nConfigTab tab = Test\n") +
                   c.line + "\n");
        // Cut at the first blank, "mapper.page = 0, &nothing" leaves mapper.page, the name the
        // reader reports.
        std::string property = std::string(c.line).substr(0, std::string(c.line).find(' '));
        EXPECT_EQ(TestHost::logLines(),
                  (Texts{c.lookup, "File test.conf, line 8 : Set property " + property + " failed"}));
    }
}

TEST_F(ConfigFileFixture, TwoRegistersWiredThroughMaskInversionShiftAndIndex)
{
    // 0xA5 is 1010 0101. Bits 4 to 7 moved down give 0xA. Bit 0 is 1 and inverts to 0, bit 1 is 0
    // and inverts to 1; the inversion stays within the chosen range, so neither result has higher
    // bits set. Without a range all 32 bits invert. The value is set last, when the wires exist,
    // so that one assignment runs through all of them.
    EXPECT_TRUE(readConfig(
        "TestRegister src\n"
        "TestRegister high\n"
        "TestRegister low\n"
        "TestRegister bit1\n"
        "TestRegister all\n"
        "TestRegister idx\n"
        "connect src.out[4-7] -> high.in\n"
        "connect ~src.out[0] -> low.in\n"
        "connect ~src . out [ 1 ] ->bit1.in\n"
        "connect ~src.out -> all.in\n"
        "connect src.out->idx.data(2)\n"
        "connect src.out[0-31] -> idx.data (3)\n"
        "src.value = 0xA5\n"));
    EXPECT_TRUE(TestHost::logLines().empty()) << TestHost::logText();
    EXPECT_EQ(find<TestRegister>("high")->value, 0xAu);
    EXPECT_EQ(find<TestRegister>("low")->value, 0u);
    EXPECT_EQ(find<TestRegister>("bit1")->value, 1u);
    EXPECT_EQ(find<TestRegister>("all")->value, ~0xA5u);
    // The number in parentheses arrives as the first half of each pair. The range [0-31] covers
    // the full width and passes the value unchanged, just like no range at all.
    EXPECT_EQ(find<TestRegister>("idx")->indexed,
              (std::vector<std::pair<int, unsigned>>{{2, 0xA5}, {3, 0xA5}}));
}

TEST_F(ConfigFileFixture, ConnectionChainsAreFollowedInLineOrder)
{
    // received keeps each arrival. The value of c alone would show just the last one, 0x1C, and
    // hide that the chain through b was finished before a's second connection was served.
    readConfig("TestRegister a\nTestRegister b\nTestRegister c\n"
               "connect a.out[0-3] -> b.in\n"
               "connect b.out[2] -> c.in\n"
               "connect a.out -> c.in\n"
               "a.value = 0x1C\n");
    // b gets 0xC, c gets bit 2 of that (1), then the whole value of a.
    EXPECT_EQ(find<TestRegister>("c")->received, (std::vector<unsigned>{1, 0x1C}));
}

TEST_F(ConfigFileFixture, EveryStatementErrorNamesFileAndLine)
{
    const std::string preamble = "TestRegister a\nTestRegister b\n"; // lines 1 and 2
    struct Case {
        const char* line;
        const char* message;
        bool stops;
    } cases[] = {
        {"a. = 1", "property expected", false},
        {"a.value 1", "\"=\" expected", false},
        {"TestRegister = 1", "object name expected", true},
        {"TestRegister", "object name expected", true},
        {"TestRegister c d", "EOL or \"=\" expected", true},
        {"TestRegister a", "Object a already exists!", false},
        {"NoSuchClass c", "Can't create object NoSuchClass c: unknown class", false},
        {"testregister c", "Can't create object testregister c: unknown class", false},
        {"TestSizedRegister c", "Can't create object TestSizedRegister c", false},
        {"nobody.value = 1", "Object nobody not found", false},
        {"a.nosuch = 1", "Set property a.nosuch failed", false},
        {"a.value = ", "Set property a.value failed", false},
        {"connect a out -> b.in", "output name expected", false},
        {"connect a.out -> .in", "output name expected", false},
        {"connect a.out -> b in", "invalid connect syntax", false},
        {"connect a.out b.in", "invalid connect syntax", false},
        {"connect a.out[1 -> b.in", "systax error", false},
        {"connect a.out[1-2 -> b.in", "systax error", false},
        {"connect a.out -> b.data(2", "systax error", false},
        {"connect x.out -> b.in", "object x not found!", false},
        {"connect a.out -> y.in", "object y not found!", false},
        {"connect a.out[x] -> b.in", "x is not valid value!", false},
        {"connect a.out -> b.data(z)", "z is not valid value!", false},
        {"connect a.out[99999999999] -> b.in", "99999999999 is not valid value!", false},
        {"connect a.out[7-4] -> b.in", "invalid range!", false},
        {"connect a.out[32] -> b.in", "invalid range!", false},
        {"connect a.nosuch -> b.in", "connection error!", false},
        {"connect a.out -> b.nosuch", "connection error!", false},
        {"ifdef", "error: invalid if(n)def syntax", true},
        {"ifdef A, B", "error: invalid if(n)def syntax", true},
        {"define", "error: invalid define syntax", true},
        {"if QT = 1", "error: invalid if syntax", true},
        {"if QT ==1", "error: invalid if syntax", true},
        {"else", "error: else without if(n)def", true},
        {"endif", "error: endif without if(n)def", true},
        {"ifdef NOSUCH", "error: if(n)def without endif", true},
        {"ifndef QT", "error: if(n)def without endif", true},
        {"ifdef NOSUCH\nifdef QT\nendif", "error: if(n)def without endif", true}, // the outer one is open
        {"include", "warning: invalid include syntax, ignoring", false},
    };
    for (const Case& c : cases) {
        newParent();
        readConfig(preamble + c.line + "\nTestRegister after\n");
        // Exactly one message is required, so an error must not cause follow-up messages and the
        // lines around it must be quiet. It is an ASSERT because the next check takes the first
        // log line.
        ASSERT_EQ(TestHost::logLines().size(), 1u) << c.line << ": " << TestHost::logText();
        EXPECT_EQ(TestHost::logLines()[0], std::string("File test.conf, line 3 : ") + c.message) << c.line;
        EXPECT_EQ(find<TestRegister>("after") == nullptr, c.stops) << c.line;
    }

    // With a platform, messages about a missing target carry the full name.
    newParent("rk86");
    readConfig(preamble + "nobody.value = 1\nconnect a.out -> nobody.in\n", "rk86");
    EXPECT_EQ(TestHost::logLines(), (Texts{"File test.conf, line 3 : Object rk86.nobody not found",
                                           "File test.conf, line 4 : object rk86.nobody not found!"}));
}

TEST_F(ConfigFileFixture, ElseWithoutIfEndsOnlyTheIncludedFile)
{
    // The error ends the file it stands in and not the one that included it: b.value on the second
    // line is never reached, while a.value after the include is set. A recursive include, by
    // contrast, ends the including files as well.
    writeFile("bad.conf", "else\nb.value = 1\n");
    readConfig("TestRegister a\nTestRegister b\ninclude bad.conf\na.value = 2\n");
    EXPECT_EQ(TestHost::logLines(), Texts{"File bad.conf, line 1 : error: else without if(n)def"});
    EXPECT_EQ(find<TestRegister>("a")->value, 2u);
    EXPECT_EQ(find<TestRegister>("b")->value, 0u);
}

TEST_F(ConfigFileFixture, FileWithoutStatementsReadsAsEmpty)
{
    // The result tells whether an object or property statement was met. Directives, variables and
    // connect lines do not count, however many there are, and a file that does not exist gives the
    // same false as an empty one.
    EXPECT_FALSE(readConfig(""));
    EXPECT_FALSE(readConfig("# only comments\n\ndefine X\n@V = 1\nifdef X\nendif\nconnect a.out -> b.in\n"));
    ConfigReader missing("missing.conf");
    EXPECT_FALSE(missing.processConfigFile(parent));
    EXPECT_TRUE(readConfig("a.value = 1\n")); // a failed statement counts as read
}

TEST_F(ConfigFileFixture, GroupsForwardPropertiesToTheirMembers)
{
    // A value sent to the group while it is empty reaches no register and is still accepted
    // without a message. Both registers hold the 7 that was sent after they had joined.
    readConfig("TestRegister a\nTestRegister b\nEmuObjectGroup grp\ngrp.value = 1\n"
               "grp.addItem = a\ngrp.addItem = b\ngrp.value = 7\n");
    EXPECT_EQ(find<TestRegister>("a")->value, 7u);
    EXPECT_EQ(find<TestRegister>("b")->value, 7u);
    EXPECT_EQ(find<EmuObjectGroup>("grp")->getPropertyStringValue("value"), "7");
    EXPECT_TRUE(TestHost::logLines().empty()) << TestHost::logText();
}

TEST_F(ConfigFileFixture, RefusedFrequencyKeepsTheDividerAndIsLoggedWithItsLine)
{
    // A divider of 8 at 2000000 Hz points to a clock near 16 MHz, so 40000000 Hz would need a
    // divider of about 0.4, below the least allowed 1. Zero and a word are refused as well, and
    // the 8 has to survive all three.
    readConfig("TestRegister cpu\ncpu.frequency = 2000000\ncpu.frequency = 0\ncpu.frequency = fast\n"
               "cpu.frequency = 40000000\n");
    EXPECT_EQ(find<TestRegister>("cpu")->getKDiv(), 8);
    const char* refusal = "cpu: frequency \"%s\" refused, expected a positive number of Hz giving a clock divider of at least 1";
    // replace returns a reference to the local string, but a lambda without a declared return type
    // returns by value, so the caller receives a copy that outlives the call.
    auto refused = [&](const char* text) {
        std::string line = refusal;
        return line.replace(line.find("%s"), 2, text);
    };
    EXPECT_EQ(TestHost::logLines(), (Texts{
        refused("0"), "File test.conf, line 3 : Set property cpu.frequency failed",
        refused("fast"), "File test.conf, line 4 : Set property cpu.frequency failed",
        refused("40000000"), "File test.conf, line 5 : Set property cpu.frequency failed",
    }));
}

// Refusals of properties of the classes' tables: the property's own message, where it has one,
// then the reader's line; the value before the refusal stays.
TEST_F(ConfigFileFixture, RefusedTableValuesAreLoggedWithTheirLine)
{
    // Several refused values differ little from usable ones: 0x10000 is one above the largest
    // 16-bit address, 0xFFFF, and Menu differs from menu only in its capital. The refusal of
    // smoothing has no message of its own, so five refusals give nine log lines.
    readConfig("KbdTapper typist\n"
               "typist.pressTime = 50\n"
               "typist.pressTime = 0\n"
               "typist.scanReads = 100001\n"
               "typist.keyTakenFlag = 0x10000, 1\n"
               "ZxFileLoader loader\n"
               "loader.loadCommand = menu\n"
               "loader.loadCommand = Menu\n"
               "EmuWindow window\n"
               "window.smoothing = bilinear\n"
               "window.smoothing = blurry\n");
    EXPECT_EQ(TestHost::logLines(), (Texts{
        "typist: pressTime \"0\" refused, expected a positive number of milliseconds",
        "File test.conf, line 3 : Set property typist.pressTime failed",
        "typist: scanReads \"100001\" refused, expected a number of keyboard reads",
        "File test.conf, line 4 : Set property typist.scanReads failed",
        "typist: keyTakenFlag refused, expected an address and a bit mask",
        "File test.conf, line 5 : Set property typist.keyTakenFlag failed",
        "loader: loadCommand \"Menu\" refused, expected keyword, letters or menu",
        "File test.conf, line 8 : Set property loader.loadCommand failed",
        "File test.conf, line 11 : Set property window.smoothing failed",
    }));
    // Reading a property as text needs only the base class, so EmuObject is enough for the lookup.
    // The values accepted one line before each refusal must still be in place.
    EXPECT_EQ(find<EmuObject>("loader")->getPropertyStringValue("loadCommand"), "menu");
    EXPECT_EQ(find<EmuObject>("window")->getPropertyStringValue("smoothing"), "bilinear");
}
