// The Eureka: a Specialist-compatible machine whose video draws the whole frame at once,
// monochrome or in four colours (port C bit 6), with a beeper on the processor's INTE
// output and a 32 KiB ROM disk read through the keyboard 8255: port A the address low
// byte, port C bits 0-6 the high byte, port C bit 7 puts the image byte on port B.

#ifndef OVRIX_EUREKA_H
#define OVRIX_EUREKA_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CrtRenderer.h"
#include "machines/specialist/Specialist.h"
#include "machines/specialist/SpecialistMx.h"

class GeneralSoundSource;
class Ram;

class EurekaCore : public SpecCore
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void inte(bool isActive) override;

private:
    GeneralSoundSource* m_beeper = nullptr;
};

class EurekaRenderer : public CrtRenderer, public IActive
{
public:
    EurekaRenderer();

    const EmuPropertyTable* propertyTable() const override;
    void renderFrame() override;
    EmuPixelData getPixelData() override;
    void toggleCropping() override;
    void operate() override;

    void setColorMode(bool isColor) { m_isColor = isColor; }

private:
    // The frame as the video memory stood when it ended; at full speed most frames are
    // never shown, so the pixels are made only when one is taken.
    void takeSnapshot();
    void buildFrame();

    std::vector<uint8_t> m_snapshot;
    bool m_isSnapshotColor = false;
    bool m_isFramePending = false;
    Ram* m_videoRam = nullptr;
    bool m_isColor = false;
    bool m_visibleArea = false;
};

class EurekaPpi8255Circuit : public SpecPpi8255Circuit
{
public:
    explicit EurekaPpi8255Circuit(const std::string& romDiskFile);
    static EmuObject* create(const EmuValuesList& parameters);

    const EmuPropertyTable* propertyTable() const override;
    int getPortB() override;
    void setPortA(uint8_t value) override;
    void setPortC(uint8_t value) override;

private:
    std::unique_ptr<SpecRomDisk> m_romDisk;
    bool m_isRomDiskEnabled = true;
    EurekaRenderer* m_renderer = nullptr;
};

#endif // OVRIX_EUREKA_H
