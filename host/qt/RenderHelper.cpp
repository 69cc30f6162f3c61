/*
 * Runs the emulation from a timer on the GUI thread and passes pauses and configuration refreshes
 * on to the registered main windows. Whether the timer runs depends on two separate values, a
 * started flag and a pause depth, so start() and pause() may come in either order.
 */
#include "host/qt/RenderHelper.h"

#include "core/EmuCalls.h"
#include "gui/MainWindow.h"
#include "host/qt/PaintWidget.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

RenderHelper* g_renderHelper = nullptr;

RenderHelper::RenderHelper(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(2);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RenderHelper::onTimer);
}

void RenderHelper::start()
{
    m_started = true;
    if (!isPaused())
        m_timer.start();
}

void RenderHelper::pause()
{
    // Only the step from depth 0 to 1 stops the timer; a nested pause just raises the depth.
    if (m_pauseDepth++ > 0)
        return;
    m_timer.stop();
    // The pointer stays visible over a dialog.
    for (MainWindow* window : m_windows)
        window->getPaintWidget()->pauseCursorTimer(true);
}

void RenderHelper::resume()
{
    // A resume() without a matching pause() returns here, so the depth cannot go negative. From
    // depth 2 it drops to 1 and the timer stays stopped.
    if (m_pauseDepth == 0 || --m_pauseDepth > 0)
        return;
    if (m_started)
        m_timer.start();
    for (MainWindow* window : m_windows)
        window->getPaintWidget()->pauseCursorTimer(false);
}

void RenderHelper::addWindow(MainWindow* mainWindow)
{
    m_windows.push_back(mainWindow);
}

void RenderHelper::removeWindow(MainWindow* mainWindow)
{
    // Removes every entry for this window, even if it was registered twice.
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), mainWindow), m_windows.end());
}

void RenderHelper::updateConfig()
{
    // A window's refresh may open or close other windows: walk guarded copies.
    std::vector<QPointer<MainWindow>> windows(m_windows.begin(), m_windows.end());
    for (const QPointer<MainWindow>& window : windows) {
        if (window)
            window->updateConfig();
    }
}

void RenderHelper::onTimer()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A pause may have begun while those events were handled.
    if (!isPaused())
        emuEmulationCycle();
}
