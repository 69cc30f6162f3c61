/*
 * Carries configured objects through their life: the constructor enters an object in the installed
 * name index, properties set it up, signals connect it to others, and the destructor takes it out
 * again. Property calls go through the table of the object's own class, and a group offers its
 * members what it does not take itself. Requests to the scheduler or the root go through
 * EmuContext and lapse where none is installed. The allocation functions share one running total,
 * which startConfigAllocation must open before memory is charged and endConfigAllocation closes.
 */
#include "core/EmuObjects.h"

#include "core/Emulation.h"
#include "core/ObjectIndex.h"
#include "core/PlatformParts.h"
#include "host/Pal.h"

// One slot for all devices: readByteEx and writeByteEx zero it, make the access and then collect
// what the device left, so a tag lasts only until the next such call.
int AddressableDevice::m_lastTag = 0;

EmuInput::~EmuInput()
{
    // The input owns its callback. Each constructor sets one of the two pointers and leaves the
    // other null, which delete accepts.
    delete m_callback;
    delete m_indexedCallback;
}

EmuObject::EmuObject()
{
    // The object enters the index while its name is still empty; setName moves it to its real one.
    if (ObjectIndex* index = EmuContext::index())
        index->addObject(this);
}

EmuObject::~EmuObject()
{
    for (auto& output : m_outputs)
        delete output.second;
    // Outputs of other objects may still point at these inputs and are not told, so none of them
    // may be driven after this.
    for (auto& input : m_inputs)
        delete input.second;
    // The root is the index itself: its own entry goes with it.
    ObjectIndex* index = EmuContext::index();
    if (index && static_cast<EmuObject*>(EmuContext::root()) != this)
        index->removeObject(this);
}

void EmuObject::setName(const std::string& name)
{
    ObjectIndex* index = EmuContext::index();
    // The index is told while m_name still holds the old name, since it is given both names to
    // move the entry.
    if (index && name != m_name)
        index->objectRenamed(this, m_name, name);
    m_name = name;
}

bool EmuObject::setFrequency(int64_t freq)
{
    int64_t master = masterFrequency();
    if (freq <= 0 || master <= 0)
        return false;
    // Rounds to the nearest divider. With a master of 18 MHz, 4 MHz gives (18 + 2) / 4 = 5, 36 MHz
    // still gives 1, and 40 MHz gives 38 / 40 = 0, which is refused.
    int64_t kDiv = (master + freq / 2) / freq;
    if (kDiv < 1 || kDiv > INT32_MAX)
        return false; // a divider of 0 would never advance the device's clock
    m_kDiv = int(kDiv);
    return true;
}

const EmuPropertyTable* EmuObject::propertyTable() const
{
    using P = EmuProperties<EmuObject>;
    // Built on the first call and shared by all objects, so the entries take the object as an
    // argument and must capture none. The null base ends the chain that derived tables walk.
    static const EmuPropertyTable table(nullptr, {
        P::custom(
            "name",
            [](EmuObject& obj, const EmuValuesList& values) {
                obj.setName(values[0].asString());
                return true;
            },
            [](EmuObject& obj) { return obj.m_name; }),
        P::custom(
            "frequency",
            [](EmuObject& obj, const EmuValuesList& values) {
                if (!values[0].isInt())
                    return false;
                // Refused before it reaches setFrequency: nothing may divide by it, and a
                // clocked device with a divider of 0 would never advance its next-event time.
                if (values[0].asInt() <= 0 || !obj.setFrequency(values[0].asInt()))
                    return refuseProperty(obj, "frequency", values[0],
                                          "a positive number of Hz giving a clock divider of at least 1");
                return true;
            },
            nullptr),
    });
    return &table;
}

bool EmuObject::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    // propertyTable() is virtual, so the walk begins at the most derived class's table even when
    // an override calls this base version.
    return propertyTable()->set(*this, propertyName, values);
}

std::string EmuObject::getPropertyStringValue(const std::string& propertyName)
{
    return propertyTable()->get(*this, propertyName);
}

