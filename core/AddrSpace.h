// Address decoding. What answers at each address of a processor's memory or port space is
// assembled from these devices in the configuration file; they nest freely.
//
//   class                   read                          write
//   AddrSpace               range chosen by start addr    same, own write table
//   AddrSpaceMapper         current page's device         current page's device
//   AddrSpaceShifter        device at addr >> shift       device at addr >> shift
//   AddrSpaceInverter       device at ~addr               device at ~addr
//   AddrSpaceWriteSplitter  first device                  first device, then second
//
// None of them owns the devices it forwards to. Only AddrSpace applies its own "addrMask".

#ifndef OVRIX_ADDRSPACE_H
#define OVRIX_ADDRSPACE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "core/EmuObjects.h"

// For the few helpers of the processors' steps and access paths that must not stay calls.
#ifndef OVRIX_ALWAYS_INLINE
#if defined(__GNUC__)
#define OVRIX_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define OVRIX_ALWAYS_INLINE inline
#endif
#endif

class AddrSpaceMapper;

// A user of an address space's in-place pages that is told when they move, once its slots
// hold the new arrays: a decoder that offers pages made from them keeps its own up to date.
class DirectPageListener
{
public:
    virtual ~DirectPageListener() = default;
    virtual void directPagesMoved() = 0;
};

class AddrSpace : public AddressableDevice
{
public:
    explicit AddrSpace(uint8_t unmappedValue = 0xFF);
    ~AddrSpace() override;
    static EmuObject* create(const EmuValuesList& parameters);

    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;

    void writeByte(int addr, uint8_t value) override
    {
        int a = m_addrMask ? int(unsigned(addr) & m_addrMask) : addr;
        if (unsigned(a) < c_pagedSpaceSize) {
            const Page* pagePtr = &m_tables->writePages[unsigned(a) >> c_pageBits];
            unsigned index = unsigned(a) & unsigned(c_pageMask);
            if (pagePtr->kind == PageKind::Split) {
                pagePtr = &pagePtr->split[index];
                index = 0; // an entry's data is its own byte
            }
            const Page& page = *pagePtr;
            if (page.kind == PageKind::Direct) {
                m_lastTag = page.tag;
                page.data[index] = value;
                return;
            }
            if (page.kind == PageKind::Device) {
                page.device->writeByte(int(unsigned(a) + unsigned(page.delta)), value);
                return;
            }
            if (page.kind == PageKind::Unmapped)
                return;
        }
        writeByteByRanges(a, value);
    }

    uint8_t readByte(int addr) override
    {
        int a = m_addrMask ? int(unsigned(addr) & m_addrMask) : addr;
        if (unsigned(a) < c_pagedSpaceSize) {
            const Page* pagePtr = &m_tables->readPages[unsigned(a) >> c_pageBits];
            unsigned index = unsigned(a) & unsigned(c_pageMask);
            if (pagePtr->kind == PageKind::Split) {
                pagePtr = &pagePtr->split[index];
                index = 0; // an entry's data is its own byte
            }
            const Page& page = *pagePtr;
            if (page.kind == PageKind::Direct) {
                m_lastTag = page.tag;
                return page.data[index];
            }
            if (page.kind == PageKind::DirectUntagged)
                return page.data[index];
            if (page.kind == PageKind::Device)
                return page.device->readByte(int(unsigned(a) + unsigned(page.delta)));
            if (page.kind == PageKind::Unmapped)
                return m_unmappedValue;
        }
        return readByteByRanges(a);
    }
    uint8_t peekByte(int addr) override;

    // The pages that a processor's 16-bit accesses may read or write in place, by the
    // address before this space's mask: the byte of the page's first address, or null
    // where the access must take readByte or writeByte. No tag is reported on this path.
    // All null while the page tables wait to be rebuilt (the next readByte or writeByte
    // rebuilds them).
    static constexpr unsigned c_directPageBits = 8;
    static constexpr unsigned c_directPageMask = (1u << c_directPageBits) - 1;
    // The arrays move when a selector seen through switches its page (each selection has
    // tables of its own): a processor or DMA controller that keeps them registers where it
    // keeps them with attachDirectPageUser, and the space stores the new arrays there.
    uint8_t* const* getDirectReadPages() const { return m_tables->directReadPages; }
    uint8_t* const* getDirectWritePages() const { return m_tables->directWritePages; }
    // The same, restricted to pages whose accesses report tag 0 (for a processor with a
    // per-access wait policy under which such accesses cost nothing).
    uint8_t* const* getUntaggedReadPages() const { return m_tables->untaggedReadPages; }
    uint8_t* const* getUntaggedWritePages() const { return m_tables->untaggedWritePages; }
    // In a page that the ranges split, the byte at addr (before the mask) where it may be
    // read in place as the pages above are, or null: code running in a page shared with
    // registers is fetched without the decoding of readByte. addr is below 64 KiB.
    OVRIX_ALWAYS_INLINE const uint8_t* getSplitReadByte(unsigned addr) const
    {
        const uint8_t* const* bytes = m_tables->splitReadBytes[addr >> c_directPageBits];
        return bytes ? bytes[addr & c_directPageMask] : nullptr;
    }
    // The same for writing: the byte of plain RAM at addr in a split page, or null.
    OVRIX_ALWAYS_INLINE uint8_t* getSplitWriteByte(unsigned addr) const
    {
        uint8_t* const* bytes = m_tables->splitWriteBytes[addr >> c_directPageBits];
        return bytes ? bytes[addr & c_directPageMask] : nullptr;
    }

