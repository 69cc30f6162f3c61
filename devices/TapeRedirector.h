// Tape redirector: continues a program file of several blocks through the machine's
// tape input. Only what the program loaders hand over is kept here (the file, its
// mode and the read position); reading and writing tape bytes are not emulated yet.

#ifndef OVRIX_TAPEREDIRECTOR_H
#define OVRIX_TAPEREDIRECTOR_H

#include <cstdint>
#include <string>

#include "EmuObjects.h"

class TapeRedirector : public EmuObject
{
public:
    static EmuObject* create(const EmuValuesList& parameters);

    // Loaders assign a file, open it, then assign "" so that later opens ask again.
    void assignFile(const std::string& fileName, const std::string& mode);
    bool openFile();
    void closeFile();
    void setFilePos(uint32_t pos);

    bool isOpen() const { return m_isOpen; }
    uint32_t getPos() const { return m_isOpen ? m_pos : 0; }
    const std::string& getOpenFileName() const { return m_openFileName; }

private:
    std::string m_fileName;
    std::string m_mode = "r";
    std::string m_openFileName;
    bool m_isOpen = false;
    uint32_t m_pos = 0;
};

#endif // OVRIX_TAPEREDIRECTOR_H
