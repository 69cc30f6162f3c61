// The main window's command slots: each sends a request or a property to the core, or a
// command to the debugger, and reads the menus back.

#include "gui/MainWindow.h"

#include "core/EmuCalls.h"
#include "core/SysReq.h"
#include "cpu/DebugWindow.h"
#include "gui/AboutDialog.h"
#include "gui/HelpDialog.h"
#include "gui/SettingsDialog.h"
#include "host/Pal.h"
#include "host/qt/HostSettings.h"
#include "host/qt/PaintWidget.h"
#include "host/qt/QtUtf8.h"

#include <QAction>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>

// ---- Command slots ----

void MainWindow::sendRequest(int request)
{
    // The int is cast straight back to SysReq with no range check, so callers pass the int value
    // of a SysReq enumerator.
    emuSysReq(m_palWindow, SysReq(request));
}

// The debugger is looked up again for each command and no pointer to it is kept. When the lookup
// gives null, the command is dropped silently, so the debugger slots at the end of the file need
// no check of their own.
void MainWindow::sendDebugCommand(int command)
{
    if (DebugWindow* debugger = emuGetDebugger(m_palWindow))
        debugger->sendCmd(DebugCommand(command));
}

// Builds the full name by which the core's property calls find an object: a platform named "p" and
// the object "loader" give "p.loader".
std::string MainWindow::objectName(const char* object) const
{
    // Without a platform window the prefix is empty, and the result starts with the dot, as in
    // ".loader".
    std::string platform = m_palWindow ? m_palWindow->getPlatformObjectName() : std::string();
    return platform + "." + object;
}

void MainWindow::setProperty(const char* object, const char* property, const std::string& value)
{
    emuSetPropertyValue(objectName(object), property, value);
}

// Turns a check entry's present state into the text "yes" or "no". A null action counts as
// unchecked and writes "no".
void MainWindow::setSwitch(const char* object, const char* property, QAction* action)
{
    setProperty(object, property, action && action->isChecked() ? "yes" : "no");
}

// For slots whose change must reach both updateConfig() and the stored options. In a window with
// no settings dialog the first step still runs and the second does nothing.
void MainWindow::applyAndStore()
{
    updateConfig();
    saveConfig();
}

// Works only inside a slot started by a signal: sender() is null on a direct call, and the result
// is then empty, as it is when the sender is not a QAction.
std::string MainWindow::senderText() const
{
    auto* action = qobject_cast<QAction*>(sender());
    return action ? toUtf8(action->text()) : std::string();
}

// Same limits as senderText(), but reads the value attached to the action instead of its visible
// text, so the result does not depend on how the entry is worded or translated.
std::string MainWindow::senderData() const
{
    auto* action = qobject_cast<QAction*>(sender());
    return action ? toUtf8(action->data().toString()) : std::string();
}

// The options are written by the settings dialog, which keeps them at run time; without
// one (a debugger's main window) there is nothing to store.
void MainWindow::saveConfig()
{
    if (m_settingsDialog)
        m_settingsDialog->saveConfig();
}

void MainWindow::onReset() { sendRequest(int(SysReq::Reset)); }

void MainWindow::onPause()
{
    // Qt flips a checkable action before it emits triggered(), so isChecked() is already the state
    // the user wants. If the slot was not started by an action, the pause entry's own state is
    // used, and with no such entry the request is PauseOff.
    auto* action = qobject_cast<QAction*>(sender());
    bool checked = action ? action->isChecked() : (m_pauseAction && m_pauseAction->isChecked());
    sendRequest(int(checked ? SysReq::PauseOn : SysReq::PauseOff));
}

void MainWindow::onSpeedUp() { sendRequest(int(SysReq::SpeedUp)); }
void MainWindow::onSpeedDown() { sendRequest(int(SysReq::SpeedDown)); }
void MainWindow::onSpeedUpFine() { sendRequest(int(SysReq::SpeedUpFine)); }
void MainWindow::onSpeedDownFine() { sendRequest(int(SysReq::SpeedDownFine)); }
void MainWindow::onSpeedNormal() { sendRequest(int(SysReq::SpeedNormal)); }
void MainWindow::onMute() { sendRequest(int(SysReq::Mute)); }
void MainWindow::onForwardOn() { sendRequest(int(SysReq::ForwardOn)); }
void MainWindow::onForwardOff() { sendRequest(int(SysReq::ForwardOff)); }
void MainWindow::onFullThrottleOn() { sendRequest(int(SysReq::FullThrottle)); }
void MainWindow::onDebug() { sendRequest(int(SysReq::Debug)); }

// The request goes first and the save second, so that the options are written after the core has
// been asked to change. The scale and picture slots below keep the same order.
void MainWindow::onQwerty()
{
    sendRequest(int(SysReq::LayoutQwerty));
    saveConfig();
}