bool EmuPropertyTable::set(EmuObject& obj, const std::string& propertyName, const EmuValuesList& values) const
{
    // A refusal by the base does not end the search: a derived entry of the same name still gets
    // its turn. The base may by then have logged its refusal, although the call as a whole
    // succeeds.
    if (m_base && m_base->set(obj, propertyName, values))
        return true;
    for (const EmuProperty& property : m_properties)
        if (property.set && propertyName == property.name && property.set(obj, values))
            return true;
    return false;
}

std::string EmuPropertyTable::get(EmuObject& obj, const std::string& propertyName) const
{
    if (m_base) {
        std::string value = m_base->get(obj, propertyName);
        if (!value.empty())
            return value;
    }
    for (const EmuProperty& property : m_properties)
        if (property.get && propertyName == property.name) {
            std::string value = property.get(obj);
            if (!value.empty())
                return value;
        }
    return "";
}

bool EmuPropertyTable::has(const std::string& propertyName) const
{
    for (const EmuProperty& property : m_properties)
        if (propertyName == property.name)
            return true;
    return m_base && m_base->has(propertyName);
}

EmuObject* EmuObject::findObj(const std::string& objName)
{
    ObjectIndex* index = EmuContext::index();
    return index ? index->findObject(objName) : nullptr;
}

void EmuObject::runUnpaused(uint64_t ticks)
{
    if (Scheduler* s = EmuContext::scheduler())
        s->execUnpaused(ticks);
}

void EmuObject::requestDebugger(Cpu* cpu)
{
    if (Scheduler* s = EmuContext::scheduler())
        s->debugRequest(cpu);
}

void EmuObject::withdrawDebugRequestOf(const Cpu* cpu)
{
    Scheduler* s = EmuContext::scheduler();
    // Only this processor's own request is cleared; one pending for another processor stays.
    if (s && s->getDebugRequest() == cpu)
        s->debugRequest(nullptr);
}

void EmuObject::requestScreenUpdate()
{
    if (Emulation* root = EmuContext::root())
        root->screenUpdateReq();
}

void EmuObject::restoreWindowFocus()
{
    if (Emulation* root = EmuContext::root())
        root->restoreFocus();
}

void EmuObject::noteMissingFile(const std::string& fullName, int expectedSize, int foundSize)
{
    if (Emulation* root = EmuContext::root())
        root->reportMissingFile(fullName, expectedSize, foundSize);
}

void EmuObject::speedUpTemporarily(unsigned factor)
{
    if (Emulation* root = EmuContext::root())
        root->setTemporarySpeedUpFactor(factor);
}

WavReader* EmuObject::wavReader()
{
    Emulation* root = EmuContext::root();
    return root ? root->getWavReader() : nullptr;
}

bool EmuObject::isWavPlaying()
{
    WavReader* reader = wavReader();
    return reader && PlatformParts::get().isWavPlaying(reader);
}

bool EmuObject::wavTapeLevel()
{
    WavReader* reader = wavReader();
    return reader && PlatformParts::get().wavLevel(reader);
}

void EmuObject::sendToPrinter(uint8_t byte)
{
    Emulation* root = EmuContext::root();
    if (PrnWriter* printer = root ? root->getPrnWriter() : nullptr)
        PlatformParts::get().printByte(printer, byte);
}

EmuInput* EmuObject::registerInput(const std::string& inputName, EmuInputCallback* callback)
{
    // The input takes the callback over at once, so deleting a duplicate below frees its callback
    // too, and the caller gets the first input instead.
    EmuInput* input = new EmuInput(callback);
    if (!m_inputs.emplace(inputName, input).second) {
        // The first registration of a name wins; a second one could never be connected.
        delete input;
        return m_inputs[inputName];
    }
    return input;
}

