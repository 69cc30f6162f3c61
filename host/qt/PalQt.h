// The Qt host's own entry points, beside the host-platform interface it implements.

#ifndef OVRIX_PALQT_H
#define OVRIX_PALQT_H

#include <string>

#include <QString>
#include <QStringList>

class EmuAudioIoDevice;
class QApplication;

bool palQtInit(int& argc, char** argv);
void palQtQuit();

// The application object, from palQtInit to palQtQuit.
QApplication* getApplication();

// The host options of settings group "system", as start-up reads them.
struct HostOptions {
    QString locale = "system";
    bool vsync = true;
    int sampleRate = 48000;
    bool fusionStyle = false;
};

// Where the settings store lives: the INI file in a "_settings" folder of the program's
// directory when that folder exists (a portable installation), else the user's own
// settings location. Fixes the names every later store opens with.
void palQtSetSettingsLocation(const QString& programDir);

// The program's directory, against which configuration and data files are found (the
// folder of the executable from palQtInit on; a test may point it at a folder of its own).
void palQtSetBasePath(const QString& programDir);

// Reads the host options from the store, writing each missing key back with its default.
// A sample rate that is no number or out of range is reported and replaced by 48000.
HostOptions palQtReadHostOptions();

// The audio output runs at this rate; anything else is refused.
bool palQtIsValidSampleRate(int sampleRate);

// The core's file filter, "Description (*.a)|*.a;*.b|...", as the file dialog's name
// filters, "Description (*.a *.b);;...".
QString palQtConvertFileFilter(const std::string& filter);

// A name saved through a dialog with the first extension of the chosen filter added, unless
// the name already matches a pattern of one of the filters.
QString palQtAddFilterExtension(const QString& fileName, const QString& selectedFilter, const QStringList& filters);

// Writes the log's last line even when no line feed ended it. palQtQuit does this too.
void palQtFlushLog();

// Deletes the main window that the emulator windows share while none is attached, so that
// the next one builds it afresh (tests that each start from a new program).
void palQtDeleteSharedMainWindow();

// The audio buffer; null before palStart.
EmuAudioIoDevice* palQtGetAudioDevice();

#endif // OVRIX_PALQT_H
