// The user settings store. Every reader and writer in the program opens it with this class:
// palQtInit has fixed the file's location and names once, so a default-constructed store
// always reaches the same INI file.
//
// The file is UTF-8 in both toolkit versions. Qt 6 always reads and writes INI files so;
// Qt 5 would write non-Latin-1 text as escapes and read raw bytes as Latin-1, so that a path
// with Cyrillic letters saved by one build would come back garbled in the other.

#ifndef OVRIX_HOSTSETTINGS_H
#define OVRIX_HOSTSETTINGS_H

#include <QSettings>

class HostSettings : public QSettings
{
public:
    HostSettings()
    {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        setIniCodec("UTF-8");
#endif
    }
    // A store in a given file, for tests and tools.
    explicit HostSettings(const QString& fileName) : QSettings(fileName, QSettings::IniFormat)
    {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        setIniCodec("UTF-8");
#endif
    }
};

#endif // OVRIX_HOSTSETTINGS_H
