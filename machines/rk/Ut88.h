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
#include "devices/video/CrtRenderer.h"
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

class Ut88AddrSpaceMapper : public AddrSpaceMapper
{
public:
    using AddrSpaceMapper::AddrSpaceMapper;
    static EmuObject* create(const EmuValuesList& parameters);

    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;
    uint8_t peekByte(int addr) override;

private:
    AddressableDevice* deviceFor();

    Cpu8080Compatible* m_cpu = nullptr;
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