    // In a page that the ranges split, the page pointer of its longest run of plain memory
    // (indexed by the address's low byte, as an in-place page is, and valid inside the run
    // alone) where an instruction of up to three bytes at addr lies wholly in that run; else
    // null. Code running beside registers is then executed as from an in-place page.
    OVRIX_ALWAYS_INLINE const uint8_t* getSplitCodePage(unsigned addr) const
    {
        const SplitCodeRun& run = m_tables->splitCodeRuns[addr >> c_directPageBits];
        return (addr & c_directPageMask) - run.first < run.opcodeSpan ? run.page : nullptr;
    }

    // Where a user keeps this space's in-place pages (writeSlot may be null): the slots get
    // the current arrays now and on every change, until the user is detached. A space that
    // goes away leaves arrays without any pages in them. A listener is told after each change.
    void attachDirectPageUser(uint8_t* const** readSlot, uint8_t* const** writeSlot, bool untaggedOnly,
                              DirectPageListener* listener = nullptr);
    // Detaches the user of these slots from every address space that has it.
    static void detachDirectPageUser(uint8_t* const** readSlot);

    // True for an address space whose accesses are exactly those of this class (a derived
    // one that only chooses its ranges qualifies): processors and DMA controllers may then
    // take its in-place pages and call its accesses directly.
    static bool isPlain(const AddressableDevice* device);

    virtual void addReadRange(int first, int last, AddressableDevice* device, int offset);
    virtual void addWriteRange(int first, int last, AddressableDevice* device, int offset);
    void addRange(int first, int last, AddressableDevice* device, int offset);

    // A memory that an address space may read or write directly changed how it decodes
    // its addresses (mask, tag): every address space rebuilds its page tables on its next
    // access.
    static void memoryLayoutChanged();

protected:
    // Overridden by a derived space that decodes through the ranges alone.
    virtual bool hasPlainDecoding() const;
    // The in-place pages changed (a rebuild, a switch of a selector seen through).
    virtual void directPagesChanged() {}
    // Drops every range; the page tables are rebuilt on the next access.
    void clearRanges();

    uint8_t m_unmappedValue;

private:
    struct RangeTable {
        int count = 0;
        std::vector<AddressableDevice*> devices;
        std::vector<int> starts;
        std::vector<int> sizes;
        std::vector<int> offsets;
    };

    // Accesses below 64 KiB go through a page table built from the ranges; a page that
    // the ranges split, every address above, and every page while the tables wait to be
    // rebuilt, take the ordered range search.
    // A page that the ranges split has a table of its own with one entry a byte (Split);
    // the entries of that table are of the other kinds, "page" standing for the byte.
    enum class PageKind : uint8_t { Search, Unmapped, Device, Direct, DirectUntagged, Split };
    struct Page {
        union {
            AddressableDevice* device;          // Device
            uint8_t* data;                      // Direct: byte of the page's first address
            const Page* split;                  // Split: the page's bytes
        };
        int delta;                              // Device: device address = address + delta
        int16_t tag;                            // Direct: the RAM's tag
        PageKind kind;
    };
    static constexpr unsigned c_pageBits = 8;
    static constexpr unsigned c_pageSize = 1u << c_pageBits;
    static constexpr int c_pageMask = int(c_pageSize - 1);
    static constexpr unsigned c_pagedSpaceSize = 0x10000;
    static constexpr unsigned c_pageCount = c_pagedSpaceSize / c_pageSize;

    // A split page's run of memory that code is fetched from in place: the opcodes at
    // offsets first .. first + opcodeSpan - 1 have their operands in the run (opcodeSpan is
    // the run's length less two; 0 for a page without such a run).
    struct SplitCodeRun {
        const uint8_t* page;
        unsigned first;
        unsigned opcodeSpan;
    };

