// The names of the last files of one kind (programs, floppy and hard-disk images, RAM-disk
// files) used on one platform group, newest first, kept in the user settings under
// "Last_files/<group>/<list>/<n>".

#ifndef OVRIX_LASTFILELIST_H
#define OVRIX_LASTFILELIST_H

#include <QList>
#include <QString>
#include <QStringList>

class QAction;

class LastFileList
{
public:
    static const int maxFiles = 7;

    explicit LastFileList(const QString& listName = QString()) : m_listName(listName) {}

    void setPlatformName(const QString& name)
    {
        m_platformName = name;
        m_loaded = false;
    }
    QString getKeyPrefix() const { return m_platformName + "/" + m_listName + "/"; }
    const QStringList& getFiles() const { return m_files; }
    bool isEmpty() const { return m_files.isEmpty(); }

    void loadLastFiles();
    void saveLastFiles();
    void addToLastFiles(const QString& fileName);
    // Gives the entries to the first actions and hides the rest (seven actions).
    void tuneActions(const QList<QAction*>& actions);

private:
    QString m_platformName;
    QString m_listName;
    QStringList m_files;
    bool m_loaded = false;
};

#endif // OVRIX_LASTFILELIST_H
