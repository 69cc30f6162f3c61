// What the main window's source files share: kept to the files of the window itself.

#ifndef OVRIX_MAINWINDOWPARTS_H
#define OVRIX_MAINWINDOWPARTS_H

#include <QString>

namespace {

// The name of a file without its folders.
inline QString baseName(const QString& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

#endif // OVRIX_MAINWINDOWPARTS_H
