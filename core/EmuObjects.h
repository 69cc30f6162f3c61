// The object model: every configured object is an EmuObject with a name, a clock
// divider, string properties and named signal inputs and outputs.

#ifndef OVRIX_EMUOBJECTS_H
#define OVRIX_EMUOBJECTS_H

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Parameters.h"
#include "core/Scheduler.h"

class Cpu;
class Emulation;
class EmuObject;
class ObjectIndex;
class Platform;
class WavReader;

// What objects reach beyond themselves: the index that finds them by name, the scheduler
// that clocks them, and the program's root with its global objects (the tape reader, the
// printer, the windows' focus, the list of files a machine misses). The root installs
// itself as all three while it lives; a test of a chip installs a scheduler and an index of
// its own and no root. Where one is absent an object works on its own: at time 0, found by
// no name, its requests to the root dropped.
class EmuContext
{
public:
    static ObjectIndex* index() { return s_index; }
    static Scheduler* scheduler() { return s_scheduler; }
    static Emulation* root() { return s_root; }
    static void install(ObjectIndex* index, Scheduler* scheduler, Emulation* root)
    {
        s_index = index;
        s_scheduler = scheduler;
        s_root = root;
    }

private:
    static inline ObjectIndex* s_index = nullptr;
    static inline Scheduler* s_scheduler = nullptr;
    static inline Emulation* s_root = nullptr;
};

// Installs a context for its lifetime and puts the one before back after.
class EmuContextScope
{
public:
    EmuContextScope(ObjectIndex* index, Scheduler* scheduler, Emulation* root = nullptr)
        : m_index(EmuContext::index()), m_scheduler(EmuContext::scheduler()), m_root(EmuContext::root())
    {
        EmuContext::install(index, scheduler, root);
    }
    ~EmuContextScope() { EmuContext::install(m_index, m_scheduler, m_root); }
    EmuContextScope(const EmuContextScope&) = delete;
    EmuContextScope& operator=(const EmuContextScope&) = delete;

private:
    ObjectIndex* m_index;
    Scheduler* m_scheduler;
    Emulation* m_root;
};

class EmuPropertyTable;

// ---- Signal connections ----

struct EmuConnectionParams {
    bool indexed = false;
    int index = 0;
    unsigned mask = 0xFFFFFFFF;
    unsigned xorMask = 0;
    int shift = 0;
};

using EmuInputCallback = std::function<void(unsigned)>;
using EmuIndexedInputCallback = std::function<void(int, unsigned)>;

class EmuInput
{
public:
    explicit EmuInput(EmuInputCallback* callback) : m_callback(callback) {}
    explicit EmuInput(EmuIndexedInputCallback* callback) : m_indexedCallback(callback) {}
    ~EmuInput();
    EmuInput(const EmuInput&) = delete;
    EmuInput& operator=(const EmuInput&) = delete;

    void setValue(unsigned value)
    {
        if (m_callback)
            (*m_callback)(value);
    }
    void setValue(int index, unsigned value)
    {
        if (m_indexedCallback)
            (*m_indexedCallback)(index, value);
    }

private:
    EmuInputCallback* m_callback = nullptr;
    EmuIndexedInputCallback* m_indexedCallback = nullptr;
};

struct EmuConnection {
    EmuInput* input = nullptr;
    bool indexed = false;
    int index = 0;
    unsigned mask = 0xFFFFFFFF;
    unsigned xorMask = 0;
    int shift = 0;
};

class EmuOutput
{
public:
    void setValue(unsigned value)
    {
        for (const EmuConnection& c : m_connections) {
            unsigned w = ((value ^ c.xorMask) & c.mask) >> c.shift;
            if (c.indexed)
                c.input->setValue(c.index, w);
            else
                c.input->setValue(w);
        }
    }
    void addConnection(EmuConnection connection) { m_connections.push_back(connection); }

private:
    std::vector<EmuConnection> m_connections;
};

