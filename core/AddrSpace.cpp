/*
 * Sends each read or write in an address space to the device whose range holds the address. The
 * range tables are the authority; page tables cache them, built on the first paged access after a
 * change and dropped by invalidatePageTables. Where plain RAM or ROM fills a page, the tables hold
 * pointers into its array, and these are also handed to outside users through attached slots.
 * AddrSpaceMapper switches one of several devices into place, and spaces that see through it keep
 * tables per selection, so that a switch mostly swaps pointers.
 */
#include "core/AddrSpace.h"

#include <algorithm>
#include <climits>
#include <new>
#include <typeinfo>

#include "core/Memory.h"
#include "host/Pal.h"

// Head of the list of living spaces, linked through m_nextSpace. Layout changes and detaching
// users walk it.
AddrSpace* AddrSpace::s_firstSpace = nullptr;

namespace {

AddressableDevice* findAddressableDevice(const EmuValue& value)
{
    return findObjectOfClass<AddressableDevice>(value.asString(), "AddressableDevice");
}

} // namespace

// ---- AddrSpace ----

AddrSpace::AddrSpace(uint8_t unmappedValue)
    : m_unmappedValue(unmappedValue), m_tables(&searchTables()), m_nextSpace(s_firstSpace)
{
    // m_nextSpace has already taken the old head in the initialiser list, so the new space goes in
    // front without losing the others.
    s_firstSpace = this;
}

AddrSpace::~AddrSpace()
{
    // The selectors hold pointers to this space and would call it on their next switch, so they
    // drop it first.
    forgetSelectors();
    // The users' slots point into tables that die with this space. The shared empty tables outlive
    // it, so a slot read later yields null pages instead of freed memory.
    const PageTables& none = searchTables();
    for (const DirectPageUser& user : m_directPageUsers) {
        *user.readSlot = none.directReadPages;
        if (user.writeSlot)
            *user.writeSlot = none.directWritePages;
        if (user.listener)
            user.listener->directPagesMoved();
    }
    for (AddrSpace** link = &s_firstSpace; *link; link = &(*link)->m_nextSpace)
        if (*link == this) {
            *link = m_nextSpace;
            break;
        }
}

const AddrSpace::PageTables& AddrSpace::searchTables()
{
    // PageKind::Search is 0: the zeroed tables send every page to the range search.
    static_assert(int(PageKind::Search) == 0, "zeroed pages are searched");
    // One set serves all spaces: it is handed out as const, and a space standing on it has nothing
    // built yet.
    static const std::unique_ptr<PageTables> tables = std::make_unique<PageTables>();
    return *tables;
}

// Reaches the spaces through the global list, because page tables hold raw pointers into memory
// arrays and a space does not record whose arrays those are.
void AddrSpace::memoryLayoutChanged()
{
    for (AddrSpace* space = s_firstSpace; space; space = space->m_nextSpace)
        space->invalidatePageTables();
}

// The order matters: m_tables and the users' slots may point into m_selectionTables, so they are
// moved to the shared empty tables before the kept ones are freed. Nothing is rebuilt here, so a
// series of range changes costs one build at the next access.
void AddrSpace::invalidatePageTables()
{
    forgetSelectors();
    useTables(&searchTables());
    m_selectionTables.clear();
    m_keepsSelections = true;
    m_pageTablesValid = false;
}

// Undoes the registration made in buildPageTables on both sides. findSoleSpace runs for each
// selector because its shortcut may name this space, whose kept tables are about to change or go.
// The selectors must still be alive here, which is why a dying one calls selectorRemoved first.
void AddrSpace::forgetSelectors()
{
    for (AddrSpaceMapper* mapper : m_selectors) {
        auto& spaces = mapper->m_spacesSeeingThrough;
        spaces.erase(std::remove(spaces.begin(), spaces.end(), this), spaces.end());
        mapper->findSoleSpace();
    }
    m_selectors.clear();
    m_selectionSteps.clear();
}

void AddrSpace::useTables(const PageTables* tables)
{
    m_tables = tables;
    storeInUsersSlots(tables);
    directPagesChanged();
}

