// The main window's actions, menus and toolbar: built once, then shown, hidden and checked
// from the running platform's properties.

#include "gui/MainWindow.h"
#include "gui/MainWindowParts.h"

#include "core/EmuCalls.h"
#include "core/SysReq.h"
#include "gui/PlatformConfigDialog.h"
#include "gui/PlatformMenus.h"
#include "gui/SettingsDialog.h"
#include "host/Pal.h"
#include "host/qt/HostSettings.h"
#include "host/qt/QtUtf8.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Builds the menu structure of an emulator window or a debugger window and keeps its entries in
// step with the core. createActions lays out the emulator's menus and toolbar, and
// fillPlatformListMenu and fillShaderListMenu then add entries to submenus it made, so they have
// to run after it. tuneMenu fits the entries to the platform in m_platformObjectName, while
// updateActions reads live properties and copies them into check marks, icons and texts. Control
// runs one way in each direction: a click emits triggered and reaches a slot, whereas a refresh
// uses setChecked, which does not emit triggered and so starts no command.
const int recentFileCount = 7;

// Joins modifiers and key into one sequence. Qt 6 has QKeyCombination for this; before it the
// constructor takes a plain integer, and since modifiers and key codes occupy different bits, OR
// keeps both.
QKeySequence keySequence(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
#if OVRIX_QT_MAJOR >= 6
    return QKeySequence(QKeyCombination(modifiers, key));
#else
    return QKeySequence(int(modifiers) | int(key));
#endif
}

// Alt+K also as Meta+K: on some desktops the window manager takes Alt combinations.
QList<QKeySequence> altKeys(Qt::Key key, bool shift = false)
{
    // Shift is added to both variants. altKeys(Qt::Key_P, true) gives Shift+Alt+P and
    // Shift+Meta+P, which stay distinct from the Alt+P and Meta+P that altKeys(Qt::Key_P) gives.
    Qt::KeyboardModifiers base = shift ? Qt::ShiftModifier : Qt::NoModifier;
    // The Alt form comes first because Qt treats the first sequence of a list as the primary
    // shortcut, the one a menu displays.
    return {keySequence(base | Qt::AltModifier, key), keySequence(base | Qt::MetaModifier, key)};
}

// Splits the action's button in two: the main part triggers the action, the arrow opens its menu.
// The action must already be on the toolbar, because widgetForAction finds the button through it;
// if there is no tool button for it, nothing happens.
void setToolButtonPopup(QToolBar* toolBar, QAction* action)
{
    if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
}

} // namespace

// ---- Actions, menus and toolbar ----

QAction* MainWindow::newAction(QMenu* menu, const QString& text, void (MainWindow::*slot)(), bool addToWindow)
{
    // The window is the parent, so it owns the action and deletes it; the menu merely refers to
    // it.
    auto* action = new QAction(text, this);
    if (menu)
        menu->addAction(action);
    // A null slot leaves the action unconnected, for callers that connect a lambda carrying extra
    // arguments such as the medium number. The signal is triggered and not toggled, so
    // updateActions can set check marks without running the slot.
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    // Qt looks for a shortcut through the widgets an action belongs to. Belonging to the window as
    // well keeps the shortcut working while the menu bar is hidden.
    if (addToWindow)
        addAction(action);
    return action;
}

QMenu* MainWindow::newSubmenu(QMenu* parent, const QString& text)
{
    // Owned by the window like the actions. With a null parent menu it is created but not attached
    // anywhere.
    QMenu* menu = new QMenu(text, this);
    if (parent)
        parent->addMenu(menu);
    return menu;
}

// Creates a fixed set of blank, hidden entries and appends them to the list. updateLastFiles later
// hands that list to the recent-file object, so entries are reused and not rebuilt whenever the
// files change.
void MainWindow::createRecentFileActions(QMenu* menu, QList<QAction*>& list, void (MainWindow::*slot)())
{
    for (int k = 0; k < recentFileCount; ++k) {
        QAction* action = newAction(menu, QString(), slot, false);
        action->setVisible(false);
        list.append(action);
    }
}

// Differs from createRecentFileActions in that the handler has to know the medium, which a plain
// member slot could not be told. The lambda therefore carries the medium and the action.
void MainWindow::createMediumRecentActions(QMenu* menu, int medium)
{
    QList<QAction*>& list = m_media[medium].recent;
    for (int k = 0; k < recentFileCount; ++k) {
        QAction* action = newAction(menu, QString(), nullptr, false);
        // The text is read when the entry is clicked, not now: at this point it is still empty.
        // Whatever is put into the entry's text is what onMediumRecent receives.
        connect(action, &QAction::triggered, this,
                [this, medium, action] { onMediumRecent(medium, toUtf8(action->text())); });
        action->setVisible(false);
        list.append(action);
    }
}

// The entries every medium's submenu opens with: the submenu and its open entry.
QMenu* MainWindow::createMediumMenu(QMenu* fileMenu, int medium)
{
    const MediumSlot& slot = mediumSlot(medium);
    MediumActions& media = m_media[medium];
    QMenu* menu = newSubmenu(fileMenu, tr(slot.menuText));
    // updateActions and the toolbar loop of createActions use this pointer without a test, so a
    // submenu has to be built for each element of m_media before either of them runs.
    media.menu = menu;
    media.open = newAction(menu, tr(slot.openText), nullptr);
    connect(media.open, &QAction::triggered, this, [this, medium] { onMediumOpen(medium); });
    // The key and the Shift flag come from the medium's table entry, so two media can share a
    // letter and differ by Shift.
    media.open->setShortcuts(altKeys(slot.key, slot.shift));
    return menu;
}

// The medium's two checkable entries, each switching its own property.
void MainWindow::createMediumSwitches(QMenu* menu, int medium, const QString& first, const QString& second)
{
    MediumActions& media = m_media[medium];
    // The order of the two texts matters: updateActions fills switch 0 and switch 1 from
    // slot.switches[0] and slot.switches[1], and onMediumSwitch gets the same index. Swapping the
    // texts would label one property with the other's name.
    media.switches[0] = newAction(menu, first, nullptr, false);
    media.switches[1] = newAction(menu, second, nullptr, false);
    for (int which = 0; which < 2; ++which) {
        media.switches[which]->setCheckable(true);
        // Both medium and which are captured by value, so each entry keeps its own index after the
        // loop has moved on.
        connect(media.switches[which], &QAction::triggered, this,
                [this, medium, which] { onMediumSwitch(medium, which); });
    }
}

// The submenu's own entry (on the toolbar) shows the medium's state and opens a file.
void MainWindow::finishMediumMenu(QMenu* menu, int medium)
{
    // A submenu is represented by a single action, which the File menu and the toolbar share.
    // Icon, tool tip and visibility set on it therefore show in both places.
    QAction* sub = menu->menuAction();
    sub->setIcon(m_media[medium].offIcon);
    // This first line of the tool tip has to stay free of line feeds, since updateMountToolTip
    // cuts the text at the first one before adding the mounted file.
    sub->setToolTip(tr(mediumSlot(medium).toolTip));
    // Reached by a click on the main part of the toolbar button; the arrow beside it opens the
    // submenu.
    connect(sub, &QAction::triggered, this, [this, medium] { onMediumOpen(medium); });
}

// Floppy drives and the hard disk share this layout. They get no save entries, so media.save and
// media.saveAs are set just by createRamDiskMenu, and updateActions touches save for RAM disks
// alone.
void MainWindow::createDiskMenu(QMenu* fileMenu, int medium)
{
    MediumActions& media = m_media[medium];
    QMenu* menu = createMediumMenu(fileMenu, medium);
    media.unmount = newAction(menu, tr("Unmount"), nullptr, false);
    connect(media.unmount, &QAction::triggered, this, [this, medium] { onMediumUnmount(medium); });
    menu->addSeparator();
    createMediumSwitches(menu, medium, tr("Read only"), tr("Auto mount on startup"));
    menu->addSeparator();
    finishMediumMenu(menu, medium);
    createMediumRecentActions(menu, medium);
}