// ---- Objects ----

class EmuObject
{
public:
    EmuObject();
    virtual ~EmuObject();
    EmuObject(const EmuObject&) = delete;
    EmuObject& operator=(const EmuObject&) = delete;

    virtual void initConnections() {}
    // Returns false (and keeps the divider) for a frequency that gives no usable divider.
    virtual bool setFrequency(int64_t freq);
    virtual void init() {}
    virtual void shutdown() {}
    virtual void reset() {}
    virtual void setPlatform(Platform* platform) { m_platform = platform; }
    virtual bool setProperty(const std::string& propertyName, const EmuValuesList& values);
    virtual std::string getPropertyStringValue(const std::string& propertyName);
    // The class's properties as a table, chained to its base class's table. The base
    // setProperty and getPropertyStringValue walk it first (the root class's entries first),
    // so an override keeps only the properties that need code of their own.
    virtual const EmuPropertyTable* propertyTable() const;
    virtual std::string getDebugInfo() { return ""; }
    virtual void notify(EmuObject* sender, int data) { (void)sender; (void)data; }

    void setName(const std::string& name);
    std::string getName() const { return m_name; }
    const std::string& name() const { return m_name; }
    Platform* getPlatform() const { return m_platform; }
    int getKDiv() const { return m_kDiv; }

    static EmuObject* findObj(const std::string& objName);

    // The context, reached through the object (static: one context is installed at a time).
    static Scheduler* scheduler() { return EmuContext::scheduler(); }
    static ObjectIndex* objectIndex() { return EmuContext::index(); }
    // The present of the master clock and the master ticks a second; 0 without a scheduler.
    static uint64_t masterClock()
    {
        Scheduler* s = EmuContext::scheduler();
        return s ? s->getCurClock() : 0;
    }
    static int64_t masterFrequency()
    {
        Scheduler* s = EmuContext::scheduler();
        return s ? s->getFrequency() : 0;
    }
    // Paused by the user or stopped for the debugger: a picture drawn now is kept.
    static bool isEmulationHeld()
    {
        Scheduler* s = EmuContext::scheduler();
        return s && s->isHeld();
    }
    // Runs ticks master ticks also while paused and past a debug request (a loader driving
    // the machine); the pause is as the user left it. Nothing without a scheduler.
    static void runUnpaused(uint64_t ticks);
    // A processor's request to stop for its debugger (null withdraws the pending one), and
    // the withdrawal of the pending request where it is cpu's.
    static void requestDebugger(Cpu* cpu);
    static void withdrawDebugRequestOf(const Cpu* cpu);

    // Requests to the root and its global objects; without a root they are dropped and the
    // queries answer null or false.
    static void requestScreenUpdate();
    // The main window takes the keyboard back (after a file dialog).
    static void restoreWindowFocus();
    // A data file that could not be read whole, under the full name it was looked for.
    // foundSize -1: no file at all.
    static void noteMissingFile(const std::string& fullName, int expectedSize, int foundSize);
    // The speed-up while a recording or typed text plays; 0 ends it.
    static void speedUpTemporarily(unsigned factor);
    // The recording played into the tape input, and its level now.
    static WavReader* wavReader();
    static bool isWavPlaying();
    static bool wavTapeLevel();
    // A byte to the printer: the strobe's edge of a machine's printer port.
    static void sendToPrinter(uint8_t byte);

