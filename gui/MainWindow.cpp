// The main window's frame: sizing, full screen, saved position, status fields, key
// translation and drops. Its menus are in MainWindowActions.cpp, its command slots in
// MainWindowCommands.cpp and its media slots in MainWindowMedia.cpp; the menus follow the
// core and never lead it: every command goes to the core and the check marks are read back.

#include "gui/MainWindow.h"
#include "gui/MainWindowParts.h"

#include "core/EmuCalls.h"
#include "core/SysReq.h"
#include "gui/HelpDialog.h"
#include "gui/SettingsDialog.h"
#include "host/Pal.h"
#include "host/qt/HostSettings.h"
#include "host/qt/PaintWidget.h"
#include "host/qt/QtUtf8.h"
#include "host/qt/RenderHelper.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QUrl>

namespace {

// The smallest picture a window may be given. setClientSize raises smaller sizes to it, so 100 x
// 50 becomes 120 x 75, and storedClientSize rejects them; 0 is let through because 0 x 0 stands
// for a freely resizable window.
const int minClientWidth = 120;
const int minClientHeight = 75;

} // namespace

// ---- QToolButtonWA ----

void QToolButtonWA::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
#if OVRIX_QT_MAJOR >= 6
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
#endif
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Only this copy of the button's state loses the flag: the style draws no menu arrow, while
    // the button keeps its menu.
    option.features &= ~QStyleOptionToolButton::HasMenu;
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
}

// ---- Frame ----

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    for (int medium = 0; medium < MediumCount; ++medium) {
        m_media[medium].onIcon = QIcon(mediumSlot(medium).onIcon);
        m_media[medium].offIcon = QIcon(mediumSlot(medium).offIcon);
    }

    if (g_renderHelper)
        g_renderHelper->addWindow(this);

    setAcceptDrops(true);
    m_paintWidget = new PaintWidget(this);
    setCentralWidget(m_paintWidget);
    m_paintWidget->setFocusPolicy(Qt::StrongFocus);
    // The display finds a shader broken while it paints: the message waits for the event loop.
    // The window then draws as with "Off" chosen, and its menus say so; the stored choice is
    // kept, for a display that can draw it.
    m_paintWidget->setShaderFailureHandler([this](const QString& message) {
        // The window is the timer's context object, so a message still waiting when the window is
        // destroyed is dropped instead of running with a dead pointer.
        QTimer::singleShot(0, this, [this, message] {
            palMsgBox(toUtf8(message + "\n\nThe picture is drawn without the shader."), true);
            // Read now and not when the shader failed, so a user who has chosen another smoothing
            // meanwhile keeps it.
            if (emuGetPropertyValue(objectName("window"), "smoothing") == "custom") {
                setProperty("window", "smoothing", "sharp");
                setProperty("window", "shader", "none");
                updateConfig();
            }
        });
    });

    m_fpsTimer.setInterval(250);
    connect(&m_fpsTimer, &QTimer::timeout, this, &MainWindow::onFpsTimer);
    m_fpsTimer.start();
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MainWindow::onQuit);

    QColor background = palette().color(QPalette::Window);
    // A weighted brightness from 0 to 255, the weights adding up to 32. A background of 56, 56, 56
    // gives 56 and the dark theme, one of 240, 240, 240 gives 240 and the light one. themeIcon
    // reads m_darkTheme, so this has to come before the icons below are loaded.
    int grey = (11 * background.red() + 16 * background.green() + 5 * background.blue()) / 32;
    m_darkTheme = grey <= 127;
    m_smNearestIcon = themeIcon("sm_nearest");
    m_smBilinearIcon = themeIcon("sm_bilinear");
    m_smSharpIcon = themeIcon("sm_sharp");
    m_presetIcon = themeIcon("preset");
    const char* const scaleNames[7] = {"1x", "2x", "3x", "4x", "5x", "15x", "25x"};
    for (int k = 0; k < 7; ++k)
        m_scaleIcons[k] = themeIcon(scaleNames[k]);
    m_resizableIcon = themeIcon("resizable");
    m_shaderIcon = themeIcon("shader");
}

MainWindow::~MainWindow()
{
    if (g_renderHelper)
        g_renderHelper->removeWindow(this);
    delete m_settingsDialog;
    m_settingsDialog = nullptr;
}

QIcon MainWindow::themeIcon(const char* name) const
{
    return QIcon(QString(":/icons/") + name + (m_darkTheme ? "-dark.png" : ".png"));
}