// Adds the two save entries to the common layout and calls its detaching entry "Unassign". That
// entry still goes into media.unmount, so updateActions can enable it for both kinds of medium in
// the same way.
void MainWindow::createRamDiskMenu(QMenu* fileMenu, int medium)
{
    const MediumSlot& slot = mediumSlot(medium);
    MediumActions& media = m_media[medium];
    QMenu* menu = createMediumMenu(fileMenu, medium);
    media.saveAs = newAction(menu, tr("Save as..."), nullptr, false);
    connect(media.saveAs, &QAction::triggered, this, [this, medium] { onMediumSaveAs(medium); });
    menu->addSeparator();
    media.save = newAction(menu, tr("Save"), nullptr, false);
    connect(media.save, &QAction::triggered, this, [this, medium] { onMediumSave(medium); });
    // The letter O is the same for each RAM disk, so slot.shift has to differ between them: unset
    // it gives Alt+O, set it gives Shift+Alt+O.
    media.save->setShortcuts(altKeys(Qt::Key_O, slot.shift));
    menu->addSeparator();
    createMediumSwitches(menu, medium, tr("Auto load on startup"), tr("Auto save on exit"));
    menu->addSeparator();
    media.unmount = newAction(menu, tr("Unassign"), nullptr, false);
    connect(media.unmount, &QAction::triggered, this, [this, medium] { onMediumUnmount(medium); });
    menu->addSeparator();
    createMediumRecentActions(menu, medium);
    finishMediumMenu(menu, medium);
}

