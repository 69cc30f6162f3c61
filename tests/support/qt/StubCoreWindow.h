// A core window for the Qt host tests: of the type a test asks for, with no platform
// behind it, placing a picture at its own size in the top-left corner. Tests reach its
// parameters through params() and override the mouse callbacks where they record them.

#ifndef OVRIX_STUBCOREWINDOW_H
#define OVRIX_STUBCOREWINDOW_H

#include <string>
#include <utility>

#include "host/PalWindow.h"

struct StubCoreWindow : PalWindow {
    explicit StubCoreWindow(PalWindowType type, std::string platformObjectName = "test")
        : m_platformObjectName(std::move(platformObjectName))
    {
        m_windowType = type;
    }
    void mouseDrag(int, int) override {}
    std::string getPlatformObjectName() override { return m_platformObjectName; }
    void calcDstRect(int srcWidth, int srcHeight, double, int, int, int& dstWidth, int& dstHeight, int& dstX,
                     int& dstY) override
    {
        dstWidth = srcWidth;
        dstHeight = srcHeight;
        dstX = 0;
        dstY = 0;
    }
    PalWindowParams& params() { return m_params; }

private:
    std::string m_platformObjectName;
};

#endif // OVRIX_STUBCOREWINDOW_H