// Attaches a window of the core, or detaches with null. An emulator window brings the menus,
// settings and size up to date, a debugger window gets its own actions, and null saves the
// position and marks the window detached. On null m_windowType still holds the type of the window
// that is leaving, and the last branch depends on that.
void MainWindow::setPalWindow(PalWindow* window)
{
    if (window)
        m_windowType = int(window->getWindowType());

    // The menus are built for the first emulator window only; a later machine reuses them through
    // tuneMenu. Without the flag the actions would be created again at each attachment.
    if (!m_frontEndBuilt && window && m_windowType == int(PalWindowType::Emulator)) {
        m_frontEndBuilt = true;
        createActions();
        fillPlatformListMenu();
        fillShaderListMenu();
    }

    m_palWindow = window;
    if (window) {
        m_everAttached = true;
        m_platformObjectName = window->getPlatformObjectName();
        // The group is the name up to the first dot: "abc.def" gives "abc". Without a dot, find
        // returns npos and the whole name is the group.
        m_platformGroup = m_platformObjectName.substr(0, m_platformObjectName.find('.'));
    }

    if (window && m_windowType == int(PalWindowType::Emulator)) {
        if (!m_settingsDialog) {
            m_settingsDialog = new SettingsDialog(this);
            connect(m_settingsDialog, &SettingsDialog::settingsReset, this, &MainWindow::onSettingsReset);
        }
        if (!m_fpsLabel)
            createStatusLabels();
        QString group = fromUtf8(m_platformGroup);
        for (LastFileList* list : {&m_loaderLastFiles, &m_fddLastFiles, &m_hddLastFiles, &m_eddLastFiles})
            list->setPlatformName(group);
        tuneMenu();
        if (m_fullScreen)
            setFullScreen(false);
        // Attached from here: the sizes the new machine asked for while it was being built
        // take effect now, also when the window is already on the screen.
        m_detached = false;
        adjustClientSize();
        m_settingsDialog->initConfig();
        updateConfig();
        // A resizable window gets its stored size by way of a fixed one: the first
        // adjustClientSize forces the size, the second, with 0 x 0 put back, lifts the limits and
        // leaves the window at the size reached.
        QSize stored = storedClientSize();
        if (m_clientWidth == 0 && m_clientHeight == 0 && !stored.isEmpty()) {
            m_clientWidth = stored.width();
            m_clientHeight = stored.height();
            adjustClientSize();
            m_clientWidth = 0;
            m_clientHeight = 0;
            adjustClientSize();
        }
        showHelpOnStart();
    } else if (window && m_windowType == int(PalWindowType::Debugger)) {
        createDebugActions();
        m_paintWidget->setHideCursor(false);
        m_detached = false;
    } else if (!window) {
        if (m_windowType == int(PalWindowType::Emulator)) {
            // savePosition tests m_windowType, so it has to run before the type is cleared below.
            // From here m_detached stops adjustClientSize and checkIfWindowIsVisible until another
            // window is attached.
            savePosition();
            m_detached = true;
        }
        m_windowType = 0;
        m_platformObjectName.clear();
        m_platformGroup.clear();
    }
}

// The platform's page in the help window while the user wants it at every start; a help
// window still open from the platform before takes the new page.
void MainWindow::showHelpOnStart()
{
    bool showHelp = m_settingsDialog && m_settingsDialog->getOptionValue("showHelp") == "yes";
    std::string help = emuGetPropertyValue(m_platformObjectName, "helpFile");
    if (help.empty())
        return;
    QString file = fromUtf8(palMakeFullFileName(help));
    if (showHelp) {
        if (HelpDialog* dialog = HelpDialog::execute(file, true)) {
            // The same help window may serve several platforms in turn; a unique connection keeps
            // one unchecked box from reaching the settings dialog more than once.
            connect(dialog, &HelpDialog::resetShowHelp, m_settingsDialog, &SettingsDialog::onResetShowHelp,
                    Qt::UniqueConnection);
            // While the main window is hidden the page is only loaded; checkIfWindowIsVisible
            // brings the help up after showing the main window.
            if (isVisible())
                HelpDialog::activate();
        }
    } else if (HelpDialog::instance()) {
        HelpDialog::execute(file, false);
    }
}