// Creates the entries first and fills the toolbar last, because the toolbar reuses the same
// QAction objects. The icons held in members are copied into the actions here, so they must be
// loaded beforehand. Whatever depends on the platform is left in a neutral state for tuneMenu and
// updateActions to settle.
void MainWindow::createActions()
{
    QMenuBar* bar = menuBar();
    // QMainWindow offers a context menu that can hide toolbars. PreventContextMenu stops the
    // request here, while NoContextMenu would pass it on to the parent, which is the main window.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);

    m_toolBar = new QToolBar(this);
    m_toolBar->setFloatable(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolBar->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // With a horizontal policy of Ignored the width of the buttons does not count towards the
    // window's minimum width, so the window can be made narrower than the full toolbar.
    m_toolBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    QMenu* fileMenu = bar->addMenu(tr("File"));
    QMenu* platformMenu = bar->addMenu(tr("Platform"));
    QMenu* settingsMenu = bar->addMenu(tr("Settings"));
    QMenu* viewMenu = bar->addMenu(tr("View"));
    QMenu* helpMenu = bar->addMenu(tr("Help"));

    // File
    m_loadRunMenu = newSubmenu(fileMenu, tr("Load && Run"));
    // The action is not kept in a member because nothing here changes it later; hiding the
    // submenu's own action takes it out of sight.
    newAction(m_loadRunMenu, tr("Open file..."), &MainWindow::onLoadRun)->setShortcuts(altKeys(Qt::Key_F3));
    m_loadRunMenu->addSeparator();
    createRecentFileActions(m_loadRunMenu, m_loadRunLastFilesActions, &MainWindow::onLoadRunLastFiles);
    m_loadRunMenu->menuAction()->setIcon(QIcon(":/icons/open_run.png"));
    m_loadRunMenu->menuAction()->setToolTip(tr("Load file and run (Alt-F3)"));
    // The same slot as "Open file...", reached here from the toolbar button that stands for the
    // submenu.
    connect(m_loadRunMenu->menuAction(), &QAction::triggered, this, &MainWindow::onLoadRun);

    m_loadMenu = newSubmenu(fileMenu, tr("Load"));
    newAction(m_loadMenu, tr("Open file..."), &MainWindow::onLoad)->setShortcuts(altKeys(Qt::Key_L));
    m_loadMenu->addSeparator();
    createRecentFileActions(m_loadMenu, m_loadLastFilesActions, &MainWindow::onLoadLastFiles);
    m_loadMenu->menuAction()->setIcon(QIcon(":/icons/open.png"));
    m_loadMenu->menuAction()->setToolTip(tr("Load file (Alt-L)"));
    connect(m_loadMenu->menuAction(), &QAction::triggered, this, &MainWindow::onLoad);

    m_loadWavAction = newAction(fileMenu, tr("Load WAV..."), &MainWindow::onLoadWav);
    m_loadWavAction->setIcon(QIcon(":/icons/open_wav.png"));
    m_loadWavAction->setShortcuts(altKeys(Qt::Key_W));
    m_loadWavAction->setToolTip(tr("Load and play (or stop playing) WAV file (Alt-W)"));
    m_saveWavAction = newAction(fileMenu, tr("Save WAV..."), &MainWindow::onSaveWav);
    // Qt flips the mark of a checkable action on the click itself, before the slot has done
    // anything. updateActions afterwards sets it from the "recording" property, so the mark ends
    // up showing what the core reports.
    m_saveWavAction->setCheckable(true);
    m_saveWavAction->setToolTip(tr("Record (or stop recording) the tape output to a WAV file"));
    fileMenu->addSeparator();
    for (int medium : {DiskA, DiskB, DiskC, DiskD})
        createDiskMenu(fileMenu, medium);
    // Separators that close a group of media are kept in members so that updateActions can hide
    // them together with the group; otherwise a platform without drives would show stray lines.
    m_diskSeparator = fileMenu->addSeparator();
    createDiskMenu(fileMenu, Hdd);
    m_hddSeparator = fileMenu->addSeparator();
    createRamDiskMenu(fileMenu, RamDisk);
    createRamDiskMenu(fileMenu, RamDisk2);
    m_exitSeparator = fileMenu->addSeparator();
    m_exitAction = newAction(fileMenu, tr("Exit"), &MainWindow::onExit);
    m_exitAction->setShortcuts(altKeys(Qt::Key_X));
    m_exitAction->setToolTip(tr("Exit (Alt-X)"));

    // Platform
    m_platformListMenu = newSubmenu(platformMenu, tr("Platform"));
    // A submenu's action comes from Qt and not from newAction, so the connection and the addAction
    // to the window have to be made by hand. The colour, smoothing and window size submenus repeat
    // this pattern.
    QAction* platformSub = m_platformListMenu->menuAction();
    platformSub->setIcon(QIcon(":/icons/computer.png"));
    platformSub->setShortcuts(altKeys(Qt::Key_F9));
    platformSub->setToolTip(tr("Select platform (Alt-F9)"));
    connect(platformSub, &QAction::triggered, this, &MainWindow::onPlatform);
    addAction(platformSub);
    m_platformConfigAction = newAction(platformMenu, tr("Platform configuration..."), &MainWindow::onPlatformConfig);
    m_platformConfigAction->setIcon(QIcon(":/icons/config.png"));
    m_platformConfigAction->setShortcuts(altKeys(Qt::Key_F8));
    m_platformConfigAction->setToolTip(tr("Configure current platform (Alt-F8)"));
    platformMenu->addSeparator();
    m_resetAction = newAction(platformMenu, tr("Reset"), &MainWindow::onReset);
    m_resetAction->setIcon(QIcon(":/icons/reset.png"));
    m_resetAction->setShortcuts(altKeys(Qt::Key_F11));
    m_resetAction->setToolTip(tr("Reset (Alt-F11)"));
    m_pauseAction = newAction(platformMenu, tr("Pause"), &MainWindow::onPause);
    m_pauseAction->setIcon(QIcon(":/icons/pause.png"));
    m_pauseAction->setCheckable(true);
    // Three sequences in all: the bare Pause key first, which makes it the one displayed, then
    // Alt+P and Meta+P. Shift+Alt+P is taken by the printer capture.
    m_pauseAction->setShortcuts(QList<QKeySequence>{keySequence(Qt::NoModifier, Qt::Key_Pause)} + altKeys(Qt::Key_P));
    m_pauseAction->setToolTip(tr("Pause (Pause, Alt-P)"));
    platformMenu->addSeparator();
    m_speedUpAction = newAction(platformMenu, tr("Speed up"), &MainWindow::onSpeedUp);
    m_speedUpAction->setShortcuts(altKeys(Qt::Key_PageUp));
    m_speedUpAction->setToolTip(tr("Speed up (Alt-PgUp)"));
    m_speedDownAction = newAction(platformMenu, tr("Speed down"), &MainWindow::onSpeedDown);
    m_speedDownAction->setShortcuts(altKeys(Qt::Key_PageDown));
    m_speedDownAction->setToolTip(tr("Speed down (Alt-PgDn)"));
    m_speedUpFineAction = newAction(platformMenu, tr("Speed up (fine)"), &MainWindow::onSpeedUpFine);
    m_speedUpFineAction->setShortcuts(altKeys(Qt::Key_Up));
    m_speedUpFineAction->setToolTip(tr("Fine speed up (Alt-Up)"));
    m_speedDownFineAction = newAction(platformMenu, tr("Speed down (fine)"), &MainWindow::onSpeedDownFine);
    m_speedDownFineAction->setShortcuts(altKeys(Qt::Key_Down));
    m_speedDownFineAction->setToolTip(tr("Fine speed down (Alt-Down)"));
    m_speedNormalAction = newAction(platformMenu, tr("Normal speed"), &MainWindow::onSpeedNormal);
    m_speedNormalAction->setShortcuts(altKeys(Qt::Key_Home));
    m_speedNormalAction->setToolTip(tr("Normal speed (Alt-Home)"));
    platformMenu->addSeparator();
    m_debugAction = newAction(platformMenu, tr("Debug..."), &MainWindow::onDebug);
    m_debugAction->setIcon(themeIcon("debug"));
    m_debugAction->setShortcuts(altKeys(Qt::Key_D));
    m_debugAction->setToolTip(tr("Debug (Alt-D)"));

    // Buttons and not actions, because these modes last as long as the mouse button is held: an
    // action reports a completed click, a QToolButton reports press and release separately.
    m_forwardButton = new QToolButton(this);
    // Without this a click could move the keyboard focus to the button, and keys would stop
    // reaching the emulated machine. The other two hand-made buttons are set up the same way.
    m_forwardButton->setFocusPolicy(Qt::NoFocus);
    m_forwardButton->setIcon(QIcon(":/icons/forward.png"));
    m_forwardButton->setToolTip(tr("Fast forward (End)"));
    connect(m_forwardButton, &QToolButton::pressed, this, &MainWindow::onForwardOn);
    connect(m_forwardButton, &QToolButton::released, this, &MainWindow::onForwardOff);
    m_fullThrottleButton = new QToolButton(this);
    m_fullThrottleButton->setFocusPolicy(Qt::NoFocus);
    m_fullThrottleButton->setIcon(QIcon(":/icons/full_throttle.png"));
    m_fullThrottleButton->setToolTip(tr("Full Throttle (Alt-End)"));
    connect(m_fullThrottleButton, &QToolButton::pressed, this, &MainWindow::onFullThrottleOn);
    // Both buttons end in onForwardOff, so one slot has to return from fast forward as well as
    // from full throttle.
    connect(m_fullThrottleButton, &QToolButton::released, this, &MainWindow::onForwardOff);

    // Settings
    m_settingsAction = newAction(settingsMenu, tr("Emulator settings..."), &MainWindow::onSettings);
    m_settingsAction->setIcon(QIcon(":/icons/settings.png"));
    m_settingsAction->setShortcuts(altKeys(Qt::Key_F12));
    m_settingsAction->setToolTip(tr("Emulator settings (Alt-F12)"));
    settingsMenu->addSeparator();

    m_layoutMenu = newSubmenu(settingsMenu, tr("Keyboard layout"));
    // A QActionGroup is exclusive by default: checking one layout unchecks the others.
    // updateActions relies on this and checks just the current one.
    m_layoutGroup = new QActionGroup(this);
    m_qwertyAction = newAction(m_layoutMenu, "Qwerty", &MainWindow::onQwerty);
    m_qwertyAction->setShortcuts(altKeys(Qt::Key_Q));
    m_qwertyAction->setToolTip("Qwerty (Alt-Q)");
    m_jcukenAction = newAction(m_layoutMenu, tr("Jcuken"), &MainWindow::onJcuken);
    m_jcukenAction->setShortcuts(altKeys(Qt::Key_J));
    m_jcukenAction->setToolTip(tr("Jcuken (Alt-J)"));
    m_smartAction = newAction(m_layoutMenu, tr("Smart"), &MainWindow::onSmart);
    m_smartAction->setShortcuts(altKeys(Qt::Key_K));
    m_smartAction->setToolTip(tr("Smart (Alt-K)"));
    for (QAction* action : {m_qwertyAction, m_jcukenAction, m_smartAction}) {
        action->setCheckable(true);
        m_layoutGroup->addAction(action);
    }
    m_layoutToolButton = new QToolButtonWA(this);
    m_layoutToolButton->setFocusPolicy(Qt::NoFocus);
    m_layoutToolButton->setIcon(themeIcon("keyboard"));
    m_layoutToolButton->setToolTip(tr("Keyboard layout"));
    m_layoutToolButton->setMenu(m_layoutMenu);
    // The button has no command of its own, so a click on any part of it opens the menu. The loop
    // at the end of this method leaves it alone, since the action made by addWidget carries no
    // menu.
    m_layoutToolButton->setPopupMode(QToolButton::InstantPopup);

    m_printerCaptureAction = newAction(settingsMenu, tr("Printer capture"), &MainWindow::onPrinterCapture);
    m_printerCaptureAction->setIcon(QIcon(":/icons/printer.png"));
    m_printerCaptureAction->setCheckable(true);
    m_printerCaptureAction->setShortcuts(altKeys(Qt::Key_P, true));
    m_printerCaptureAction->setToolTip(tr("Capture printer output (Shift-Alt-P)"));
    m_tapeHookAction = newAction(settingsMenu, tr("Tape hook"), &MainWindow::onTapeHook);
    m_tapeHookAction->setIcon(QIcon(":/icons/tape.png"));
    m_tapeHookAction->setCheckable(true);
    m_tapeHookAction->setShortcuts(altKeys(Qt::Key_T));
    m_tapeHookAction->setToolTip(tr("Tape hook (Alt-T)"));
    m_muteTapeAction = newAction(settingsMenu, tr("Mute tape output"), &MainWindow::onMuteTape, false);
    m_muteTapeAction->setIcon(QIcon(":/icons/mute_tape.png"));
    m_muteTapeAction->setCheckable(true);
    m_muteTapeAction->setToolTip(tr("Mute tape output"));

    m_colorMenu = newSubmenu(settingsMenu, tr("Color mode"));
    QAction* colorSub = m_colorMenu->menuAction();
    colorSub->setIcon(QIcon(":/icons/colormode.png"));
    colorSub->setShortcuts(altKeys(Qt::Key_C));
    colorSub->setToolTip(tr("Color mode (Alt-C)"));
    connect(colorSub, &QAction::triggered, this, &MainWindow::onColorMode);
    addAction(colorSub);
    m_colorGroup = new QActionGroup(this);
    // The icon and data strings are literals. A null data marks the entries whose mode is known
    // only once a platform is chosen.
    struct ColorEntry {
        QString text;
        const char* icon;
        const char* data;
    };
    // tuneMenu addresses these by position: 0 is original, 1 mono, 2 to 4 the colours a platform
    // names itself, 5 grayscale. Reordering the table means changing those indices too. The
    // doubled ampersand is how Qt writes a literal one in menu text.
    const ColorEntry colorEntries[6] = {
        {tr("Black && white original"), ":/icons/bw.png", "original"},
        {tr("Black && white"), ":/icons/bw.png", "mono"},
        {"Color 1", ":/icons/color.png", nullptr},
        {"Color 2", ":/icons/color.png", nullptr},
        {"Color 3", ":/icons/color.png", nullptr},
        {tr("Grayscale"), ":/icons/gray.png", "grayscale"},
    };
    for (int k = 0; k < 6; ++k) {
        QAction* action = newAction(m_colorMenu, colorEntries[k].text, &MainWindow::onColorSelect, false);
        action->setIcon(QIcon(colorEntries[k].icon));
        action->setCheckable(true);
        // Entries without data hold an invalid QVariant, which reads as an empty string.
        // updateActions skips an empty colour mode, so such an entry cannot match by accident.
        if (colorEntries[k].data)
            action->setData(QString(colorEntries[k].data));
        m_colorGroup->addAction(action);
        m_colorModeActions[k] = action;
    }

    m_cropAction = newAction(settingsMenu, tr("Visible area"), &MainWindow::onCrop);
    m_cropAction->setIcon(themeIcon("crop"));
    m_cropAction->setCheckable(true);
    m_cropAction->setShortcuts(altKeys(Qt::Key_V));
    m_cropAction->setToolTip(tr("Show only visible area (Alt-V)"));
    m_aspectAction = newAction(settingsMenu, tr("Aspect"), &MainWindow::onAspect);
    m_aspectAction->setIcon(themeIcon("aspect"));
    m_aspectAction->setCheckable(true);
    m_aspectAction->setShortcuts(altKeys(Qt::Key_R));
    m_aspectAction->setToolTip(tr("Original aspect ratio (Alt-R)"));
    m_wideScreenAction = newAction(settingsMenu, tr("Wide screen (16:9)"), &MainWindow::onWideScreen);
    m_wideScreenAction->setIcon(themeIcon("wide"));
    m_wideScreenAction->setCheckable(true);
    m_wideScreenAction->setShortcuts(altKeys(Qt::Key_N));
    m_wideScreenAction->setToolTip(tr("Wide screen (16:9) (Alt-N)"));

    m_smoothingMenu = newSubmenu(settingsMenu, tr("Smoothing / postprocessing"));
    QAction* smoothingSub = m_smoothingMenu->menuAction();
    smoothingSub->setIcon(QIcon(":/icons/smooth.png"));
    smoothingSub->setShortcuts(altKeys(Qt::Key_S));
    smoothingSub->setToolTip(tr("Smoothing mode (Alt-S)"));
    connect(smoothingSub, &QAction::triggered, this, &MainWindow::onSmoothing);
    addAction(smoothingSub);
    m_smoothingGroup = new QActionGroup(this);
    m_smoothingNearestAction = newAction(m_smoothingMenu, tr("Nearest"), &MainWindow::onSmoothingSelect, false);
    m_smoothingNearestAction->setIcon(m_smNearestIcon);
    // The data words are the same ones updateActions compares with the "smoothing" property, so a
    // new mode needs its word in both places.
    m_smoothingNearestAction->setData(QString("nearest"));
    m_smoothingSharpAction = newAction(m_smoothingMenu, tr("Sharp (pixel edges)"), &MainWindow::onSmoothingSelect,
                                       false);
    m_smoothingSharpAction->setIcon(m_smSharpIcon);
    m_smoothingSharpAction->setData(QString("sharp"));
    m_smoothingBilinearAction = newAction(m_smoothingMenu, tr("Bilinear"), &MainWindow::onSmoothingSelect, false);
    m_smoothingBilinearAction->setIcon(m_smBilinearIcon);
    m_smoothingBilinearAction->setData(QString("bilinear"));
    m_smoothingCustomAction = newAction(m_smoothingMenu, tr("Custom shader"), &MainWindow::onSmoothingSelect, false);
    m_smoothingCustomAction->setIcon(m_shaderIcon);
    m_smoothingCustomAction->setData(QString("custom"));
    m_smoothingMenu->addSeparator();
    // Kept out of the group below: it is a switch beside the smoothing modes, and membership would
    // make checking it clear the chosen mode.
    m_desaturateAction = newAction(m_smoothingMenu, tr("Desaturate"), &MainWindow::onDesaturate, false);
    m_desaturateAction->setCheckable(true);
    m_smoothingMenu->addSeparator();
    m_shaderMenu = newSubmenu(m_smoothingMenu, tr("Custom shaders"));
    m_shaderMenu->menuAction()->setIcon(m_shaderIcon);
    for (QAction* action : {m_smoothingNearestAction, m_smoothingSharpAction, m_smoothingBilinearAction,
                            m_smoothingCustomAction, m_shaderMenu->menuAction()}) {
        action->setCheckable(true);
        m_smoothingGroup->addAction(action);
    }

    m_fontAction = newAction(settingsMenu, tr("Font"), &MainWindow::onFont);
    m_fontAction->setIcon(themeIcon("font"));
    m_fontAction->setCheckable(true);
    m_fontAction->setShortcuts(altKeys(Qt::Key_F));
    m_fontAction->setToolTip(tr("Advanced font (Alt-F)"));
    m_fastResetAction = newAction(settingsMenu, tr("Fast Reset"), &MainWindow::onFastReset);
    m_fastResetAction->setIcon(QIcon(":/icons/fast_reset.png"));
    m_fastResetAction->setCheckable(true);
    m_fastResetAction->setShortcuts(altKeys(Qt::Key_U));
    m_fastResetAction->setToolTip(tr("Fast Reset (Alt-U)"));
    m_muteAction = newAction(settingsMenu, tr("Mute"), &MainWindow::onMute);
    m_muteAction->setIcon(themeIcon("mute"));
    m_muteAction->setCheckable(true);
    m_muteAction->setShortcuts(altKeys(Qt::Key_M));
    m_muteAction->setToolTip(tr("Mute (Alt-M)"));

    m_presetMenu = newSubmenu(settingsMenu, tr("Window size"));
    QAction* presetSub = m_presetMenu->menuAction();
    presetSub->setIcon(m_presetIcon);
    presetSub->setToolTip(tr("Window size"));
    connect(presetSub, &QAction::triggered, this, &MainWindow::onPreset);
    addAction(presetSub);
    m_presetGroup = new QActionGroup(this);
    // One row per fixed scale. member points at the window's field that receives the action, so
    // the loop can fill seven separate fields.
    struct ScaleEntry {
        const char* text;
        Qt::Key key;
        void (MainWindow::*slot)();
        QAction** member;
    };
    // The row order is shared with m_scaleIcons and with the scales and scaleActions arrays in
    // updateActions: 1x to 5x at 0 to 4, then 1.5x at 5 and 2.5x at 6. All four have to change
    // together. QT_TR_NOOP marks the text for translation, and tr in the loop does the lookup.
    const ScaleEntry scaleEntries[7] = {
        {QT_TR_NOOP("Fixed: 1x"), Qt::Key_1, &MainWindow::on1x, &m_1xAction},
        {QT_TR_NOOP("Fixed: 2x"), Qt::Key_2, &MainWindow::on2x, &m_2xAction},
        {QT_TR_NOOP("Fixed: 3x"), Qt::Key_3, &MainWindow::on3x, &m_3xAction},
        {QT_TR_NOOP("Fixed: 4x"), Qt::Key_4, &MainWindow::on4x, &m_4xAction},
        {QT_TR_NOOP("Fixed: 5x"), Qt::Key_5, &MainWindow::on5x, &m_5xAction},
        {QT_TR_NOOP("Fixed: 1.5x"), Qt::Key_8, &MainWindow::on15x, &m_15xAction},
        {QT_TR_NOOP("Fixed: 2.5x"), Qt::Key_9, &MainWindow::on25x, &m_25xAction},
    };
    for (int k = 0; k < 7; ++k) {
        // Index 5 is the first fractional scale, so the line falls between 5x and 1.5x.
        if (k == 5)
            m_presetMenu->addSeparator();
        QAction* action = newAction(m_presetMenu, tr(scaleEntries[k].text), scaleEntries[k].slot);
        action->setShortcuts(altKeys(scaleEntries[k].key));
        action->setIcon(m_scaleIcons[k]);
        *scaleEntries[k].member = action;
    }
    m_presetMenu->addSeparator();
    m_fitAction = newAction(m_presetMenu, tr("Resizable"), &MainWindow::onFit);
    m_fitAction->setShortcuts(altKeys(Qt::Key_0));
    m_fitAction->setIcon(m_resizableIcon);
    // Whole scales, fractional scales and "Resizable" form one exclusive group, so at most one
    // size is marked at a time.
    for (QAction* action : {m_1xAction, m_2xAction, m_3xAction, m_4xAction, m_5xAction, m_15xAction, m_25xAction,
                            m_fitAction}) {
        action->setCheckable(true);
        m_presetGroup->addAction(action);
    }

    settingsMenu->addSeparator();
    // Has no slot and is disabled after being checked, so it informs the user and cannot be
    // switched.
    m_autoSaveAction = newAction(settingsMenu, tr("Auto save settings"), nullptr, false);
    m_autoSaveAction->setCheckable(true);
    m_autoSaveAction->setChecked(true);
    m_autoSaveAction->setEnabled(false);
    settingsMenu->addSeparator();
    settingsMenu->addSeparator();
    QMenu* resetMenu = newSubmenu(settingsMenu, tr("Reset settings"));
    newAction(resetMenu, tr("Current platform and common settings..."), &MainWindow::onResetPlatform, false);
    newAction(resetMenu, tr("All settings..."), &MainWindow::onResetAll, false);

    // View
    viewMenu->addSeparator();
    m_screenshotAction = newAction(viewMenu, tr("Take screenshot..."), &MainWindow::onScreenshot);
    m_screenshotAction->setIcon(QIcon(":/icons/screenshot.png"));
    m_screenshotAction->setShortcuts(altKeys(Qt::Key_H));
    m_screenshotAction->setToolTip(tr("Take screenshot (Alt-H)"));
    m_copyImageAction = newAction(viewMenu, tr("Copy screenshot"), &MainWindow::onCopyImage);
    m_copyImageAction->setShortcuts(altKeys(Qt::Key_Insert));
    m_copyImageAction->setToolTip(tr("Copy screenshot to clipboard (Alt-Ins)"));
    m_copyTextAction = newAction(viewMenu, tr("Copy text screen"), &MainWindow::onCopyText);
    // The Shift form belongs to the text screen; the plain Alt+Ins above copies the picture. In
    // the same way paste takes Shift+Alt+V because Alt+V is the visible area switch.
    m_copyTextAction->setShortcuts(altKeys(Qt::Key_Insert, true));
    m_pasteAction = newAction(viewMenu, tr("Paste text"), &MainWindow::onPaste);
    m_pasteAction->setShortcuts(altKeys(Qt::Key_V, true));
    viewMenu->addSeparator();
    m_fullscreenAction = newAction(viewMenu, tr("Fullscreen mode"), &MainWindow::onFullscreen);
    m_fullscreenAction->setCheckable(true);
    m_fullscreenAction->setShortcuts(altKeys(Qt::Key_Return));
    m_fullwindowAction = newAction(viewMenu, tr("Full-windowed mode"), &MainWindow::onFullwindow);
    m_fullwindowAction->setCheckable(true);
    m_fullwindowAction->setShortcuts(altKeys(Qt::Key_Backslash));

    // Help
    m_platformHelpAction = newAction(helpMenu, tr("Platform help..."), &MainWindow::onPlatformHelp, false);
    m_platformHelpAction->setShortcuts(altKeys(Qt::Key_F1));
    m_platformHelpAction->setToolTip(tr("Show help on current platform"));
    helpMenu->addSeparator();
    m_aboutAction = newAction(helpMenu, tr("About..."), &MainWindow::onAbout, false);
    m_aboutAction->setToolTip(tr("About"));

    // Toolbar
    m_toolBar->addAction(m_loadRunMenu->menuAction());
    m_toolBar->addAction(m_loadMenu->menuAction());
    m_toolBar->addSeparator();
    // Follows the order of m_media, not the order in which the submenus were created.
    for (const MediumActions& media : m_media)
        m_toolBar->addAction(media.menu->menuAction());
    m_toolBarEddSeparator = m_toolBar->addSeparator();
    m_toolBar->addAction(platformSub);
    m_toolBar->addAction(m_platformConfigAction);
    m_toolBar->addAction(m_resetAction);
    m_toolBar->addAction(m_pauseAction);
    m_toolBar->addWidget(m_forwardButton);
    m_toolBar->addWidget(m_fullThrottleButton);
    m_toolBar->addAction(m_debugAction);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_settingsAction);
    m_toolBar->addAction(m_screenshotAction);
    m_toolBar->addSeparator();
    m_toolBar->addWidget(m_layoutToolButton);
    m_toolBar->addAction(m_tapeHookAction);
    m_toolBar->addAction(colorSub);
    m_toolBar->addAction(m_cropAction);
    m_toolBar->addAction(m_aspectAction);
    m_toolBar->addAction(smoothingSub);
    m_toolBar->addAction(m_fontAction);
    m_toolBar->addAction(presetSub);
    m_toolBar->addAction(m_fastResetAction);
    m_toolBar->addAction(m_muteAction);
    // Has to come after the last addAction, since a button exists only once its action is on the
    // toolbar. Among the actions added above, those with a menu get the split button; plain
    // actions have none and are skipped.
    for (QAction* action : m_toolBar->actions())
        if (action->menu())
            setToolButtonPopup(m_toolBar, action);
}

