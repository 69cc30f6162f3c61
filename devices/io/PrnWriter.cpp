#include "devices/io/PrnWriter.h"

#include <cstdlib>

#include "host/Pal.h"

namespace {
const char* const c_filter = "TXT files (*.txt)|*.txt;*.TXT|PRN files (*.prn)|*.prn;*.PRN";

bool isAbsolute(const std::string& fileName)
{
    return (!fileName.empty() && (fileName[0] == '/' || fileName[0] == '\\')) ||
           (fileName.size() > 2 && fileName[1] == ':' && (fileName[2] == '/' || fileName[2] == '\\'));
}
} // namespace

PrnWriter::~PrnWriter()
{
    m_file.close();
}

std::string PrnWriter::resolveInUserFolder(const std::string& fileName)
{
    if (fileName.empty() || isAbsolute(fileName))
        return fileName;
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        home = std::getenv("USERPROFILE");
    if (!home || !*home)
        return palMakeFullFileName(fileName); // no home folder: the program's folder
    std::string dir = home;
    if (dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    return dir + fileName;
}

const EmuPropertyTable* PrnWriter::propertyTable() const
{
    using P = EmuProperties<PrnWriter>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        // The name given, and the name of the file being written.
        P::text("fileName", &PrnWriter::m_fixedFileName, &PrnWriter::m_curFileName),
    });
    return &table;
}

void PrnWriter::startPrinting()
{
    stopPrinting();

    bool append = !m_fixedFileName.empty();
    if (append) {
        m_curFileName = resolveInUserFolder(m_fixedFileName);
    } else {
        m_curFileName = palOpenFileDialog("Save printer file", c_filter, true, nullptr);
        restoreWindowFocus();
        if (m_curFileName.empty())
            return;
    }

    // "rw": created when missing, kept when present; the capture goes on at its end.
    bool opened = append ? m_file.open(m_curFileName, "rw") && m_file.seek(m_file.getSize())
                         : m_file.open(m_curFileName, "w");
    if (!opened) {
        m_file.close();
        emuLog << "Can't open file " << m_curFileName << " for writing!\n";
        m_curFileName.clear();
        return;
    }
    m_isCapturing = true;
}

void PrnWriter::stopPrinting()
{
    if (!m_isCapturing)
        return;
    m_file.close();
    m_isCapturing = false;
    m_curFileName.clear();
}

void PrnWriter::printByte(uint8_t value)
{
    if (!m_isCapturing)
        return;
    // A printer is slow: every byte goes to the file at once and survives whatever follows.
    m_file.write(&value, 1);
    m_file.flush();
}