void AddrSpace::storeInUsersSlots(const PageTables* tables)
{
    // A user that asked for untagged memory only gets null for pages with a non-zero tag and has
    // to go through the space for them. The listener is told after both slots are stored, so it
    // sees the new pages.
    for (const DirectPageUser& user : m_directPageUsers) {
        *user.readSlot = user.untaggedOnly ? tables->untaggedReadPages : tables->directReadPages;
        if (user.writeSlot)
            *user.writeSlot = user.untaggedOnly ? tables->untaggedWritePages : tables->directWritePages;
        if (user.listener)
            user.listener->directPagesMoved();
    }
}

void AddrSpace::attachDirectPageUser(uint8_t* const** readSlot, uint8_t* const** writeSlot, bool untaggedOnly,
                                     DirectPageListener* listener)
{
    // The read slot identifies a user, and detaching searches every space. Attaching again
    // therefore moves the user here instead of leaving two spaces writing to the same slot.
    detachDirectPageUser(readSlot);
    m_directPageUsers.push_back({readSlot, writeSlot, untaggedOnly, listener});
    // Fills the new slots at once from the tables in use. The other users of this space are stored
    // and told again too.
    useTables(m_tables);
}

void AddrSpace::detachDirectPageUser(uint8_t* const** readSlot)
{
    // The slots keep their last pointers; only the updates stop.
    for (AddrSpace* space = s_firstSpace; space; space = space->m_nextSpace) {
        auto& users = space->m_directPageUsers;
        users.erase(std::remove_if(users.begin(), users.end(),
                                   [readSlot](const DirectPageUser& user) { return user.readSlot == readSlot; }),
                    users.end());
    }
}

// Numbers the combination of selected pages like digits of mixed base, each selector's step being
// the product of the page counts before it. With selectors of 4 and 8 pages the steps are 1 and 4,
// so pages 3 and 2 give 3 + 2 * 4 = 11 out of 32.
int AddrSpace::selectionIndex() const
{
    int index = 0;
    for (size_t i = 0; i < m_selectors.size(); ++i)
        index += m_selectors[i]->getCurPage() * m_selectionSteps[i];
    return index;
}

void AddrSpace::selectionChanged()
{
    // Without valid tables the space already stands on the search tables, and the next build reads
    // the selection of that moment.
    if (!m_pageTablesValid)
        return;
    // An empty entry means this selection has not been accessed yet. When there are too many
    // selections to keep, every switch takes the path below and costs a rebuild.
    if (m_keepsSelections) {
        const PageTables* tables = m_selectionTables[size_t(selectionIndex())].get();
        if (tables) {
            useTables(tables);
            return;
        }
    }
    // Built on the next access.
    useTables(&searchTables());
    m_pageTablesValid = false;
}

void AddrSpace::selectorRemoved(AddrSpaceMapper* mapper)
{
    (void)mapper;
    invalidatePageTables();
}

EmuObject* AddrSpace::create(const EmuValuesList&)
{
    return new AddrSpace(0xFF);
}

// True only for a space whose ranges tell all there is to know about its decoding, so that
// resolvePage may look inside it.
bool AddrSpace::isPlain(const AddressableDevice* device)
{
    const AddrSpace* space = dynamic_cast<const AddrSpace*>(device);
    return space && space->hasPlainDecoding();
}

bool AddrSpace::hasPlainDecoding() const
{
    // A derived class decodes in its own way unless it says otherwise.
    return typeid(*this) == typeid(AddrSpace);
}

void AddrSpace::clearRanges()
{
    m_readTable = RangeTable();
    m_writeTable = RangeTable();
    invalidatePageTables();
}

void AddrSpace::addRange(int first, int last, AddressableDevice* device, int offset)
{
    addReadRange(first, last, device, offset);
    addWriteRange(first, last, device, offset);
}

void AddrSpace::addReadRange(int first, int last, AddressableDevice* device, int offset)
{
    addToTable(m_readTable, first, last, device, offset);
    invalidatePageTables();
}

void AddrSpace::addWriteRange(int first, int last, AddressableDevice* device, int offset)
{
    addToTable(m_writeTable, first, last, device, offset);
    invalidatePageTables();
}

void AddrSpace::addToTable(RangeTable& table, int first, int last, AddressableDevice* device, int offset)
{
    // After every range that starts at or before this one: of two ranges with the same
    // start the one added last is the one found.
    int pos = 0;
    while (pos < table.count && table.starts[size_t(pos)] <= first)
        ++pos;
    // Computed in 64 bits because the span of two ints can exceed an int. 0x8000 to 0xBFFF gives
    // 0x4000.
    int64_t size = int64_t(last) - int64_t(first) + 1;
    if (size > INT_MAX)
        size = INT_MAX;
    table.devices.insert(table.devices.begin() + pos, device);
    table.starts.insert(table.starts.begin() + pos, first);
    table.sizes.insert(table.sizes.begin() + pos, int(size));
    table.offsets.insert(table.offsets.begin() + pos, offset);
    ++table.count;
}