// Builds the menu set of the debugger window. It assigns some of the same members as
// createActions, such as m_1xAction, m_fitAction and m_fullscreenAction, so running both on one
// window would leave these members pointing at the second set.
void MainWindow::createDebugActions()
{
    QMenuBar* bar = menuBar();
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The keys of Run and of the breakpoint follow the swap option as it is now; the menu
    // is built once.
    bool swapF5F9 = emuGetPropertyValue("emulation", "debugSwapF5F9") != "no";
    // Creates an action with a bare key, without the Alt and Meta pair used elsewhere. The
    // function pointer must be given, since newAction would leave a null one unconnected.
    auto singleKey = [this](QMenu* menu, const QString& text, void (MainWindow::*slot)(), Qt::Key key) {
        QAction* action = newAction(menu, text, slot);
        action->setShortcut(keySequence(Qt::NoModifier, key));
        return action;
    };

    QMenu* fileMenu = bar->addMenu(tr("File"));
    singleKey(fileMenu, tr("Save memory..."), &MainWindow::onDbgSaveMem, Qt::Key_F12);

    QMenu* debugMenu = bar->addMenu(tr("Debug"));
    // Every answer but "no" counts as swapped, an empty one included: Run is then F5 and the
    // breakpoint F9. With "no" they trade places, so the two keys cannot collide.
    singleKey(debugMenu, tr("Run"), &MainWindow::onDbgRun, swapF5F9 ? Qt::Key_F5 : Qt::Key_F9);
    singleKey(debugMenu, tr("Step"), &MainWindow::onDbgStep, Qt::Key_F7);
    singleKey(debugMenu, tr("Step over"), &MainWindow::onDbgOver, Qt::Key_F8);
    // U here, and Z and M below, are bare letters. While these actions are active a press of the
    // letter normally goes to the action and does not arrive as typed text.
    singleKey(debugMenu, tr("Skip"), &MainWindow::onDbgSkip, Qt::Key_U);
    singleKey(debugMenu, tr("Here"), &MainWindow::onDbgHere, Qt::Key_F4);
    singleKey(debugMenu, tr("Add breakpoint"), &MainWindow::onDbgBreakpoint, swapF5F9 ? Qt::Key_F9 : Qt::Key_F5);
    debugMenu->addSeparator();
    singleKey(debugMenu, tr("Toggle mnemonics"), &MainWindow::onDbgMnemo, Qt::Key_Z);
    singleKey(debugMenu, tr("Toggle mini view"), &MainWindow::onDbgMini, Qt::Key_M);

    // No shortcuts: the letters named reach the debugger window as ordinary keys.
    QMenu* sectionMenu = bar->addMenu(tr("Section"));
    // The keys in brackets are part of the text and bind nothing. Giving these entries real
    // shortcuts would take the letters away from the window's own key handling.
    newAction(sectionMenu, tr("Code (C, Esc)"), &MainWindow::onDbgCode, false);
    newAction(sectionMenu, tr("Data (D)"), &MainWindow::onDbgData, false);
    newAction(sectionMenu, tr("Registers (R)"), &MainWindow::onDbgRegs, false);
    newAction(sectionMenu, tr("Flags (F)"), &MainWindow::onDbgFlags, false);
    sectionMenu->addSeparator();
    newAction(sectionMenu, tr("Enter address (A)"), &MainWindow::onDbgAddr, false);
    newAction(sectionMenu, tr("Edit data (F2, Enter)"), &MainWindow::onDbgEdit, false);

    QMenu* windowMenu = bar->addMenu(tr("Window"));
    // These sizes are plain commands without a check mark, unlike their namesakes in
    // createActions. The icons come from positions 0 to 2 of the same array.
    m_1xAction = newAction(windowMenu, "1x", &MainWindow::on1x);
    m_1xAction->setShortcuts(altKeys(Qt::Key_1));
    m_1xAction->setIcon(m_scaleIcons[0]);
    m_2xAction = newAction(windowMenu, "2x", &MainWindow::on2x);
    m_2xAction->setShortcuts(altKeys(Qt::Key_2));
    m_2xAction->setIcon(m_scaleIcons[1]);
    m_3xAction = newAction(windowMenu, "3x", &MainWindow::on3x);
    m_3xAction->setShortcuts(altKeys(Qt::Key_3));
    m_3xAction->setIcon(m_scaleIcons[2]);
    m_fitAction = newAction(windowMenu, tr("Fit"), &MainWindow::onFit);
    m_fitAction->setShortcuts(altKeys(Qt::Key_0));
    m_fitAction->setIcon(m_resizableIcon);
    windowMenu->addSeparator();
    m_fullscreenAction = newAction(windowMenu, tr("Fullscreen mode"), &MainWindow::onFullscreen);
    m_fullscreenAction->setCheckable(true);
    m_fullscreenAction->setShortcuts(altKeys(Qt::Key_Return));
    m_fullwindowAction = newAction(windowMenu, tr("Hide menu and buttons"), &MainWindow::onFullwindow);
    m_fullwindowAction->setCheckable(true);
    m_fullwindowAction->setShortcuts(altKeys(Qt::Key_Backslash));
}

