// The Partner 01.01: an RK-86 relative whose memory map comes from a 512-byte PROM, with
// plug-in modules behind a module selector (the floppy module with a WD1793, the MCPG
// colour graphics card), a frame interrupt (RST 6), a beeper clocked by the 8275's line
// counter, eight character fonts chosen by the attribute outputs, and a DMA channel that
// steals bus cycles as the RAM refresh does.
//
// PartnerAddrSpace: each 2 KiB window of the 64 KiB, for each of 16 selector values, goes
// to one of nine block slots, as the PROM says. PartnerAddrSpaceSelector,
// PartnerModuleSelector, PartnerMcpgSelector, PartnerFddControlRegister: one-register
// devices. PartnerPpi8255Circuit: the keyboard, tape and beeper gate. PartnerRamUpdater:
// the refresh cycles. PartnerCore, PartnerRenderer, PartnerMcpgRenderer: the machine and
// its two pictures, the MCPG's laid over the text.

#ifndef OVRIX_PARTNER_H
#define OVRIX_PARTNER_H

#include <cstdint>
#include <string>

#include "core/AddrSpace.h"
#include "core/EmuObjects.h"
#include "core/PlatformCore.h"
#include "devices/video/Crt8275Renderer.h"
#include "machines/rk/Rk86.h"

class Cpu8080Compatible;
class Dma8257;
class Fdc1793;
class GeneralSoundSource;
class PartnerMcpgSelector;
class Ram;

// Decodes through the ranges of a plain address space, rebuilt from the PROM whenever the
// selector or a block changes, so processors and DMA take its in-place pages.
class PartnerAddrSpace : public AddrSpace
{
public:
    static constexpr int BLOCKS = 9;

    explicit PartnerAddrSpace(const std::string& promFileName);
    ~PartnerAddrSpace() override;
    static EmuObject* create(const EmuValuesList& parameters);

    void reset() override { setSelector(0); }
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;

    void setSelector(int selector);
    int getSelector() const { return m_selector; }
    // The slot of a PROM byte.
    static int decodeBlock(uint8_t promByte);
    int getBlock(int selector, int addr) const { return m_map[(selector & 0x0F) * 32 + ((addr >> 11) & 0x1F)]; }

protected:
    bool hasPlainDecoding() const override { return true; }

private:
    void mapWindows();

    uint8_t m_map[512];
    AddressableDevice* m_blocks[BLOCKS];
    AddressableDevice* m_emptyBlock;
    int m_selector = 0;
};

class PartnerAddrSpaceSelector : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

private:
    PartnerAddrSpace* m_addrSpace = nullptr;
};

class PartnerModuleSelector : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

    // The page of a written value: the lowest of bits 0-3 that is 0, 5 when none is.
    static int pageOf(uint8_t value);

private:
    AddrSpaceMapper* m_mappers[3] = {nullptr, nullptr, nullptr};
};

class PartnerMcpgSelector : public AddressableDevice
{
public:
    void reset() override { m_isShown = false; }
    void writeByte(int addr, uint8_t value) override;
    bool isShown() const { return m_isShown; }

private:
    bool m_isShown = false;
};

class PartnerFddControlRegister : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;

private:
    Fdc1793* m_fdc = nullptr;
};

class PartnerCore : public PlatformCore
{
public:
    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    void hrtc(bool isActive, int line) override;
    // Line ends matter only to the beeper: while it is silent the raster may step by rows.
    bool usesHrtc() const override { return !m_crt || m_isBeepEnabled; }
    void vrtc(bool isActive) override;
    void inte(bool isActive) override;
    void draw() override;

    // Port C bit 1 of the keyboard 8255: 1 silences the beeper.
    void setBeepGate(bool gate);

private:
    void setBeeper(bool level);

    Cpu8080Compatible* m_cpu = nullptr;
    Crt8275* m_crt = nullptr;
    Crt8275Renderer* m_crtRenderer = nullptr;
    Crt8275Renderer* m_mcpgRenderer = nullptr;
    PartnerMcpgSelector* m_mcpgSelector = nullptr;
    GeneralSoundSource* m_beepSoundSource = nullptr;
    bool m_isIntPending = false;
    bool m_isBeepEnabled = false;
    bool m_isLinePhaseLow = false;
};

class PartnerRenderer : public Crt8275Renderer
{
public:
    PartnerRenderer();

    const uint8_t* getCurFontPtr(bool gpa0, bool gpa1, bool hglt) override;
    const uint8_t* getAltFontPtr(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getCurFgColor(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getCurBgColor(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getUnicodeSymbol(uint8_t chr, bool gpa0, bool gpa1, bool hglt) override;

protected:
    // Eight fonts of 1 KiB (and of 4608 bytes for the alternative renderer); one font of
    // 1 KiB, the RK-86's, serves all eight.
    int getRequiredFontSize() override { return 1024; }
    int getRequiredAltFontSize() override { return 8 * 4608; }
};

class PartnerMcpgRenderer : public Crt8275Renderer
{
public:
    PartnerMcpgRenderer();

    const EmuPropertyTable* propertyTable() const override;
    uint32_t getCurFgColor(bool gpa0, bool gpa1, bool hglt) override;
    uint32_t getCurBgColor(bool gpa0, bool gpa1, bool hglt) override;
    void customDrawSymbolLine(uint32_t* pixels, uint8_t chr, int line, bool lten, bool vsp, bool rvv, bool gpa0,
                              bool gpa1, bool hglt) override;

private:
    Ram* m_ram = nullptr;
};

class PartnerPpi8255Circuit : public RkPpi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortC() override;
    void setPortC(uint8_t value) override;

private:
    PartnerCore* m_partnerCore = nullptr;
};

class PartnerRamUpdater : public ActiveDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void operate() override;

private:
    Dma8257* m_dma = nullptr;
    int m_channel = 0;
};

#endif // OVRIX_PARTNER_H