// Shows the window again where hideWindow left it, or prepares its first appearance. On the first
// call a debugger window is shown at once, while an emulator window is only sized and placed, and
// checkIfWindowIsVisible shows it later.
void MainWindow::showWindow()
{
    if (isVisible())
        return;
    if (m_firstShow) {
        m_firstShow = false;
        if (m_windowType == int(PalWindowType::Debugger)) {
            show();
            return;
        }
        // The emulator window is placed now and shown by its first frame.
        HostSettings settings;
        settings.beginGroup("window");
        if (settings.contains("left") && settings.contains("top")) {
            int left = settings.value("left").toInt();
            int top = settings.value("top").toInt();
            // setGeometry places the area inside the frame, so a top of 0 would put the title bar
            // above the screen; a 0 is replaced to leave room for the frame.
            if (left == 0)
                left = 16;
            if (top == 0)
                top = 32;
            QSize stored = storedClientSize();
            if (m_clientWidth == 0 && m_clientHeight == 0 && !stored.isEmpty()) {
                fixWidgetSize(m_paintWidget, stored.width(), stored.height());
                layout()->setSizeConstraint(QLayout::SetFixedSize);
                adjustSize();
                releaseWidgetSize(m_paintWidget);
                layout()->setSizeConstraint(QLayout::SetNoConstraint);
                releaseWidgetSize(this);
            }
            // A screen that was unplugged since would leave the window out of sight: then it
            // goes where a window without a stored position goes.
            bool onScreen = false;
            for (QScreen* screen : QGuiApplication::screens())
                if (screen->availableGeometry().intersects(QRect(left, top, width(), height())))
                    onScreen = true;
            if (onScreen) {
                setGeometry(left, top, width(), height());
                keepOnScreen();
            } else {
                placeOnPrimaryScreen();
            }
        } else {
            placeOnPrimaryScreen();
        }
        settings.endGroup();
        return;
    }
    if (!m_hiddenGeometry.isNull()) {
        // Under X11 a window shown at the geometry it was hidden with may stay where the
        // window manager last put it; a one-pixel move first makes it take the position.
        if (QGuiApplication::platformName() == "xcb") {
            setGeometry(m_hiddenGeometry.translated(1, 0));
            show();
            setGeometry(m_hiddenGeometry);
        } else {
            setGeometry(m_hiddenGeometry);
            show();
        }
    } else {
        show();
    }
}

// A hidden window is measured against the primary screen, a visible one against the screen it is
// on. Without any screen, 1024 x 768 still gives the callers a usable area.
QRect MainWindow::availableArea() const
{
    QScreen* screen = isVisible() ? this->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Returns the largest picture that fits together with the frame and the bars. For a hidden window
// with no known frame, an area of 1920 x 1040 and bars of 60 pixels in all, that is 1920 - 16 =
// 1904 by 1040 - 40 - 60 = 940. The result never falls below the minimum, even on a tiny screen.
QSize MainWindow::maxClientSize() const
{
    // Before the window is shown the window manager's frame is not known: room for a
    // title bar and borders is kept.
    QSize frame = frameGeometry().size() - geometry().size();
    if (!isVisible())
        frame = frame.expandedTo(QSize(16, 40));
    int bars = 0;
    // isHidden tells whether the bar itself was hidden. isVisible would be false for a bar of a
    // window not shown yet, and its height would be missed.
    if (QMenuBar* bar = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (!bar->isHidden())
            bars += bar->sizeHint().height();
    for (QWidget* bar : {static_cast<QWidget*>(m_toolBar), static_cast<QWidget*>(m_statusBar)})
        if (bar && !bar->isHidden())
            bars += bar->sizeHint().height();
    QRect area = availableArea();
    return QSize(std::max(minClientWidth, area.width() - frame.width()),
                 std::max(minClientHeight, area.height() - frame.height() - bars));
}

// Returns the stored picture size, or an empty QSize when there is none or it does not fit, so
// callers need only test isEmpty. Reading has a side effect: a size that does not fit is removed
// from the settings.
QSize MainWindow::storedClientSize() const
{
    HostSettings settings;
    if (!settings.contains("window/width") || !settings.contains("window/height"))
        return QSize();
    QSize stored(settings.value("window/width").toInt(), settings.value("window/height").toInt());
    QSize largest = maxClientSize();
    if (stored.width() < minClientWidth || stored.height() < minClientHeight || stored.width() > largest.width() ||
        stored.height() > largest.height()) {
        // Not kept for the next start either: the window's own size is stored when it goes.
        palLog(toUtf8(settings.fileName()) + ": window/width and height " + std::to_string(stored.width()) + " x " +
               std::to_string(stored.height()) + " do not fit the screen, the machine's own size is used\n");
        settings.remove("window/width");
        settings.remove("window/height");
        return QSize();
    }
    return stored;
}

// Moves the window by the smallest step that brings its frame into the free area. Left and top are
// tested last and win when the frame is too large: in an area from 0 to 1919, a frame from 100 to
// 2099 first gets dx = -180, which would put its left edge at -80, so dx becomes -100 and the edge
// lands on 0.
void MainWindow::keepOnScreen()
{
    QRect area = availableArea();
    QRect frame = frameGeometry();
    int dx = 0, dy = 0;
    if (frame.right() > area.right())
        dx = area.right() - frame.right();
    if (frame.left() + dx < area.left())
        dx = area.left() - frame.left();
    if (frame.bottom() > area.bottom())
        dy = area.bottom() - frame.bottom();
    if (frame.top() + dy < area.top())
        dy = area.top() - frame.top();
    if (dx != 0 || dy != 0)
        move(pos() + QPoint(dx, dy));
}

void MainWindow::placeOnPrimaryScreen()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        QRect frame = frameGeometry();
        // A third of the free space goes before the window: in an area 1920 wide, a frame of 720
        // gets (1920 - 720) / 3 = 400 pixels on its left and 800 on its right.
        move(area.left() + (area.width() - frame.width()) / 3, area.top() + (area.height() - frame.height()) / 3);
    }
}

