// The emulation pump. The emulation has no thread of its own: a 2 ms timer of the GUI
// thread's event loop first lets the toolkit handle everything pending, then runs one cycle
// of the emulation's main loop, which measures for itself how much host time has passed.
//
// Modal dialogs and message boxes pause the pump around their own event loop, so that no
// emulation step runs inside the change that opened them. Pauses nest: the pump runs again
// when the outermost one ends, and never before start().

#ifndef OVRIX_RENDERHELPER_H
#define OVRIX_RENDERHELPER_H

#include <QObject>
#include <QTimer>

#include <vector>

class MainWindow;

class RenderHelper : public QObject
{
    Q_OBJECT

public:
    explicit RenderHelper(QObject* parent = nullptr);

    void start();
    void pause();
    void resume();
    bool isPaused() const { return m_pauseDepth > 0; }
    bool isTimerActive() const { return m_timer.isActive(); }

    // Main windows register in their constructor and leave in their destructor.
    void addWindow(MainWindow* mainWindow);
    void removeWindow(MainWindow* mainWindow);
    void updateConfig();

private slots:
    void onTimer();

private:
    QTimer m_timer;
    std::vector<MainWindow*> m_windows; // in order of registration, duplicates allowed
    int m_pauseDepth = 0;
    bool m_started = false;
};

// Made by palQtInit, before any main window exists.
extern RenderHelper* g_renderHelper;

// Pauses the pump for as long as it lives, e.g. around a modal dialog's exec().
class PumpPause
{
public:
    PumpPause()
    {
        if (g_renderHelper)
            g_renderHelper->pause();
    }
    ~PumpPause()
    {
        if (g_renderHelper)
            g_renderHelper->resume();
    }
    PumpPause(const PumpPause&) = delete;
    PumpPause& operator=(const PumpPause&) = delete;
};

#endif // OVRIX_RENDERHELPER_H
