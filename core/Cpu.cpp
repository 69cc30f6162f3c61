#include "core/Cpu.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "core/PlatformCore.h"
#include "core/CpuHook.h"
#include "core/CpuWaits.h"
#include "host/Pal.h"

Cpu::Cpu() = default;

Cpu::~Cpu()
{
    AddrSpace::detachDirectPageUser(&m_directReadPages);
    detachAllHooks();
    // A request from a processor that no longer exists would stop every run for good.
    withdrawDebugRequestOf(this);
}

bool Cpu::setFrequency(int64_t freq)
{
    // The base refuses frequencies that would give a divider below 1: with a divider of 0
    // the processor's clock would never advance and the scheduler would spin at one instant.
    return EmuObject::setFrequency(freq) && m_kDiv >= 1;
}


const EmuPropertyTable* Cpu::propertyTable() const
{
    using P = EmuProperties<Cpu>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::attach<AddressableDevice>("addrSpace", &Cpu::attachAddrSpace, "AddressableDevice"),
        P::attach<AddressableDevice>("ioAddrSpace", &Cpu::attachIoAddrSpace, "AddressableDevice"),
        P::attach<PlatformCore>("core", &Cpu::attachCore, "PlatformCore"),
        P::integer(
            "startAddr", [](Cpu& cpu, int64_t addr) { cpu.m_startAddr = unsigned(addr); }, nullptr),
        P::attach<CpuHook>("addHook", &Cpu::addHook, "CpuHook"),
        P::yesNo("debugOnHalt", &Cpu::m_debugOnHalt),
        P::yesNo("debugOnIllegalCmd", &Cpu::m_debugOnIllegalCmd),
        P::attach<CpuWaits>("cpuWaits", &Cpu::attachCpuWaits, "CpuWaits"),
        P::attach<CpuCycleWaits>("cpuCycleWaits", &Cpu::attachCpuCycleWaits, "CpuCycleWaits"),
    });
    return &table;
}

bool Cpu::addHook(CpuHook* hook)
{
    // A hook has one processor: a second would keep a pointer to it after the first
    // deleted it, or detach it from under the first.
    if (hook->getCpu() && hook->getCpu() != this) {
        emuLog << "Hook " << hook->name() << " is attached to " << hook->getCpu()->name()
               << " already, not to " << name() << "\n";
        return false;
    }
    m_hooks.push_back(hook);
    hook->setCpu(this);
    return true;
}

void Cpu::removeHook(CpuHook* hook)
{
    m_hooks.erase(std::remove(m_hooks.begin(), m_hooks.end(), hook), m_hooks.end());
}

void Cpu::detachAllHooks()
{
    std::vector<CpuHook*> hooks;
    hooks.swap(m_hooks);
    for (size_t i = 0; i < hooks.size(); i++) {
        CpuHook* hook = hooks[i];
        // A hook attached twice is listed twice; detach and delete it once.
        if (std::find(hooks.begin(), hooks.begin() + long(i), hook) != hooks.begin() + long(i))
            continue;
        hook->setCpu(nullptr);
        // Hooks without a name (debugger breakpoints) belong to their processor; named
        // hooks belong to whoever created them.
        if (hook->name().empty())
            delete hook;
    }
}

void Cpu::attachAddrSpace(AddressableDevice* addrSpace)
{
    m_addrSpace = addrSpace;
    updateMemoryPath();
}

bool Cpu::attachInPlaceWriter(InPlaceWriter* writer)
{
    if (m_attachedInPlaceWriter && writer && m_attachedInPlaceWriter != writer)
        return false;
    m_attachedInPlaceWriter = writer;
    updateMemoryPath();
    return true;
}

void Cpu::updateMemoryPath()
{
    // Only an address space that decodes as the plain class does.
    m_plainAddrSpace = AddrSpace::isPlain(m_addrSpace) ? static_cast<AddrSpace*>(m_addrSpace) : nullptr;
    m_memoryPath = m_plainAddrSpace && !m_cpuCycleWaits ? MemoryPath::PlainAddrSpace : MemoryPath::Other;
    bool direct = m_memoryPath == MemoryPath::PlainAddrSpace;
    m_splitByteSpace = direct ? m_plainAddrSpace : nullptr;
    // A plain space's arrays move when a selector it sees through switches: it keeps the
    // pointers here up to date.
    AddrSpace::detachDirectPageUser(&m_directReadPages);
    m_directReadPages = s_noDirectPages;
    m_directWritePages = s_noDirectPages;
    m_inPlaceWriter = nullptr;
    if (direct)
        m_plainAddrSpace->attachDirectPageUser(&m_directReadPages, &m_directWritePages, false);
    // A machine's own decoder may offer pages of its own; its accesses still take the call.
    // Under a wait policy its pages are of tag-0 accesses, so only one that lets those go
    // free keeps them.
    if (!m_plainAddrSpace && (!m_cpuCycleWaits || m_cpuCycleWaits->untaggedAccessesAreFree())) {
        if (auto* source = dynamic_cast<DirectPageSource*>(m_addrSpace)) {
            m_directReadPages = source->getDirectReadPages();
            m_directWritePages = source->getDirectWritePages();
            // Its own writes would bypass a per-access policy.
            if (!m_cpuCycleWaits && source->takesWritesInPlace())
                m_inPlaceWriter = source;
        }
    }
    if (!m_inPlaceWriter && !m_cpuCycleWaits)
        m_inPlaceWriter = m_attachedInPlaceWriter;
    // A wait policy that lets tag 0 go free keeps the in-place path for those pages; every
    // other access still goes through the policy.
    if (m_plainAddrSpace && m_cpuCycleWaits && m_cpuCycleWaits->untaggedAccessesAreFree())
        m_plainAddrSpace->attachDirectPageUser(&m_directReadPages, &m_directWritePages, true);
}