void MainWindow::hideWindow()
{
    if (!isVisible())
        return;
    m_hiddenGeometry = geometry();
    hide();
}

// Shows a hidden window, but not while it is detached, so it does not come back between two
// machines. The size is applied before show, so the window appears with it at once.
void MainWindow::checkIfWindowIsVisible()
{
    if (isVisible() || m_detached)
        return;
    adjustClientSize();
    show();
    // The frame of the window manager is known now.
    keepOnScreen();
    HelpDialog::activate();
}

void MainWindow::setClientSize(int width, int height)
{
    if (width != 0 && width < minClientWidth)
        width = minClientWidth;
    if (height != 0 && height < minClientHeight)
        height = minClientHeight;
    // No size, from a machine, a scale or a hand-edited setting, makes the window larger
    // than the screen: OpenGL cannot draw a window of 32767 pixels, and the size would be
    // stored again.
    if (m_windowType != int(PalWindowType::Debugger)) {
        QSize largest = maxClientSize();
        width = std::min(width, largest.width());
        height = std::min(height, largest.height());
    }

    if (m_windowType == int(PalWindowType::Emulator)) {
        HostSettings settings;
        bool preserve = settings.value("system/preserveSize").toString() == "yes";
        if (width != 0 || height != 0) {
            // m_clientWidth and m_clientHeight still hold the old mode here, and savePosition goes
            // by them when it decides whether to store the size; assigning the new values earlier
            // would change that decision.
            if (!preserve)
                savePosition();
        } else if (preserve && settings.contains("window/width") && settings.contains("window/height")) {
            // On the way to a resizable window the stored size is first applied as a fixed one.
            // The assignments below then return to 0 x 0, which frees the window at that size.
            m_clientWidth = settings.value("window/width").toInt();
            m_clientHeight = settings.value("window/height").toInt();
            adjustClientSize();
        }
    }
    m_clientWidth = width;
    m_clientHeight = height;
    adjustClientSize();
}

void MainWindow::fixWidgetSize(QWidget* widget, int width, int height)
{
    widget->setMinimumSize(width, height);
    widget->setMaximumSize(width, height);
}

