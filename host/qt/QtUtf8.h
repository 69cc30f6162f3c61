// The core's text is UTF-8 bytes in std::string; the toolkit's is QString.

#ifndef OVRIX_QTUTF8_H
#define OVRIX_QTUTF8_H

#include <string>

#include <QByteArray>
#include <QString>

inline QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

inline std::string toUtf8(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

#endif // OVRIX_QTUTF8_H
