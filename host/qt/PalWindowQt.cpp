// PalWindow on the Qt host: each core window is shown in a MainWindow. All emulator
// windows share one, made by the first of them, which outlives its windows (a platform
// change detaches the old window and attaches the new one); every debugger window gets a
// main window of its own and deletes it with itself.

#include "PalWindow.h"

#include "MainWindow.h"
#include "PaintWidget.h"

namespace {
MainWindow* qtWindow = nullptr;
} // namespace

PalWindow::PalWindow() = default;

PalWindow::~PalWindow()
{
    if (!m_mainWindow)
        return;
    // The type is read from the field: virtual calls no longer reach the derived class here.
    if (m_windowType == PalWindowType::Debugger)
        delete m_mainWindow;
    else
        m_mainWindow->setPalWindow(nullptr);
    m_mainWindow = nullptr;
}

void PalWindow::initPalWindow()
{
    if (m_mainWindow)
        return;
    if (!qtWindow)
        qtWindow = new MainWindow(nullptr);
    m_mainWindow = getWindowType() == PalWindowType::Debugger ? new MainWindow(nullptr) : qtWindow;
    m_mainWindow->setClientSize(0, 0);
    m_mainWindow->getPaintWidget()->setSmoothingAndShaderFile(SmoothingType::Sharp, QString());
    m_mainWindow->setPalWindow(this);
}

void PalWindow::applyParams()
{
    if (!m_mainWindow)
        return;
    const PalWindowParams& p = m_params;
    PalWindowParams& q = m_prevParams;

    if (p.style == PalWindowStyle::FullScreen) {
        if (q.style != PalWindowStyle::FullScreen)
            m_mainWindow->setFullScreen(true);
    } else {
        if (q.style == PalWindowStyle::FullScreen)
            m_mainWindow->setFullScreen(false);
        if (p.style == PalWindowStyle::Fixed) {
            if (p.width != q.width || p.height != q.height || q.style != PalWindowStyle::Fixed)
                m_mainWindow->setClientSize(p.width, p.height);
        } else if (q.style != PalWindowStyle::Resizable) {
            m_mainWindow->setClientSize(0, 0);
        }
    }
    if (p.title != q.title)
        m_mainWindow->setWindowTitle(QString::fromUtf8(p.title.c_str()));
    if (p.smoothing != q.smoothing || p.shader != q.shader)
        m_mainWindow->setSmoothingAndShader(p.smoothing, p.shader);
    if (p.desaturate != q.desaturate)
        m_mainWindow->getPaintWidget()->setGreyscale(p.desaturate);
    if (p.visible != q.visible) {
        if (p.visible)
            m_mainWindow->showWindow();
        else
            m_mainWindow->hideWindow();
    }

    q.style = p.style;
    q.title = p.title;
    q.visible = p.visible;
    q.smoothing = p.smoothing;
    q.shader = p.shader;
    q.desaturate = p.desaturate;
    if (p.style != PalWindowStyle::FullScreen) {
        q.width = p.width;
        q.height = p.height;
    }
}

void PalWindow::drawFill(unsigned color)
{
    if (!m_mainWindow)
        return;
    m_mainWindow->checkIfWindowIsVisible();
    m_mainWindow->getPaintWidget()->colorFill(QColor::fromRgb(QRgb(0xFF000000u | color)));
}

void PalWindow::drawImage(const uint32_t* pixels, int width, int height, double aspectRatio, bool isOverlay,
                          bool useAlpha)
{
    if (!m_mainWindow)
        return;
    m_mainWindow->getPaintWidget()->drawImage(pixels, width, height, aspectRatio, isOverlay, useAlpha);
}

void PalWindow::drawEnd()
{
    if (m_mainWindow)
        m_mainWindow->getPaintWidget()->update();
}

void PalWindow::getSize(int& width, int& height)
{
    if (!m_mainWindow)
        return;
    width = m_mainWindow->getPaintWidget()->width();
    height = m_mainWindow->getPaintWidget()->height();
}

void PalWindow::bringToFront()
{
    if (!m_mainWindow)
        return;
    m_mainWindow->activateWindow();
    m_mainWindow->raise();
}

void PalWindow::screenshotRequest(const std::string& fileName)
{
    if (m_mainWindow)
        m_mainWindow->getPaintWidget()->screenshot(QString::fromUtf8(fileName.c_str()));
}

void PalWindow::maximize() {}

void PalWindow::focusChanged(bool focused)
{
    (void)focused;
}
