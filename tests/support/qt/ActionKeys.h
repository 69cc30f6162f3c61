// The shortcuts of a menu action and of a table row, as the same portable text, so that a
// table of menu entries compares them directly ("Alt+1;Meta+1").

#ifndef OVRIX_ACTIONKEYS_H
#define OVRIX_ACTIONKEYS_H

#include <string>

#include <QAction>
#include <QKeySequence>
#include <QStringList>

inline std::string actionKeys(const QAction* action)
{
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts())
        keys << key.toString(QKeySequence::PortableText);
    return keys.join(';').toStdString();
}

// keys: ";" between shortcuts, "" for none.
inline std::string tableKeys(const char* keys)
{
    QStringList result;
    for (const QString& key : QString(keys).split(';', Qt::SkipEmptyParts))
        result << QKeySequence(key, QKeySequence::PortableText).toString(QKeySequence::PortableText);
    return result.join(';').toStdString();
}

#endif // OVRIX_ACTIONKEYS_H
