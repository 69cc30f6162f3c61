// PK8000 core: the frame interrupt (RST 7), taken with the bus held for the vector fetch
// and taken late if interrupts were off at the retrace, and the frame to the window.

#include "machines/pk8000/Pk8000.h"

#include "core/EmuWindow.h"
#include "core/Platform.h"
#include "core/Cpu.h"

// ---- Core ----

void Pk8000Core::reset()
{
    m_intReq = false;
}

const EmuPropertyTable* Pk8000Core::propertyTable() const
{
    using P = EmuProperties<Pk8000Core>;
    static const EmuPropertyTable table(PlatformCore::propertyTable(), {
        P::link("crtRenderer", &Pk8000Core::m_crtRenderer, "Pk8000Renderer"),
    });
    return &table;
}

void Pk8000Core::takeInterrupt(int holdClocks)
{
    auto* cpu = m_platform ? dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu()) : nullptr;
    if (!cpu || !cpu->getInte())
        return;
    m_intReq = false;
    cpu->intRst(7);
    // The video circuit holds the bus while the interrupt vector is fetched.
    cpu->hrq(holdClocks * cpu->getKDiv());
}

void Pk8000Core::vrtc(bool isActive)
{
    if (!isActive)
        return;
    m_intReq = true;
    takeInterrupt(m_crtRenderer && (m_crtRenderer->getMode() == 1 || m_crtRenderer->getMode() == 2) ? 5 : 7);
}

void Pk8000Core::inte(bool isActive)
{
    if (isActive && m_intReq)
        takeInterrupt(7);
}

void Pk8000Core::draw()
{
    if (!m_window || !m_crtRenderer)
        return;
    m_window->drawFrame(m_crtRenderer->getPixelData());
    m_window->endDraw();
}
