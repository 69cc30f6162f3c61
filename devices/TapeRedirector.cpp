/*
 * Keeps the assigned file name apart from the open one, so assigning another name leaves an open
 * file as it is.
 */
#include "TapeRedirector.h"

EmuObject* TapeRedirector::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new TapeRedirector;
}

void TapeRedirector::assignFile(const std::string& fileName, const std::string& mode)
{
    m_fileName = fileName;
    m_mode = mode;
}

bool TapeRedirector::openFile()
{
    // Closing first means a failed open also leaves the previous file closed, with its position
    // back at 0.
    closeFile();
    if (m_fileName.empty())
        return false; // the file dialog of a later open is not there yet
    m_openFileName = m_fileName;
    m_isOpen = true;
    m_pos = 0;
    return true;
}

void TapeRedirector::closeFile()
{
    m_isOpen = false;
    m_openFileName.clear();
    m_pos = 0;
}

void TapeRedirector::setFilePos(uint32_t pos)
{
    if (m_isOpen)
        m_pos = pos;
}
