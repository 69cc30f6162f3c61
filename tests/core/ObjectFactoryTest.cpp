/*
 * Exercises the path from a class name to a live object: registration in the process-wide
 * ObjectFactory, creation with an argument list, and creation from a configuration line that also
 * names the object and passes it to its parent. The factory is one shared instance, so names
 * registered by one test stay known to the later ones. Objects made directly through the factory
 * belong to the test, which deletes them.
 */
#include "tests/core/ConfigTestSupport.h"

#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <set>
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
    // The factory calls initConnections once itself, which is why the input "in" can be found on
    // an object that has no name or parent yet.
    EXPECT_EQ(reg->initConnectionsCalls, 1);
    EXPECT_NE(reg->getInputByName("in"), nullptr); // before it has a name
    EXPECT_EQ(reg->getName(), "");
    delete obj;

    // An argument the class has no use for does not stop its creation.
    obj = factory->createObject("EmuObjectGroup", EmuValuesList("extra"));
    EXPECT_NE(dynamic_cast<EmuObjectGroup*>(obj), nullptr);
    delete obj;
}

// Null is the one answer for an unknown name and for a create function that refuses its arguments.
// An empty name is treated like any unknown one.
TEST_F(ConfigFileFixture, FactoryRefusesUnknownNamesAndRefusedArguments)
{
    ObjectFactory* factory = ObjectFactory::get();
    EmuValuesList none;
    EXPECT_EQ(factory->createObject("NoSuchClass", none), nullptr);
    EXPECT_EQ(factory->createObject("testregister", none), nullptr); // names are case-sensitive
    EXPECT_EQ(factory->createObject("", none), nullptr);
    // The same class without a size is refused, while below a text that is no number is accepted,
    // since only absence is checked.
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
    // The count is compared before and after: two registrations of one name add a single entry,
    // and the later function is the one used.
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
    // Only the object that was made reaches the parent. The refused second line leaves no child
    // behind and is logged with its file, line number and text.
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
        // typeid of a dereferenced pointer gives the class of the object itself, not EmuObject, so
        // equal results mean both names make exactly the same class.
        EXPECT_EQ(typeid(*alias), typeid(*original)) << pair[0];
        delete alias;
        delete original;
    }
}

namespace {

// add<T>: T::create where the class has one, new T otherwise, and never an object of a
// base class whose create T inherits.
struct PlainPart : EmuObject {};
// An empty list yields a missing value at position 0, for which isInt is false, so creation
// without an argument returns null.
struct ArgumentPart : EmuObject {
    static EmuObject* create(const EmuValuesList& values) { return values[0].isInt() ? new ArgumentPart : nullptr; }
};
// Declares no create of its own. Calling the inherited one would give an ArgumentPart under the
// name InheritsCreate, which the factory has to refuse.
struct InheritsCreate : ArgumentPart {};

// Turns the mangled name from type_info into the source spelling. The demangler returns a
// malloc'ed buffer, so it is released with free, and null is fine there; on failure the mangled
// name is returned unchanged.
std::string demangled(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    std::free(name);
    return result;
}

} // namespace

TEST_F(ConfigFileFixture, AddMakesTheClassByItsCreateOrByNew)
{
    ObjectFactory* factory = ObjectFactory::get();
    factory->add<PlainPart>("PlainPart");
    factory->add<ArgumentPart>("ArgumentPart");
    factory->add<InheritsCreate>("InheritsCreate");

    std::unique_ptr<EmuObject> plain(factory->createObject("PlainPart", EmuValuesList()));
    EXPECT_NE(dynamic_cast<PlainPart*>(plain.get()), nullptr) << "no create: new";
    EXPECT_EQ(factory->createObject("ArgumentPart", EmuValuesList()), nullptr) << "its create refuses";
    std::unique_ptr<EmuObject> made(factory->createObject("ArgumentPart", EmuValuesList("1")));
    ASSERT_NE(made, nullptr);
    // typeid applied to a reference of a polymorphic type yields the actual class, so an object of
    // a derived class would not pass.
    EmuObject& madeObject = *made;
    EXPECT_EQ(typeid(madeObject), typeid(ArgumentPart));

    // Cleared so that the single line counted below can only come from the refused InheritsCreate.
    TestHost::clearLog();
    EXPECT_EQ(factory->createObject("InheritsCreate", EmuValuesList("1")), nullptr)
        << "a base's create would make the base";
    ASSERT_EQ(TestHost::logLines().size(), 1u);
    EXPECT_NE(TestHost::logLines()[0].find("ObjectFactory: the create function for"), std::string::npos);
}

TEST_F(ConfigFileFixture, EveryRegisteredNameMakesTheClassOfItsName)
{
    // The names a configuration may use, each with the class of the same name except these.
    const std::map<std::string, std::string> otherClass = {
        {"ConfigTab", "EmuConfigTab"},     {"ConfigRadioSelector", "EmuConfigRadioSelector"},
        {"RkKeybLayout", "RkKbdLayout"},   {"Kr04Keyboard", "KrKeyboard"},
        {"Kr04KbdLayout", "KrKbdLayout"},
    };
    // Names that tests register themselves. They may already be in the shared factory, depending
    // on which tests ran earlier, and are no part of the real set.
    const std::set<std::string> testClasses = {"TestRegister", "TestSizedRegister", "TestLinkUser", "TestAlias",
                                               "PlainPart",    "ArgumentPart",      "InheritsCreate"};
    int made = 0;
    for (const std::string& name : ObjectFactory::get()->names()) {
        if (testClasses.count(name))
            continue;
        SCOPED_TRACE(name);
        // A class that needs arguments refuses an empty line; the rest are made as they are.
        TestHost::reset();
        std::unique_ptr<EmuObject> obj(ObjectFactory::get()->createObject(name, EmuValuesList()));
        // Not a class refused for a create function it inherits (one that makes its base).
        EXPECT_EQ(TestHost::logText().find(" made a "), std::string::npos) << TestHost::logText();
        if (!obj)
            continue;
        made++;
        auto other = otherClass.find(name);
        EmuObject& object = *obj;
        // The name itself is the expected class unless the map above gives another, so a newly
        // registered alias needs an entry there.
        EXPECT_EQ(demangled(typeid(object)), other == otherClass.end() ? name : other->second);
    }
    // Null results are skipped in the loop, so without this count the test would pass even if
    // nothing could be created.
    EXPECT_GT(made, 150) << "most classes take no arguments";
}
