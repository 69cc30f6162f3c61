// The UT-88 with its video module: 64 x 28 characters straight from video RAM, a cursor
// mark in bit 7 of the codes, and a RAM disk that only stack accesses reach.
//
// Ut88Core: hands the frame to the window. Ut88Renderer: the screen, built every 20.16 ms by
// the renderer itself as an active device. Ut88AddrSpaceMapper: stack accesses go to the
// selected page, every other access to page 0. Ut88MemPageSelector: the page register,
// one active-low select bit a RAM-disk page.

#ifndef OVRIX_UT88_H
#define OVRIX_UT88_H

#include <cstdint>
#include <string>

#include "core/AddrSpace.h"
#include "core/EmuObjects.h"
#include "core/PlatformCore.h"
#include "core/CrtRenderer.h"
#include "machines/rk/Mikro80.h"

class Cpu8080Compatible;

// What the Mikro-80 core does: no retraces, no INTE; the frame to the window.
class Ut88Core : public Mikro80Core
{
public:
};

class Ut88Renderer : public RamScreenRenderer
{
public:
    Ut88Renderer();

    const EmuPropertyTable* propertyTable() const override;
    void toggleCropping() override;
    const char* getTextScreen() override;
    void primaryRenderFrame() override;
    void altRenderFrame() override {}

private:
    static const int c_cols = 64;
    static const int c_rows = 28;

    bool m_visibleArea = false;
};

// While normal memory is selected (page 0, as almost always) every access reaches it, and
// the processor reads and writes the in-place pages of its plain address space directly.
class Ut88AddrSpaceMapper : public AddrSpaceMapper, public DirectPageSource, private DirectPageListener
{
public:
    using AddrSpaceMapper::AddrSpaceMapper;
    ~Ut88AddrSpaceMapper() override;
    static EmuObject* create(const EmuValuesList& parameters);

    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;
    uint8_t peekByte(int addr) override;

    uint8_t* const* getDirectReadPages() const override { return m_directReadPages; }
    uint8_t* const* getDirectWritePages() const override { return m_directWritePages; }

protected:
    void curPageChanged() override;

private:
    AddressableDevice* deviceFor();
    void directPagesMoved() override;

    static constexpr unsigned c_directPageCount = 0x10000 >> AddrSpace::c_directPageBits;

    Cpu8080Compatible* m_cpu = nullptr;
    // Normal memory's untagged in-place pages while it is a plain address space, null otherwise.
    uint8_t* const* m_normalReadPages = nullptr;
    uint8_t* const* m_normalWritePages = nullptr;
    // Those pages while page 0 is selected; none while a stack access may go elsewhere.
    uint8_t* m_directReadPages[c_directPageCount] = {};
    uint8_t* m_directWritePages[c_directPageCount] = {};
};

class Ut88MemPageSelector : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

private:
    AddrSpaceMapper* m_mapper = nullptr;
    int m_pages = 0;
    uint8_t m_mask = 0;
};

#endif // OVRIX_UT88_H
