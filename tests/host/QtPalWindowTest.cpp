// The Qt host's window: a frame drawn through PalWindow lands where the core window's
// geometry puts it, over the fill colour, and a screenshot shows it.

#include <gtest/gtest.h>

#include "PalWindow.h"

#include <QImage>
#include <QTemporaryDir>

#include <vector>

namespace {

struct CentredWindow : PalWindow {
    CentredWindow()
    {
        m_windowType = PalWindowType::Emulator;
        m_params.style = PalWindowStyle::Fixed;
        m_params.width = 200;
        m_params.height = 100;
        m_params.title = "test";
        m_params.visible = true;
    }
    void mouseDrag(int, int) override {}
    std::string getPlatformObjectName() override { return "test"; }
    // The picture twice its size, centred.
    void calcDstRect(int srcWidth, int srcHeight, double, int wndWidth, int wndHeight, int& dstWidth,
                     int& dstHeight, int& dstX, int& dstY) override
    {
        dstWidth = srcWidth * 2;
        dstHeight = srcHeight * 2;
        dstX = (wndWidth - dstWidth) / 2;
        dstY = (wndHeight - dstHeight) / 2;
    }
};

} // namespace

TEST(QtPalWindow, FrameIsDrawnInItsRectangleOverTheFill)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CentredWindow window;
    window.initPalWindow();
    window.applyParams();
    int width = 0, height = 0;
    window.getSize(width, height);
    ASSERT_EQ(width, 200);
    ASSERT_EQ(height, 100);

    std::vector<uint32_t> pixels(10 * 5, 0x00FF0000);
    window.drawFill(0x0000FF);
    window.drawImage(pixels.data(), 10, 5, 1.0);
    window.drawEnd();
    std::string fileName = dir.path().toStdString() + "/shot.png";
    window.screenshotRequest(fileName);

    QImage shot(QString::fromStdString(fileName));
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(shot.width(), 200);
    struct Probe {
        int x, y;
        QRgb expected;
    } probes[] = {
        {100, 50, qRgb(255, 0, 0)}, // inside the 20 x 10 picture at (90, 45)
        {91, 46, qRgb(255, 0, 0)},
        {85, 50, qRgb(0, 0, 255)},  // left of it: the fill
        {100, 40, qRgb(0, 0, 255)}, // above it
        {5, 5, qRgb(0, 0, 255)},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(shot.pixel(p.x, p.y) & 0xFFFFFF, p.expected & 0xFFFFFF) << p.x << "," << p.y;
}
