// The top-level window in which every core window is shown: one shared by all emulator
// windows, one more for each debugger window. It hosts the OpenGL display, carries the
// menus, toolbar and status bar, keeps its geometry in the user settings, sizes itself so
// that the display gets exactly the client size the core asks for, and turns host keys
// into the core's key codes.

#ifndef OVRIX_MAINWINDOW_H
#define OVRIX_MAINWINDOW_H

#include <cstdint>
#include <string>

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include "core/EmuKeys.h"
#include "core/PlatformInfo.h"
#include "core/SysReq.h"
#include "gui/LastFileList.h"
#include "host/PalWindow.h"

class PaintWidget;
class SettingsDialog;
class QAction;
class QActionGroup;
class QKeyEvent;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;

// A tool button that never draws its menu arrow (the keyboard-layout button).
class QToolButtonWA : public QToolButton
{
    Q_OBJECT

public:
    explicit QToolButtonWA(QWidget* parent = nullptr) : QToolButton(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void setPalWindow(PalWindow* window);
    PalWindow* getPalWindow() const { return m_palWindow; }
    bool wasEverAttached() const { return m_everAttached; }
    // The largest display that keeps the whole window, frame and bars included, inside the
    // available area of its screen.
    QSize maxClientSize() const;
    // The display size stored in the settings, when it fits the screen; else an empty size.
    QSize storedClientSize() const;
    int getWindowType() const { return m_windowType; }
    PaintWidget* getPaintWidget() const { return m_paintWidget; }

    void showWindow();
    void hideWindow();
    void checkIfWindowIsVisible();
    void setClientSize(int width, int height);
    void adjustClientSize();
    void setFullScreen(bool on);
    void setSmoothingAndShader(SmoothingType smoothing, const std::string& shaderName);
    void incFrameCount();
    void mouseClick(int x, int y, PalMouseKey key);
    void mouseDrag(int x, int y);
    void savePosition();
    // Brings the menus' check marks in line with the running core.
    void updateConfig();
    // Menus, toolbar and two status fields read again from the running platform.
    void updateActions();
    // The recent-file entries of every media menu, from their lists.
    void updateLastFiles();
    // The second line of a media button's tooltip: the file mounted, if any.
    static void updateMountToolTip(QAction* action, const QString& fileName);
    void updateLastPlatforms(const QString& objName);

    // The key code of a host key: from the key and the keypad flag alone.
    static PalKeyCode translateKey(int qtKey, bool keypad);
    static PalKeyCode translateKey(QKeyEvent* event);
    // The request a key sends in place of reaching the machine (End: fast forward), else None.
    static SysReq keyRequest(int qtKey, Qt::KeyboardModifiers modifiers, bool pressed);

    bool isDetached() const { return m_detached; }
    bool isFullScreenMode() const { return m_fullScreen; }
    int getClientWidth() const { return m_clientWidth; }
    int getClientHeight() const { return m_clientHeight; }
    bool isDarkTheme() const { return m_darkTheme; }
    QToolBar* getToolBar() const { return m_toolBar; }
    SettingsDialog* getSettingsDialog() const { return m_settingsDialog; }
    QAction* getFullwindowAction() const { return m_fullwindowAction; }

    // The platform's object name ("orion.2") and group ("orion"); empty while detached.
    std::string m_platformObjectName;
    std::string m_platformGroup;
    QStringList m_shaderList;

    // The media the window offers, each with its own submenu and toolbar button.
    enum Medium { DiskA, DiskB, DiskC, DiskD, Hdd, RamDisk, RamDisk2, MediumCount };

    // A medium's commands. Open and save as bring up the core's file dialog; a switch is
    // the medium's first or second check entry (read only and auto mount, or auto load
    // and auto save); a recent file is mounted (or assigned) by its name.
    void onMediumOpen(int medium);
    void onMediumSaveAs(int medium);
    void onMediumSave(int medium);
    void onMediumUnmount(int medium);
    void onMediumSwitch(int medium, int which);
    void onMediumRecent(int medium, const std::string& file);

public slots:
    void onQuit();
    void saveConfig();

    // Commands sent to the core as system requests.
    void onReset();
    void onPause();
    void onSpeedUp();
    void onSpeedDown();
    void onSpeedUpFine();
    void onSpeedDownFine();
    void onSpeedNormal();
    void onMute();
    void onForwardOn();
    void onForwardOff();
    void onFullThrottleOn();
    void onDebug();
    void onQwerty();
    void onJcuken();
    void onSmart();
    void onColorMode();
    void on1x();
    void on2x();
    void on3x();
    void on4x();
    void on5x();
    void on15x();
    void on25x();
    void onFit();
    void onFullscreen();
    void onExit();
    void onLoadWav();
    void onSaveWav();
    void onCrop();
    void onAspect();
    void onWideScreen();
    void onFont();
    void onSmoothing();
    void onPlatform();
    void onPlatformConfig();
    void onFastReset();
    void onScreenshot();
    void onCopyText();
    void onPaste();

    void onTapeHook();
    void onMuteTape();
    void onFullwindow();
    void onSettings();
    void onAbout();
    void onCopyImage();

    // Media, loading and printer.
    void onLoad();
    void onLoadRun();
    void onLoadLastFiles();
    void onLoadRunLastFiles();
    void onPrinterCapture();

    // Display options.
    void onColorSelect();
    void onPreset();
    void onSmoothingSelect();
    void onShaderSelect();
    void onDesaturate();

    void onPlatformSelect();
    void onPlatformHelp();
    void onResetPlatform();
    void onResetAll();

    void onFpsTimer();

    // Debugger commands, sent to the debugger window of the attached window.
    void onDbgHere();
    void onDbgRun();
    void onDbgStep();
    void onDbgOver();
    void onDbgBreakpoint();
    void onDbgSkip();
    void onDbgSaveMem();
    void onDbgMnemo();
    void onDbgMini();
    void onDbgCode();
    void onDbgData();
    void onDbgRegs();
    void onDbgFlags();
    void onDbgAddr();
    void onDbgEdit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Tab belongs to the emulated machine, not to focus navigation.
    bool focusNextPrevChild(bool next) override;

private:
    void createActions();
    void createDebugActions();
    void fillPlatformListMenu();
    void fillShaderListMenu();
    void tuneMenu();
    void createStatusLabels();
    void showHelpOnStart();
    void placeOnPrimaryScreen();
    // The available area of the screen the window is on (the primary one before it is shown).
    QRect availableArea() const;
    // Moves the window so that it lies inside the available area of its screen.
    void keepOnScreen();
    void loadRecentFile(const char* property);
    void pickRecentMedium(const char* object, LastFileList& list, const std::string& file);
    void chooseFile(int request, const char* object, LastFileList& list);
    void loadFile(int request);
    // The catalogue entry a recent or chosen platform name stands for, or null.
    static const PlatformInfo* catalogueEntry(const std::string& objName);
    void onSettingsReset();

    QAction* newAction(QMenu* menu, const QString& text, void (MainWindow::*slot)(), bool addToWindow = true);
    QMenu* newSubmenu(QMenu* parent, const QString& text);
    void sendRequest(int request);
    void sendDebugCommand(int command);
    std::string objectName(const char* object) const;
    void setProperty(const char* object, const char* property, const std::string& value);
    void setSwitch(const char* object, const char* property, QAction* action);
    void applyAndStore();
    std::string senderText() const;
    std::string senderData() const;
    void fixWidgetSize(QWidget* widget, int width, int height);
    void releaseWidgetSize(QWidget* widget);
    QIcon themeIcon(const char* name) const;
    void createRecentFileActions(QMenu* menu, QList<QAction*>& list, void (MainWindow::*slot)());
    QMenu* createMediumMenu(QMenu* fileMenu, int medium);
    void createMediumSwitches(QMenu* menu, int medium, const QString& first, const QString& second);
    void finishMediumMenu(QMenu* menu, int medium);
    void createDiskMenu(QMenu* fileMenu, int medium);
    void createRamDiskMenu(QMenu* fileMenu, int medium);
    void createMediumRecentActions(QMenu* menu, int medium);

    PaintWidget* m_paintWidget = nullptr;
    PalWindow* m_palWindow = nullptr;
    int m_windowType = 0;
    bool m_everAttached = false;

    QTimer m_fpsTimer;
    int m_frameCount = 0;
    int m_fpsTick = 0;
    int64_t m_firstFrameTime = 0;
    int64_t m_lastFrameTime = 0;

    bool m_fullScreen = false;
    int m_clientWidth = 1;
    int m_clientHeight = 1;
    bool m_detached = true;
    bool m_firstShow = true;
    QRect m_hiddenGeometry;
    QRect m_normalGeometry;
    bool m_darkTheme = false;
    bool m_frontEndBuilt = false;
    SettingsDialog* m_settingsDialog = nullptr;

    QMap<QString, QString> m_platformNames;
    QAction* m_lastPlatformActions[5] = {};

public:
    // Status fields, left to right.
    QLabel* m_fpsLabel = nullptr;
    QLabel* m_speedLabel = nullptr;
    QLabel* m_kbdLayoutLabel = nullptr;
    QLabel* m_colorModeLabel = nullptr;
    QLabel* m_tapeLabel = nullptr;
    QLabel* m_wavLabel = nullptr;
    QLabel* m_printerLabel = nullptr;
    QLabel* m_pasteLabel = nullptr;
    QLabel* m_crtModeLabel = nullptr;
    QLabel* m_imageSizeLabel = nullptr;
    QLabel* m_dmaLabel = nullptr;

    LastFileList m_loaderLastFiles{"loader"};
    LastFileList m_fddLastFiles{"fdd"};
    LastFileList m_hddLastFiles{"hdd"};
    LastFileList m_eddLastFiles{"edd"};

private:

    // A medium's submenu, its entries and its button's pictures, in use and empty.
    struct MediumActions {
        QMenu* menu = nullptr;
        QAction* open = nullptr;
        QAction* saveAs = nullptr;
        QAction* save = nullptr;
        QAction* unmount = nullptr;
        QAction* switches[2] = {};
        QList<QAction*> recent;
        QIcon onIcon;
        QIcon offIcon;
    };
    MediumActions m_media[MediumCount];
    QIcon m_smNearestIcon;
    QIcon m_smBilinearIcon;
    QIcon m_smSharpIcon;
    QIcon m_presetIcon;
    QIcon m_scaleIcons[7]; // 1x 2x 3x 4x 5x 1.5x 2.5x
    QIcon m_resizableIcon;
    QIcon m_shaderIcon;

    QToolBar* m_toolBar = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QToolButtonWA* m_layoutToolButton = nullptr;
    QToolButton* m_forwardButton = nullptr;
    QToolButton* m_fullThrottleButton = nullptr;

    QMenu* m_loadRunMenu = nullptr;
    QMenu* m_loadMenu = nullptr;
    QMenu* m_platformListMenu = nullptr;
    QMenu* m_layoutMenu = nullptr;
    QMenu* m_colorMenu = nullptr;
    QMenu* m_smoothingMenu = nullptr;
    QMenu* m_shaderMenu = nullptr;
    QMenu* m_presetMenu = nullptr;

    QAction* m_loadWavAction = nullptr;
    QAction* m_saveWavAction = nullptr;
    QAction* m_diskSeparator = nullptr;
    QAction* m_hddSeparator = nullptr;
    QAction* m_exitSeparator = nullptr;
    QAction* m_toolBarEddSeparator = nullptr;
    QAction* m_exitAction = nullptr;

    QAction* m_platformConfigAction = nullptr;
    QAction* m_resetAction = nullptr;
    QAction* m_pauseAction = nullptr;
    QAction* m_speedUpAction = nullptr;
    QAction* m_speedDownAction = nullptr;
    QAction* m_speedUpFineAction = nullptr;
    QAction* m_speedDownFineAction = nullptr;
    QAction* m_speedNormalAction = nullptr;
    QAction* m_debugAction = nullptr;

    QAction* m_settingsAction = nullptr;
    QAction* m_qwertyAction = nullptr;
    QAction* m_jcukenAction = nullptr;
    QAction* m_smartAction = nullptr;
    QAction* m_printerCaptureAction = nullptr;
    QAction* m_tapeHookAction = nullptr;
    QAction* m_muteTapeAction = nullptr;
    QAction* m_colorModeActions[6] = {};
    QAction* m_cropAction = nullptr;
    QAction* m_aspectAction = nullptr;
    QAction* m_wideScreenAction = nullptr;
    QAction* m_smoothingNearestAction = nullptr;
    QAction* m_smoothingSharpAction = nullptr;
    QAction* m_smoothingBilinearAction = nullptr;
    QAction* m_smoothingCustomAction = nullptr;
    QAction* m_desaturateAction = nullptr;
    QAction* m_fontAction = nullptr;
    QAction* m_fastResetAction = nullptr;
    QAction* m_muteAction = nullptr;
    QAction* m_1xAction = nullptr;
    QAction* m_2xAction = nullptr;
    QAction* m_3xAction = nullptr;
    QAction* m_4xAction = nullptr;
    QAction* m_5xAction = nullptr;
    QAction* m_15xAction = nullptr;
    QAction* m_25xAction = nullptr;
    QAction* m_fitAction = nullptr;
    QAction* m_autoSaveAction = nullptr;

    QAction* m_screenshotAction = nullptr;
    QAction* m_copyImageAction = nullptr;
    QAction* m_copyTextAction = nullptr;
    QAction* m_pasteAction = nullptr;
    QAction* m_fullscreenAction = nullptr;
    QAction* m_fullwindowAction = nullptr;
    QAction* m_platformHelpAction = nullptr;
    QAction* m_aboutAction = nullptr;

    QActionGroup* m_layoutGroup = nullptr;
    QActionGroup* m_colorGroup = nullptr;
    QActionGroup* m_smoothingGroup = nullptr;
    QActionGroup* m_presetGroup = nullptr;

    // Seven recent-file entries per submenu: Load && Run and Load here, the media's in m_media.
    QList<QAction*> m_loadRunLastFilesActions;
    QList<QAction*> m_loadLastFilesActions;
};

#endif // OVRIX_MAINWINDOW_H
