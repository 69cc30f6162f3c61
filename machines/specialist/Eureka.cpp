/*
 * Extends the Specialist with a beeper on the INTE line, a renderer that copies the video memory
 * once a frame, and a port circuit that also addresses a ROM disk. operate() takes the snapshot,
 * and getPixelData() makes the pixels from it unless the emulation is held, when they are made at
 * once. A port C write reaches the base circuit, the ROM disk and the renderer's colour flag, in
 * that order.
 */
#include "machines/specialist/Eureka.h"

#include <algorithm>
#include <cstring>

#include "core/Memory.h"
#include "devices/sound/SoundSource.h"

// ---- Core ----

const EmuPropertyTable* EurekaCore::propertyTable() const
{
    using P = EmuProperties<EurekaCore>;
    static const EmuPropertyTable table(SpecCore::propertyTable(), {
        P::link("beepSoundSource", &EurekaCore::m_beeper, "GeneralSoundSource"),
    });
    return &table;
}

void EurekaCore::inte(bool isActive)
{
    // The INTE line drives the speaker: the Eureka has no frame interrupt to deliver.
    if (m_beeper)
        m_beeper->setValue(isActive ? 1 : 0);
}

// ---- Renderer ----

namespace {

// Indexed by two-bit codes, the leftmost in bits 7-6: byte 1B is 00 01 10 11 and gives entries 0,
// 1, 2 and 3, each two pixels wide.
const uint32_t EUREKA_PALETTE[4] = {0x000000, 0x0000FF, 0xFF0000, 0x00FF00};
const int FULL_WIDTH = 417;
const int FULL_HEIGHT = 288;

} // namespace

EurekaRenderer::EurekaRenderer() : m_snapshot(48 * 256, 0)
{
    m_frame.pixels.assign(size_t(FULL_WIDTH) * FULL_HEIGHT, 0);
    m_prevFrame.pixels.assign(size_t(FULL_WIDTH) * FULL_HEIGHT, 0);
    m_frame.width = m_prevFrame.width = 384;
    m_frame.height = m_prevFrame.height = 256;
    m_frame.aspectRatio = m_prevFrame.aspectRatio = 81.0 / 88.0;
}

const EmuPropertyTable* EurekaRenderer::propertyTable() const
{
    using P = EmuProperties<EurekaRenderer>;
    static const EmuPropertyTable table(CrtRenderer::propertyTable(), {
        P::link("videoRam", &EurekaRenderer::m_videoRam, "Ram"),
        P::yesNo("visibleArea", &EurekaRenderer::m_visibleArea),
        P::custom("crtMode", nullptr,
                  [](EurekaRenderer& renderer) {
                      // The literal is split because a hex escape runs on over every hex digit
                      // that follows: joined, \x97 would take in the 256 too.
                      return std::string(renderer.m_isColor ? "Color" : "Mono") + " 384\xC3\x97" "256@50.08Hz";
                  }),
    });
    return &table;
}

void EurekaRenderer::takeSnapshot()
{
    const uint8_t* video = m_videoRam ? m_videoRam->getDataPtr() : nullptr;
    unsigned size = m_videoRam ? std::min(m_videoRam->getSize(), 48u * 256u) : 0;
    // Cleared first, so a video memory that is short or not linked leaves zeros and not the
    // previous frame's bytes.
    m_snapshot.assign(48 * 256, 0);
    if (video)
        std::memcpy(m_snapshot.data(), video, size);
    // The colour flag is kept with the bytes: a port C write before the pixels are built must not
    // recolour a finished frame.
    m_isSnapshotColor = m_isColor;
}

void EurekaRenderer::renderFrame()
{
    takeSnapshot();
    buildFrame();
}

EmuPixelData EurekaRenderer::getPixelData()
{
    if (m_isFramePending) {
        m_isFramePending = false;
        buildFrame();
    }
    return CrtRenderer::getPixelData();
}

void EurekaRenderer::buildFrame()
{
    swapBuffers();
    int width = 384, x0 = 0, y0 = 0;
    uint32_t* pixels;
    if (m_visibleArea) {
        width = FULL_WIDTH;
        x0 = 21;
        y0 = 10;
        pixels = prepareFrame(FULL_WIDTH, FULL_HEIGHT);
        m_frame.aspectRatio = 288.0 * 4 / 3 / 417;
    } else {
        pixels = prepareFrame(384, 256);
        m_frame.aspectRatio = 81.0 / 88.0;
    }
    for (int line = 0; line < 256; line++) {
        uint32_t* out = pixels + size_t(line + y0) * width + x0;
        for (int col = 0; col < 48; col++, out += 8) {
            uint8_t b = m_snapshot[size_t(col * 256 + line)];
            if (m_isSnapshotColor) {
                for (int i = 0; i < 4; i++)
                    out[2 * i] = out[2 * i + 1] = EUREKA_PALETTE[(b >> (6 - 2 * i)) & 3];
            } else {
                for (int i = 0; i < 8; i++)
                    out[i] = (b << i) & 0x80 ? 0xC0C0C0 : 0x000000;
            }
        }
    }
}

void EurekaRenderer::toggleCropping()
{
    m_visibleArea = !m_visibleArea;
}

void EurekaRenderer::operate()
{
    bool isHeld = isEmulationHeld();
    if (isHeld && !m_isForcedUpdate) {
        renderFrame();
    } else {
        takeSnapshot();
        m_isForcedUpdate = true; // the frame's swap still happens when it is built
        m_isFramePending = true;
    }
    // 159744 ticks of an 8 MHz clock a frame: 50.08 frames a second.
    m_curClock += uint64_t(masterFrequency()) * 159744 / 8000000;
    requestScreenUpdate();
}

// ---- PPI circuit ----

EurekaPpi8255Circuit::EurekaPpi8255Circuit(const std::string& romDiskFile) : m_romDisk(new SpecRomDisk(romDiskFile)) {}

EmuObject* EurekaPpi8255Circuit::create(const EmuValuesList& parameters)
{
    return new EurekaPpi8255Circuit(parameters[0].asString());
}

const EmuPropertyTable* EurekaPpi8255Circuit::propertyTable() const
{
    using P = EmuProperties<EurekaPpi8255Circuit>;
    static const EmuPropertyTable table(SpecPpi8255Circuit::propertyTable(), {
        P::link("crtRenderer", &EurekaPpi8255Circuit::m_renderer, "EurekaRenderer"),
    });
    return &table;
}

int EurekaPpi8255Circuit::getPortB()
{
    int value = SpecPpi8255Circuit::getPortB();
    // The image byte is ANDed in, so a key or tape bit that is low still pulls its line low: F6
    // with a ROM byte of 3C reads as 34.
    if (m_isRomDiskEnabled)
        value &= m_romDisk->getPortB();
    return value;
}

void EurekaPpi8255Circuit::setPortA(uint8_t value)
{
    SpecPpi8255Circuit::setPortA(value);
    m_romDisk->setPortA(value);
}

void EurekaPpi8255Circuit::setPortC(uint8_t value)
{
    SpecPpi8255Circuit::setPortC(value);
    // Bit 6 serves twice, as the top address bit of the ROM disk and as the colour switch below,
    // so addressing the upper half of the disk also changes the picture's mode.
    m_romDisk->setPortC(value & 0x7F);
    m_isRomDiskEnabled = value & 0x80;
    if (m_renderer)
        m_renderer->setColorMode(value & 0x40);
}