// Gives the last range that starts at or before the address, or -1 if none does. The starts are
// sorted, so the scan can stop at the first one beyond it.
int AddrSpace::candidateRange(const RangeTable& table, int a)
{
    const int* starts = table.starts.data();
    int i = 0;
    while (i < table.count && starts[i] <= a)
        ++i;
    return i - 1;
}

// Only the candidate is tested, with no return to an earlier range that is wider. With 0x0000 to
// 0xFFFF and 0x4000 to 0x7FFF added, address 0x8000 has the second as its candidate, lies past its
// end and counts as unmapped.
int AddrSpace::findRange(const RangeTable& table, int a)
{
    int i = candidateRange(table, a);
    if (i < 0 || int64_t(a) - table.starts[size_t(i)] >= table.sizes[size_t(i)] || !table.devices[size_t(i)])
        return -1;
    return i;
}

uint8_t AddrSpace::readByteByRanges(int a)
{
    // Reached when the page tables gave no answer. If they were just not built, build them and
    // start over; the build sets m_pageTablesValid, so this happens once. Addresses beyond the
    // paged space are always searched.
    if (!m_pageTablesValid && unsigned(a) < c_pagedSpaceSize) {
        buildPageTables();
        return AddrSpace::readByte(a); // masking a masked address changes nothing
    }
    int i = findRange(m_readTable, a);
    if (i < 0)
        return m_unmappedValue;
    size_t n = size_t(i);
    // Unsigned arithmetic wraps instead of overflowing. A range at 0x8000 with offset 0x4000 turns
    // address 0x9123 into device address 0x5123.
    unsigned deviceAddr = unsigned(a) - unsigned(m_readTable.starts[n]) + unsigned(m_readTable.offsets[n]);
    return m_readTable.devices[n]->readByte(int(deviceAddr));
}

// Goes on to the device's peekByte instead of readByte, and leaves the tables and the selector
// registrations untouched.
uint8_t AddrSpace::peekByte(int addr)
{
    // The range search decodes as the page tables do, and needs no tables built.
    int a = m_addrMask ? int(unsigned(addr) & m_addrMask) : addr;
    int i = findRange(m_readTable, a);
    if (i < 0)
        return m_unmappedValue;
    size_t n = size_t(i);
    unsigned deviceAddr = unsigned(a) - unsigned(m_readTable.starts[n]) + unsigned(m_readTable.offsets[n]);
    return m_readTable.devices[n]->peekByte(int(deviceAddr));
}

void AddrSpace::writeByteByRanges(int a, uint8_t value)
{
    if (!m_pageTablesValid && unsigned(a) < c_pagedSpaceSize) {
        buildPageTables();
        AddrSpace::writeByte(a, value);
        return;
    }
    int i = findRange(m_writeTable, a);
    // A write that no range takes is dropped.
    if (i < 0)
        return;
    size_t n = size_t(i);
    unsigned deviceAddr = unsigned(a) - unsigned(m_writeTable.starts[n]) + unsigned(m_writeTable.offsets[n]);
    m_writeTable.devices[n]->writeByte(int(deviceAddr), value);
}

