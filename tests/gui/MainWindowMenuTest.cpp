// The emulator main window's menus, toolbar and shortcuts, as the user finds them.

#include <gtest/gtest.h>

#include "gui/MainWindow.h"
#include "host/PalWindow.h"
#include "tests/support/qt/ActionKeys.h"
#include "tests/support/qt/MenuPath.h"
#include "tests/support/qt/StubCoreWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// Builds an emulator window with no machine behind it and compares its menus, toolbar and actions
// with tables of expected values. The fixture looks up entries by paths such as "File|Disk
// A|Unmount" and flattens a menu into a list of words, so that order and content are checked in
// one comparison. The paths are spelled with the entries' visible texts, so a renamed entry has to
// be changed in each table that names it. The last test triggers the entries themselves and
// expects the menus to come out unchanged.
struct EmulatorWindow : StubCoreWindow {
    EmulatorWindow() : StubCoreWindow(PalWindowType::Emulator, "rk86") {}
};

// googletest creates a new fixture object for each test, so checks, triggers and connections made
// in one test do not reach the next.
class MainWindowMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The main window is fetched only after initPalWindow. If it is null, the fatal failure in
        // SetUp keeps the test body from running, so the tests use mainWindow without checking it
        // again.
        window = std::make_unique<EmulatorWindow>();
        window->initPalWindow();
        mainWindow = window->getMainWindow();
        ASSERT_NE(mainWindow, nullptr);
    }

    // Levels are separated by "|". The path of a submenu gives the action that holds it, so the
    // menu itself is reached through that action's menu().
    QAction* findAction(const QString& path) const { return findMenuAction(mainWindow, path); }

    // One word per entry: its text, "-" for a separator, a trailing ">" for a submenu,
    // "" for an empty recent-file slot.
    static QStringList contents(QMenu* menu)
    {
        QStringList words;
        // An action without a submenu has a null menu. The empty list then shows up as a plain
        // mismatch with the expected entries.
        if (!menu)
            return words;
        // Goes one level deep: "Disk A" appears in the File list as "Disk A>", and its own entries
        // are checked under the path "File|Disk A".
        for (QAction* action : menu->actions())
            words << (action->isSeparator() ? QString("-") : action->text() + (action->menu() ? ">" : ""));
        return words;
    }

    std::unique_ptr<EmulatorWindow> window;
    // Obtained from window and not deleted here; it must not be used once window is gone.
    MainWindow* mainWindow = nullptr;
};

// The list is taken by value, so the words are added to a copy and the caller's list stays as it
// was.
QStringList withRecentFiles(QStringList words)
{
    // The slots are present even when no file has been opened, each with an empty text.
    // "File|Load" is thus expected to have nine words: two of its own and seven empty ones. A
    // change in the number of slots has to be repeated here.
    for (int k = 0; k < 7; ++k)
        words << "";
    return words;
}

} // namespace