EmuInput* EmuObject::registerIndexedInput(const std::string& inputName, EmuIndexedInputCallback* callback)
{
    EmuInput* input = new EmuInput(callback);
    // Plain and indexed inputs share one map. If a plain input already has the name, that one is
    // returned, and it ignores indexed values.
    if (!m_inputs.emplace(inputName, input).second) {
        delete input;
        return m_inputs[inputName];
    }
    return input;
}

EmuOutput* EmuObject::registerOutput(const std::string& outputName)
{
    // Registering a name again returns the same output with its connections intact.
    auto it = m_outputs.find(outputName);
    if (it != m_outputs.end())
        return it->second;
    EmuOutput* output = new EmuOutput;
    m_outputs[outputName] = output;
    return output;
}

EmuInput* EmuObject::getInputByName(const std::string& inputName) const
{
    auto it = m_inputs.find(inputName);
    return it == m_inputs.end() ? nullptr : it->second;
}

EmuOutput* EmuObject::getOutputByName(const std::string& outputName) const
{
    auto it = m_outputs.find(outputName);
    return it == m_outputs.end() ? nullptr : it->second;
}

bool EmuObject::connect(const std::string& outputName, EmuObject* target, const std::string& inputName,
                        EmuConnectionParams params)
{
    EmuOutput* output = getOutputByName(outputName);
    if (!output || !target)
        return false;
    EmuInput* input = target->getInputByName(inputName);
    if (!input)
        return false;
    // EmuOutput::setValue applies xorMask, then mask, then shift. With xorMask and mask 0x10 and
    // shift 4, a value of 0x10 arrives as 0 and a value of 0 as 1. The indexed flag must match how
    // the input was registered, or the input drops the value silently. Connecting the same pair
    // twice delivers each value twice.
    EmuConnection connection;
    connection.input = input;
    connection.indexed = params.indexed;
    connection.index = params.index;
    connection.mask = params.mask;
    connection.xorMask = params.xorMask;
    connection.shift = params.shift;
    output->addConnection(connection);
    return true;
}

const EmuPropertyTable* AddressableDevice::propertyTable() const
{
    using P = EmuProperties<AddressableDevice>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "addrMask",
            [](AddressableDevice& dev, const EmuValuesList& values) {
                if (!values[0].isInt())
                    return false;
                dev.m_addrMask = unsigned(values[0].asInt());
                return true;
            },
            nullptr),
        P::custom(
            "tag",
            [](AddressableDevice& dev, const EmuValuesList& values) {
                // Refused unless the device's class has set m_supportsTags.
                if (!values[0].isInt() || !dev.m_supportsTags)
                    return false;
                dev.m_tag = int(values[0].asInt());
                return true;
            },
            nullptr),
        P::custom(
            "poke",
            [](AddressableDevice& dev, const EmuValuesList& values) {
                if (!values[0].isInt() || !values[1].isInt())
                    return false;
                // Goes through the device's own writeByte, with whatever effects a write has
                // there. Only the low 8 bits of the value count: 0x1FF writes 0xFF.
                dev.writeByte(int(values[0].asInt()), uint8_t(values[1].asInt() & 0xFF));
                return true;
            },
            nullptr),
    });
    return &table;
}

IActive::IActive()
{
    if (Scheduler* scheduler = EmuContext::scheduler()) {
        // Starts the device at the present; a clock left at 0 would put its first event in the
        // past when it is created during a run.
        m_curClock = scheduler->getCurClock();
        scheduler->registerActiveDevice(this);
    }
}

IActive::~IActive()
{
    // Uses the scheduler installed now, not one remembered from construction, so the same one must
    // be installed at both ends of a device's life.
    if (Scheduler* scheduler = EmuContext::scheduler())
        scheduler->unregisterActiveDevice(this);
}

void IActive::syncronize()
{
    if (Scheduler* scheduler = EmuContext::scheduler())
        m_curClock = scheduler->getCurClock();
    // The epoch moves even without a scheduler, because a row of steps in operateUntil ends when
    // it changes.
    ++s_clockEpoch;
}