    EmuInput* registerInput(const std::string& inputName, EmuInputCallback* callback);
    EmuInput* registerIndexedInput(const std::string& inputName, EmuIndexedInputCallback* callback);
    EmuOutput* registerOutput(const std::string& outputName);
    // Convenience forms taking the callable by value.
    EmuInput* registerInput(const std::string& inputName, EmuInputCallback callback)
    {
        return registerInput(inputName, new EmuInputCallback(std::move(callback)));
    }
    EmuInput* registerIndexedInput(const std::string& inputName, EmuIndexedInputCallback callback)
    {
        return registerIndexedInput(inputName, new EmuIndexedInputCallback(std::move(callback)));
    }
    EmuInput* getInputByName(const std::string& inputName) const;
    EmuOutput* getOutputByName(const std::string& outputName) const;
    bool connect(const std::string& outputName, EmuObject* target, const std::string& inputName,
                 EmuConnectionParams params = EmuConnectionParams());

protected:
    int m_kDiv = 1;
    Platform* m_platform = nullptr;
    std::string m_name;

private:
    std::map<std::string, EmuOutput*> m_outputs;
    std::map<std::string, EmuInput*> m_inputs;
};

// A device that a processor or an address decoder reads and writes.
class AddressableDevice : public EmuObject
{
public:
    const EmuPropertyTable* propertyTable() const override;

    virtual void writeByte(int addr, uint8_t value) = 0;
    virtual uint8_t readByte(int addr) { (void)addr; return 0xFF; }
    // The byte readByte would give, without what a read does to the device (a status flag
    // cleared, a register pointer moved on): what the debugger looks at memory through.
    // Devices whose reads change them override it; decoders pass it on.
    virtual uint8_t peekByte(int addr) { return readByte(addr); }

    uint8_t readByteEx(int addr, int& tag)
    {
        m_lastTag = 0;
        uint8_t value = readByte(addr);
        tag = m_lastTag;
        return value;
    }
    void writeByteEx(int addr, uint8_t value, int& tag)
    {
        m_lastTag = 0;
        writeByte(addr, value);
        tag = m_lastTag;
    }

    unsigned getAddrMask() const { return m_addrMask; }

protected:
    unsigned m_addrMask = 0;
    bool m_supportsTags = false;
    int m_tag = 0;
    static int m_lastTag;
};

// Something the scheduler clocks: it holds the master-tick time of its next event.
class IActive
{
public:
    IActive();
    virtual ~IActive();
    IActive(const IActive&) = delete;
    IActive& operator=(const IActive&) = delete;

    virtual void operate() = 0;
    // A row of steps in one call, for the scheduler and the lazy catch-up: operate() again
    // while the clock stays at or below lastClock, no clock epoch passes and *debugRequest
    // stays null; now takes each step's start clock, and a step that takes no time is
    // charged a tick.
    // False where the device has no such path (the caller then steps it itself).
    virtual bool operateUntil(uint64_t lastClock, uint64_t& now, Cpu* const* debugRequest)
    {
        (void)lastClock;
        (void)now;
        (void)debugRequest;
        return false;
    }

    // Every way a device's clock can move backwards, or a suspended device can come back,
    // outside its own operate() goes through these (and so does suspending): the
    // scheduler serves a device several events in a row only while none of them has been
    // called since it looked at the other clocks.
    void syncronize();
    void setClock(uint64_t clock)
    {
        m_curClock = clock;
        ++s_clockEpoch;
    }
    void resume()
    {
        if (m_isSuspended)
            ++s_runningVersion;
        m_isSuspended = false;
        ++s_clockEpoch;
    }
    void suspend()
    {
        if (!m_isSuspended)
            ++s_runningVersion;
        m_isSuspended = true;
        ++s_clockEpoch;
    }
    uint64_t getClock() const { return m_curClock; }
    bool isSuspended() const { return m_isSuspended; }

    static unsigned getClockEpoch() { return s_clockEpoch; }

protected:
    // A device moves its own clock forward in operate() directly.
    uint64_t m_curClock = 0;
    bool m_isSuspended = false;

private:
    friend class Scheduler;
    static inline unsigned s_clockEpoch = 0;
    // Bumped whenever a device is suspended or woken, joins or leaves a scheduler: the
    // scheduler's list of the devices it may serve is then out of date.
    static inline unsigned s_runningVersion = 0;
};

// IActive first: the scheduler's call of operate() then needs no adjustment of the
// object pointer on the way in.
class ActiveDevice : public IActive, public EmuObject
{
};