void Cpu::attachCpuWaits(CpuWaits* cpuWaits)
{
    static_assert(sizeof(s_noStretch) == CpuWaits::c_maxStretchClocks + 1, "one entry per clock count");
    m_cpuWaits = cpuWaits;
    const uint8_t* table = cpuWaits ? cpuWaits->getClockStretchTable() : nullptr;
    m_clockStretch = table ? table : s_noStretch;
    m_callCpuWaits = cpuWaits && !table;
    m_waitsOffFastPath = m_callCpuWaits && !cpuWaits->chargesOnlyPortInstructions();
    m_waitsUseTag = cpuWaits && cpuWaits->usesTag();
}

void Cpu::attachCpuCycleWaits(CpuCycleWaits* cpuCycleWaits)
{
    m_cpuCycleWaits = cpuCycleWaits;
    updateMemoryPath();
}

uint8_t Cpu::as_inputSlow(int addr)
{
    if (m_memoryPath == MemoryPath::PlainAddrSpace)
        return m_plainAddrSpace->AddrSpace::readByte(addr); // split pages' memory bytes came in place
    if (!m_addrSpace)
        return 0xFF;
    if (!m_cpuCycleWaits)
        return m_addrSpace->readByte(addr);
    int tag;
    uint8_t value = m_addrSpace->readByteEx(addr, tag);
    m_curClock += uint64_t(int64_t(m_kDiv) * m_cpuCycleWaits->getCpuCycleWaitStates(tag, false));
    return value;
}

void Cpu::as_outputSlow(int addr, uint8_t value)
{
    if (m_memoryPath == MemoryPath::PlainAddrSpace) {
        m_plainAddrSpace->AddrSpace::writeByte(addr, value);
        return;
    }
    if (!m_addrSpace)
        return;
    if (!m_cpuCycleWaits) {
        m_addrSpace->writeByte(addr, value);
        return;
    }
    int tag;
    m_addrSpace->writeByteEx(addr, value, tag);
    m_curClock += uint64_t(int64_t(m_kDiv) * m_cpuCycleWaits->getCpuCycleWaitStates(tag, true));
}

void Cpu::coreInte(bool isActive)
{
    if (m_core)
        m_core->inte(isActive);
}

void Cpu::postDebugRequest()
{
    requestDebugger(this);
}

// ---- Cpu8080Compatible ----

// The table comes from calloc: its half megabyte of null entries costs nothing until a
// hook is filed (a large block is pages zeroed when first touched), and a machine is built
// often (the fuzz targets build one for every input).
Cpu8080Compatible::Cpu8080Compatible()
    : m_hookTable(static_cast<std::vector<CpuHook*>**>(std::calloc(65536, sizeof(std::vector<CpuHook*>*))))
{
}

Cpu8080Compatible::~Cpu8080Compatible()
{
    // The table must be gone before unnamed hooks are deleted, and the hooks must learn
    // that their processor is leaving while this part of it still exists.
    releaseHookTable();
    detachAllHooks();
}

// Only the hooks' addresses hold a list (a hook's address never changes): walking them
// instead of all 64K keeps a machine's teardown short, which the fuzz targets repeat.
void Cpu8080Compatible::releaseHookTable()
{
    for (CpuHook* hook : m_hooks) {
        uint16_t addr = uint16_t(hook->getAddr());
        delete m_hookTable[addr];
        m_hookTable[addr] = nullptr;
        m_hasHook[addr] = 0;
    }
}

bool Cpu8080Compatible::addHook(CpuHook* hook)
{
    if (!Cpu::addHook(hook))
        return false;
    uint16_t addr = uint16_t(hook->getAddr());
    if (!m_hookTable[addr])
        m_hookTable[addr] = new std::vector<CpuHook*>;
    std::vector<CpuHook*>& list = *m_hookTable[addr];
    auto position = list.end();
    if (hook->isBreakpoint())
        position = std::find_if(list.begin(), list.end(), [](const CpuHook* other) { return !other->isBreakpoint(); });
    list.insert(position, hook);
    m_hasHook[addr] = 1;
    return true;
}

void Cpu8080Compatible::removeHook(CpuHook* hook)
{
    Cpu::removeHook(hook);
    uint16_t addr = uint16_t(hook->getAddr());
    std::vector<CpuHook*>* list = m_hookTable[addr];
    if (!list)
        return;
    list->erase(std::remove(list->begin(), list->end(), hook), list->end());
    if (list->empty()) {
        delete list;
        m_hookTable[addr] = nullptr;
        m_hasHook[addr] = 0;
    }
}

bool Cpu8080Compatible::runHooks(uint16_t addr)
{
    // A hook may remove itself or others while it runs, so the list is looked up afresh
    // for every call.
    for (size_t i = 0;; i++) {
        const std::vector<CpuHook*>* list = m_hookTable[addr];
        if (!list || i >= list->size())
            return false;
        if ((*list)[i]->hookProc())
            return true;
    }
}

bool Cpu8080Compatible::hookStep()
{
    uint16_t pc = getPC();
    uint64_t clock = m_curClock;
    if (!runHooks(pc))
        return false;
    // A hook that takes the step over costs nothing, unless it left PC where it was or
    // follows another free step at the same clock: then it is charged one state, so that
    // emulated time always advances.
    if (m_curClock == clock) {
        if (getPC() == pc || m_curClock == m_freeStepClock)
            m_curClock += uint64_t(m_kDiv);
        else
            m_freeStepClock = m_curClock;
    }
    return true;
}