TEST_F(MainWindowMenus, MenusHoldTheirEntriesInOrder)
{
    // The bar's titles are read directly and not through contents, which takes a QMenu and would
    // add ">" to each.
    QStringList bar;
    for (QAction* action : mainWindow->menuBar()->actions())
        bar << action->text();
    EXPECT_EQ(bar, QStringList({"File", "Platform", "Settings", "View", "Help"}));

    // Qt keeps a literal ampersand in an action's text as "&&", so the tables spell it that way
    // too. Separators count wherever they stand, including the one that opens View and the
    // neighbouring pair in Settings.
    struct MenuCase {
        const char* path;
        QStringList entries;
    } cases[] = {
        {"File",
         {"Load && Run>", "Load>", "Load WAV...", "Save WAV...", "-", "Disk A>", "Disk B>", "Disk C>", "Disk D>", "-", "HDD/CF>", "-",
          "RAM Disk (EDD)>", "RAM Disk 2 (EDD2)>", "-", "Exit"}},
        {"File|Load && Run", withRecentFiles({"Open file...", "-"})},
        {"File|Load", withRecentFiles({"Open file...", "-"})},
        {"File|Disk A",
         withRecentFiles({"Select disk A image...", "Unmount", "-", "Read only", "Auto mount on startup", "-"})},
        {"File|Disk D",
         withRecentFiles({"Select disk D image...", "Unmount", "-", "Read only", "Auto mount on startup", "-"})},
        {"File|HDD/CF",
         withRecentFiles({"Select HDD/CF image...", "Unmount", "-", "Read only", "Auto mount on startup", "-"})},
        {"File|RAM Disk (EDD)",
         withRecentFiles({"Load and assign RAM Disk image...", "Save as...", "-", "Save", "-", "Auto load on startup",
                          "Auto save on exit", "-", "Unassign", "-"})},
        {"File|RAM Disk 2 (EDD2)",
         withRecentFiles({"Load and assign RAM Disk 2 image...", "Save as...", "-", "Save", "-",
                          "Auto load on startup", "Auto save on exit", "-", "Unassign", "-"})},
        {"Platform",
         {"Platform>", "Platform configuration...", "-", "Reset", "Pause", "-", "Speed up", "Speed down",
          "Speed up (fine)", "Speed down (fine)", "Normal speed", "-", "Debug..."}},
        {"Settings",
         {"Emulator settings...", "-", "Keyboard layout>", "Printer capture", "Tape hook", "Mute tape output",
          "Color mode>", "Visible area", "Aspect", "Wide screen (16:9)", "Smoothing / postprocessing>", "Font",
          "Fast Reset", "Mute", "Window size>", "-", "Auto save settings", "-", "-", "Reset settings>"}},
        {"Settings|Keyboard layout", {"Qwerty", "Jcuken", "Smart"}},
        // The machine's own entries take their texts from its configuration (there is no
        // machine behind this window).
        {"Settings|Color mode",
         {"Black && white original", "Black && white", "Color 1", "Color 2", "Color 3", "Grayscale"}},
        {"Settings|Smoothing / postprocessing",
         {"Nearest", "Sharp (pixel edges)", "Bilinear", "Custom shader", "-", "Desaturate", "-", "Custom shaders>"}},
        {"Settings|Window size",
         {"Fixed: 1x", "Fixed: 2x", "Fixed: 3x", "Fixed: 4x", "Fixed: 5x", "-", "Fixed: 1.5x", "Fixed: 2.5x", "-",
          "Resizable"}},
        {"Settings|Reset settings", {"Current platform and common settings...", "All settings..."}},
        {"View",
         {"-", "Take screenshot...", "Copy screenshot", "Copy text screen", "Paste text", "-", "Fullscreen mode",
          "Full-windowed mode"}},
        {"Help", {"Platform help...", "-", "About..."}},
    };
    for (const MenuCase& c : cases) {
        QAction* action = findAction(c.path);
        // Fatal, because the action is used on the next line; a wrong list only records a failure
        // and the loop goes on.
        ASSERT_NE(action, nullptr) << c.path;
        EXPECT_EQ(contents(action->menu()), c.entries) << c.path;
    }
}

