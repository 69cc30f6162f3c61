/*
 * Gives a configuration object, its tabs and a radio selector the properties a configuration file
 * would set, then compares what they keep and what they tell the test host. The fixture makes an
 * Emulation first, because the tabs and selectors find other objects by name. TestPlatformHost
 * supplies the chooser answers and records the calls, so it is reset around each test. The static
 * tab number is set by the tests that depend on it.
 */
#include <gtest/gtest.h>

#include "core/EmuConfig.h"
#include "core/Emulation.h"
#include "host/Pal.h"
#include "host/test/TestHost.h"
#include "host/test/TestPlatformHost.h"

namespace {

// TearDown deletes the emulation but not the config, which goes with it as other objects left
// alive do, so a test must not delete config.
struct ConfigFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    EmuConfig* config = nullptr;
    void SetUp() override
    {
        TestPlatformHost::reset();
        emulation = new Emulation;
        config = new EmuConfig;
        config->setName("config");
    }
    void TearDown() override
    {
        delete emulation;
        TestPlatformHost::reset();
    }
    // Adds the strings in order, so values[0] is the first; a short vector is how the tests give a
    // line with missing values.
    bool set(EmuObject* obj, const std::string& prop, const std::vector<std::string>& values)
    {
        EmuValuesList list;
        for (const std::string& v : values)
            list.addValue(v);
        return obj->setProperty(prop, list);
    }
};

// The object a selector refers to: "mode" reads as value, and other names fall through to the base
// class.
struct Switch : EmuObject {
    std::string value = "yes";
    std::string getPropertyStringValue(const std::string& name) override
    {
        return name == "mode" ? value : EmuObject::getPropertyStringValue(name);
    }
};

} // namespace

TEST_F(ConfigFixture, CatalogueKeepsLineOrderAndMissingValuesAreEmpty)
{
    EXPECT_TRUE(set(config, "addPlatform", {"Radio-86RK", "rk86/rk86.conf", "rk86", "rk"}));
    EXPECT_TRUE(set(config, "addPlatform", {"Orion-128"}));
    auto& platforms = config->getPlatformInfos();
    ASSERT_EQ(platforms.size(), 2u);
    EXPECT_EQ(platforms[0].platformName, "Radio-86RK");
    EXPECT_EQ(platforms[0].configFileName, "rk86/rk86.conf");
    EXPECT_EQ(platforms[0].objName, "rk86");
    EXPECT_EQ(platforms[0].cmdLineOption, "rk");
    EXPECT_EQ(platforms[1].platformName, "Orion-128");
    EXPECT_EQ(platforms[1].configFileName, "");
    EXPECT_EQ(platforms[1].objName, "");
}

TEST_F(ConfigFixture, ExtensionMapIsCaseSensitiveAndLaterLinesReplace)
{
    set(config, "addExtention", {"rk", "rk86"});
    set(config, "addExtention", {"RK", "other"});
    set(config, "addExtention", {"rk", "apogey"});
    // Two keys are left: "rk", where "rk86" gave way to "apogey", and "RK".
    const auto& map = config->getExtentionMap();
    EXPECT_EQ(map.at("rk"), "apogey");
    EXPECT_EQ(map.at("RK"), "other");
    EXPECT_EQ(map.count("Rk"), 0u);
}

TEST_F(ConfigFixture, ChooserPreselectsTheFirstEntryOfTheCurrentPlatform)
{
    set(config, "addPlatform", {"A", "a.conf", "a", ""});
    set(config, "addPlatform", {"B", "b.conf", "b", ""});
    set(config, "addPlatform", {"B again", "b2.conf", "b", ""});

    // cur is the object name of the current platform, answer the row the user picks, preselected
    // the row the chooser must open on.
    struct Case { std::string cur; bool accept; int answer; int preselected; bool result; std::string chosen; };
    const Case cases[] = {
        {"b", true, 2, 1, true, "b2.conf"},   // the first "b" is row 1; the user picks row 2
        {"zzz", true, 0, 0, true, "a.conf"},  // unknown current platform: row 0
        {"", false, 0, 0, false, ""},         // cancelled
    };
    for (const Case& c : cases) {
        TestPlatformHost::reset();
        // The third field asks for a new window in each row, so the false expected after a cancel
        // shows that a cancelled answer is not passed on.
        TestPlatformHost::pushChooserAnswer({c.accept, c.answer, true});
        PlatformInfo pi;
        bool newWindow = false;
        EXPECT_EQ(config->choosePlatform(pi, c.cur, newWindow, false, nullptr), c.result) << c.cur;
        ASSERT_EQ(TestPlatformHost::chooserCalls().size(), 1u);
        EXPECT_EQ(TestPlatformHost::chooserCalls()[0], c.preselected) << c.cur;
        EXPECT_EQ(pi.configFileName, c.chosen) << c.cur;
        EXPECT_EQ(newWindow, c.accept) << c.cur;
    }
    // Two entries have the object name "b"; the lookup also stops at the first.
    ASSERT_NE(config->findPlatformInfo("b"), nullptr);
    EXPECT_EQ(config->findPlatformInfo("b")->configFileName, "b.conf");
}