// Goes through the platforms twice: first to count the members of each group, then to create the
// entries, because whether a group needs a submenu depends on its size. Nothing is cleared
// beforehand, so a second call would append a second set. The recent entries are filled last, when
// m_platformNames is complete.
void MainWindow::fillPlatformListMenu()
{
    HostSettings settings;
    // Any value but "yes", a missing one included, offers all groups; the enabled list then has no
    // effect.
    bool selectedOnly = settings.value("system/selectedPlatformsOnly").toString() == "yes";
    QStringList enabled = settings.value("system/enabledPlatforms").toStringList();

    QMenu* recentMenu = newSubmenu(m_platformListMenu, tr("Recent"));
    m_platformListMenu->addSeparator();
    // Taken by reference so that the new action is stored in the array itself. The code below and
    // updateLastPlatforms use positions 0 to 4, so the array must hold at least five.
    for (QAction*& action : m_lastPlatformActions) {
        action = new QAction(m_platformListMenu);
        action->setVisible(false);
        recentMenu->addAction(action);
        // Uses the same slot as the ordinary platform entries, and like them each recent entry
        // carries the object name as its data.
        connect(action, &QAction::triggered, this, &MainWindow::onPlatformSelect);
    }

    std::vector<PlatformInfo>& platforms = emuGetPlatforms();
    // The group is the part before the first dot: "orion.2" gives "orion". Without a dot indexOf
    // returns -1, and left(-1) returns the whole string, so a plain "orion" lands in the same
    // group.
    auto groupOf = [](const QString& name) { return name.left(name.indexOf('.')); };
    auto offered = [&](const QString& group) { return !selectedOnly || enabled.contains(group); };
    QMap<QString, int> groupCounts;
    // Counts just the offered platforms, with the same test as the second pass.
    for (const PlatformInfo& info : platforms) {
        QString group = groupOf(fromUtf8(info.objName));
        if (offered(group))
            ++groupCounts[group];
    }
    QMap<QString, QMenu*> groupMenus;
    for (const PlatformInfo& info : platforms) {
        QString name = fromUtf8(info.objName);
        QString displayName = fromUtf8(info.platformName);
        // Recorded before the filter, so a recent platform from a group that is no longer offered
        // still gets its readable name.
        m_platformNames[name] = displayName;
        QString group = groupOf(name);
        if (!offered(group))
            continue;
        QMenu* menu = m_platformListMenu;
        // A platform alone in its group goes straight into the list. From two members on, the
        // submenu is created when the first one turns up, with the group name as a provisional
        // title.
        if (groupCounts[group] > 1) {
            if (!groupMenus.contains(group))
                groupMenus[group] = newSubmenu(m_platformListMenu, group);
            menu = groupMenus[group];
        }
        QAction* action = newAction(menu, displayName, &MainWindow::onPlatformSelect, false);
        action->setData(name);
        // The name without a dot is the base model of its group: it is shown in bold and gives the
        // submenu its title. If a group has no such member, the provisional title stays.
        if (menu != m_platformListMenu && !name.contains('.')) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
            int bracket = displayName.indexOf('(');
            // Drops a remark in brackets: "Model (64K)" becomes "Model" after trimming. Without a
            // bracket the whole display name is used.
            menu->setTitle((bracket < 0 ? displayName : displayName.left(bracket)).trimmed());
        }
    }

    // Variant names ("orion.2") are kept as they were stored; a name the catalogue no
    // longer has is not offered, since choosing it would only stop the running machine.
    settings.beginGroup("Last_platforms");
    // Counts filled entries separately from stored positions, so skipped names leave no gap. If
    // position 0 is valid, 1 is unknown and 2 is valid, they fill entries 0 and 1.
    int slot = 0;
    for (int k = 0; k < 5; ++k) {
        QString name = settings.value(QString::number(k)).toString();
        if (name.isEmpty() || !catalogueEntry(toUtf8(name)))
            continue;
        QAction* action = m_lastPlatformActions[slot++];
        action->setData(name);
        action->setText(m_platformNames.value(name, name));
        action->setVisible(true);
    }
    settings.endGroup();
}