// Works out how the lastOffset + 1 addresses from firstAddr are served: by nothing, by one device
// at a constant shift, or straight from an array. Search means no single answer holds for all of
// them. Selectors met on the way are added to selectorsSeen, so that the caller can follow their
// switches.
AddrSpace::Page AddrSpace::resolvePage(const RangeTable& table, int firstAddr, bool forWrite,
                                       std::vector<AddrSpaceMapper*>& selectorsSeen, int lastOffset)
{
    Page page = {};
    page.kind = PageKind::Search;
    int lastAddr = firstAddr + lastOffset;
    int i = candidateRange(table, firstAddr);
    if (i != candidateRange(table, lastAddr))
        return page; // ranges start inside the page: search them per access
    if (i < 0) {
        page.kind = PageKind::Unmapped;
        return page;
    }
    size_t n = size_t(i);
    int64_t start = table.starts[n];
    int64_t size = table.sizes[n];
    AddressableDevice* device = table.devices[n];
    // One candidate for the whole page, so whether an address is covered only falls
    // from the first address to the last.
    if (firstAddr - start >= size || !device) {
        page.kind = PageKind::Unmapped;
        return page;
    }
    // The range ends inside the page, so the answer is still Search and the caller splits the
    // page.
    if (lastAddr - start >= size)
        return page;
    page.kind = PageKind::Device;
    page.device = device;
    // What to add to an address of this space to get the device's: a range at 0x8000 with offset 0
    // has delta -0x8000.
    page.delta = int(unsigned(table.offsets[n]) - unsigned(start));

    // A selector seen through stands for its selected page, and a plain address space
    // behind it for what it maps there (the tables are rebuilt when either changes).
    for (int depth = 0; depth < 4; ++depth) {
        const std::type_info& t = typeid(*device);
        if (t == typeid(AddrSpaceMapper)) {
            auto* mapper = static_cast<AddrSpaceMapper*>(device);
            // Noted even when its current page is empty, or the space would not hear of the switch
            // that fills it.
            if (mapper->isSeenThrough() &&
                std::find(selectorsSeen.begin(), selectorsSeen.end(), mapper) == selectorsSeen.end())
                selectorsSeen.push_back(mapper);
            if (!mapper->isSeenThrough() || !mapper->getCurDevice())
                break;
            device = mapper->getCurDevice();
            page.device = device;
            continue;
        }
        // An inner space with an address mask changes the address before its ranges see it, which
        // a constant delta can't express.
        if (!isPlain(device) || device->getAddrMask())
            break;
        auto* space = static_cast<AddrSpace*>(device);
        Page inner = space->resolvePage(forWrite ? space->m_writeTable : space->m_readTable,
                                        int(unsigned(firstAddr) + unsigned(page.delta)), forWrite, selectorsSeen,
                                        lastOffset);
        // The inner data pointer already stands at the page's first byte, so no shift is left to
        // apply.
        if (inner.kind == PageKind::Direct || inner.kind == PageKind::DirectUntagged) {
            inner.delta = 0;
            return inner;
        }
        // Unmapped or divided inside: the page stays with the inner space, which answers for each
        // address itself.
        if (inner.kind != PageKind::Device)
            break;
        device = inner.device;
        page.device = device;
        page.delta = int(unsigned(page.delta) + unsigned(inner.delta));
    }

    // A plain RAM or ROM behind the whole page is read (and the RAM written) in place,
    // when its own decoding maps the page onto consecutive bytes of its array. Derived
    // classes may do more on an access, so only the exact classes qualify.
    const std::type_info& type = typeid(*device);
    uint8_t* data = nullptr;
    unsigned memSize = 0;
    unsigned memMask = device->getAddrMask();
    bool tagged = false;
    int tag = 0;
    if (type == typeid(Ram)) {
        Ram* ram = static_cast<Ram*>(device);
        data = ram->getDataPtr();
        memSize = ram->getSize();
        tagged = true;
        tag = ram->getTag();
    } else if (type == typeid(Rom) && !forWrite) {
        Rom* rom = static_cast<Rom*>(device);
        data = rom->getDataPtr();
        memSize = rom->getSize();
    }
    // Page keeps the tag in 16 bits. A tag that does not fit leaves the page with the device
    // rather than cutting it short.
    if (!data || tag != int16_t(tag))
        return page;
    int64_t firstIndex = -1;
    auto indexOf = [&](int k) {
        int deviceAddr = int(unsigned(firstAddr + k) + unsigned(page.delta));
        return memMask ? int64_t(int(unsigned(deviceAddr) & memMask)) : int64_t(deviceAddr);
    };
    // Without a mask, or with one of the low address lines only, the page maps onto
    // consecutive bytes exactly when its two ends do.
    if ((memMask & (memMask + 1)) == 0) {
        int64_t first = indexOf(0), last = indexOf(lastOffset);
        // Refuses a page that begins below the array, runs past its end or wraps at the mask. With
        // mask 0x0F, addresses 0x0E to 0x11 give indexes 14 to 1, and 1 is not 14 + 3.
        if (first < 0 || last >= int64_t(memSize) || last != first + lastOffset)
            return page;
        page.kind = tagged ? PageKind::Direct : PageKind::DirectUntagged;
        page.data = data + first;
        page.tag = int16_t(tag);
        return page;
    }
    // With gaps in the mask the ends prove nothing. Mask 5 turns addresses 0 to 4 into 0, 1, 0, 1,
    // 4: the ends fit a straight run and the middle does not, so each byte is checked.
    for (int k = 0; k <= lastOffset; ++k) {
        int deviceAddr = int(unsigned(firstAddr + k) + unsigned(page.delta));
        int64_t index = memMask ? int64_t(int(unsigned(deviceAddr) & memMask)) : int64_t(deviceAddr);
        if (index < 0 || index >= int64_t(memSize))
            return page;
        if (k == 0)
            firstIndex = index;
        else if (index != firstIndex + k)
            return page;
    }
    page.kind = tagged ? PageKind::Direct : PageKind::DirectUntagged;
    page.data = data + firstIndex;
    page.tag = int16_t(tag);
    return page;
}