// Unlike the other two layouts, this one is not stored.
void MainWindow::onJcuken() { sendRequest(int(SysReq::LayoutJcuken)); }

void MainWindow::onSmart()
{
    sendRequest(int(SysReq::LayoutSmart));
    saveConfig();
}

void MainWindow::onColorMode()
{
    sendRequest(int(SysReq::ColorMode));
    saveConfig();
}

void MainWindow::on1x()
{
    sendRequest(int(SysReq::Scale1x));
    saveConfig();
}

void MainWindow::on2x()
{
    sendRequest(int(SysReq::Scale2x));
    saveConfig();
}

void MainWindow::on3x()
{
    sendRequest(int(SysReq::Scale3x));
    saveConfig();
}

void MainWindow::on4x()
{
    sendRequest(int(SysReq::Scale4x));
    saveConfig();
}

void MainWindow::on5x()
{
    sendRequest(int(SysReq::Scale5x));
    saveConfig();
}

void MainWindow::on15x()
{
    sendRequest(int(SysReq::Scale1_5x));
    saveConfig();
}

void MainWindow::on25x()
{
    sendRequest(int(SysReq::Scale2_5x));
    saveConfig();
}

void MainWindow::onFit()
{
    sendRequest(int(SysReq::Fit));
    saveConfig();
}

// This slot and the three after it only send their request; none of them stores options itself.
void MainWindow::onFullscreen() { sendRequest(int(SysReq::FullScreen)); }
void MainWindow::onExit() { sendRequest(int(SysReq::Exit)); }
void MainWindow::onLoadWav() { sendRequest(int(SysReq::LoadWav)); }
void MainWindow::onSaveWav() { sendRequest(int(SysReq::SaveWav)); }

void MainWindow::onCrop()
{
    sendRequest(int(SysReq::Crop));
    saveConfig();
}

void MainWindow::onAspect()
{
    sendRequest(int(SysReq::AspectCorrection));
    saveConfig();
}

void MainWindow::onWideScreen()
{
    sendRequest(int(SysReq::WideScreen));
    saveConfig();
}

void MainWindow::onFont()
{
    sendRequest(int(SysReq::AltRenderer));
    saveConfig();
}

void MainWindow::onSmoothing()
{
    sendRequest(int(SysReq::Smoothing));
    saveConfig();
}

void MainWindow::onPlatform() { sendRequest(int(SysReq::ChoosePlatform)); }
void MainWindow::onPlatformConfig() { sendRequest(int(SysReq::ChooseConfiguration)); }

// Goes through applyAndStore() rather than saveConfig() alone, so updateConfig() runs here too.
void MainWindow::onFastReset()
{
    sendRequest(int(SysReq::FastReset));
    applyAndStore();
}

void MainWindow::onScreenshot() { sendRequest(int(SysReq::Screenshot)); }
void MainWindow::onCopyText() { sendRequest(int(SysReq::CopyText)); }
void MainWindow::onPaste() { sendRequest(int(SysReq::Paste)); }

void MainWindow::onTapeHook()
{
    setSwitch("tapeGrp", "enabled", m_tapeHookAction);
    applyAndStore();
}

void MainWindow::onMuteTape()
{
    setSwitch("tapeSoundSource", "muted", m_muteTapeAction);
    applyAndStore();
}