TEST_F(MainWindowMenus, EveryShortcutAndWhereItWorks)
{
    // inWindow: the action also belongs to the window, so its key works with the menus hidden.
    struct ShortcutCase {
        const char* path;
        // Each Alt shortcut has a twin with Meta. The Pause entry has the bare Pause key as a
        // third.
        const char* keys; // ";" between shortcuts, "" for none
        // Independent of having a key: Save under "RAM Disk (EDD)" has Alt+O and is false, while
        // "Window size" has no key and is true.
        bool inWindow;
    } cases[] = {
        {"File|Load && Run|Open file...", "Alt+F3;Meta+F3", true},
        {"File|Load|Open file...", "Alt+L;Meta+L", true},
        {"File|Load WAV...", "Alt+W;Meta+W", true},
        {"File|Disk A|Select disk A image...", "Alt+A;Meta+A", true},
        {"File|Disk B|Select disk B image...", "Alt+B;Meta+B", true},
        {"File|Disk C|Select disk C image...", "Shift+Alt+C;Shift+Meta+C", true},
        {"File|Disk D|Select disk D image...", "Shift+Alt+D;Shift+Meta+D", true},
        {"File|Disk A|Unmount", "", false},
        {"File|Disk A|Read only", "", false},
        {"File|Disk A|Auto mount on startup", "", false},
        {"File|HDD/CF|Select HDD/CF image...", "Shift+Alt+H;Shift+Meta+H", true},
        {"File|RAM Disk (EDD)|Load and assign RAM Disk image...", "Alt+E;Meta+E", true},
        {"File|RAM Disk (EDD)|Save", "Alt+O;Meta+O", false},
        {"File|RAM Disk (EDD)|Save as...", "", false},
        {"File|RAM Disk 2 (EDD2)|Load and assign RAM Disk 2 image...", "Shift+Alt+E;Shift+Meta+E", true},
        {"File|RAM Disk 2 (EDD2)|Save", "Shift+Alt+O;Shift+Meta+O", false},
        {"File|Exit", "Alt+X;Meta+X", true},
        {"Platform|Platform", "Alt+F9;Meta+F9", true},
        {"Platform|Platform configuration...", "Alt+F8;Meta+F8", true},
        {"Platform|Reset", "Alt+F11;Meta+F11", true},
        {"Platform|Pause", "Pause;Alt+P;Meta+P", true},
        {"Platform|Speed up", "Alt+PgUp;Meta+PgUp", true},
        {"Platform|Speed down", "Alt+PgDown;Meta+PgDown", true},
        {"Platform|Speed up (fine)", "Alt+Up;Meta+Up", true},
        {"Platform|Speed down (fine)", "Alt+Down;Meta+Down", true},
        {"Platform|Normal speed", "Alt+Home;Meta+Home", true},
        {"Platform|Debug...", "Alt+D;Meta+D", true},
        {"Settings|Emulator settings...", "Alt+F12;Meta+F12", true},
        {"Settings|Keyboard layout|Qwerty", "Alt+Q;Meta+Q", true},
        {"Settings|Keyboard layout|Jcuken", "Alt+J;Meta+J", true},
        {"Settings|Keyboard layout|Smart", "Alt+K;Meta+K", true},
        {"Settings|Printer capture", "Shift+Alt+P;Shift+Meta+P", true},
        {"Settings|Tape hook", "Alt+T;Meta+T", true},
        {"Settings|Mute tape output", "", false},
        {"Settings|Color mode", "Alt+C;Meta+C", true},
        {"Settings|Visible area", "Alt+V;Meta+V", true},
        {"Settings|Aspect", "Alt+R;Meta+R", true},
        {"Settings|Wide screen (16:9)", "Alt+N;Meta+N", true},
        {"Settings|Smoothing / postprocessing", "Alt+S;Meta+S", true},
        {"Settings|Font", "Alt+F;Meta+F", true},
        {"Settings|Fast Reset", "Alt+U;Meta+U", true},
        {"Settings|Mute", "Alt+M;Meta+M", true},
        {"Settings|Window size", "", true},
        {"Settings|Window size|Fixed: 1x", "Alt+1;Meta+1", true},
        {"Settings|Window size|Fixed: 2x", "Alt+2;Meta+2", true},
        {"Settings|Window size|Fixed: 3x", "Alt+3;Meta+3", true},
        {"Settings|Window size|Fixed: 4x", "Alt+4;Meta+4", true},
        {"Settings|Window size|Fixed: 5x", "Alt+5;Meta+5", true},
        {"Settings|Window size|Fixed: 1.5x", "Alt+8;Meta+8", true},
        {"Settings|Window size|Fixed: 2.5x", "Alt+9;Meta+9", true},
        {"Settings|Window size|Resizable", "Alt+0;Meta+0", true},
        {"Settings|Auto save settings", "", false},
        {"View|Take screenshot...", "Alt+H;Meta+H", true},
        {"View|Copy screenshot", "Alt+Ins;Meta+Ins", true},
        {"View|Copy text screen", "Shift+Alt+Ins;Shift+Meta+Ins", true},
        {"View|Paste text", "Shift+Alt+V;Shift+Meta+V", true},
        {"View|Fullscreen mode", "Alt+Return;Meta+Return", true},
        {"View|Full-windowed mode", "Alt+\\;Meta+\\", true},
        {"Help|Platform help...", "Alt+F1;Meta+F1", false},
        {"Help|About...", "", false},
    };
    // Holds the actions added to the window itself, not those it shows only through a menu, which
    // is the difference inWindow asks about.
    const QList<QAction*> windowActions = mainWindow->actions();
    for (const ShortcutCase& c : cases) {
        QAction* action = findAction(c.path);
        ASSERT_NE(action, nullptr) << c.path;
        EXPECT_EQ(actionKeys(action), tableKeys(c.keys)) << c.path;
        // Checked in both directions: an action that belongs to the window although the table says
        // false fails as well.
        EXPECT_EQ(windowActions.contains(action), c.inWindow) << c.path;
    }
}

