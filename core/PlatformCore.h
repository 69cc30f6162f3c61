// The base of every machine core: where a machine's timing signals arrive (retraces
// from the CRT controller, the processor's INTE output, timer outputs, the tape output
// of the machine's PPI circuit) and where the finished frame is handed to the window.
// Every signal has an empty default; a machine core overrides what its machine uses.

#ifndef OVRIX_PLATFORMCORE_H
#define OVRIX_PLATFORMCORE_H

#include "core/EmuObjects.h"

class EmuWindow;

class PlatformCore : public EmuObject
{
public:
    PlatformCore() = default;
    ~PlatformCore() override;

    void initConnections() override;
    const EmuPropertyTable* propertyTable() const override;

    // line: the scan line within the current character row.
    virtual void hrtc(bool isActive, int line) { (void)isActive; (void)line; }
    // A core that ignores hrtc says so: a raster may then step a whole character row at
    // a time instead of every half scan line.
    virtual bool usesHrtc() const { return true; }
    virtual void vrtc(bool isActive) { (void)isActive; }
    virtual void inte(bool isActive) { (void)isActive; }
    virtual void timer(int counter, bool out) { (void)counter; (void)out; }
    virtual void tapeOut(bool isActive) { m_tapeOut = isActive; }
    virtual bool getTapeOut() { return m_tapeOut; }
    virtual void draw() {}

    void attachWindow(EmuWindow* window) { m_window = window; }
    EmuWindow* getWindow() const { return m_window; }

protected:
    EmuWindow* m_window = nullptr; // not owned
    bool m_tapeOut = false;
};

#endif // OVRIX_PLATFORMCORE_H