// Builds the tables for the current selection and files them under its index. It runs only while
// the space stands on the search tables, so the tables it drops or replaces are in nobody's use.
void AddrSpace::buildPageTables()
{
    std::vector<AddrSpaceMapper*> seen;
    auto tables = std::make_unique<PageTables>();
    fillPageTables(*tables, seen);

    // A selector met for the first time changes what a selection is: the tables kept so
    // far are dropped and the index takes it in.
    bool newSelector = false;
    for (AddrSpaceMapper* mapper : seen)
        newSelector = newSelector || std::find(m_selectors.begin(), m_selectors.end(), mapper) == m_selectors.end();
    // A selector can come to light late, when it sits behind a page of another selector that was
    // not chosen before. The empty case is the first build after an invalidation, and gives a
    // single entry when there are no selectors.
    if (newSelector || m_selectionTables.empty()) {
        std::vector<AddrSpaceMapper*> selectors = m_selectors;
        for (AddrSpaceMapper* mapper : seen)
            if (std::find(selectors.begin(), selectors.end(), mapper) == selectors.end())
                selectors.push_back(mapper);
        // The list was copied above because this clears it. Unregistering first also keeps this
        // space from standing twice in a selector's list.
        forgetSelectors();
        m_selectionTables.clear();
        m_selectors = selectors;
        int64_t step = 1;
        for (AddrSpaceMapper* mapper : m_selectors) {
            mapper->m_spacesSeeingThrough.push_back(this);
            m_selectionSteps.push_back(int(step));
            step *= std::max(mapper->getPageCount(), 1);
            // Held just above the limit so that further multiplications can't overflow. The steps
            // are then meaningless, but selectionIndex is not used once m_keepsSelections is
            // false.
            if (step > c_maxSelections)
                step = c_maxSelections + 1;
        }
        m_keepsSelections = step <= c_maxSelections;
        m_selectionTables.resize(m_keepsSelections ? size_t(step) : 1);
    }
    size_t index = m_keepsSelections ? size_t(selectionIndex()) : 0;
    m_selectionTables[index] = std::move(tables);
    useTables(m_selectionTables[index].get());
    m_pageTablesValid = true;
    // Last, since the shortcut depends on the number of selectors and kept tables settled above.
    for (AddrSpaceMapper* mapper : m_selectors)
        mapper->findSoleSpace();
}