TEST_F(MainWindowMenus, ToolbarHoldsItsItemsInOrder)
{
    QToolBar* toolBar = mainWindow->getToolBar();
    ASSERT_NE(toolBar, nullptr);
    QStringList items;
    for (QAction* action : toolBar->actions()) {
        // Separators are recognised first because their text is empty too; the next test would
        // otherwise take them for plain buttons. A plain button has no action text, so it is named
        // by the tooltip of its widget, as in "[Fast forward (End)]".
        if (action->isSeparator())
            items << "-";
        else if (action->text().isEmpty())
            items << "[" + toolBar->widgetForAction(action)->toolTip() + "]"; // a plain button
        else
            items << action->text() + (action->menu() ? ">" : "");
    }
    QStringList expected = {"Load && Run>", "Load>", "-", "Disk A>", "Disk B>", "Disk C>", "Disk D>", "HDD/CF>",
                            "RAM Disk (EDD)>", "RAM Disk 2 (EDD2)>", "-", "Platform>", "Platform configuration...",
                            "Reset", "Pause", "[Fast forward (End)]", "[Full Throttle (Alt-End)]", "Debug...", "-",
                            "Emulator settings...", "Take screenshot...", "-", "[Keyboard layout]", "Tape hook",
                            "Color mode>", "Visible area", "Aspect", "Smoothing / postprocessing>", "Font",
                            "Window size>", "Fast Reset", "Mute"};
    EXPECT_EQ(items, expected);

    // Submenus on the toolbar run their own command on a click and open on the arrow; the
    // layout button opens its menu at once and draws no arrow.
    for (QAction* action : toolBar->actions()) {
        // Null when the widget is not a tool button, as for a separator, so it is asserted only
        // where the action has a menu.
        auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
        if (action->menu()) {
            ASSERT_NE(button, nullptr) << action->text().toStdString();
            // MenuButtonPopup splits the button: the main part triggers the action and the arrow
            // opens the menu.
            EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup) << action->text().toStdString();
        }
        // The layout button is told apart by its class, since its action has no text to go by.
        if (auto* layoutButton = qobject_cast<QToolButtonWA*>(toolBar->widgetForAction(action))) {
            EXPECT_EQ(layoutButton->popupMode(), QToolButton::InstantPopup);
            // Compares pointers: the button and the Settings menu must share one QMenu, so a
            // layout checked in one place is checked in the other.
            EXPECT_EQ(layoutButton->menu(), findAction("Settings|Keyboard layout")->menu());
            // A click on the button then leaves the keyboard focus where it was.
            EXPECT_EQ(layoutButton->focusPolicy(), Qt::NoFocus);
        }
    }
}