// The bars show only when the entry is unchecked and the window is not full screen. In full screen
// they stay hidden even with the entry unchecked: !(false) && !true is false.
void MainWindow::onFullwindow()
{
    bool visible = !(m_fullwindowAction && m_fullwindowAction->isChecked()) && !m_fullScreen;
    // The search is limited to direct children, so a menu bar inside a nested widget is not picked
    // up by mistake.
    if (QMenuBar* bar = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->setVisible(visible);
    if (m_statusBar)
        m_statusBar->setVisible(visible);
    if (m_toolBar)
        m_toolBar->setVisible(visible);
    // Hiding or showing bars changes the room left for the picture, so the size is adjusted again,
    // but only once both client dimensions are known (not zero) and while the window is not
    // detached.
    if (m_clientWidth != 0 && m_clientHeight != 0 && !m_detached)
        adjustClientSize();
}

void MainWindow::onSettings()
{
    if (m_settingsDialog)
        m_settingsDialog->execute();
}

void MainWindow::onAbout()
{
    // Having this window as parent would keep the dialog alive until the window dies, so it is
    // deleted explicitly below and repeated openings do not pile up.
    auto* about = new AboutDialog(this);
    // The cursor timer stays paused until execute() returns; the two calls must remain paired, or
    // the timer would be left paused.
    m_paintWidget->pauseCursorTimer(true);
    about->execute();
    m_paintWidget->pauseCursorTimer(false);
    delete about;
}

void MainWindow::onCopyImage()
{
    m_paintWidget->screenshot(QString());
}

// ---- Display options ----

void MainWindow::onColorSelect()
{
    setProperty("crtRenderer", "colorMode", senderData());
    applyAndStore();
}

// Switches between two pairs of settings: "resizable" with "fit", and "autosize" with "fixed". The
// present style is read from the core, not from a menu entry. Any other style is left as it is,
// though the options are still applied and stored.
void MainWindow::onPreset()
{
    std::string style = emuGetPropertyValue(objectName("window"), "windowStyle");
    if (style == "resizable") {
        setProperty("window", "windowStyle", "autosize");
        setProperty("window", "frameScale", "fixed");
    } else if (style == "autosize") {
        setProperty("window", "windowStyle", "resizable");
        setProperty("window", "frameScale", "fit");
    }
    applyAndStore();
}

void MainWindow::onSmoothingSelect()
{
    setProperty("window", "smoothing", senderData());
    applyAndStore();
}

void MainWindow::onShaderSelect()
{
    // Read once into a local, since the value both names the shader and decides the smoothing:
    // "none" gives "sharp", any other value gives "custom".
    std::string shader = senderData();
    setProperty("window", "shader", shader);
    setProperty("window", "smoothing", shader != "none" ? "custom" : "sharp");
    applyAndStore();
}

void MainWindow::onDesaturate()
{
    setSwitch("window", "desaturate", m_desaturateAction);
    applyAndStore();
}

void MainWindow::onPlatformSelect()
{
    // A copy, so the name stays valid below even if the menu action that carried it goes away
    // during the switch.
    std::string name = senderData();
    // Starting a platform first deletes the running ones: never for a name that cannot
    // replace them.
    if (!catalogueEntry(name))
        return;
    HostSettings settings;
    // The choice is written before the switch begins, so it does not depend on what the switch
    // does to this window.
    settings.setValue("system/platform", fromUtf8(name));
    emuSelectPlatform(name);
}

void MainWindow::onPlatformHelp()
{
    std::string platform = m_palWindow ? m_palWindow->getPlatformObjectName() : std::string();
    // The help file is a property of the platform object itself, so the bare platform name is used
    // here, not objectName(), which would add a dot and a child name.
    std::string help = emuGetPropertyValue(platform, "helpFile");
    // An empty property is passed on as a null QString instead of being expanded into a full path.
    HelpDialog::execute(help.empty() ? QString() : fromUtf8(palMakeFullFileName(help)), false);
    HelpDialog::activate();
}

void MainWindow::onResetPlatform()
{
    // The reset is carried out by the settings dialog, so without one the user is not even asked.
    // Any answer but Yes, including closing the box, changes nothing.
    if (!m_settingsDialog)
        return;
    if (QMessageBox::question(this, "Ovrix: warning", tr("Reset current platform and common settings?"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        m_settingsDialog->resetPlatformOptions();
}

void MainWindow::onResetAll()
{
    if (!m_settingsDialog)
        return;
    if (QMessageBox::question(this, "Ovrix Warning", tr("Reset all settings?"), QMessageBox::Yes | QMessageBox::No) ==
        QMessageBox::Yes)
        m_settingsDialog->resetAllOptions();
}

// ---- Debugger commands ----

void MainWindow::onDbgHere() { sendDebugCommand(int(DebugCommand::Here)); }
// Like the other debugger slots, this reaches the debugger found for this window's own
// m_palWindow, and has no effect while there is none.
void MainWindow::onDbgRun() { sendDebugCommand(int(DebugCommand::Run)); }
void MainWindow::onDbgStep() { sendDebugCommand(int(DebugCommand::Step)); }
void MainWindow::onDbgOver() { sendDebugCommand(int(DebugCommand::Over)); }
void MainWindow::onDbgBreakpoint() { sendDebugCommand(int(DebugCommand::Breakpoint)); }
void MainWindow::onDbgSkip() { sendDebugCommand(int(DebugCommand::Skip)); }
void MainWindow::onDbgSaveMem() { sendDebugCommand(int(DebugCommand::SaveMem)); }
void MainWindow::onDbgMnemo() { sendDebugCommand(int(DebugCommand::Mnemo)); }
void MainWindow::onDbgMini() { sendDebugCommand(int(DebugCommand::Mini)); }
void MainWindow::onDbgCode() { sendDebugCommand(int(DebugCommand::Code)); }
void MainWindow::onDbgData() { sendDebugCommand(int(DebugCommand::Data)); }
void MainWindow::onDbgRegs() { sendDebugCommand(int(DebugCommand::Regs)); }
void MainWindow::onDbgFlags() { sendDebugCommand(int(DebugCommand::Flags)); }
void MainWindow::onDbgAddr() { sendDebugCommand(int(DebugCommand::Addr)); }
void MainWindow::onDbgEdit() { sendDebugCommand(int(DebugCommand::Edit)); }
