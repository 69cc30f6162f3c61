// What the main window's source files share: kept to the files of the window itself.

#ifndef OVRIX_MAINWINDOWPARTS_H
#define OVRIX_MAINWINDOWPARTS_H

#include <QString>

#include "core/SysReq.h"
#include "gui/MainWindow.h"

// What a medium is to the window: the core object behind it, the requests that bring up its
// file dialogs, the properties its two check entries switch, the recent-file list it shares,
// and its menu texts, keys and pictures. Indexed by MainWindow::Medium.
struct MediumSlot {
    const char* object;
    SysReq open;
    SysReq saveAs;   // RAM disks only; else None
    SysReq save;     // RAM disks only; else None
    const char* switches[2];
    // A file already in the core (from the configuration) starts an empty recent list.
    bool seedsRecent;
    LastFileList MainWindow::*recent;
    const char* menuText;
    const char* openText;
    const char* toolTip;
    // Alt+key opens; for a RAM disk Alt+O saves. Shift is added for the second of a pair.
    Qt::Key key;
    bool shift;
    const char* onIcon;
    const char* offIcon;
};

// The media's table, in the order of MainWindow::Medium.
const MediumSlot& mediumSlot(int medium);

namespace {

// The name of a file without its folders.
inline QString baseName(const QString& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

#endif // OVRIX_MAINWINDOWPARTS_H
