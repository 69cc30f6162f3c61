// The debugger window's own main window: its four menus, their entries in order and their
// keys, with the F5/F9 swap on and off.

#include <gtest/gtest.h>

#include "core/Emulation.h"
#include "gui/MainWindow.h"
#include "host/PalWindow.h"
#include "tests/support/qt/ActionKeys.h"
#include "tests/support/qt/StubCoreWindow.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

#include <memory>

namespace {

// Builds a debugger window on a stub core window and compares its menus with fixed tables, once
// for each value of the F5/F9 option. One helper finds a single action from a path of menu title
// and entry text, the other turns a whole menu into a list of strings with a dash for each
// separator. The test first compares the order of the entries, then looks up each row of the key
// table and checks its shortcuts, its presence in the window and whether it can be ticked.
struct DebuggerMenus : ::testing::TestWithParam<bool> {
    // "Debug|Run"
    static QAction* findAction(MainWindow* window, const QString& path)
    {
        // "Debug|Run" splits into the title "Debug" and the entry "Run"; both parts are indexed
        // below, so a path must contain the bar.
        QStringList parts = path.split('|');
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() && top->text() == parts[0])
                for (QAction* action : top->menu()->actions())
                    if (!action->isSeparator() && action->text() == parts[1])
                        return action;
        return nullptr;
    }
    static QStringList contents(MainWindow* window, const QString& title)
    {
        // Stays empty when no menu has the title, so a missing menu shows up as a failed
        // comparison.
        QStringList words;
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() && top->text() == title)
                for (QAction* action : top->menu()->actions())
                    words << (action->isSeparator() ? QString("-") : action->text());
        return words;
    }
};

} // namespace

TEST_P(DebuggerMenus, MenusEntriesAndKeys)
{
    // With the swap on, Run is F5 and Add breakpoint is F9; with it off, the two keys change
    // places.
    bool swap = GetParam();
    Emulation emulation; // the option is read from "emulation" when the menus are built
    // A rejected option would leave the window with keys that do not match the table, so the test
    // stops here in that case.
    ASSERT_TRUE(emulation.setProperty("debugSwapF5F9", EmuValuesList(swap ? "yes" : "no")));
    // Declared after the emulation and therefore destroyed before it.
    auto debugger = std::make_unique<StubCoreWindow>(PalWindowType::Debugger);
    debugger->initPalWindow();
    MainWindow* window = debugger->getMainWindow();
    ASSERT_NE(window, nullptr);

    QStringList bar;
    for (QAction* action : window->menuBar()->actions())
        bar << action->text();
    EXPECT_EQ(bar, QStringList({"File", "Debug", "Section", "Window"}));
    EXPECT_EQ(window->menuBar()->contextMenuPolicy(), Qt::PreventContextMenu);
    EXPECT_EQ(window->getToolBar(), nullptr);

    EXPECT_EQ(contents(window, "File"), QStringList({"Save memory..."}));
    EXPECT_EQ(contents(window, "Debug"), QStringList({"Run", "Step", "Step over", "Skip", "Here", "Add breakpoint", "-",
                                                      "Toggle mnemonics", "Toggle mini view"}));
    // These entries name their keys in the text only. The table below expects them to have no
    // shortcut and to be absent from the window's own actions.
    EXPECT_EQ(contents(window, "Section"), QStringList({"Code (C, Esc)", "Data (D)", "Registers (R)", "Flags (F)", "-",
                                                        "Enter address (A)", "Edit data (F2, Enter)"}));
    EXPECT_EQ(contents(window, "Window"),
              QStringList({"1x", "2x", "3x", "Fit", "-", "Fullscreen mode", "Hide menu and buttons"}));

    // One row for each menu entry apart from the separators, with the path in the form findAction
    // takes.
    struct KeyCase {
        const char* path;
        const char* keys; // ";" between shortcuts, "" for none
        // True when the action is also added to the main window itself. Qt ignores shortcuts whose
        // widgets are all hidden, so this is what keeps a key working while the menu bar is out of
        // sight.
        bool inWindow;
        // Only the two Window entries that switch a state on and off are checkable; the zoom
        // entries are plain commands.
        bool checkable;
    } cases[] = {
        {"File|Save memory...", "F12", true, false},
        {"Debug|Run", swap ? "F5" : "F9", true, false},
        {"Debug|Step", "F7", true, false},
        {"Debug|Step over", "F8", true, false},
        {"Debug|Skip", "U", true, false},
        {"Debug|Here", "F4", true, false},
        {"Debug|Add breakpoint", swap ? "F9" : "F5", true, false},
        {"Debug|Toggle mnemonics", "Z", true, false},
        {"Debug|Toggle mini view", "M", true, false},
        {"Section|Code (C, Esc)", "", false, false},
        {"Section|Data (D)", "", false, false},
        {"Section|Registers (R)", "", false, false},
        {"Section|Flags (F)", "", false, false},
        {"Section|Enter address (A)", "", false, false},
        {"Section|Edit data (F2, Enter)", "", false, false},
        {"Window|1x", "Alt+1;Meta+1", true, false},
        {"Window|2x", "Alt+2;Meta+2", true, false},
        {"Window|3x", "Alt+3;Meta+3", true, false},
        {"Window|Fit", "Alt+0;Meta+0", true, false},
        {"Window|Fullscreen mode", "Alt+Return;Meta+Return", true, true},
        {"Window|Hide menu and buttons", "Alt+\\;Meta+\\", true, true},
    };
    const QList<QAction*> windowActions = window->actions();
    for (const KeyCase& c : cases) {
        QAction* action = findAction(window, c.path);
        // Stops at a missing entry, because the checks below dereference the action.
        ASSERT_NE(action, nullptr) << c.path;
        // The table's text is converted to the same form as the action's shortcuts, so
        // "Alt+1;Meta+1" stands for two separate shortcuts.
        EXPECT_EQ(actionKeys(action), tableKeys(c.keys)) << c.path;
        EXPECT_EQ(windowActions.contains(action), c.inWindow) << c.path;
        EXPECT_EQ(action->isCheckable(), c.checkable) << c.path;
    }
    // The full-window action is the one the shared slots read.
    EXPECT_EQ(window->getFullwindowAction(), findAction(window, "Window|Hide menu and buttons"));
}

// The generator turns the parameter into a readable suffix, so the run with true is reported as
// SwapF5F9/DebuggerMenus.MenusEntriesAndKeys/On. The suffixes must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(SwapF5F9, DebuggerMenus, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });
