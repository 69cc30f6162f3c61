// The audio buffer between the emulation's sound mixer and the audio output. The mixer
// pushes one stereo frame per output sample; the output pulls whole blocks when it wants
// them. A frame is the left sample in its low 16 bits and the right one in its high 16
// bits, so the buffer's bytes are the interleaved little-endian 16-bit stream the output
// plays. The output is kept close behind the emulation: a starved read is padded with the
// last level held, and a read with a long backlog drops the newest frames beyond it.

#ifndef OVRIX_EMUAUDIOIODEVICE_H
#define OVRIX_EMUAUDIOIODEVICE_H

#include <cstdint>

#include <QIODevice>

class EmuAudioIoDevice : public QIODevice
{
    Q_OBJECT

public:
    static constexpr int bufferFrames = 16384;
    static constexpr int minReadFrames = 1024; // a read never finds fewer than this many
    static constexpr int backlogFrames = 4096; // about 85 ms at 48000 frames per second

    explicit EmuAudioIoDevice(QObject* parent = nullptr);

    // Opens the device for reading, before the output is started on it.
    void start();

    // Called for every sample the mixer makes: no allocation, no locking.
    void addSample(int16_t left, int16_t right)
    {
        uint32_t frame = uint32_t(uint16_t(left)) | (uint32_t(uint16_t(right)) << 16);
        m_lastFrame = frame;
        if (m_frameCount < bufferFrames)
            m_frames[m_frameCount++] = frame;
    }
    void addSample(int16_t mono) { addSample(mono, mono); }

    int64_t getFrameCount() const { return m_frameCount; }

    // The output asks for as much as it likes; readData decides what it gets.
    qint64 bytesAvailable() const override { return 65536; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    uint32_t m_frames[bufferFrames] = {};
    int64_t m_frameCount = 0; // held frames are always the first ones, oldest first
    uint32_t m_lastFrame = 0;
};

#endif // OVRIX_EMUAUDIOIODEVICE_H