class ParentObject : public EmuObject
{
public:
    virtual void addChild(EmuObject* child) = 0;
    // The platform whose objects this parent receives, or null for the root: a
    // configuration file read for a platform gives its objects this platform.
    virtual Platform* asPlatform() { return nullptr; }
};

// Stands for a list of other objects: properties other than its own go to every member.
class EmuObjectGroup : public EmuObject
{
public:
    void addItem(EmuObject* obj) { m_items.push_back(obj); }
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;
    std::string getPropertyStringValue(const std::string& propertyName) override;

private:
    bool contains(const EmuObject* obj) const;
    std::vector<EmuObject*> m_items;
};

// Resolving a link to another object (a property or creation argument naming it).
// A name that no object bears, or an object of another class than the link needs, is
// logged and answered with null, so that a link is never stored dangling or mistyped.
void logMissingObject(const std::string& objName, const char* expectedClass);
void logWrongClassObject(const std::string& objName, const char* expectedClass);

template <class T>
T* findObjectOfClass(const std::string& objName, const char* expectedClass)
{
    // An empty name would find any object that has not been named yet.
    EmuObject* obj = objName.empty() ? nullptr : EmuObject::findObj(objName);
    if (!obj) {
        logMissingObject(objName, expectedClass);
        return nullptr;
    }
    T* typed = dynamic_cast<T*>(obj);
    if (!typed)
        logWrongClassObject(objName, expectedClass);
    return typed;
}

// A link property's line: the first value names an object of the class the link needs; the
// link changes only when it is found, and the line is then taken.
template <class T>
bool setLinkProperty(const EmuValuesList& values, T*& link, const char* expectedClass)
{
    T* obj = findObjectOfClass<T>(values[0].asString(), expectedClass);
    if (!obj)
        return false;
    link = obj;
    return true;
}

// Sizes and counts that configuration lines give (memory sizes, page counts, buffer lengths).
// The largest is far above what any machine uses and far below what would exhaust the host:
// a typo or a negative number (which reads as almost 4 GiB unsigned) is refused instead of
// taking the host's memory or ending the program on a failed allocation.
constexpr int64_t c_maxConfigSize = 256 * 1024 * 1024;

// True when value is an integer from 1 to max. Otherwise logs
// "<what>: size <text> refused, 1 to <max> expected" and answers false.
bool checkConfigSize(const EmuValue& value, const char* what, int64_t max = c_maxConfigSize);

// The memory one machine's configuration may allocate in all its objects together: the bound
// of one object alone let eight RAMs of 256 MiB take 2 GiB.
constexpr int64_t c_maxPlatformAllocation = 256 * 1024 * 1024;

// A machine's configuration begins (nothing of its memory is allocated yet) and ends.
// Objects made outside one (by tests, by hand) are not counted.
void startConfigAllocation();
void endConfigAllocation();
// Counts bytes against the machine's total. When the total would pass c_maxPlatformAllocation,
// logs "<what>: <bytes> bytes refused, the machine's memories would take more than <max>"
// and answers false, counting nothing.
bool chargeConfigAllocation(int64_t bytes, const char* what);

// ---- Properties as tables ----

// One property of a class. The setter answers whether it took the values (a refused value
// leaves the object unchanged); the getter prints the value, the empty text where there is
// none to show. A property without a setter is read-only, one without a getter write-only.
struct EmuProperty {
    const char* name;
    std::function<bool(EmuObject&, const EmuValuesList&)> set;
    std::function<std::string(EmuObject&)> get;
};

class EmuPropertyTable
{
public:
    EmuPropertyTable(const EmuPropertyTable* base, std::vector<EmuProperty> properties)
        : m_base(base), m_properties(std::move(properties))
    {
    }