void AddrSpace::fillPageTables(PageTables& tables, std::vector<AddrSpaceMapper*>& selectorsSeen)
{
    // Decoding pages are indexed by the address after the mask. What is still Search after
    // resolvePage gets split, so no paged address is left to a range search.
    for (unsigned p = 0; p < c_pageCount; ++p) {
        int firstAddr = int(p << c_pageBits);
        tables.readPages[p] = resolvePage(m_readTable, firstAddr, false, selectorsSeen);
        tables.writePages[p] = resolvePage(m_writeTable, firstAddr, true, selectorsSeen);
        if (tables.readPages[p].kind == PageKind::Search)
            splitPage(tables, tables.readPages[p], m_readTable, firstAddr, false, selectorsSeen);
        if (tables.writePages[p].kind == PageKind::Search)
            splitPage(tables, tables.writePages[p], m_writeTable, firstAddr, true, selectorsSeen);
    }

    // The in-place pages by the address before the mask. A mask that does not keep the
    // low address lines would scatter a page: such a space has none.
    static_assert(c_directPageBits == c_pageBits, "in-place pages are the decoding pages");
    bool keepsPages = !m_addrMask || (m_addrMask & unsigned(c_pageMask)) == unsigned(c_pageMask);
    for (unsigned p = 0; p < c_pageCount; ++p) {
        tables.directReadPages[p] = nullptr;
        tables.directWritePages[p] = nullptr;
        tables.untaggedReadPages[p] = nullptr;
        tables.untaggedWritePages[p] = nullptr;
        tables.splitReadBytes[p] = nullptr;
        tables.splitWriteBytes[p] = nullptr;
        tables.splitCodeRuns[p] = SplitCodeRun{nullptr, 0, 0};
        if (!keepsPages)
            continue;
        unsigned a = p << c_pageBits;
        // With mask 0x3FFF the page at 0x4000 decodes to the one at 0x0000, so both entries point
        // at the same memory and mirrors are read in place as well.
        unsigned decoded = (m_addrMask ? a & m_addrMask : a) >> c_pageBits;
        if (decoded >= c_pageCount)
            continue;
        const Page& readPage = tables.readPages[decoded];
        if (readPage.kind == PageKind::Split) {
            std::unique_ptr<const uint8_t*[]> bytes(new const uint8_t*[c_pageSize]);
            bool any = false;
            for (unsigned i = 0; i < c_pageSize; ++i) {
                const Page& entry = readPage.split[i];
                bool inPlace = entry.kind == PageKind::Direct || entry.kind == PageKind::DirectUntagged;
                bytes[i] = inPlace ? entry.data : nullptr;
                any = any || inPlace;
            }
            if (any) {
                // The array belongs to tables and lives as long as they do; the plain pointer
                // beside it is for lookup. Pages without a byte in place keep null.
                tables.splitReadBytes[p] = bytes.get();
                tables.splitReadByteTables.push_back(std::move(bytes));
                tables.splitCodeRuns[p] = longestCodeRun(readPage.split);
            }
        }
        const Page& splitWritePage = tables.writePages[decoded];
        if (splitWritePage.kind == PageKind::Split) {
            std::unique_ptr<uint8_t*[]> bytes(new uint8_t*[c_pageSize]);
            bool any = false;
            for (unsigned i = 0; i < c_pageSize; ++i) {
                const Page& entry = splitWritePage.split[i];
                bool inPlace = entry.kind == PageKind::Direct;
                bytes[i] = inPlace ? entry.data : nullptr;
                any = any || inPlace;
            }
            if (any) {
                tables.splitWriteBytes[p] = bytes.get();
                tables.splitWriteByteTables.push_back(std::move(bytes));
            }
        }
        if (readPage.kind == PageKind::Direct || readPage.kind == PageKind::DirectUntagged)
            tables.directReadPages[p] = readPage.data;
        // ROM pages carry no tag and count as untagged, as does RAM with tag 0.
        if (readPage.kind == PageKind::DirectUntagged || (readPage.kind == PageKind::Direct && readPage.tag == 0))
            tables.untaggedReadPages[p] = readPage.data;
        const Page& writePage = tables.writePages[decoded];
        if (writePage.kind == PageKind::Direct)
            tables.directWritePages[p] = writePage.data;
        if (writePage.kind == PageKind::Direct && writePage.tag == 0)
            tables.untaggedWritePages[p] = writePage.data;
    }
}

AddrSpace::SplitCodeRun AddrSpace::longestCodeRun(const Page* bytes)
{
    // One memory, byte after byte at consecutive places, with one tag: an opcode fetched
    // from it reports the same tag as every other in the run.
    auto inPlace = [](const Page& entry) {
        return entry.kind == PageKind::Direct || entry.kind == PageKind::DirectUntagged;
    };
    unsigned bestFirst = 0, bestLength = 0;
    for (unsigned first = 0; first < c_pageSize;) {
        if (!inPlace(bytes[first])) {
            ++first;
            continue;
        }
        unsigned end = first + 1;
        while (end < c_pageSize && bytes[end].kind == bytes[first].kind && bytes[end].tag == bytes[first].tag &&
               bytes[end].data == bytes[first].data + (end - first))
            ++end;
        // Strictly longer, so the first of equal runs wins. Runs can't overlap, which is why the
        // scan resumes at end.
        if (end - first > bestLength) {
            bestFirst = first;
            bestLength = end - first;
        }
        first = end;
    }
    // The length returned counts the places with two more bytes of the run after them. A run of 10
    // from offset 20 gives 8: offsets 20 to 27, the last reaching byte 29. Under 3 bytes there is
    // no such place.
    if (bestLength < 3)
        return SplitCodeRun{nullptr, 0, 0};
    // The page's first byte need not be in the memory: the pointer is made without
    // arithmetic outside it, and is only ever indexed inside the run.
    const uintptr_t first = reinterpret_cast<uintptr_t>(bytes[bestFirst].data);
    const uint8_t* page = reinterpret_cast<const uint8_t*>(first - bestFirst);
    // The pointer is set back by bestFirst, so it is indexed with the offset in the page.
    return SplitCodeRun{page, bestFirst, bestLength - 2};
}

