#include "tests/core/ConfigTestSupport.h"

#include <typeinfo>

using namespace configtest;

TEST_F(ConfigFileFixture, FactoryCreatesRegisteredClassesWithTheirSignals)
{
    ObjectFactory* factory = ObjectFactory::get();
    EXPECT_EQ(factory, ObjectFactory::get());
    EXPECT_TRUE(factory->isRegistered("EmuObjectGroup"));

    EmuValuesList none;
    EmuObject* obj = factory->createObject("TestRegister", none);
    auto reg = dynamic_cast<TestRegister*>(obj);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->initConnectionsCalls, 1);
    EXPECT_NE(reg->getInputByName("in"), nullptr); // before it has a name
    EXPECT_EQ(reg->getName(), "");
    delete obj;

    obj = factory->createObject("EmuObjectGroup", EmuValuesList("extra"));
    EXPECT_NE(dynamic_cast<EmuObjectGroup*>(obj), nullptr);
    delete obj;
}

TEST_F(ConfigFileFixture, FactoryRefusesUnknownNamesAndRefusedArguments)
{
    ObjectFactory* factory = ObjectFactory::get();
    EmuValuesList none;
    EXPECT_EQ(factory->createObject("NoSuchClass", none), nullptr);
    EXPECT_EQ(factory->createObject("testregister", none), nullptr); // names are case-sensitive
    EXPECT_EQ(factory->createObject("", none), nullptr);
    EXPECT_EQ(factory->createObject("TestSizedRegister", none), nullptr);

    EmuObject* obj = factory->createObject("TestSizedRegister", EmuValuesList("abc"));
    auto sized = dynamic_cast<TestSizedRegister*>(obj);
    ASSERT_NE(sized, nullptr); // a present text is an integer, read as 0
    EXPECT_EQ(sized->size, 0);
    delete obj;

    obj = factory->createObject("TestSizedRegister", EmuValuesList("0x4000"));
    sized = dynamic_cast<TestSizedRegister*>(obj);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->size, 0x4000);
    delete obj;
}

TEST_F(ConfigFileFixture, FactoryRegistrationReplacesAnEarlierFunction)
{
    ObjectFactory* factory = ObjectFactory::get();
    int sizeBefore = factory->size();
    factory->reg("TestAlias", TestRegister::create);
    factory->reg("TestAlias", TestLinkUser::create);
    EXPECT_EQ(factory->size(), sizeBefore + 1);
    EmuObject* obj = factory->createObject("TestAlias", EmuValuesList());
    EXPECT_NE(dynamic_cast<TestLinkUser*>(obj), nullptr);
    delete obj;
}

TEST_F(ConfigFileFixture, ObjectLineNamesTheNewObjectAndHandsItToTheParent)
{
    readConfig("TestSizedRegister ram = 0x4000\nTestSizedRegister none\n");
    auto ram = find<TestSizedRegister>("ram");
    ASSERT_NE(ram, nullptr);
    EXPECT_EQ(ram->size, 0x4000);
    EXPECT_EQ(parent->children, std::vector<EmuObject*>{ram});
    EXPECT_TRUE(logHas("File test.conf, line 2 : Can't create object TestSizedRegister none"));
}

TEST_F(ConfigFileFixture, AliasNamesCreateTheSameClass)
{
    const char* pairs[][2] = {{"RkKeybLayout", "RkKbdLayout"}, {"Kr04KbdLayout", "KrKbdLayout"}};
    for (const auto& pair : pairs) {
        EmuObject* alias = ObjectFactory::get()->createObject(pair[0], EmuValuesList());
        EmuObject* original = ObjectFactory::get()->createObject(pair[1], EmuValuesList());
        ASSERT_NE(alias, nullptr) << pair[0];
        ASSERT_NE(original, nullptr) << pair[1];
        EXPECT_EQ(typeid(*alias), typeid(*original)) << pair[0];
        delete alias;
        delete original;
    }
}