    // The base class's entries first, as the protocol of overrides had it: the first setter
    // of that name that takes the values answers true; false when none does.
    bool set(EmuObject& obj, const std::string& propertyName, const EmuValuesList& values) const;
    // The first non-empty answer of a getter of that name, base class first.
    std::string get(EmuObject& obj, const std::string& propertyName) const;
    // Whether the table or a base table has the property.
    bool has(const std::string& propertyName) const;
    const EmuPropertyTable* base() const { return m_base; }
    const std::vector<EmuProperty>& properties() const { return m_properties; }

private:
    const EmuPropertyTable* m_base;
    std::vector<EmuProperty> m_properties;
};

// Logs "<object>: <property> "<value>" refused, expected <expected>" and answers false: the
// one form of a refused value's message.
bool refuseProperty(const EmuObject& obj, const char* propertyName, const EmuValue& value, const char* expected);

// The words of "yes"/"no" properties.
inline std::string yesNoText(bool flag)
{
    return flag ? "yes" : "no";
}

// Builders of EmuProperty entries for class T. An accessor is a data member (&T::m_flag), a
// member function (&T::setFlag, &T::isFlag) or a callable taking T& (and the value): the
// same word list or bounds then serve both directions.
template <class T>
struct EmuProperties {
    template <class V>
    using WordList = std::vector<std::pair<const char*, V>>;

    // A property written out in full: set(T&, values) -> bool and get(T&) -> string, either
    // nullptr.
    template <class S, class G>
    static EmuProperty custom(const char* name, S set, G get)
    {
        EmuProperty p{name, nullptr, nullptr};
        if constexpr (!std::is_null_pointer_v<S>)
            p.set = [set](EmuObject& obj, const EmuValuesList& values) {
                return bool(set(static_cast<T&>(obj), values));
            };
        if constexpr (!std::is_null_pointer_v<G>)
            p.get = [get](EmuObject& obj) { return std::string(get(static_cast<T&>(obj))); };
        return p;
    }

    // In the typed builders below, a getter of nullptr makes the property write-only.

    // "yes" or "no", nothing else.
    template <class S, class G>
    static EmuProperty yesNo(const char* name, S set, G get)
    {
        return custom(
            name,
            [set](T& obj, const EmuValuesList& values) {
                const std::string& text = values[0].asString();
                if (text != "yes" && text != "no")
                    return false;
                assign(obj, set, text == "yes");
                return true;
            },
            printer(get, [](auto value) { return yesNoText(bool(value)); }));
    }
    static EmuProperty yesNo(const char* name, bool T::*flag) { return yesNo(name, flag, flag); }

    // An integer from lo to hi (the first value; a missing one is refused); printed in decimal.
    // With expected, a refused value is logged (refuseProperty).
    template <class S, class G>
    static EmuProperty intRange(const char* name, S set, G get, int64_t lo, int64_t hi, const char* expected = nullptr)
    {
        return custom(
            name,
            [name, set, lo, hi, expected](T& obj, const EmuValuesList& values) {
                if (!values[0].isInt() || values[0].asInt() < lo || values[0].asInt() > hi)
                    return expected && refuseProperty(obj, name, values[0], expected);
                assign(obj, set, values[0].asInt());
                return true;
            },
            printer(get, [](auto value) { return std::to_string(value); }));
    }
    template <class V>
    static EmuProperty intRange(const char* name, V T::*member, int64_t lo, int64_t hi, const char* expected = nullptr)
    {
        return intRange(
            name, [member](T& obj, int64_t value) { obj.*member = V(value); }, member, lo, hi, expected);
    }
    // Any integer.
    template <class S, class G>
    static EmuProperty integer(const char* name, S set, G get)
    {
        return intRange(name, set, get, INT64_MIN, INT64_MAX);
    }