void MainWindow::releaseWidgetSize(QWidget* widget)
{
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// Applies m_clientWidth and m_clientHeight to the window. A fixed size pins the picture and makes
// the layout hold the window to it; a resizable or full-screen window is only fitted and then
// freed. While detached nothing happens, so a size asked for meanwhile is just remembered until
// setPalWindow attaches a window.
void MainWindow::adjustClientSize()
{
    if (m_detached)
        return;
    bool resizable = m_clientWidth == 0 && m_clientHeight == 0;
    if (!resizable && !m_fullScreen) {
        fixWidgetSize(m_paintWidget, m_clientWidth, m_clientHeight);
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        adjustSize();
        if (m_statusBar)
            m_statusBar->setSizeGripEnabled(false);
        if (isVisible())
            keepOnScreen();
        return;
    }
    // The size grip first: it makes the status bar taller, which would come off the display.
    if (m_statusBar)
        m_statusBar->setSizeGripEnabled(resizable);
    // The picture is pinned at its present size while adjustSize fits the window around it, so a
    // bar that came or went changes the window and not the picture. A full-screen window keeps its
    // own size.
    fixWidgetSize(m_paintWidget, m_paintWidget->width(), m_paintWidget->height());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (!m_fullScreen)
        adjustSize();
    releaseWidgetSize(m_paintWidget);
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // SetFixedSize has put a minimum and a maximum on the window itself as well; unless they are
    // lifted the user could not resize it.
    releaseWidgetSize(this);
}

void MainWindow::setFullScreen(bool on)
{
    // Leaving full screen does not bring the bars back while m_fullwindowAction is checked.
    bool barsVisible = !on && !(m_fullwindowAction && m_fullwindowAction->isChecked());
    if (QMenuBar* bar = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->setVisible(barsVisible);
    if (m_statusBar)
        m_statusBar->setVisible(barsVisible);
    if (m_toolBar)
        m_toolBar->setVisible(barsVisible);

    if (on) {
        // The geometry is noted before the change, for the way back. The limits go before
        // showFullScreen, because a window held to a fixed size could not fill the screen.
        m_normalGeometry = geometry();
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
        releaseWidgetSize(this);
        showFullScreen();
    } else {
        showNormal();
        if (geometry() != m_normalGeometry && !m_normalGeometry.isNull())
            setGeometry(m_normalGeometry);
    }
    // adjustClientSize reads the flag, so it is set first; after a return to normal, a fixed
    // picture size is then enforced again.
    m_fullScreen = on;
    adjustClientSize();
}

void MainWindow::setSmoothingAndShader(SmoothingType smoothing, const std::string& shaderName)
{
    QString shaderFile;
    if (!shaderName.empty() && shaderName != "none")
        shaderFile = fromUtf8(palMakeFullFileName("shaders/" + shaderName + ".glsl"));
    m_paintWidget->setSmoothingAndShaderFile(smoothing, shaderFile);
}

// Notes the time of the first and the latest frame of a span. onFpsTimer sets the count back to 0
// after its calculation, and the next frame then starts a new span.
void MainWindow::incFrameCount()
{
    int64_t now = palGetCounter();
    if (m_frameCount == 0)
        m_firstFrameTime = now;
    m_lastFrameTime = now;
    ++m_frameCount;
}

void MainWindow::onFpsTimer()
{
    if (m_windowType != int(PalWindowType::Emulator) || !m_fpsLabel)
        return;
    // Runs from 0 to 3: at 250 ms a tick the frame rate is worked out once a second, while the
    // fields below are refreshed on each tick.
    m_fpsTick = (m_fpsTick + 1) % 4;
    if (m_fpsTick == 0) {
        QString text;
        if (m_frameCount > 0 && m_lastFrameTime != m_firstFrameTime) {
            uint64_t span = uint64_t(m_lastFrameTime - m_firstFrameTime);
            // A count of n frames encloses n - 1 intervals, and half the span is added to round to
            // the nearest number. With 51 frames over a span of 1000000000, (50 * 1000000000 +
            // 500000000) / 1000000000 gives 50. The test above keeps out a span of 0, which would
            // divide by zero; a result of 1000 or more leaves the field empty.
            uint64_t fps = (uint64_t(m_frameCount - 1) * 1000000000ull + span / 2) / span;
            if (fps < 1000)
                text = QString::number(fps) + " fps";
        }
        m_fpsLabel->setText(text);
        m_frameCount = 0;
    }

    double speed = emuGetEmulationSpeedFactor();
    m_speedLabel->setVisible(speed != 1.0);
    if (speed == 0)
        m_speedLabel->setText(tr("Paused"));
    else if (speed < 0)
        m_speedLabel->setText(tr("Max"));
    else
        m_speedLabel->setText(QString::number(speed, 'f', 2) + "x");

    // Objects of the machine are asked for under its name, such as "abc.dma" for a machine "abc";
    // prnWriter, wavWriter and wavReader below are asked for without it. An empty answer hides the
    // field.
    std::string prefix = (m_palWindow ? m_palWindow->getPlatformObjectName() : std::string()) + ".";

    QString crtMode = fromUtf8(emuGetPropertyValue(prefix + "crtRenderer", "crtMode"));
    m_crtModeLabel->setText(crtMode);
    m_crtModeLabel->setVisible(!crtMode.isEmpty());

    QString dma = fromUtf8(emuGetPropertyValue(prefix + "dma", "percentage"));
    m_dmaLabel->setText(dma + " %");
    m_dmaLabel->setVisible(!dma.isEmpty());

    QRect image = m_paintWidget->getImageRect();
    m_imageSizeLabel->setText(QString::number(image.width()) + QChar(0x00D7) + QString::number(image.height()));

    // The entries are tried in this order and the first one with an open file wins, as there is a
    // single tape field. The texts are only marked for translation here; tr looks them up at use,
    // since the static table is set up once.
    static const struct {
        const char* object;
        const char* text;
        bool reading;
    } tapeFiles[6] = {
        {"tapeInFile", QT_TR_NOOP("Reading RK file:"), true},     {"tapeOutFile", QT_TR_NOOP("Writing RK file:"), false},
        {"msxTapeInFile", QT_TR_NOOP("Reading MSX file:"), true}, {"msxTapeOutFile", QT_TR_NOOP("Writing MSX file:"), false},
        {"rfsTapeOutFile", QT_TR_NOOP("Writing RFS file:"), false}, {"rfsTapeInFile", QT_TR_NOOP("Reading RFS file:"), true},
    };
    bool tape = false;
    for (const auto& entry : tapeFiles) {
        QString file = fromUtf8(emuGetPropertyValue(prefix + entry.object, "currentFile"));
        if (!file.isEmpty()) {
            // A container of its own (a ZX TAP or TZX, a Lvov LVT) is named by the file;
            // raw bytes are in the format of the machine's slot.
            QString format = fromUtf8(emuGetPropertyValue(prefix + entry.object, "format"));
            QString text = format.isEmpty() ? tr(entry.text)
                           : entry.reading  ? tr("Reading %1 file:").arg(format)
                                            : tr("Writing %1 file:").arg(format);
            m_tapeLabel->setText(text + " " + baseName(file));
            tape = true;
            break;
        }
    }
    m_tapeLabel->setVisible(tape);

    QString printFile = fromUtf8(emuGetPropertyValue("prnWriter", "fileName"));
    if (!printFile.isEmpty())
        m_printerLabel->setText(tr("Printing to:") + " " + baseName(printFile));
    m_printerLabel->setVisible(!printFile.isEmpty());

    QString wavFile = fromUtf8(emuGetPropertyValue("wavWriter", "currentFile"));
    QString wavText = tr("Writing wave file:");
    QString position;
    // Writing comes first: the reader is asked only when no file is being written, and only
    // playing shows a position.
    if (wavFile.isEmpty()) {
        wavFile = fromUtf8(emuGetPropertyValue("wavReader", "currentFile"));
        wavText = tr("Playing wave file:");
        position = fromUtf8(emuGetPropertyValue("wavReader", "position"));
    }
    if (!wavFile.isEmpty()) {
        wavText += " " + baseName(wavFile);
        if (!position.isEmpty())
            wavText += " [" + position + "]";
        m_wavLabel->setText(wavText);
    }
    m_wavLabel->setVisible(!wavFile.isEmpty());

    bool pasting = emuGetPropertyValue(prefix + "kbdTapper", "pasting") == "yes";
    m_pasteLabel->setText(pasting ? tr("Pasting") : QString());
    m_pasteLabel->setVisible(pasting);
}

void MainWindow::createStatusLabels()
{
    struct LabelEntry {
        QLabel** label;
        const char* toolTip;
        bool visible;
    };
    // The order of the rows is the order of the fields in the status bar. Fields marked false
    // start hidden, and onFpsTimer shows them once it has something to put there.
    const LabelEntry entries[11] = {
        {&m_fpsLabel, QT_TR_NOOP("Emulator FPS"), true},
        {&m_speedLabel, QT_TR_NOOP("Emulation speed"), true},
        {&m_kbdLayoutLabel, QT_TR_NOOP("Keyboard layout"), true},
        {&m_colorModeLabel, QT_TR_NOOP("Color mode"), true},
        {&m_tapeLabel, QT_TR_NOOP("Tape file I/O"), false},
        {&m_wavLabel, QT_TR_NOOP("Wav file I/O"), false},
        {&m_printerLabel, QT_TR_NOOP("Printer capture"), false},
        {&m_pasteLabel, QT_TR_NOOP("Text pasting"), false},
        {&m_crtModeLabel, QT_TR_NOOP("Screen mode"), false},
        {&m_imageSizeLabel, QT_TR_NOOP("Image size in emulator"), true},
        {&m_dmaLabel, QT_TR_NOOP("Time consumed during DMA"), false},
    };
    m_statusBar = statusBar();
    m_statusBar->setStyleSheet(m_darkTheme ? "QStatusBar::item { border: 1px inset #383838;}" :
                                             "QStatusBar::item { border: 1px inset #B0B0B0;}");
    for (const LabelEntry& entry : entries) {
        auto* label = new QLabel(this);
        label->setToolTip(tr(entry.toolTip));
        m_statusBar->addWidget(label, 0);
        label->setVisible(entry.visible);
        *entry.label = label;
    }
}

// Stores where the emulator window is and, under the condition below, how large its picture is. A
// hidden or full-screen window is skipped, because its geometry is not the one to return to at the
// next start.
void MainWindow::savePosition()
{
    if (!m_everAttached || m_windowType != int(PalWindowType::Emulator) || !isVisible() || m_fullScreen)
        return;
    HostSettings settings;
    settings.beginGroup("window");
    QRect client = geometry();
    if (client.x() != 0 || client.y() != 0) {
        settings.setValue("left", client.x());
        settings.setValue("top", client.y());
    }
    settings.endGroup();
    bool preserve = m_settingsDialog && m_settingsDialog->getOptionValue("preserveSize") == "yes";
    // With preserveSize on, only a resizable window stores its size, so choosing a fixed scale
    // does not overwrite the size the user gave the window. With it off, the present size is
    // stored in both cases.
    if ((m_clientWidth == 0 && m_clientHeight == 0) || !preserve) {
        settings.setValue("window/width", m_paintWidget->width());
        settings.setValue("window/height", m_paintWidget->height());
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Saved before the core is asked, because the request may take the machine away. Ignoring the
    // event keeps Qt from closing the window by itself.
    savePosition();
    event->ignore();
    // The core decides what closes: a platform's window takes its platform with it.
    emuSysReq(m_palWindow, SysReq::CloseWindow);
}

void MainWindow::onQuit()
{
    savePosition();
}

// ---- Keys, mouse and drops ----

PalKeyCode MainWindow::translateKey(int qtKey, bool keypad)
{
    // The distance from the first key is carried over: Qt::Key_C is Key_A + 2 and gives
    // PalKeyCode::A + 2. This needs the letters, the digits 1 to 9 and F1 to F12 each to run
    // without gaps in PalKeyCode. The digit 0 is left to the switch.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return PalKeyCode(int(PalKeyCode::A) + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_9)
        return PalKeyCode(int(PalKeyCode::Digit1) + (qtKey - Qt::Key_1));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return PalKeyCode(int(PalKeyCode::F1) + (qtKey - Qt::Key_F1));

    switch (qtKey) {
    // Qt reports the character that Shift produces, so it is mapped back to its key on a US
    // keyboard: Shift+1 arrives as Key_Exclam and gives Digit1. Shift itself arrives as a key of
    // its own.
    case Qt::Key_Exclam: return PalKeyCode::Digit1;
    case Qt::Key_At: return PalKeyCode::Digit2;
    case Qt::Key_NumberSign: return PalKeyCode::Digit3;
    case Qt::Key_Dollar: return PalKeyCode::Digit4;
    case Qt::Key_Percent: return PalKeyCode::Digit5;
    case Qt::Key_AsciiCircum: return PalKeyCode::Digit6;
    case Qt::Key_Ampersand: return PalKeyCode::Digit7;
    case Qt::Key_Asterisk: return keypad ? PalKeyCode::NumStar : PalKeyCode::Digit8;
    case Qt::Key_ParenLeft: return PalKeyCode::Digit9;
    case Qt::Key_0:
    case Qt::Key_ParenRight: return PalKeyCode::Digit0;
    case Qt::Key_Return: return PalKeyCode::Enter;
    case Qt::Key_Escape: return PalKeyCode::Esc;
    case Qt::Key_Backspace: return PalKeyCode::Backspace;
    case Qt::Key_Tab: return PalKeyCode::Tab;
    // Shift+Tab arrives as a key of its own; the machine sees Tab with its Shift held.
    case Qt::Key_Backtab: return PalKeyCode::Tab;
    case Qt::Key_Space: return PalKeyCode::Space;
    case Qt::Key_Underscore: return PalKeyCode::Minus;
    case Qt::Key_Minus: return keypad ? PalKeyCode::NumMinus : PalKeyCode::Minus;
    case Qt::Key_Equal: return PalKeyCode::Equals;
    case Qt::Key_Plus: return keypad ? PalKeyCode::NumPlus : PalKeyCode::Equals;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return PalKeyCode::LeftBracket;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return PalKeyCode::RightBracket;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return PalKeyCode::Backslash;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return PalKeyCode::Semicolon;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return PalKeyCode::Apostrophe;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return PalKeyCode::Backquote;
    case Qt::Key_Comma:
    case Qt::Key_Less: return PalKeyCode::Comma;
    case Qt::Key_Period:
    case Qt::Key_Greater: return PalKeyCode::Period;
    case Qt::Key_Slash:
    case Qt::Key_Question: return keypad ? PalKeyCode::NumSlash : PalKeyCode::Slash;
    case Qt::Key_CapsLock: return PalKeyCode::CapsLock;
    case Qt::Key_ScrollLock: return PalKeyCode::ScrollLock;
    case Qt::Key_Pause: return PalKeyCode::Pause;
    // With Num Lock off the keypad sends the codes of the navigation keys, and only the keypad
    // flag tells them apart: Insert with the flag is Num0, without it the Insert key.
    case Qt::Key_Insert: return keypad ? PalKeyCode::Num0 : PalKeyCode::Insert;
    case Qt::Key_Home: return keypad ? PalKeyCode::Num7 : PalKeyCode::Home;
    case Qt::Key_PageUp: return keypad ? PalKeyCode::Num9 : PalKeyCode::PageUp;
    case Qt::Key_Delete: return keypad ? PalKeyCode::NumPoint : PalKeyCode::Delete;
    case Qt::Key_End: return keypad ? PalKeyCode::Num1 : PalKeyCode::End;
    case Qt::Key_PageDown: return keypad ? PalKeyCode::Num3 : PalKeyCode::PageDown;
    case Qt::Key_Right: return keypad ? PalKeyCode::Num6 : PalKeyCode::Right;
    case Qt::Key_Left: return keypad ? PalKeyCode::Num4 : PalKeyCode::Left;
    case Qt::Key_Down: return keypad ? PalKeyCode::Num2 : PalKeyCode::Down;
    case Qt::Key_Up: return keypad ? PalKeyCode::Num8 : PalKeyCode::Up;
    case Qt::Key_NumLock: return PalKeyCode::NumLock;
    case Qt::Key_Enter: return PalKeyCode::NumEnter;
    case Qt::Key_Clear: return PalKeyCode::Num5;
    // The Qt code is the same for the left and the right key, so both come out as the left one.
    case Qt::Key_Shift: return PalKeyCode::LShift;
    case Qt::Key_Control: return PalKeyCode::LCtrl;
    case Qt::Key_Alt: return PalKeyCode::LAlt;
    case Qt::Key_Meta: return PalKeyCode::LMeta;
    case Qt::Key_Menu: return PalKeyCode::Menu;
    default: return PalKeyCode::None;
    }
}

PalKeyCode MainWindow::translateKey(QKeyEvent* event)
{
    return translateKey(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
}

SysReq MainWindow::keyRequest(int qtKey, Qt::KeyboardModifiers modifiers, bool pressed)
{
    // The keypad's End (Num Lock off) is an emulated key like any other.
    if (qtKey != Qt::Key_End || (modifiers & Qt::KeypadModifier))
        return SysReq::None;
    // A release gives ForwardOff whatever the modifiers are, so letting go of Alt before End makes
    // no difference.
    if (!pressed)
        return SysReq::ForwardOff;
    return (modifiers & Qt::AltModifier) ? SysReq::FullThrottle : SysReq::ForwardOn;
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    SysReq request = keyRequest(event->key(), event->modifiers(), true);
    if (request != SysReq::None) {
        // A held End repeats as release and press pairs: fast forward stays on meanwhile.
        if (!event->isAutoRepeat())
            emuSysReq(m_palWindow, request);
        return;
    }
    QString text = event->text();
    // The first UTF-16 unit of the typed text goes along with the key code; it is 0 for a key
    // without text, such as an arrow.
    unsigned character = text.isEmpty() ? 0 : text.at(0).unicode();
    emuKeyboard(m_palWindow, translateKey(event), true, character);
}

void MainWindow::keyReleaseEvent(QKeyEvent* event)
{
    SysReq request = keyRequest(event->key(), event->modifiers(), false);
    if (request != SysReq::None) {
        if (!event->isAutoRepeat())
            emuSysReq(m_palWindow, request);
        return;
    }
    QString text = event->text();
    unsigned character = text.isEmpty() ? 0 : text.at(0).unicode();
    emuKeyboard(m_palWindow, translateKey(event), false, character);
}

bool MainWindow::focusNextPrevChild(bool next)
{
    (void)next;
    // False tells Qt that the focus did not move, so Tab and Shift+Tab go on to the key handlers
    // and can reach the machine.
    return false;
}

void MainWindow::mouseClick(int x, int y, PalMouseKey key)
{
    // Clicks go to a debugger window only, and drags, below, to an emulator window only; while
    // nothing is attached both are dropped.
    if (m_palWindow && m_windowType == int(PalWindowType::Debugger))
        m_palWindow->mouseClick(x, y, key);
}

void MainWindow::mouseDrag(int x, int y)
{
    if (m_palWindow && m_windowType == int(PalWindowType::Emulator))
        m_palWindow->mouseDrag(x, y);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is taken only with exactly one URL, as dropEvent opens just the first. Whether it is
    // a local file is tested at the drop, where the user can be told.
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().size() == 1)
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    event->accept();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    const QUrl& url = urls.first();
    // Only a file of this machine can be opened; a web address would reach the loader as
    // a path it never meant.
    if (!url.isLocalFile()) {
        QMessageBox::warning(this, tr("Ovrix"), tr("Only local files can be opened: ") + url.toDisplayString());
        return;
    }
    std::string path = toUtf8(url.toLocalFile());
    emuDropFile(m_palWindow, path.c_str());
}