    // The decoding of one selection of the selectors seen through.
    struct PageTables {
        Page readPages[c_pageCount];
        Page writePages[c_pageCount];
        uint8_t* directReadPages[c_pageCount];
        uint8_t* directWritePages[c_pageCount];
        uint8_t* untaggedReadPages[c_pageCount];
        uint8_t* untaggedWritePages[c_pageCount];
        // Of the split pages (by the address before the mask): a byte pointer per address,
        // null where the byte is not plain memory; null for the other pages.
        const uint8_t* const* splitReadBytes[c_pageCount];
        uint8_t* const* splitWriteBytes[c_pageCount];
        SplitCodeRun splitCodeRuns[c_pageCount];
        std::vector<std::unique_ptr<const uint8_t*[]>> splitReadByteTables;
        std::vector<std::unique_ptr<uint8_t*[]>> splitWriteByteTables;
        std::vector<std::unique_ptr<Page[]>> splitPages; // the tables of the Split pages
    };
    // Every page takes the range search (which builds the tables), no page is in place.
    static const PageTables& searchTables();

    struct DirectPageUser {
        uint8_t* const** readSlot;
        uint8_t* const** writeSlot;
        bool untaggedOnly;
        DirectPageListener* listener;
    };

    // The most selections whose tables a space keeps (their product over the selectors it
    // sees through); beyond, the tables are rebuilt on each switch.
    static constexpr int c_maxSelections = 256;

    static void addToTable(RangeTable& table, int first, int last, AddressableDevice* device, int offset);
    static SplitCodeRun longestCodeRun(const Page* bytes);
    // Index of the range that decodes a, or -1 when the access is unmapped.
    static int findRange(const RangeTable& table, int a);
    static int candidateRange(const RangeTable& table, int a);
    // What serves addresses firstAddr .. firstAddr + lastOffset (a page, or one byte).
    static Page resolvePage(const RangeTable& table, int firstAddr, bool forWrite,
                            std::vector<AddrSpaceMapper*>& selectorsSeen, int lastOffset = c_pageMask);
    void splitPage(PageTables& tables, Page& page, const RangeTable& table, int firstAddr, bool forWrite,
                   std::vector<AddrSpaceMapper*>& selectorsSeen);
    bool setRangeProperty(const EmuValuesList& values, bool read, bool write);
    void buildPageTables();
    void fillPageTables(PageTables& tables, std::vector<AddrSpaceMapper*>& selectorsSeen);
    void invalidatePageTables();
    void forgetSelectors();
    int selectionIndex() const;
    void useTables(const PageTables* tables);
    void storeInUsersSlots(const PageTables* tables);
    // For the selector that this space sees through alone, whose page is then the selection
    // index: that selection's tables in use at once, or false (nothing done) where the
    // space has none ready.
    bool useKeptSelection(int index)
    {
        const PageTables* tables = m_pageTablesValid ? m_selectionTables[size_t(index)].get() : nullptr;
        if (!tables)
            return false;
        m_tables = tables;
        storeInUsersSlots(tables);
        return true;
    }
    friend class AddrSpaceMapper;
    // A selector this space sees through switched its page, or is going away.
    void selectionChanged();
    void selectorRemoved(AddrSpaceMapper* mapper);
    uint8_t readByteByRanges(int a);
    void writeByteByRanges(int a, uint8_t value);

    RangeTable m_readTable;
    RangeTable m_writeTable;
    const PageTables* m_tables;                 // the current selection's, or searchTables()
    bool m_pageTablesValid = false;
    // The selectors seen through in the tables built so far, the step of each one's page in
    // the selection index, and the tables of each selection met so far (the last one alone
    // when the selections are too many to keep).
    std::vector<AddrSpaceMapper*> m_selectors;
    std::vector<int> m_selectionSteps;
    std::vector<std::unique_ptr<PageTables>> m_selectionTables;
    bool m_keepsSelections = true;
    std::vector<DirectPageUser> m_directPageUsers;
    AddrSpace* m_nextSpace;                     // every address space, for invalidation

    static AddrSpace* s_firstSpace;
};

// What takes a processor's writes to some pages not in place without the bus: writeInPlace
// does the write exactly as the processor's memory space would route it (true), or nothing
// at all (false), and the write goes to the bus. It looks at nothing of the processor's but
// what the bus's device would at that moment.
class InPlaceWriter
{
public:
    virtual ~InPlaceWriter() = default;
    virtual bool writeInPlace(uint16_t addr, uint8_t value)
    {
        (void)addr;
        (void)value;
        return false;
    }
};