// Searches by exact object name and returns null if there is none. The pointer leads into the
// vector that emuGetPlatforms refers to, so it holds only as long as that vector is not changed;
// the callers here use it at once and do not store it.
const PlatformInfo* MainWindow::catalogueEntry(const std::string& objName)
{
    for (const PlatformInfo& info : emuGetPlatforms())
        if (info.objName == objName)
            return &info;
    return nullptr;
}

// Moves the platform to the front of the five recent entries and stores the list. With A B C D E
// and C chosen, closing the gap gives A B D E and a blank, shifting gives A A B D E, and writing
// the front gives C A B D E. A new name finds no gap to close and pushes E out.
void MainWindow::updateLastPlatforms(const QString& objName)
{
    // A platform started from a file of the command line is no entry one could choose again.
    const PlatformInfo* info = catalogueEntry(toUtf8(objName));
    if (!info || emuGetPropertyValue(toUtf8(objName), "configFile") != info->configFileName)
        return;
    // Already in front, so neither the entries nor the stored settings need to be touched.
    // tuneMenu can therefore call this repeatedly at little cost.
    if (m_lastPlatformActions[0]->isVisible() && m_lastPlatformActions[0]->data().toString() == objName)
        return;
    auto copy = [](QAction* to, const QAction* from) {
        to->setData(from->data());
        to->setText(from->text());
        to->setVisible(from->isVisible());
    };
    for (int k = 0; k < 5; ++k) {
        if (m_lastPlatformActions[k]->data().toString() == objName) {
            // Runs upwards, pulling each later entry one place forward. The last place is then
            // blanked, because its content now stands one place earlier as well.
            for (int i = k; i < 4; ++i)
                copy(m_lastPlatformActions[i], m_lastPlatformActions[i + 1]);
            m_lastPlatformActions[4]->setData(QString());
            m_lastPlatformActions[4]->setText(QString());
            m_lastPlatformActions[4]->setVisible(false);
            break;
        }
    }
    // Has to run downwards. Going up would copy entry 0 into 1, then that same copy into 2, and
    // end with five copies of the first entry.
    for (int k = 3; k >= 0; --k)
        copy(m_lastPlatformActions[k + 1], m_lastPlatformActions[k]);
    m_lastPlatformActions[0]->setData(objName);
    m_lastPlatformActions[0]->setText(m_platformNames.value(objName));
    m_lastPlatformActions[0]->setVisible(true);

    HostSettings settings;
    settings.beginGroup("Last_platforms");
    // Writes all five positions, storing blanks as empty strings. That overwrites whatever was
    // there before, and fillPlatformListMenu skips the empty ones when reading.
    for (int k = 0; k < 5; ++k)
        settings.setValue(QString::number(k), m_lastPlatformActions[k]->data().toString());
    settings.endGroup();
}

