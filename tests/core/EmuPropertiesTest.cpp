/*
 * Checks the tables that describe an object's properties: each entry pairs a name with a setter, a
 * getter or both, and each table points to the table of a base class. Setting or reading a
 * property goes through the chain from the base entries to the derived ones until an entry
 * answers. The small classes below cover the kinds of entry, shadowed names, tables that skip a
 * base class, and code that handles what the tables leave. The last test takes real classes from
 * the factory and sets each value they print back into them.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/EmuObjects.h"
#include "core/ObjectFactory.h"
#include "core/Emulation.h"
#include "host/test/TestHost.h"
#include "tests/support/EmulationFixture.h"

namespace {

using PropertyTableFixture = EmulationFixture;

enum class Mode { Off, Slow, Fast };

// Has no members of its own; it exists to be the target type of links, so that an object of
// another class can be told from it.
struct Linked : EmuObject {
};

// One property of each helper's kind, both by data member and by member functions.
struct Gadget : EmuObject {
    bool flag = false;
    bool lamp = false;
    int level = 3;
    int64_t count = 0;
    Mode mode = Mode::Off;
    std::string label;
    Linked* partner = nullptr;
    // Counts runs of the setter, to show that a refused value does not reach it.
    int lampCalls = 0;
    // Counts runs of the "name" setter in the table below; it stays 0 as long as the base entry
    // takes the name first.
    int orderSeen = 0;

    void setLamp(bool on)
    {
        lamp = on;
        ++lampCalls;
    }
    bool isLamp() const { return lamp; }
    void setCount(int64_t n) { count = n; }
    int64_t getCount() const { return count; }

    const EmuPropertyTable* propertyTable() const override
    {
        using P = EmuProperties<Gadget>;
        // The table is static: it is built on the first call and shared by all Gadgets, which is
        // why its entries hold member pointers or take the object as an argument. The base table
        // is fetched with a qualified call, since a virtual one would come back to this function.
        static const EmuPropertyTable table(EmuObject::propertyTable(), {
            P::yesNo("flag", &Gadget::flag),
            P::yesNo("lamp", &Gadget::setLamp, &Gadget::isLamp),
            P::intRange("level", &Gadget::level, 1, 8),
            P::intRange("count", &Gadget::setCount, &Gadget::getCount, -5, 5),
            P::words("mode", &Gadget::mode, {{"off", Mode::Off}, {"slow", Mode::Slow}, {"fast", Mode::Fast},
                                             {"quick", Mode::Fast}}),
            P::text("label", &Gadget::label),
            P::link("partner", &Gadget::partner, "Linked"),
            P::custom("readOnly", nullptr, [](Gadget& g) { return g.label.empty() ? "" : "[" + g.label + "]"; }),
            // A base entry of the same name answers first.
            P::custom(
                "name",
                [](Gadget& g, const EmuValuesList&) {
                    ++g.orderSeen;
                    return true;
                },
                [](Gadget&) { return std::string("shadow"); }),
        });
        return &table;
    }
};

// A derived class adds entries and keeps code of its own for what its table leaves.
struct Gizmo : Gadget {
    int special = 0;
    // Chains to Gadget's table, so the order of search is EmuObject, Gadget, Gizmo. The "level"
    // entry here has a name that Gadget already answers.
    const EmuPropertyTable* propertyTable() const override
    {
        using P = EmuProperties<Gizmo>;
        static const EmuPropertyTable table(Gadget::propertyTable(), {
            P::intRange("special", &Gizmo::special, 0, 9),
            P::custom("level", nullptr, [](Gizmo&) { return std::string("not reached while level prints"); }),
        });
        return &table;
    }
    // The inherited setProperty reads the table through the virtual propertyTable, so it covers
    // Gizmo's entries too. Just the names it does not take reach the code below.
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override
    {
        if (Gadget::setProperty(propertyName, values))
            return true;
        if (propertyName == "coded") {
            special = 42;
            return true;
        }
        return false;
    }
};

} // namespace

TEST_F(PropertyTableFixture, TableHelpersAcceptTheirValuesAndRefuseTheRest)
{
    struct Case {
        const char* property;
        EmuValuesList values;
        bool accepted;
        const char* printed; // what the getter prints afterwards
    };
    // The rows run in order on one Gadget, so after a refusal printed is the value left by an
    // earlier row: "Yes" is refused and "no" remains. The numeric limits are inclusive, 8 is taken
    // and 9 is not, and "0x1" is read as hexadecimal. A missing text value counts as empty, which
    // clears the label; the "readOnly" row relies on that to print nothing.
    const Case cases[] = {
        {"flag", EmuValuesList("yes"), true, "yes"},
        {"flag", EmuValuesList("no"), true, "no"},
        {"flag", EmuValuesList("Yes"), false, "no"},
        {"flag", EmuValuesList(), false, "no"},
        {"lamp", EmuValuesList("yes"), true, "yes"},
        {"lamp", EmuValuesList("1"), false, "yes"},
        {"level", EmuValuesList("8"), true, "8"},
        {"level", EmuValuesList("0x1"), true, "1"},
        {"level", EmuValuesList("0"), false, "1"},
        {"level", EmuValuesList("9"), false, "1"},
        {"level", EmuValuesList(), false, "1"},
        {"count", EmuValuesList("-5"), true, "-5"},
        {"count", EmuValuesList("6"), false, "-5"},
        {"mode", EmuValuesList("slow"), true, "slow"},
        {"mode", EmuValuesList("quick"), true, "fast"}, // an alias prints as the first word
        {"mode", EmuValuesList("Slow"), false, "fast"},
        {"mode", EmuValuesList(""), false, "fast"},
        {"label", EmuValuesList("a b"), true, "a b"},
        {"label", EmuValuesList(), true, ""},
        {"readOnly", EmuValuesList("x"), false, ""},
        {"unknown", EmuValuesList("yes"), false, ""},
    };
    Gadget gadget;
    for (const Case& c : cases) {
        // Names the row in a failure message; with an empty list the value shows as empty text.
        SCOPED_TRACE(std::string(c.property) + " " + c.values[0].asString());
        EXPECT_EQ(gadget.setProperty(c.property, c.values), c.accepted);
        EXPECT_EQ(gadget.getPropertyStringValue(c.property), c.printed);
    }
    // Of the two "lamp" rows, "yes" ran the setter and "1" was turned away before it.
    EXPECT_EQ(gadget.lampCalls, 1); // the setter ran only for the value it took
}

TEST_F(PropertyTableFixture, ReadOnlyEntriesPrintAndWriteOnlyEntriesDoNot)
{
    Gadget gadget;
    gadget.label = "x";
    EXPECT_EQ(gadget.getPropertyStringValue("readOnly"), "[x]");
    // The entry exists, as the next check shows, yet it prints nothing.
    EXPECT_EQ(gadget.getPropertyStringValue("partner"), "");
    EXPECT_TRUE(gadget.propertyTable()->has("partner"));
    EXPECT_TRUE(gadget.propertyTable()->has("frequency")); // from the base table
    // Gizmo handles "coded" in code rather than in a table, and Gadget does not know it at all.
    EXPECT_FALSE(gadget.propertyTable()->has("coded"));
}

TEST_F(PropertyTableFixture, BaseEntriesAnswerBeforeDerivedOnes)
{
    Gadget gadget;
    EXPECT_TRUE(gadget.setProperty("name", EmuValuesList("g")));
    EXPECT_EQ(gadget.getName(), "g");
    // The base entry took the name, so the entry of the same name in Gadget's table did not run.
    EXPECT_EQ(gadget.orderSeen, 0);
    EXPECT_EQ(gadget.getPropertyStringValue("name"), "g");
    // The base getter's empty answer gives the next entry its turn.
    EXPECT_TRUE(gadget.setProperty("name", EmuValuesList("")));
    // Setting and reading differ here: a setter's success ends the search, but an empty text from
    // a getter lets it go on to the shadowing entry.
    EXPECT_EQ(gadget.getPropertyStringValue("name"), "shadow");
    // The base refuses a frequency of 0; no later entry takes it.
    EXPECT_FALSE(gadget.setProperty("frequency", EmuValuesList("0")));
    // The search text starts at the colon, so it does not depend on the object's name, which is
    // empty by now.
    EXPECT_NE(TestHost::logText().find(": frequency \"0\" refused"), std::string::npos);
}

TEST_F(PropertyTableFixture, DerivedTablesChainAndCodeTakesWhatTheyLeave)
{
    Gizmo gizmo;
    EXPECT_TRUE(gizmo.setProperty("special", EmuValuesList("9")));
    // Gadget's entry takes and prints "level"; the read-only one in Gizmo is not reached.
    EXPECT_TRUE(gizmo.setProperty("level", EmuValuesList("2")));
    EXPECT_EQ(gizmo.getPropertyStringValue("special"), "9");
    EXPECT_EQ(gizmo.getPropertyStringValue("level"), "2");
    EXPECT_FALSE(gizmo.setProperty("special", EmuValuesList("10")));
    EXPECT_TRUE(gizmo.setProperty("coded", EmuValuesList()));
    // The code for "coded" writes the field directly, so the range of 0 to 9 that has just refused
    // 10 does not apply to it.
    EXPECT_EQ(gizmo.special, 42);
    EXPECT_FALSE(gizmo.setProperty("uncoded", EmuValuesList()));
}

TEST_F(PropertyTableFixture, LinkEntriesFindCheckAndLogTheirObject)
{
    Gadget gadget;
    auto* partner = new Linked;
    partner->setName("p");
    // A Gadget is an EmuObject but not a Linked, so its name is found and its class is then
    // refused, with a message different from the one for a missing object.
    auto* other = new Gadget;
    other->setName("o");
    struct Case {
        const char* value;
        bool accepted;
        const char* logged;
    };
    // The accepted row must come first: the refused rows after it expect the link it made to be
    // still there. An empty name is looked up like another and leaves a gap in the message.
    const Case cases[] = {
        {"p", true, ""},
        {"missing", false, "Object missing not found, expected Linked"},
        {"o", false, "Object o is not Linked"},
        {"", false, "Object  not found, expected Linked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Cleared for each row, so the count below covers one attempt.
        TestHost::clearLog();
        EXPECT_EQ(gadget.setProperty("partner", EmuValuesList(c.value)), c.accepted);
        EXPECT_EQ(gadget.partner, partner); // a refused link keeps the one found before
        // Tests the first character: an empty text means that the row expects no log line.
        if (*c.logged) {
            ASSERT_EQ(TestHost::logLines().size(), 1u);
            EXPECT_EQ(TestHost::logLines()[0], c.logged);
        } else {
            EXPECT_TRUE(TestHost::logLines().empty());
        }
    }
    delete other;
    delete partner;
}

namespace {

// A device that offers none of its base class's address properties chains its table past them.
struct Latch : AddressableDevice {
    // Stays 0 unless writeByte is called, so it shows whether a refused property still wrote to
    // the device.
    uint8_t value = 0;
    void writeByte(int, uint8_t v) override { value = v; }
    const EmuPropertyTable* propertyTable() const override
    {
        // Passes the table of EmuObject instead of that of AddressableDevice. The list of its own
        // entries is empty, so what remains are the properties common to all objects.
        static const EmuPropertyTable table(EmuObject::propertyTable(), {});
        return &table;
    }
};

// The control case: it does not override propertyTable and so keeps the address properties.
// writeByte does nothing because the test looks at the answers of setProperty.
struct PlainLatch : AddressableDevice {
    void writeByte(int, uint8_t) override {}
};

} // namespace

TEST_F(PropertyTableFixture, AClassMayChainItsTablePastItsBaseClass)
{
    Latch latch;
    PlainLatch plain;
    // Both properties get the same two values on both devices, so the different answers come from
    // the tables alone.
    for (const char* property : {"addrMask", "poke"}) {
        SCOPED_TRACE(property);
        EXPECT_FALSE(latch.setProperty(property, EmuValuesList("1", "2")));
        EXPECT_TRUE(plain.setProperty(property, EmuValuesList("1", "2")));
    }
    EXPECT_EQ(latch.value, 0);
    // EmuObject's entries are still in the chain, so the skipped class costs the device nothing
    // but its own properties.
    EXPECT_TRUE(latch.setProperty("name", EmuValuesList("l")));
}

namespace {

// The position of a word is the number stored for it: "slow" is 0, "normal" 1 and "fast" 2.
// Changing the order changes what the numbers mean, including those written out for "quietSpeed".
const char* const SPEED_WORDS[] = {"slow", "normal", "fast"};

struct Dial : EmuObject {
    // Written by two properties, "speed" and "quietSpeed", so a change made through one can be
    // read through the other.
    int speed = 1;
    int delay = 10;
    Linked* attached = nullptr;
    int attachCalls = 0;

    // Runs after the table has found the object and checked its class, so linked is not null here.
    // The count includes refusals, and a refusal leaves attached as it was.
    bool attachLinked(Linked* linked)
    {
        ++attachCalls;
        if (linked->getName() == "refused")
            return false;
        attached = linked;
        return true;
    }

    const EmuPropertyTable* propertyTable() const override
    {
        using P = EmuProperties<Dial>;
        // The last argument of "delay" describes the accepted range and turns on the log line for
        // a refused value. "quietSpeed" has a null getter, which makes it write-only, and it
        // leaves out "normal".
        static const EmuPropertyTable table(EmuObject::propertyTable(), {
            P::indexWords("speed", SPEED_WORDS, &Dial::speed),
            P::intRange("delay", &Dial::delay, 1, 100, "a delay of 1 to 100"),
            P::words<int>("quietSpeed", {{"slow", 0}, {"fast", 2}}, &Dial::speed, nullptr),
            P::attach<Linked>("linked", &Dial::attachLinked, "Linked"),
        });
        return &table;
    }
};

} // namespace

TEST_F(PropertyTableFixture, IndexWordsRangesAndAttachmentsGiveTheirAnswersAndMessages)
{
    auto* linked = new Linked;
    linked->setName("l");
    auto* refused = new Linked;
    refused->setName("refused");
    Dial dial;
    dial.setName("dial");
    struct Case {
        const char* property;
        const char* value;
        bool accepted;
        const char* printed;
        const char* logged;
    };
    // The rows share one Dial and run in order. The number behind a word is not accepted in its
    // place, so "2" is refused although "fast" is stored as 2. The printed text of the last five
    // rows is empty because those properties have no getter, whether the value was taken or not.
    const Case cases[] = {
        {"speed", "fast", true, "fast", ""},
        {"speed", "2", false, "fast", ""},
        {"delay", "100", true, "100", ""},
        {"delay", "101", false, "100", "dial: delay \"101\" refused, expected a delay of 1 to 100"},
        {"delay", "", false, "100", "dial: delay \"\" refused, expected a delay of 1 to 100"},
        {"quietSpeed", "slow", true, "", ""}, // write-only, and silent on a refusal
        {"quietSpeed", "normal", false, "", ""},
        {"linked", "l", true, "", ""},
        {"linked", "refused", false, "", ""}, // found, but the attach function says no
        {"linked", "none", false, "", "Object none not found, expected Linked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + c.value);
        TestHost::clearLog();
        EXPECT_EQ(dial.setProperty(c.property, EmuValuesList(c.value)), c.accepted);
        EXPECT_EQ(dial.getPropertyStringValue(c.property), c.printed);
        if (*c.logged) {
            ASSERT_EQ(TestHost::logLines().size(), 1u);
            EXPECT_EQ(TestHost::logLines()[0], c.logged);
        } else {
            EXPECT_TRUE(TestHost::logLines().empty()) << TestHost::logText();
        }
    }
    // The last speed row that was accepted is "quietSpeed slow", which stored 0 over the 2 from
    // "speed fast"; the refused "normal" changed nothing.
    EXPECT_EQ(dial.getPropertyStringValue("speed"), "slow");
    EXPECT_EQ(dial.attached, linked);
    // Called for "l" and "refused"; "none" was not found, so the function was not asked.
    EXPECT_EQ(dial.attachCalls, 2);
    delete refused;
    delete linked;
}

// What a getter prints, its setter takes back unchanged: the settings dialog saves the printed
// texts and sets them again at the next start. Every class the factory makes without creation
// arguments, freshly made, but TurboSound: it takes no property of its base class, not even
// the name it prints.
TEST_F(PropertyTableFixture, EveryPrintedValueIsTakenBackAsItIs)
{
    // One string of names separated by spaces. The pieces are joined with nothing between them, so
    // each has to end with a space or the last name of one line would run into the first of the
    // next.
    const char* classNames =
        "EmuObjectGroup EmuWindow RkKbdLayout RkKeybLayout KrKbdLayout Kr04KbdLayout KbdLayoutHelper "
        "RkFileLoader KbdTapper Register PageSelector Splitter Cpu8080 CpuZ80 GeneralSoundSource "
        "TapeRedirector Ppi8255 Dma8257 Crt8275 Pic8259 Pit8253 Pit8253Helper Pit8253SoundSource "
        "RkPit8253SoundSource Psg3910 ScreenTextReader Psg3910SoundSource GsPorts GsInternalPorts "
        "GsSoundMem GsSoundSource GsCardRunner DiskImage Fdc1793 AtaDrive PpiAtaAdapter SdCard SdAdapter "
        "PpiSdAdapter RkKeyboard RkPpi8255Circuit Kr03Ppi8255Circuit Rk86Core Rk86Renderer "
        "RkRivezirerRenderer RkRamFontRenderer KrKeyboard Kr04Keyboard RomDiskPageSelector RkFddController "
        "RkFddRegister Mikro80Core Mikro80Renderer Mikro80TapeRegister Ut88Core Ut88Renderer "
        "Ut88MemPageSelector SpecCore SpecRenderer SpecPpi8255Circuit SpecKeyboard SpecKbdLayout "
        "SpecFileLoader Sp580FileLoader SpecMxMemPageSelector SpecMxColorRegister SpecMxFddControlRegisters "
        "SpecMxPit8253SoundSource SpecRomDisk SpecMxFileLoader EurekaCore EurekaRenderer ApogeyCore "
        "ApogeyRenderer MikroshaCore MikroshaRenderer MikroshaPpi8255Circuit MikroshaPpi2Circuit "
        "MikroshaPit8253SoundSource KristaKbdLayout Bashkiria2mCore Bashkiria2mRenderer Bashkiria2mPalette "
        "Bashkiria2mPpi8255Circuit1 Bashkiria2mPpi8255Circuit2 Bashkiria2mKeyboard Bashkiria2mKbdMem "
        "Bashkiria2mKbdLayout Bashkiria2mPit8253SoundSource Bashkiria2mSpi8251 LvovCore LvovRenderer "
        "LvovPpi8255Circuit1 LvovPpi8255Circuit2 LvovKeyboard LvovKbdLayout LvovCpuWaits LvovCpuCycleWaits "
        "LvovFileLoader OrionCore OrionRenderer OrionMemPageSelector OrionScreenSelector "
        "OrionColorModeSelector OrionFddControlRegister OrionFddQueryRegister OrionFileLoader PalmiraCore "
        "PalmiraRenderer PalmiraConfigRegister Kr04Core Kr04Renderer Kr04Ppi8255Circuit "
        "Kr04PpiColor8255Circuit Kr04Pit8253SoundSource Kr04CpuWaits Kr04FileLoader PartnerAddrSpaceSelector "
        "PartnerModuleSelector PartnerMcpgSelector PartnerFddControlRegister PartnerCore PartnerRenderer "
        "PartnerMcpgRenderer PartnerPpi8255Circuit PartnerRamUpdater VectorCore VectorAddrSpace "
        "VectorRamDiskSelector VectorEramSelector VectorColorRegister VectorRenderer VectorKeyboard "
        "VectorKbdLayout VectorPpi8255Circuit VectorPpi8255Circuit2 VectorCpuWaits VectorZ80CpuWaits "
        "VectorFddControlRegister VectorHddRegisters VectorFileLoader KorvetAddrSpaceSelector "
        "KorvetCpuCycleWaits KorvetCore KorvetGraphicsAdapter KorvetTextAdapter KorvetColorRegister "
        "KorvetLutRegister KorvetRenderer KorvetKeyboard KorvetKeyboardRegisters KorvetKbdLayout "
        "KorvetPpi8255Circuit KorvetPpi8255Circuit2 KorvetFddMotor KorvetPit8253SoundSource "
        "KorvetPpiPsgAdapter Pk8000Core Pk8000Renderer Pk8000Ppi8255Circuit2 Pk8000ColorSelector "
        "Pk8000TxtBufSelector Pk8000SymGenBufSelector Pk8000GrBufSelector Pk8000ColBufSelector "
        "Pk8000Mode1ColorMem Pk8000Ppi8255Circuit1 Pk8000Keyboard Pk8000KbdLayout Pk8000InputRegister "
        "Pk8000CpuWaits Pk8000FddControlRegister Pk8000FdcStatusRegisters Pk8000RomDiskSelector "
        "Pk8000FileLoader ZxCore ZxPorts ZxKeyboard ZxKbdLayout ZxBdiAddrSpace ZxRenderer ZxVidMemAdapter "
        "ZxFileLoader ";
    std::istringstream names(classNames);
    std::string className;
    // Counts the values that made the round trip.
    int checked = 0;
    while (names >> className) {
        SCOPED_TRACE(className);
        EmuObject* obj = ObjectFactory::get()->createObject(className, EmuValuesList());
        // Stops the whole test at the first class the factory cannot make, since the rest of the
        // loop needs the object.
        ASSERT_NE(obj, nullptr);
        // A name is given so that the "name" property prints something and takes part in the check
        // too.
        obj->setName("object");
        // Walks from the object's own table to its base tables. This is the reverse of the order
        // in which properties are answered, which does no harm because values are read and set by
        // name through the object.
        for (const EmuPropertyTable* table = obj->propertyTable(); table; table = table->base())
            for (const EmuProperty& property : table->properties()) {
                // A round trip needs both directions, so read-only and write-only entries are left
                // out.
                if (!property.set || !property.get)
                    continue;
                std::string printed = obj->getPropertyStringValue(property.name);
                // An empty text means that there is nothing to save, for instance a setting not
                // made yet.
                if (printed.empty())
                    continue;
                SCOPED_TRACE(std::string(property.name) + " = " + printed);
                // The value must be accepted and must also print the same afterwards: a setter
                // that took the text but rounded or renamed it would pass the first check and fail
                // the second.
                EXPECT_TRUE(obj->setProperty(property.name, EmuValuesList(printed)));
                EXPECT_EQ(obj->getPropertyStringValue(property.name), printed);
                ++checked;
            }
        // Deleted before the next class is made, so the name "object" belongs to one object at a
        // time.
        delete obj;
    }
    // Guards against a test that passes because it compared nothing, as it would if the getters
    // printed empty texts.
    EXPECT_GT(checked, 50);
}
