#include "host/qt/EmuAudioIoDevice.h"

#include <cstring>

EmuAudioIoDevice::EmuAudioIoDevice(QObject* parent) : QIODevice(parent) {}

void EmuAudioIoDevice::start()
{
    // Unbuffered, so that every read of the output reaches readData with the length it asked
    // for instead of draining the buffer into QIODevice's own read-ahead.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 EmuAudioIoDevice::readData(char* data, qint64 maxSize)
{
    if (maxSize <= 0)
        return 0;
    if (m_frameCount < minReadFrames) {
        for (int64_t i = m_frameCount; i < minReadFrames; ++i)
            m_frames[i] = m_lastFrame;
        m_frameCount = minReadFrames;
    } else if (m_frameCount > backlogFrames) {
        m_frameCount = backlogFrames;
    }

    qint64 available = m_frameCount * 4;
    if (maxSize < available) {
        std::memcpy(data, m_frames, size_t(maxSize));
        int64_t framesTaken = maxSize / 4;
        std::memmove(m_frames, m_frames + framesTaken, size_t(m_frameCount - framesTaken) * 4);
        m_frameCount -= framesTaken;
        return maxSize;
    }
    std::memcpy(data, m_frames, size_t(available));
    m_frameCount = 0;
    return available;
}

qint64 EmuAudioIoDevice::writeData(const char* data, qint64 maxSize)
{
    (void)data;
    (void)maxSize;
    return 0;
}