// A decoder other than a plain address space that still offers a processor in-place pages,
// in the form of AddrSpace::getDirectReadPages: a non-null page must hold exactly what its
// readByte gives (and take exactly what its writeByte does, with no other effect) for as
// long as it is offered; the decoder nulls it the moment that stops being so. A page whose
// accesses would report a tag other than 0 is never offered.
class DirectPageSource : public InPlaceWriter
{
public:
    virtual uint8_t* const* getDirectReadPages() const = 0;
    virtual uint8_t* const* getDirectWritePages() const = 0;
    // A decoder whose writes to some pages offered as null look at nothing of the
    // processor's (its program counter, its status word) may take them during the step in
    // place: writeInPlace does the write as writeByte would (true), or nothing at all
    // (false), and the step goes to the bus. Asked once, when the processor attaches it.
    virtual bool takesWritesInPlace() const { return false; }
};

class AddrSpaceMapper : public AddressableDevice
{
public:
    // The most pages a configuration line may ask for.
    static constexpr int64_t c_maxPages = 65536;

    explicit AddrSpaceMapper(int pageCount);
    ~AddrSpaceMapper() override;
    static EmuObject* create(const EmuValuesList& parameters);

    void initConnections() override;
    void reset() override;
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;

    void writeByte(int addr, uint8_t value) override
    {
        if (m_curDevice)
            m_curDevice->writeByte(addr, value);
    }
    uint8_t readByte(int addr) override { return m_curDevice ? m_curDevice->readByte(addr) : 0xFF; }
    uint8_t peekByte(int addr) override { return m_curDevice ? m_curDevice->peekByte(addr) : 0xFF; }

    void setCurPage(int page);
    void attachPage(int page, AddressableDevice* device);
    int getCurPage() const { return m_curPage; }
    int getPageCount() const { return m_pageCount; }
    AddressableDevice* getCurDevice() const { return m_curDevice; }

    // Address spaces decode through the selected page as if it were mapped in their own
    // ranges (plain memories in place); they keep tables for each selection, so that a
    // switch costs a few stores. On by default; off, every access asks the selector.
    void setSeenThrough(bool seenThrough);
    bool isSeenThrough() const { return m_seenThrough; }

protected:
    // The selected page changed to another device, or a page was given one (a derived
    // selector's decoding follows).
    virtual void curPageChanged() {}

    AddressableDevice** m_pages;
    int m_pageCount;
    int m_curPage = 0;

private:
    friend class AddrSpace;
    void findSoleSpace();

    AddressableDevice* m_curDevice = nullptr; // m_pages[m_curPage], kept for the access path
    bool m_seenThrough = true;
    std::vector<AddrSpace*> m_spacesSeeingThrough; // whose tables follow this selection
    // The one space that sees through this selector, when it sees through no other, keeps
    // tables for each page and does nothing more on a switch (the plain class): a switch
    // hands it that page's tables directly.
    AddrSpace* m_soleSpace = nullptr;
};

class AddrSpaceShifter : public AddressableDevice
{
public:
    AddrSpaceShifter(AddressableDevice* device, int shift);
    static EmuObject* create(const EmuValuesList& parameters);

    void writeByte(int addr, uint8_t value) override { m_device->writeByte(addr >> m_shift, value); }
    uint8_t readByte(int addr) override { return m_device->readByte(addr >> m_shift); }
    uint8_t peekByte(int addr) override { return m_device->peekByte(addr >> m_shift); }

private:
    AddressableDevice* m_device;
    int m_shift; // 0..31
};

class AddrSpaceInverter : public AddressableDevice
{
public:
    explicit AddrSpaceInverter(AddressableDevice* device);
    static EmuObject* create(const EmuValuesList& parameters);

    void writeByte(int addr, uint8_t value) override { m_device->writeByte(~addr, value); }
    uint8_t readByte(int addr) override { return m_device->readByte(~addr); }
    uint8_t peekByte(int addr) override { return m_device->peekByte(~addr); }

private:
    AddressableDevice* m_device;
};

class AddrSpaceWriteSplitter : public AddressableDevice
{
public:
    AddrSpaceWriteSplitter(AddressableDevice* firstDevice, AddressableDevice* secondDevice);
    static EmuObject* create(const EmuValuesList& parameters);

    void writeByte(int addr, uint8_t value) override
    {
        m_firstDevice->writeByte(addr, value);
        m_secondDevice->writeByte(addr, value);
    }
    uint8_t readByte(int addr) override { return m_firstDevice->readByte(addr); }
    uint8_t peekByte(int addr) override { return m_firstDevice->peekByte(addr); }

private:
    AddressableDevice* m_firstDevice;
    AddressableDevice* m_secondDevice;
};

#endif // OVRIX_ADDRSPACE_H
