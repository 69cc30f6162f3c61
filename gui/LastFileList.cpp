/*
 * Keeps a list of recent file names without duplicates, read from the settings on demand, written
 * back after each added name and shown as the texts of menu actions.
 */
#include "gui/LastFileList.h"

#include "host/qt/HostSettings.h"

#include <QAction>

void LastFileList::loadLastFiles()
{
    HostSettings settings;
    settings.beginGroup("Last_files");
    m_files.clear();
    for (int n = 1; n <= maxFiles; ++n) {
        // Keys count from 1 while the list counts from 0; an empty entry is skipped and the later
        // names move up.
        QString name = settings.value(getKeyPrefix() + QString::number(n)).toString();
        if (!name.isEmpty())
            m_files.append(name);
    }
    settings.endGroup();
}

void LastFileList::saveLastFiles()
{
    HostSettings settings;
    settings.beginGroup("Last_files");
    for (int n = 0; n < m_files.size(); ++n)
        settings.setValue(getKeyPrefix() + QString::number(n + 1), m_files[n]);
    settings.endGroup();
    m_loaded = true;
}

void LastFileList::addToLastFiles(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    if (!m_loaded)
        loadLastFiles();
    int index = m_files.indexOf(fileName);
    // A known name moves to the front, a new one pushes out the oldest beyond seven; at index 0
    // the order already fits.
    if (index > 0) {
        m_files.move(index, 0);
    } else if (index < 0) {
        m_files.prepend(fileName);
        while (m_files.size() > maxFiles)
            m_files.removeLast();
    }
    saveLastFiles();
}

void LastFileList::tuneActions(const QList<QAction*>& actions)
{
    if (!m_loaded)
        loadLastFiles();
    for (int k = 0; k < actions.size(); ++k) {
        bool used = k < m_files.size();
        actions[k]->setText(used ? m_files[k] : QString());
        actions[k]->setVisible(used);
    }
}