TEST_F(ConfigFixture, TabsNumberFromOneAndWithdrawOnDeletion)
{
    // The counter is static and outlives a test, so it is set here to make the numbers
    // predictable.
    EmuConfigTab::s_curId = 1;
    auto* tab1 = static_cast<EmuConfigTab*>(EmuConfigTab::create(EmuValuesList("Memory")));
    auto* tab2 = static_cast<EmuConfigTab*>(EmuConfigTab::create(EmuValuesList("Video")));
    EXPECT_EQ(tab1->getTabId(), 1);
    EXPECT_EQ(tab2->getTabId(), 2);
    delete tab1;
    // Two additions and one removal make three calls; tab2 is still alive at this point.
    const auto& calls = TestPlatformHost::configTabCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].what, "add");
    EXPECT_EQ(calls[0].text, "Memory");
    EXPECT_EQ(calls[2].what, "remove");
    EXPECT_EQ(calls[2].tabId, 1);
    delete tab2;
}

TEST_F(ConfigFixture, RadioSelectorMarksTheItemOfTheCurrentValue)
{
    auto* sw = new Switch;
    sw->setName("rk86.kbd");
    auto* selector = static_cast<EmuConfigRadioSelector*>(
        EmuConfigRadioSelector::create(EmuValuesList("rk86.kbd", "mode", "Keyboard")));
    selector->setName("rk86.selector");
    EXPECT_TRUE(set(selector, "addItem", {"no", "Off"}));
    EXPECT_TRUE(set(selector, "addItem", {"yes", "On"}));
    // An empty value and a missing caption are both refused, which leaves the two items above.
    EXPECT_FALSE(set(selector, "addItem", {"", "Empty value"}));
    EXPECT_FALSE(set(selector, "addItem", {"maybe"}));
    ASSERT_EQ(selector->getNItems(), 2);
    EXPECT_FALSE(selector->getItems()[0].selected);
    EXPECT_TRUE(selector->getItems()[1].selected);

    EmuConfigTab::s_curId = 7;
    auto* tab = static_cast<EmuConfigTab*>(EmuConfigTab::create(EmuValuesList("Keys")));
    // values holds the column, then the name of the control.
    struct Case { std::vector<std::string> values; bool handled; } cases[] = {
        {{"2", "rk86.selector"}, true},
        {{"0", "rk86.selector"}, false},   // columns are 1 to 3
        {{"4", "rk86.selector"}, false},
        {{"1", "rk86.nothing"}, false},    // no such object
        {{"1", "rk86.kbd"}, false},        // not a control
        {{"1"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(set(tab, "addControl", c.values), c.handled) << c.values[0];
    const auto& calls = TestPlatformHost::configTabCalls();
    // The refused rows must leave no call of their own, so the last one still describes the first
    // row.
    ASSERT_EQ(calls.back().what, "radio");
    EXPECT_EQ(calls.back().tabId, 7);
    EXPECT_EQ(calls.back().column, 2);
    EXPECT_EQ(calls.back().selected, std::vector<std::string>{"yes"});
    delete tab;
    delete selector;
    delete sw;
}

TEST_F(ConfigFixture, ItemOfAMissingObjectIsNotSelected)
{
    EmuConfigRadioSelector selector("nowhere", "mode", "Caption");
    // Called directly, addItem keeps an empty value, which the "addItem" property refuses.
    selector.addItem("", "Empty");
    selector.addItem("yes", "On");
    EXPECT_FALSE(selector.getItems()[0].selected); // "" would equal the empty reading
    EXPECT_FALSE(selector.getItems()[1].selected);
}

TEST_F(ConfigFixture, RunFileNameGoesToTheHostAsAFullName)
{
    // The base path is shared by the whole test host, so the old one is kept and put back for
    // later tests.
    std::string basePath = palGetBasePath();
    TestHost::setBasePath("/opt/ovrix/");
    EXPECT_TRUE(set(config, "runFileName", {"ovrixqt"}));
    EXPECT_EQ(TestPlatformHost::runFileName(), "/opt/ovrix/ovrixqt");
    TestHost::setBasePath(basePath);
    EXPECT_FALSE(set(config, "noSuchProperty", {"x"}));
}