TEST_F(MainWindowMenus, CheckableEntriesAndExclusiveGroups)
{
    const char* const checkable[] = {
        "File|Disk A|Read only", "File|Disk A|Auto mount on startup", "File|RAM Disk (EDD)|Auto load on startup",
        "File|RAM Disk (EDD)|Auto save on exit", "File|Save WAV...", "Platform|Pause", "Settings|Printer capture", "Settings|Tape hook",
        "Settings|Mute tape output", "Settings|Visible area", "Settings|Aspect", "Settings|Wide screen (16:9)",
        "Settings|Font", "Settings|Fast Reset", "Settings|Mute", "Settings|Smoothing / postprocessing|Desaturate",
        "View|Fullscreen mode", "View|Full-windowed mode"};
    for (const char* path : checkable) {
        QAction* action = findAction(path);
        ASSERT_NE(action, nullptr) << path;
        EXPECT_TRUE(action->isCheckable()) << path;
        // A new window with no machine starts with all of these off. Entries that start checked do
        // not belong in this list; "Auto save settings" is tested separately below.
        EXPECT_FALSE(action->isChecked()) << path;
    }
    // The opposite case: plain commands must not keep a checked state after they are used.
    for (const char* path : {"Platform|Reset", "File|Exit", "View|Take screenshot...", "File|Disk A|Unmount"})
        EXPECT_FALSE(findAction(path)->isCheckable()) << path;

    // Shown as on but greyed out, so the user can see the state and cannot change it from the
    // menu.
    QAction* autoSave = findAction("Settings|Auto save settings");
    EXPECT_TRUE(autoSave->isChecked());
    EXPECT_FALSE(autoSave->isEnabled());

    struct GroupCase {
        const char* menu;
        // Counts the group and not the menu: "Window size" lists ten items, of which two are
        // separators, leaving 8. In the smoothing menu Desaturate stays outside the group, so it
        // can be combined with any mode.
        int members;
    } groups[] = {
        {"Settings|Keyboard layout", 3},
        {"Settings|Color mode", 6},
        {"Settings|Smoothing / postprocessing", 5}, // the four modes and the Custom shaders submenu
        {"Settings|Window size", 8},
    };
    for (const GroupCase& g : groups) {
        QMenu* menu = findAction(g.menu)->menu();
        QActionGroup* group = nullptr;
        // Entries outside a group return null and are passed over. The last grouped entry decides,
        // which is enough as long as a menu has one group.
        for (QAction* action : menu->actions())
            if (action->actionGroup())
                group = action->actionGroup();
        ASSERT_NE(group, nullptr) << g.menu;
        // In an exclusive group, checking one entry clears the one checked before.
        EXPECT_TRUE(group->isExclusive()) << g.menu;
        EXPECT_EQ(group->actions().size(), g.members) << g.menu;
    }

    // The data is an identifier separate from the visible text: "Black && white original" carries
    // "original". A caption can then change while the identifier stays the same.
    struct DataCase {
        const char* path;
        const char* data;
    } data[] = {
        {"Settings|Color mode|Black && white original", "original"},
        {"Settings|Color mode|Black && white", "mono"},
        {"Settings|Color mode|Grayscale", "grayscale"},
        {"Settings|Smoothing / postprocessing|Nearest", "nearest"},
        {"Settings|Smoothing / postprocessing|Sharp (pixel edges)", "sharp"},
        {"Settings|Smoothing / postprocessing|Bilinear", "bilinear"},
        {"Settings|Smoothing / postprocessing|Custom shader", "custom"},
    };
    // An action without data gives an empty string here, so missing data fails the comparison just
    // as wrong data does.
    for (const DataCase& d : data)
        EXPECT_EQ(findAction(d.path)->data().toString(), QString(d.data)) << d.path;
}

