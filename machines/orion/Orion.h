// The Orion-128: an 8080 at 2.5 MHz with paged RAM and a 384 x 256 bitmap screen. The
// picture is read from page 0 at one of four bases; page 1 at the same addresses holds
// the colour plane. The beeper hangs on INTE, the floppy is a WD1793 behind two small
// registers. The keyboard, PPIs and memory map come from generic classes.
//
//   class                      written value
//   OrionMemPageSelector       page of the RAM mapper (masked to the pages fitted)
//   OrionScreenSelector        bits 0-1: screen base C000, 8000, 4000, 0000
//   OrionColorModeSelector     bit 0 palette, bits 1-2 video mode
//   OrionFddControlRegister    drive and head of the WD1793 (two wirings)
//   OrionFddQueryRegister      read: bit 0 = NOT DRQ, bit 7 = NOT INTRQ
//
// OrionFileLoader: ORDOS program files (a 16-byte header: name, load address, length,
// four bytes) bare, after an "Orion-128 file" signature, or behind a 77-byte prefix;
// run from memory, or copied into the RAM disk.

#ifndef OVRIX_ORION_H
#define OVRIX_ORION_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"
#include "core/FileLoader.h"
#include "core/PlatformCore.h"
#include "core/CrtRenderer.h"

class AddrSpaceMapper;
class Fdc1793;
class GeneralSoundSource;
class OrionRenderer;
class Ram;

class OrionCore : public PlatformCore
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void inte(bool isActive) override;
    void draw() override;

    void attachCrtRenderer(OrionRenderer* renderer) { m_renderer = renderer; }

private:
    OrionRenderer* m_renderer = nullptr;
    GeneralSoundSource* m_beepSoundSource = nullptr;
};

class OrionRenderer : public IActive, public BitmapCrtRenderer
{
public:
    OrionRenderer();

    const EmuPropertyTable* propertyTable() const override;
    void operate() override;

    // False (and nothing attached) for a memory too small for every screen base.
    bool attachScreenMemory(Ram* ram);
    bool attachColorMemory(Ram* ram);
    void setScreenBase(uint16_t base) { m_screenBase = base; }
    uint16_t getScreenBase() const { return m_screenBase; }
    void setVideoMode(int mode) { m_videoMode = mode & 3; }
    int getVideoMode() const { return m_videoMode; }
    void setPaletteSelect(int palette) { m_palette = palette & 1; }

    static constexpr unsigned c_requiredMemory = 0x10000 - 0x1000; // base C000 + 48 columns

protected:
    void buildFrame() override;

private:

    uint8_t* m_screen = nullptr;
    uint8_t* m_color = nullptr;
    uint16_t m_screenBase = 0xC000;
    int m_videoMode = 0;
    int m_palette = 0;
};

class OrionMemPageSelector : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override { (void)addr; return 0xFF; }

private:
    AddrSpaceMapper* m_mapper = nullptr;
    uint8_t m_mask = 3;
};

class OrionScreenSelector : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override { (void)addr; return 0xFF; }

protected:
    OrionRenderer* m_renderer = nullptr;
};

class OrionColorModeSelector : public OrionScreenSelector
{
public:
    void writeByte(int addr, uint8_t value) override;
};

class OrionFddControlRegister : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override { (void)addr; return 0xFF; }

private:
    Fdc1793* m_fdc = nullptr;
    int m_type = 0; // 0 standart, 1 spdos
};

class OrionFddQueryRegister : public AddressableDevice
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void writeByte(int addr, uint8_t value) override { (void)addr; (void)value; }
    uint8_t readByte(int addr) override;

private:
    Fdc1793* m_fdc = nullptr;
};

class OrionFileLoader : public FileLoader
{
public:
    OrionFileLoader();

    const EmuPropertyTable* propertyTable() const override;
    bool loadFile(const std::string& fileName, bool run = false) override;

    // Where the 16-byte header of an Orion program file starts, or -1 for a file that is
    // not one: too short, or with fewer program bytes after the header than its length.
    static int findHeader(const uint8_t* data, int size);

private:
    AddressableDevice* m_ramDiskAs = nullptr;
};

#endif // OVRIX_ORION_H