// Searches nested groups depth first. The recursion ends only while no group contains itself,
// which setProperty checks before adding a member; callers of addItem() must ensure it themselves.
bool EmuObjectGroup::contains(const EmuObject* obj) const
{
    if (obj == this)
        return true;
    for (EmuObject* item : m_items) {
        if (item == obj)
            return true;
        if (auto group = dynamic_cast<const EmuObjectGroup*>(item))
            if (group->contains(obj))
                return true;
    }
    return false;
}

bool EmuObjectGroup::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    // A name or frequency that the group takes itself stays with the group and does not reach the
    // members.
    if (EmuObject::setProperty(propertyName, values))
        return true;
    if (propertyName == "addItem") {
        // A group never holds a missing member: later properties go to every member.
        EmuObject* obj = findObjectOfClass<EmuObject>(values[0].asString(), "EmuObject");
        if (!obj)
            return false;
        // A group that contains this one, directly or not, would forward properties forever.
        auto group = dynamic_cast<EmuObjectGroup*>(obj);
        // If A holds B, then adding A to B is refused here, because A already contains B.
        if (obj == this || (group && group->contains(this))) {
            emuLog << m_name << ": addItem " << values[0].asString() << " refused, the group would contain itself\n";
            return false;
        }
        m_items.push_back(obj);
        return true;
    }
    // Stops at the first member that refuses, and the members before it keep the new value. An
    // empty group answers true, having nobody to refuse.
    for (EmuObject* item : m_items)
        if (!item->setProperty(propertyName, values))
            return false;
    return true;
}

std::string EmuObjectGroup::getPropertyStringValue(const std::string& propertyName)
{
    std::string res = EmuObject::getPropertyStringValue(propertyName);
    if (!res.empty())
        return res;
    if (m_items.empty())
        return "";
    // The first member speaks for the whole group, even where the others hold different values.
    return m_items.front()->getPropertyStringValue(propertyName);
}

bool refuseProperty(const EmuObject& obj, const char* propertyName, const EmuValue& value, const char* expected)
{
    emuLog << obj.name() << ": " << propertyName << " \"" << value.asString() << "\" refused, expected " << expected
           << "\n";
    // Returning false lets a setter log and refuse in one return statement.
    return false;
}

void logMissingObject(const std::string& objName, const char* expectedClass)
{
    emuLog << "Object " << objName << " not found, expected " << expectedClass << "\n";
}

void logWrongClassObject(const std::string& objName, const char* expectedClass)
{
    emuLog << "Object " << objName << " is not " << expectedClass << "\n";
}

namespace {
int64_t g_configAllocation = 0;
bool g_configAllocationCounted = false;
} // namespace

void startConfigAllocation()
{
    g_configAllocation = 0;
    g_configAllocationCounted = true;
}

void endConfigAllocation()
{
    // Only the counting stops; the total stays until the next start zeroes it.
    g_configAllocationCounted = false;
}

bool chargeConfigAllocation(int64_t bytes, const char* what)
{
    if (!g_configAllocationCounted)
        return true;
    // Compares with what is left, so that adding a huge request to the total cannot overflow. With
    // 200 of the 256 MiB used, 64 MiB is refused but 56 MiB still fits. The caller must pass no
    // negative count, which would lower the total, and nothing gives bytes back during a
    // configuration.
    if (bytes > c_maxPlatformAllocation - g_configAllocation) {
        emuLog << what << ": " << std::to_string(bytes)
               << " bytes refused, the machine's memories would take more than "
               << std::to_string(c_maxPlatformAllocation) << " bytes\n";
        return false;
    }
    g_configAllocation += bytes;
    return true;
}

bool checkConfigSize(const EmuValue& value, const char* what, int64_t max)
{
    // Both ends of the range are accepted. The size is only checked here, not counted;
    // chargeConfigAllocation does that.
    if (value.isInt() && value.asInt() >= 1 && value.asInt() <= max)
        return true;
    emuLog << what << ": size " << value.asString() << " refused, 1 to " << max << " expected\n";
    return false;
}
