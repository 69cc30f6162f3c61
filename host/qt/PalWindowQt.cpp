// PalWindow on the Qt host, in its plainest form: each attached window draws into a widget
// with QPainter. Emulator windows share one top-level widget, a debugger window gets its
// own. The OpenGL display, shaders and the main window with its menus replace this.

#include "PalWindow.h"

#include "EmuCalls.h"
#include "Pal.h"
#include "SysReq.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <map>

namespace {

class PalDisplay : public QWidget
{
public:
    PalWindow* palWindow = nullptr;
    QColor fillColor = Qt::black;
    QImage image;
    double imageAspect = 1.0;
    QImage overlay;
    double overlayAspect = 1.0;
    bool smooth = true;

    PalDisplay() { resize(800, 600); }

    // The picture as the user sees it, for screenshots.
    QImage picture() { return grab().toImage(); }

protected:
    // The core decides what closing means (the platform goes, the program may end).
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        emuSysReq(palWindow, SysReq::CloseWindow);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), fillColor);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        drawScaled(painter, image, imageAspect);
        drawScaled(painter, overlay, overlayAspect);
    }

private:
    void drawScaled(QPainter& painter, const QImage& source, double aspect)
    {
        if (source.isNull() || !palWindow)
            return;
        int dstWidth = 0, dstHeight = 0, dstX = 0, dstY = 0;
        palWindow->calcDstRect(source.width(), source.height(), aspect, width(), height(), dstWidth, dstHeight,
                               dstX, dstY);
        painter.drawImage(QRect(dstX, dstY, dstWidth, dstHeight), source);
    }
};

PalDisplay* g_sharedDisplay = nullptr;
std::map<const PalWindow*, PalDisplay*> g_displays;

PalDisplay* displayOf(const PalWindow* window)
{
    auto it = g_displays.find(window);
    return it == g_displays.end() ? nullptr : it->second;
}

} // namespace

PalWindow::PalWindow() = default;

PalWindow::~PalWindow()
{
    PalDisplay* display = displayOf(this);
    if (!display)
        return;
    g_displays.erase(this);
    // The window type is read from the field: virtual calls no longer reach the derived class here.
    if (m_windowType == PalWindowType::Debugger) {
        delete display;
    } else {
        display->palWindow = nullptr;
        display->image = QImage();
        display->overlay = QImage();
    }
}

void PalWindow::initPalWindow()
{
    if (displayOf(this))
        return;
    PalDisplay* display;
    if (getWindowType() == PalWindowType::Debugger) {
        display = new PalDisplay;
    } else {
        if (!g_sharedDisplay)
            g_sharedDisplay = new PalDisplay;
        display = g_sharedDisplay;
    }
    display->palWindow = this;
    g_displays[this] = display;
}

void PalWindow::applyParams()
{
    PalDisplay* display = displayOf(this);
    if (!display)
        return;
    const PalWindowParams& p = m_params;
    PalWindowParams& q = m_prevParams;

    if (p.style == PalWindowStyle::FullScreen) {
        if (q.style != PalWindowStyle::FullScreen && p.visible)
            display->showFullScreen();
    } else {
        if (q.style == PalWindowStyle::FullScreen && display->isFullScreen())
            display->showNormal();
        if (p.style == PalWindowStyle::Fixed && p.width > 0 && p.height > 0 &&
            (p.width != q.width || p.height != q.height || q.style != PalWindowStyle::Fixed))
            display->resize(p.width, p.height);
    }
    if (p.title != q.title)
        display->setWindowTitle(QString::fromUtf8(p.title.c_str()));
    display->smooth = p.smoothing != SmoothingType::Nearest;
    if (p.visible != q.visible) {
        if (!p.visible)
            display->hide();
        else if (p.style == PalWindowStyle::FullScreen)
            display->showFullScreen();
        else
            display->show();
    }
    q = p;
}

void PalWindow::drawFill(unsigned color)
{
    PalDisplay* display = displayOf(this);
    if (!display)
        return;
    display->fillColor = QColor::fromRgb(QRgb(color & 0xFFFFFF));
    display->image = QImage();
    display->overlay = QImage();
}

void PalWindow::drawImage(const uint32_t* pixels, int width, int height, double aspectRatio, bool isOverlay,
                          bool useAlpha)
{
    PalDisplay* display = displayOf(this);
    if (!display || !pixels || width <= 0 || height <= 0)
        return;
    QImage view(reinterpret_cast<const uchar*>(pixels), width, height, width * 4,
                useAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    (isOverlay ? display->overlay : display->image) = view.copy();
    (isOverlay ? display->overlayAspect : display->imageAspect) = aspectRatio;
}

void PalWindow::drawEnd()
{
    if (PalDisplay* display = displayOf(this))
        display->update();
}

void PalWindow::getSize(int& width, int& height)
{
    if (PalDisplay* display = displayOf(this)) {
        width = display->width();
        height = display->height();
    }
}

void PalWindow::bringToFront()
{
    if (PalDisplay* display = displayOf(this)) {
        display->raise();
        display->activateWindow();
    }
}

void PalWindow::screenshotRequest(const std::string& fileName)
{
    PalDisplay* display = displayOf(this);
    if (!display)
        return;
    QImage picture = display->picture();
    if (fileName.empty())
        QGuiApplication::clipboard()->setImage(picture);
    else if (!picture.save(QString::fromUtf8(fileName.c_str())))
        emuLog << fileName << ": the screenshot could not be written\n";
}

void PalWindow::maximize()
{
    if (PalDisplay* display = displayOf(this))
        display->showMaximized();
}

void PalWindow::focusChanged(bool focused)
{
    (void)focused;
}