TEST_F(MainWindowMenus, TooltipsNameTheirKeys)
{
    struct TipCase {
        const char* path;
        // Keys are written with hyphens, and only the Alt form is named, not its Meta twin. A
        // submenu's tip can name the key of an entry inside it: Shift-Alt-C belongs to "Select
        // disk C image...". An entry with no key, such as "Window size", gets no brackets.
        const char* tooltip;
    } cases[] = {
        {"File|Load && Run", "Load file and run (Alt-F3)"},
        {"File|Load", "Load file (Alt-L)"},
        {"File|Disk C", "Load disk C image (Shift-Alt-C)"},
        {"File|RAM Disk 2 (EDD2)", "Load and assign RAM Disk 2 image (Shift-Alt-E)"},
        {"Platform|Platform", "Select platform (Alt-F9)"},
        {"Platform|Pause", "Pause (Pause, Alt-P)"},
        {"Platform|Speed down", "Speed down (Alt-PgDn)"},
        {"Settings|Keyboard layout|Qwerty", "Qwerty (Alt-Q)"},
        {"Settings|Color mode", "Color mode (Alt-C)"},
        {"Settings|Smoothing / postprocessing", "Smoothing mode (Alt-S)"},
        {"Settings|Window size", "Window size"},
        {"View|Copy screenshot", "Copy screenshot to clipboard (Alt-Ins)"},
        {"Help|Platform help...", "Show help on current platform"},
    };
    for (const TipCase& c : cases)
        EXPECT_EQ(findAction(c.path)->toolTip(), QString(c.tooltip)) << c.path;
}

TEST_F(MainWindowMenus, EveryEntryCanBeTriggeredWithoutARunningCore)
{
    // Commands whose work belongs to the core or to dialogs not yet there must not fail:
    // each entry is triggered, and the menus are all still there afterwards.
    QStringList before;
    // Records the menus on the bar before anything is triggered. Submenus appear as single words,
    // so changes inside them are not compared.
    for (QAction* action : mainWindow->menuBar()->actions())
        before << contents(action->menu());
    // Counts the signals that arrive, while expected counts the calls made; the two are equal when
    // each call gave exactly one signal.
    int triggered = 0;
    int expected = 0;
    QStringList missed;
    const char* const skipped[] = {"Help|About...", "Settings|Reset settings|Current platform and common settings...",
                                   "Settings|Reset settings|All settings..."}; // modal
    // The lambda calls itself for submenus, so it needs a named type; a variable declared with
    // auto could not be used inside its own initialiser.
    std::function<void(QMenu*)> triggerAll = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // A submenu's own action is not triggered here, only the entries below it.
            if (action->menu()) {
                triggerAll(action->menu());
                continue;
            }
            // Compared by pointer and not by text, so another entry with the same caption would
            // still be triggered.
            bool skip = false;
            for (const char* path : skipped)
                skip = skip || action == findAction(path);
            // A disabled entry is not the user's to trigger either.
            if (skip || !action->isEnabled())
                continue;
            expected++;
            // Hides the outer list of the same name. It keeps the count from just before this
            // trigger, so an entry that sends no signal can be named in missed.
            int before = triggered;
            QObject::connect(action, &QAction::triggered, [&triggered] { triggered++; });
            // The signal is handled before trigger returns, so the count can be compared straight
            // away.
            action->trigger();
            if (triggered == before)
                missed << action->text();
        }
    };
    for (QAction* action : mainWindow->menuBar()->actions())
        triggerAll(action->menu());
    // Submenu actions on the toolbar run a command of their own when clicked, so they are
    // triggered too. They were not connected to the counter and add to neither count.
    for (QAction* action : mainWindow->getToolBar()->actions())
        if (action->menu())
            action->trigger();
    // Guards the comparison below: with empty menus both counts would be 0 and would agree.
    EXPECT_GT(expected, 20);
    // The message lists the entries whose trigger gave no signal.
    EXPECT_EQ(triggered, expected) << missed.join(", ").toStdString();
    QStringList after;
    for (QAction* action : mainWindow->menuBar()->actions())
        after << contents(action->menu());
    EXPECT_EQ(after, before);
    // Exit is not among the skipped entries, so the window must still hold the same main window
    // after it.
    EXPECT_EQ(window->getMainWindow(), mainWindow);
}
