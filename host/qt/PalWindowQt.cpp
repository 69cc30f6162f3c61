// PalWindow on the Qt host: each core window is shown in a MainWindow. All emulator
// windows share one, made by the first of them, which outlives its windows (a platform
// change detaches the old window and attaches the new one); every debugger window gets a
// main window of its own and deletes it with itself.

#include "host/PalWindow.h"
#include "host/PalWindowPush.h"

#include "gui/MainWindow.h"
#include "host/Pal.h"
#include "host/qt/PaintWidget.h"
#include "host/qt/PalQt.h"

namespace {

MainWindow* qtWindow = nullptr;

// The main window as the shared parameter push wants it.
struct QtWindowTarget {
    MainWindow* window;
    void setFullScreen(bool on) { window->setFullScreen(on); }
    void setClientSize(int width, int height) { window->setClientSize(width, height); }
    void setTitle(const std::string& title) { window->setWindowTitle(QString::fromUtf8(title.c_str())); }
    void setSmoothingAndShader(SmoothingType smoothing, const std::string& shader)
    {
        window->setSmoothingAndShader(smoothing, shader);
    }
    void setGreyscale(bool on) { window->getPaintWidget()->setGreyscale(on); }
    void showWindow() { window->showWindow(); }
    void hideWindow() { window->hideWindow(); }
};

} // namespace

void palQtDeleteSharedMainWindow()
{
    if (qtWindow && !qtWindow->getPalWindow()) {
        delete qtWindow;
        qtWindow = nullptr;
    }
}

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
    bool firstAttach = !m_mainWindow->wasEverAttached();
    m_mainWindow->setPalWindow(this);
    // A resizable window opens at its machine's size (the parameter push sends a resizable
    // window no size), unless the program starts with the user's own size; a fixed one
    // gets its size when the window is shown.
    if (getWindowType() == PalWindowType::Emulator && m_params.style == PalWindowStyle::Resizable &&
        m_params.width > 0 && m_params.height > 0 &&
        !(firstAttach && !m_mainWindow->storedClientSize().isEmpty())) {
        m_mainWindow->setClientSize(m_params.width, m_params.height);
        m_mainWindow->setClientSize(0, 0);
    }
}

void PalWindow::applyParams()
{
    if (!m_mainWindow)
        return;
    QtWindowTarget target{m_mainWindow};
    palPushWindowParams(m_params, m_prevParams, target);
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
        m_mainWindow->getPaintWidget()->repaintPicture();
}

bool PalWindow::getMaxSize(int& width, int& height)
{
    if (!m_mainWindow)
        return false;
    QSize largest = m_mainWindow->maxClientSize();
    width = largest.width();
    height = largest.height();
    return true;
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
    if (!m_mainWindow)
        return;
    QString error;
    if (!m_mainWindow->getPaintWidget()->screenshot(QString::fromUtf8(fileName.c_str()), &error))
        palMsgBox("The screenshot was not saved: " + fileName + ": " + error.toStdString(), true);
}

void PalWindow::maximize() {}

void PalWindow::focusChanged(bool focused)
{
    (void)focused;
}
