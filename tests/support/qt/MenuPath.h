// An entry of a main window's menus by its path of texts, "File|Disk A|Unmount"; a path
// ending at a submenu gives the submenu's own action. Null when there is no such entry.

#ifndef OVRIX_MENUPATH_H
#define OVRIX_MENUPATH_H

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

inline QAction* findMenuAction(QMainWindow* window, const QString& path)
{
    QStringList parts = path.split('|');
    QString top = parts.takeFirst();
    QMenu* menu = nullptr;
    for (QAction* action : window->menuBar()->actions())
        if (action->menu() && action->text() == top)
            menu = action->menu();
    QAction* found = menu ? menu->menuAction() : nullptr;
    for (const QString& part : parts) {
        found = nullptr;
        if (!menu)
            break;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->text() == part) {
                found = action;
                break;
            }
        menu = found ? found->menu() : nullptr;
    }
    return found;
}

#endif // OVRIX_MENUPATH_H