    // One of a list of words, each standing for a value; the getter prints the first word of
    // the current value (so an alias is listed after the word it stands beside), or the empty
    // text when no word has it.
    // With expected, a refused word is logged (refuseProperty).
    template <class V, class S, class G>
    static EmuProperty words(const char* name, WordList<V> list, S set, G get, const char* expected = nullptr)
    {
        return custom(
            name,
            [name, set, list, expected](T& obj, const EmuValuesList& values) {
                const std::string& text = values[0].asString();
                for (const auto& word : list)
                    if (text == word.first) {
                        assign(obj, set, word.second);
                        return true;
                    }
                return expected && refuseProperty(obj, name, values[0], expected);
            },
            printer(get, [list](auto value) {
                for (const auto& word : list)
                    if (word.second == V(value))
                        return std::string(word.first);
                return std::string();
            }));
    }
    template <class V>
    static EmuProperty words(const char* name, V T::*member, WordList<V> list)
    {
        return words<V>(name, std::move(list), member, member);
    }

    // Words listed in the order of the values they stand for (0, 1, ...).
    template <size_t N, class S, class G>
    static EmuProperty indexWords(const char* name, const char* const (&list)[N], S set, G get)
    {
        WordList<int> indexed;
        for (size_t i = 0; i < N; ++i)
            indexed.push_back({list[i], int(i)});
        return words<int>(name, std::move(indexed), set, get);
    }
    template <size_t N, class V>
    static EmuProperty indexWords(const char* name, const char* const (&list)[N], V T::*member)
    {
        return indexWords(
            name, list, [member](T& obj, int value) { obj.*member = V(value); },
            [member](T& obj) { return int(obj.*member); });
    }

    // The first value's text as it is.
    template <class S, class G>
    static EmuProperty text(const char* name, S set, G get)
    {
        return custom(
            name,
            [set](T& obj, const EmuValuesList& values) {
                assign(obj, set, values[0].asString());
                return true;
            },
            printer(get, [](const auto& value) { return std::string(value); }));
    }
    static EmuProperty text(const char* name, std::string T::*member) { return text(name, member, member); }

    // A link to an object of class C (by default the class the member points to), found and
    // checked by findObjectOfClass: a missing or mistyped object is logged, refused and
    // leaves the link as it was. Write-only.
    template <class C = void, class M>
    static EmuProperty link(const char* name, M* T::*member, const char* expectedClass)
    {
        using Found = std::conditional_t<std::is_void_v<C>, M, C>;
        return custom(
            name,
            [member, expectedClass](T& obj, const EmuValuesList& values) {
                Found* found = findObjectOfClass<Found>(values[0].asString(), expectedClass);
                if (!found)
                    return false;
                obj.*member = found;
                return true;
            },
            nullptr);
    }

    // A link handed to a member function (attachCore and the like) instead of stored; a
    // function answering bool may still refuse the object. Write-only.
    template <class C, class F>
    static EmuProperty attach(const char* name, F attachFn, const char* expectedClass)
    {
        return custom(
            name,
            [attachFn, expectedClass](T& obj, const EmuValuesList& values) {
                C* found = findObjectOfClass<C>(values[0].asString(), expectedClass);
                if (!found)
                    return false;
                if constexpr (std::is_same_v<decltype(std::invoke(attachFn, obj, found)), bool>)
                    return std::invoke(attachFn, obj, found);
                else {
                    std::invoke(attachFn, obj, found);
                    return true;
                }
            },
            nullptr);
    }

private:
    template <class A, class V>
    static void assign(T& obj, const A& setter, V&& value)
    {
        if constexpr (std::is_member_object_pointer_v<A>)
            obj.*setter = std::forward<V>(value);
        else
            std::invoke(setter, obj, std::forward<V>(value));
    }
    template <class A>
    static decltype(auto) read(T& obj, const A& getter)
    {
        return std::invoke(getter, obj);
    }

    // The getter of a typed builder: the accessor read and printed, or none.
    template <class G, class F>
    static auto printer(G get, F print)
    {
        if constexpr (std::is_null_pointer_v<G>)
            return nullptr;
        else
            return [get, print](T& obj) { return print(read(obj, get)); };
    }
};

#endif // OVRIX_EMUOBJECTS_H
