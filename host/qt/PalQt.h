// The Qt host's own entry points, beside the host-platform interface it implements.

#ifndef OVRIX_PALQT_H
#define OVRIX_PALQT_H

#include <string>

#include <QString>

class QApplication;

bool palQtInit(int& argc, char** argv);
void palQtQuit();

// The application object, from palQtInit to palQtQuit.
QApplication* getApplication();

// The core's file filter, "Description (*.a)|*.a;*.b|...", as the file dialog's name
// filters, "Description (*.a *.b);;...".
QString palQtConvertFileFilter(const std::string& filter);

#endif // OVRIX_PALQT_H