void AddrSpace::splitPage(PageTables& tables, Page& page, const RangeTable& table, int firstAddr, bool forWrite,
                          std::vector<AddrSpaceMapper*>& selectorsSeen)
{
    // Resolved byte by byte (one byte is never split), so that an access finds its range
    // without a search.
    std::unique_ptr<Page[]> bytes(new Page[c_pageSize]);
    for (unsigned i = 0; i < c_pageSize; ++i)
        bytes[i] = resolvePage(table, firstAddr + int(i), forWrite, selectorsSeen, 0);
    page.kind = PageKind::Split;
    page.split = bytes.get();
    tables.splitPages.push_back(std::move(bytes));
}

bool AddrSpace::setRangeProperty(const EmuValuesList& values, bool read, bool write)
{
    if (!values[1].isInt() || !values[2].isInt())
        return false;
    // A range served by nothing would fail on its first access; refuse the line instead.
    AddressableDevice* device = findAddressableDevice(values[0]);
    if (!device)
        return false;
    int first = int(values[1].asInt());
    int last = int(values[2].asInt());
    int offset = int(values[3].asInt());
    if (read)
        addReadRange(first, last, device, offset);
    if (write)
        addWriteRange(first, last, device, offset);
    return true;
}

bool AddrSpace::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (AddressableDevice::setProperty(propertyName, values)) {
        // The base class has stored the new mask by now, so the next build uses it.
        if (propertyName == "addrMask")
            invalidatePageTables(); // the in-place pages are by the address before the mask
        return true;
    }
    if (propertyName == "range")
        return setRangeProperty(values, true, true);
    if (propertyName == "readRange")
        return setRangeProperty(values, true, false);
    if (propertyName == "writeRange")
        return setRangeProperty(values, false, true);
    return false;
}

// ---- AddrSpaceMapper ----

AddrSpaceMapper::AddrSpaceMapper(int pageCount) : m_pageCount(pageCount > 0 ? pageCount : 0)
{
    // The extra entry keeps the array from being empty, and the parentheses set all pages to null.
    // After a failed allocation the count of 0 makes setCurPage and attachPage refuse every page.
    m_pages = new (std::nothrow) AddressableDevice*[size_t(m_pageCount) + 1]();
    if (!m_pages)
        m_pageCount = 0;
}

AddrSpaceMapper::~AddrSpaceMapper()
{
    std::vector<AddrSpace*> spaces;
    // selectorRemoved makes the space erase itself from m_spacesSeeingThrough, so the loop runs
    // over a list taken out of its reach. The pages are freed only after that, and the devices in
    // them are not deleted.
    spaces.swap(m_spacesSeeingThrough);
    for (AddrSpace* space : spaces)
        space->selectorRemoved(this);
    delete[] m_pages;
}

EmuObject* AddrSpaceMapper::create(const EmuValuesList& parameters)
{
    // A page register of the real machines selects at most 256 pages; the limit leaves
    // room for anything a machine might do while a typo stays far from the host's memory.
    if (!checkConfigSize(parameters[0], "AddrSpaceMapper", c_maxPages))
        return nullptr;
    auto* mapper = new AddrSpaceMapper(int(parameters[0].asInt()));
    if (mapper->m_pageCount == 0) {
        emuLog << "AddrSpaceMapper: can't allocate " << parameters[0].asString() << " pages\n";
        delete mapper;
        return nullptr;
    }
    return mapper;
}

void AddrSpaceMapper::initConnections()
{
    AddressableDevice::initConnections();
    registerInput("page", EmuInputCallback([this](unsigned value) { setCurPage(int(value)); }));
}

void AddrSpaceMapper::reset()
{
    setCurPage(0);
}

