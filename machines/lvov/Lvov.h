// The Lvov PK-01: an 8080 at 20/9 MHz with 64 KiB of RAM, 16 KiB of video RAM that the
// first 8255 switches into 4000-7FFF, a 256 x 256 four-colour screen whose colours a
// palette byte remaps, the BASIC ROM at C000 and a keyboard of 8 + 4 rows on the second
// 8255. Port instructions and video-memory accesses cost wait states.
//
//   8255 1 (ports C0-C3)  A printer data, B palette and beeper, C tape, strobe, paging
//   8255 2 (ports D0-D3)  A main row select, B main columns, C extra rows and columns
//
// LvovFileLoader: "LVOV/2.0/" programs (binary or BASIC), "LVOV/DUMP/2.0/H+" snapshots
// and tape images of MSX-marked blocks; the rest of a multi-block program goes to the
// tape input.

#ifndef OVRIX_LVOV_H
#define OVRIX_LVOV_H

#include <cstdint>
#include <memory>
#include <string>

#include "core/EmuObjects.h"
#include "core/FileLoader.h"
#include "core/KbdLayout.h"
#include "core/Keyboard.h"
#include "core/PlatformCore.h"
#include "core/CpuWaits.h"
#include "devices/io/Ppi8255.h"
#include "core/CrtRenderer.h"

class AddrSpaceMapper;
class GeneralSoundSource;
class Ram;
class WavReader;

class LvovCore : public PlatformCore
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void draw() override;

    void attachCrtRenderer(CrtRenderer* renderer) { m_renderer = renderer; }

private:
    CrtRenderer* m_renderer = nullptr;
};

class LvovRenderer : public IActive, public BitmapCrtRenderer
{
public:
    LvovRenderer();

    const EmuPropertyTable* propertyTable() const override;
    void operate() override;

    // False (and nothing attached) for a memory smaller than the 16 KiB of the picture.
    bool attachScreenMemory(Ram* ram);
    void setPaletteByte(uint8_t value) { m_palette = value & 0x7F; }

    static constexpr unsigned c_videoSize = 0x4000;

protected:
    void buildFrame() override;

private:

    uint8_t* m_screen = nullptr;
    uint8_t m_palette = 0;
};

class LvovPpi8255Circuit1 : public Ppi8255Circuit
{
public:
    void init() override;
    const EmuPropertyTable* propertyTable() const override;
    int getPortC() override;
    void setPortA(uint8_t value) override { m_portA = value; }
    void setPortB(uint8_t value) override;
    void setPortC(uint8_t value) override;

private:
    LvovRenderer* m_renderer = nullptr;
    GeneralSoundSource* m_tapeSoundSource = nullptr;
    GeneralSoundSource* m_beepSoundSource = nullptr;
    AddrSpaceMapper* m_mapper = nullptr;
    WavReader* m_wavReader = nullptr;
    uint8_t m_portA = 0;
    bool m_portB7 = false;
    bool m_tapeLevel = false;
    bool m_prevStrobe = true;
    bool m_printerReady = true;
};

class LvovKeyboard;

class LvovPpi8255Circuit2 : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortB() override;
    int getPortC() override;
    void setPortA(uint8_t value) override;
    void setPortC(uint8_t value) override;

private:
    LvovKeyboard* m_keyboard = nullptr;
};

class LvovKeyboard : public Keyboard
{
public:
    void resetKeys() override;
    void processKey(EmuKey key, bool pressed) override;

    void setMatrix1Mask(uint8_t value) { m_mask1 = uint8_t(~value); }
    uint8_t getMatrix1Data() const;
    void setMatrix2Mask(uint8_t value) { m_mask2 = uint8_t(~value) & 0x0F; }
    uint8_t getMatrix2Data() const;

private:
    uint8_t m_rows1[8] = {};
    uint8_t m_rows2[4] = {};
    uint8_t m_mask1 = 0; // selected rows, a 1 bit each
    uint8_t m_mask2 = 0;
};

class LvovKbdLayout : public KbdLayout
{
public:
    EmuKey translateKey(PalKeyCode code) override;
    EmuKey translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl) override;
};

class LvovCpuWaits : public CpuWaits
{
public:
    int getCpuWaitStates(int tag, int opcode, int clocks) override;
    bool chargesOnlyPortInstructions() const override { return true; }
};

class LvovCpuCycleWaits : public CpuCycleWaits
{
public:
    int getCpuCycleWaitStates(int tag, bool write) override;
    bool untaggedAccessesAreFree() const override { return true; }

private:
    int m_accessCounter = 0;
    int m_writeCounter = 0;
};

class LvovFileLoader : public FileLoader
{
public:
    LvovFileLoader();

    const EmuPropertyTable* propertyTable() const override;
    bool loadFile(const std::string& fileName, bool run = false) override;

    static constexpr int c_dumpSize = 82205;

private:
    bool loadBinary(bool run);
    bool loadBasic(bool run);
    bool loadDump(bool run);
    void setupMultiblock();
    void acceptAnyNameOnTape();
    void runFor(int64_t cycles);

    AddressableDevice* m_videoAs = nullptr;
    AddressableDevice* m_ioAs = nullptr;
    std::string m_fileName;
    std::unique_ptr<uint8_t[]> m_data;
    int m_pos = 0;
    int m_remaining = 0;
    int m_size = 0;
};

#endif // OVRIX_LVOV_H