// Offers each *.glsl file of the shaders folder by name, in sorted order, after an "Off" entry. If
// the folder is absent or empty, "Off" is the one entry left. Entries and m_shaderList are
// appended without clearing, so a second call would duplicate them.
void MainWindow::fillShaderListMenu()
{
    QDir dir(fromUtf8(palMakeFullFileName("shaders")));
    const QStringList files = dir.entryList(QStringList() << "*.glsl", QDir::NoFilter, QDir::Name);
    auto* group = new QActionGroup(m_shaderMenu);
    QAction* off = newAction(m_shaderMenu, tr("Off"), &MainWindow::onShaderSelect, false);
    // "none" is the word updateActions expects in the "shader" property when no shader is chosen,
    // which is how this entry gets its mark.
    off->setData(QString("none"));
    off->setCheckable(true);
    group->addAction(off);
    m_shaderMenu->addSeparator();
    for (const QString& file : files) {
        // Cuts at the last dot, so "crt.v2.glsl" becomes "crt.v2" and not "crt". The name without
        // its suffix is compared with the "shader" property in updateActions.
        QString name = file.left(file.lastIndexOf('.'));
        QAction* action = newAction(m_shaderMenu, name, &MainWindow::onShaderSelect, false);
        action->setData(name);
        action->setCheckable(true);
        group->addAction(action);
        m_shaderList.append(name);
    }
}

// Fits the menus to the platform named in m_platformObjectName, which has to be set before the
// call. Decides which entries exist for this machine; their marks and current values are left to
// updateActions.
void MainWindow::tuneMenu()
{
    if (m_speedLabel)
        m_speedLabel->hide();

    auto show = [](QAction* action, bool on) {
        action->setVisible(on);
        action->setEnabled(on);
    };
    // Gives one of the colour entries its text and mode, then shows it. The mode stored as data is
    // what updateActions later looks for in the "colorMode" property.
    auto setColor = [&](int k, const QString& text, const std::string& mode) {
        m_colorModeActions[k]->setText(text);
        m_colorModeActions[k]->setData(fromUtf8(mode));
        show(m_colorModeActions[k], true);
    };
    // The third colour entry is offered only where the machine names it; without a colour
    // menu the other entries keep their state.
    PlatformMenus menus = platformMenus(emuGetPropertyValue(m_platformObjectName, "menus"),
                                        emuGetPropertyValue(m_platformObjectName, "colorModes"));
    show(m_colorModeActions[4], false);
    if (menus.colorMenu) {
        show(m_colorModeActions[0], menus.original);
        show(m_colorModeActions[1], menus.mono);
        show(m_colorModeActions[5], menus.grayscale);
        // Colours go to entries 2 to 4. For a machine naming two colours, k = 0 and 1 fill entries
        // 2 and 3, and k = 2 hides entry 4.
        for (int k = 0; k < 3; ++k) {
            if (k < int(menus.colors.size()))
                setColor(2 + k, tr(menus.colors[k].text.c_str()), menus.colors[k].mode);
            else
                show(m_colorModeActions[2 + k], false);
        }
    }
    m_colorMenu->menuAction()->setVisible(menus.colorMenu);
    if (m_colorModeLabel)
        m_colorModeLabel->setVisible(menus.colorMenu);

    m_copyTextAction->setVisible(menus.copyText);
    m_printerCaptureAction->setVisible(menus.printerCapture);
    m_loadMenu->menuAction()->setVisible(menus.load);
    m_loadRunMenu->menuAction()->setVisible(menus.loadRun);
    // Visibility says whether the machine has a key tapper that can paste. Whether the entry can
    // be used at the moment depends on the keyboard layout and is set in updateActions.
    m_pasteAction->setVisible(!emuGetPropertyValue(m_platformObjectName + ".kbdTapper", "pasting").empty());

    // The dialog restarts the platform from its catalogue file: one built from another file
    // would come back as a different machine, or not at all.
    const PlatformInfo* info = catalogueEntry(m_platformObjectName);
    // Three conditions must hold: the platform has something to configure, the catalogue knows it,
    // and it was built from the catalogue's file. The test of info comes before its use, so an
    // unknown platform hides the entry and nothing is dereferenced.
    m_platformConfigAction->setVisible(
        PlatformConfigDialog::hasConfig(fromUtf8(m_platformObjectName)) && info &&
        emuGetPropertyValue(m_platformObjectName, "configFile") == info->configFileName);

    updateLastFiles();
    updateLastPlatforms(fromUtf8(m_platformObjectName));
}

void MainWindow::updateLastFiles()
{
    // Each medium names its list through a pointer to member, so several media can show the same
    // list while each keeps its own set of menu entries.
    for (int medium = 0; medium < MediumCount; ++medium)
        (this->*mediumSlot(medium).recent).tuneActions(m_media[medium].recent);
    // Load and Load & Run share one list of files, so a file opened through either shows up in
    // both submenus.
    m_loaderLastFiles.tuneActions(m_loadLastFilesActions);
    m_loaderLastFiles.tuneActions(m_loadRunLastFilesActions);
}

// Can be called any number of times: the text after the first line feed is removed before the new
// one is added. "Disk A" becomes "Disk A", line feed, "Mounted: game.dsk"; the next call replaces
// that second line, and an empty file name leaves just "Disk A".
void MainWindow::updateMountToolTip(QAction* action, const QString& fileName)
{
    QString toolTip = action->toolTip();
    int lineFeed = toolTip.indexOf('\n');
    if (lineFeed >= 0)
        toolTip = toolTip.left(lineFeed);
    if (!fileName.isEmpty())
        toolTip += "\n" + tr("Mounted:") + " " + fileName;
    action->setToolTip(toolTip);
}

void MainWindow::updateConfig()
{
    // The other window types do not carry the full set of actions that updateActions works on.
    if (m_windowType != int(PalWindowType::Emulator))
        return;
    updateActions();
    if (m_settingsDialog)
        m_settingsDialog->updateConfig();
}

// Recent-file lists and other views of the settings read them afresh from here on.
void MainWindow::onSettingsReset()
{
    QString group = fromUtf8(m_platformGroup);
    // Each list gets its platform name again before updateLastFiles runs; in the other order the
    // menus would be filled from the lists as they were before the reset.
    for (LastFileList* list : {&m_loaderLastFiles, &m_fddLastFiles, &m_hddLastFiles, &m_eddLastFiles})
        list->setPlatformName(group);
    updateLastFiles();
    updateActions();
}