void AddrSpaceMapper::setCurPage(int page)
{
    // A number outside the pages leaves the current selection as it was.
    if (page < 0 || page >= m_pageCount)
        return;
    // Compares devices, not numbers: two pages holding the same device decode alike, so the tables
    // in use still hold. Page and device are stored before the spaces are told, because they read
    // both.
    bool changed = m_pages[page] != m_curDevice;
    m_curPage = page;
    m_curDevice = m_pages[page];
    // The spaces that see through keep tables for each selection: a switch is a few stores.
    if (changed) {
        if (!m_soleSpace || !m_soleSpace->useKeptSelection(page)) {
            for (AddrSpace* space : m_spacesSeeingThrough)
                space->selectionChanged();
        }
        curPageChanged();
    }
}

// Finds the one space that setCurPage may switch directly, without going through selectionChanged
// and a computed index. A derived space is left out, as it may react to switches in its own way.
void AddrSpaceMapper::findSoleSpace()
{
    m_soleSpace = nullptr;
    if (m_spacesSeeingThrough.size() != 1)
        return;
    AddrSpace* space = m_spacesSeeingThrough.front();
    // With this selector its only one, the selection index is this selector's page.
    if (typeid(*space) == typeid(AddrSpace) && space->m_selectors.size() == 1 && space->m_keepsSelections &&
        space->m_selectionTables.size() == size_t(m_pageCount))
        m_soleSpace = space;
}

void AddrSpaceMapper::setSeenThrough(bool seenThrough)
{
    m_seenThrough = seenThrough;
    // All spaces are reset, since one that did not see through this selector until now is missing
    // from m_spacesSeeingThrough.
    AddrSpace::memoryLayoutChanged();
}

void AddrSpaceMapper::attachPage(int page, AddressableDevice* device)
{
    if (page < 0 || page >= m_pageCount)
        return;
    m_pages[page] = device;
    if (page == m_curPage)
        m_curDevice = device;
    // The tables kept for that page's selection no longer hold.
    std::vector<AddrSpace*> spaces = m_spacesSeeingThrough;
    for (AddrSpace* space : spaces)
        space->invalidatePageTables();
    curPageChanged();
}

bool AddrSpaceMapper::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    if (propertyName == "page") {
        if (!values[0].isInt())
            return false;
        int64_t page = values[0].asInt();
        if (page < 0 || page >= m_pageCount) {
            emuLog << "Page " << values[0].asString() << " refused, 0 to " << m_pageCount - 1 << " expected\n";
            return false;
        }
        AddressableDevice* device = findAddressableDevice(values[1]);
        if (!device)
            return false;
        attachPage(int(page), device);
        return true;
    }
    return false;
}

// ---- AddrSpaceShifter ----

AddrSpaceShifter::AddrSpaceShifter(AddressableDevice* device, int shift) : m_device(device), m_shift(shift & 31)
{
}

EmuObject* AddrSpaceShifter::create(const EmuValuesList& parameters)
{
    AddressableDevice* device = findAddressableDevice(parameters[0]);
    if (!parameters[1].isInt() || !device)
        return nullptr;
    return new AddrSpaceShifter(device, int(parameters[1].asInt()));
}

// ---- AddrSpaceInverter ----

AddrSpaceInverter::AddrSpaceInverter(AddressableDevice* device) : m_device(device)
{
}

EmuObject* AddrSpaceInverter::create(const EmuValuesList& parameters)
{
    AddressableDevice* device = findAddressableDevice(parameters[0]);
    if (!device)
        return nullptr;
    return new AddrSpaceInverter(device);
}

// ---- AddrSpaceWriteSplitter ----

AddrSpaceWriteSplitter::AddrSpaceWriteSplitter(AddressableDevice* firstDevice, AddressableDevice* secondDevice)
    : m_firstDevice(firstDevice), m_secondDevice(secondDevice)
{
}

EmuObject* AddrSpaceWriteSplitter::create(const EmuValuesList& parameters)
{
    AddressableDevice* firstDevice = findAddressableDevice(parameters[0]);
    AddressableDevice* secondDevice = findAddressableDevice(parameters[1]);
    // Both devices must exist by the time this one is created, or creation fails.
    if (!firstDevice || !secondDevice)
        return nullptr;
    return new AddrSpaceWriteSplitter(firstDevice, secondDevice);
}