// Copies the state of the running platform into the menus and toolbar. It reads properties and
// sets marks, and since setChecked does not emit triggered, no refresh leads back into a command
// slot. It may therefore be called after a change from whatever source.
void MainWindow::updateActions()
{
    std::string platform = m_palWindow ? m_palWindow->getPlatformObjectName() : std::string();
    // Every object answers "name": an empty answer means no platform runs behind this window.
    if (!m_frontEndBuilt || m_windowType == 0 || platform.empty() || !m_fpsLabel ||
        emuGetPropertyValue(platform, "name").empty())
        return;
    // Addresses an object of this platform, as in "platform.window". An empty answer is taken
    // below to mean that the machine lacks the object or the property.
    auto value = [&](const char* object, const char* property) {
        return emuGetPropertyValue(platform + "." + object, property);
    };

    // Disk drives and the hard disk: present where the drive has a label; RAM disks: where
    // the disk has a name.
    bool anyDisk = false;
    bool anyRamDisk = false;
    for (int medium = 0; medium < MediumCount; ++medium) {
        const MediumSlot& slot = mediumSlot(medium);
        MediumActions& media = m_media[medium];
        bool ramDisk = medium == RamDisk || medium == RamDisk2;
        bool present = !value(slot.object, ramDisk ? "name" : "label").empty();
        // Submenu and toolbar button share this action, so both appear or vanish together.
        media.menu->menuAction()->setVisible(present);
        media.open->setVisible(present);
        if (ramDisk)
            anyRamDisk = anyRamDisk || present;
        else if (medium == Hdd)
            m_hddSeparator->setVisible(present);
        else
            anyDisk = anyDisk || present;
        if (present) {
            // A non-empty file name is the sole sign of a mounted medium; the icon, the tool tip
            // and the enabled entries below all follow from it.
            QString file = fromUtf8(value(slot.object, "fileName"));
            bool mounted = !file.isEmpty();
            updateMountToolTip(media.menu->menuAction(), file);
            media.unmount->setEnabled(mounted);
            if (ramDisk) {
                media.save->setEnabled(mounted);
                // For RAM disks the switches concern loading and saving the assigned file, so they
                // are of no use without one. On the drives they stay enabled, because mounting on
                // startup can be set in advance.
                media.switches[0]->setEnabled(mounted);
                media.switches[1]->setEnabled(mounted);
            } else {
                media.unmount->setText(mounted ? tr("Unmount ") + " " + baseName(file) : tr("Unmount"));
            }
            LastFileList& recent = this->*slot.recent;
            // Fills an empty recent list with the file already mounted, so that a medium mounted
            // by the configuration can be found again later. A list with entries is left as it is.
            if (slot.seedsRecent && mounted && recent.isEmpty()) {
                recent.addToLastFiles(file);
                recent.tuneActions(media.recent);
            }
            if (ramDisk)
                media.save->setText(mounted ? tr("Save ") + " " + baseName(file) : tr("Save"));
            media.menu->menuAction()->setIcon(mounted ? media.onIcon : media.offIcon);
        }
        // Read even for an absent medium: the empty answer is not "yes", so the mark is cleared
        // and does not linger from the previous platform.
        media.switches[0]->setChecked(value(slot.object, slot.switches[0]) == "yes");
        media.switches[1]->setChecked(value(slot.object, slot.switches[1]) == "yes");
    }

    // Window size.
    std::string style = value("window", "windowStyle");
    std::string scale = value("window", "frameScale");
    // Same order as scaleActions and m_scaleIcons, as the loop below uses one index for all three.
    static const char* const scales[7] = {"1x", "2x", "3x", "4x", "5x", "1.5x", "2.5x"};
    QAction* scaleActions[7] = {m_1xAction, m_2xAction, m_3xAction, m_4xAction, m_5xAction, m_15xAction, m_25xAction};
    // Stays null if style and scale match no entry, for instance an autosize window with a scale
    // outside the table. The menu then shows no mark and the general icon.
    QAction* checked = nullptr;
    QIcon presetIcon = m_presetIcon;
    if (style == "resizable" && scale == "fit") {
        checked = m_fitAction;
        presetIcon = m_resizableIcon;
    } else if (style == "autosize") {
        for (int k = 0; k < 7; ++k)
            if (scale == scales[k]) {
                checked = scaleActions[k];
                presetIcon = m_scaleIcons[k];
            }
    }
    if (checked) {
        // The group is exclusive, so this also clears the size marked before.
        checked->setChecked(true);
    } else if (QAction* current = m_presetGroup->checkedAction()) {
        // An exclusive group keeps one entry checked: lift the exclusion to clear it.
        m_presetGroup->setExclusive(false);
        current->setChecked(false);
        m_presetGroup->setExclusive(true);
    }
    m_presetMenu->menuAction()->setIcon(presetIcon);

    // Media separators.
    m_diskSeparator->setVisible(anyDisk);
    m_toolBarEddSeparator->setVisible(anyDisk);
    m_exitSeparator->setVisible(anyRamDisk);

    // Renderer and window switches.
    auto setSwitchAction = [](QAction* action, const std::string& state) {
        action->setVisible(!state.empty());
        action->setChecked(state == "yes");
    };
    setSwitchAction(m_fontAction, value("crtRenderer", "altRenderer"));
    setSwitchAction(m_cropAction, value("crtRenderer", "visibleArea"));
    setSwitchAction(m_aspectAction, value("window", "aspectCorrection"));
    // Kept in a variable because a third value matters further down: "custom" leaves the entry
    // visible and unchecked, and it is then disabled.
    std::string wideScreen = value("window", "wideScreen");
    setSwitchAction(m_wideScreenAction, wideScreen);

    // Smoothing and shader.
    m_smoothingMenu->menuAction()->setVisible(true);
    std::string smoothing = value("window", "smoothing");
    struct SmoothingEntry {
        const char* word;
        QAction* action;
        const QIcon* icon;
    };
    const SmoothingEntry smoothings[3] = {{"nearest", m_smoothingNearestAction, &m_smNearestIcon},
                                          {"bilinear", m_smoothingBilinearAction, &m_smBilinearIcon},
                                          {"sharp", m_smoothingSharpAction, &m_smSharpIcon}};
    // A word that matches none of these, and is not "custom", leaves the mark and icon from the
    // last refresh in place.
    for (const SmoothingEntry& entry : smoothings)
        if (smoothing == entry.word) {
            entry.action->setChecked(true);
            m_smoothingMenu->menuAction()->setIcon(*entry.icon);
            m_desaturateAction->setEnabled(true);
        }
    if (smoothing == "custom") {
        m_smoothingCustomAction->setChecked(true);
        m_smoothingMenu->menuAction()->setIcon(m_shaderIcon);
        // Desaturate applies to the three built-in modes above and is enabled again as soon as one
        // of them is current.
        m_desaturateAction->setEnabled(false);
    }
    QString shader = fromUtf8(value("window", "shader"));
    // "Off" carries "none" as its data, so the same comparison marks either a shader or "Off". The
    // separator has no data and is skipped.
    for (QAction* action : m_shaderMenu->actions())
        if (!action->isSeparator())
            action->setChecked(action->data().toString() == shader);
    bool noShader = shader == "none";
    // Names the chosen shader in the smoothing menu, as in "Shader: crt". With "none" there is
    // nothing to switch to, so the entry is disabled.
    m_smoothingCustomAction->setText(noShader ? tr("Shader") : tr("Shader") + ": " + shader);
    m_smoothingCustomAction->setEnabled(!noShader);
    m_desaturateAction->setChecked(value("window", "desaturate") == "yes");

    // Tape and reset switches.
    setSwitchAction(m_tapeHookAction, value("tapeGrp", "enabled"));
    setSwitchAction(m_muteTapeAction, value("tapeSoundSource", "muted"));
    setSwitchAction(m_saveWavAction, value("tapeOutFile", "recording"));
    setSwitchAction(m_fastResetAction, emuGetPropertyValue(platform, "fastReset"));

    // Keyboard layout; a layout that names the ones it takes offers only those.
    std::string layout = value("kbdLayout", "layout");
    QString layouts = fromUtf8(value("kbdLayout", "layouts"));
    // An empty list means no restriction. Splitting at spaces compares whole words, so "qwerty
    // smart" hides this entry and "qwerty jcuken" keeps it.
    m_jcukenAction->setVisible(layouts.isEmpty() || layouts.split(' ').contains("jcuken"));
    if (layout == "jcuken") {
        m_jcukenAction->setChecked(true);
        m_kbdLayoutLabel->setText(tr("JCUKEN"));
    } else if (layout == "smart") {
        m_smartAction->setChecked(true);
        m_kbdLayoutLabel->setText(tr("\"Smart\""));
    } else {
        // Any answer other than "jcuken" or "smart", an empty one included, is shown as QWERTY.
        m_qwertyAction->setChecked(true);
        m_kbdLayoutLabel->setText("QWERTY");
    }

    // Only the smart layout types text: the others map keys, not characters.
    m_pasteAction->setEnabled(layout == "smart");

    // Colour mode.
    QString colorMode = fromUtf8(value("crtRenderer", "colorMode"));
    if (!colorMode.isEmpty())
        for (QAction* action : m_colorModeActions)
            if (action->data().toString() == colorMode) {
                action->setChecked(true);
                // The menu text doubles the ampersand for Qt, but the label should show one:
                // "Black && white" becomes "Black & white". The replacement works on a copy, so
                // the entry itself keeps its text.
                m_colorModeLabel->setText(action->text().replace("&&", "&"));
                break;
            }

    m_wideScreenAction->setEnabled(wideScreen != "custom");
    // The printer writer is asked for without the platform prefix, unlike the objects above, so
    // this mark does not depend on which platform runs. A file name means a capture is in
    // progress.
    m_printerCaptureAction->setChecked(!emuGetPropertyValue("prnWriter", "fileName").empty());

    // Pause and full screen follow the core, whoever changed them.
    m_pauseAction->setChecked(emuGetEmulationSpeedFactor() == 0.0);
    m_fullscreenAction->setChecked(m_fullScreen);
}
