#include "PrnWriter.h"

bool PrnWriter::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (EmuObject::setProperty(propertyName, values))
        return true;
    if (propertyName == "fileName") {
        m_fixedFileName = values[0].asString();
        return true;
    }
    return false;
}

std::string PrnWriter::getPropertyStringValue(const std::string& propertyName)
{
    std::string res = EmuObject::getPropertyStringValue(propertyName);
    if (!res.empty())
        return res;
    if (propertyName == "fileName")
        return m_curFileName;
    return "";
}

void PrnWriter::startPrinting()
{
    // Writing the capture file is not there yet: capture stays off rather than claim a
    // file that never receives the bytes.
    stopPrinting();
}

void PrnWriter::stopPrinting()
{
    m_isCapturing = false;
    m_curFileName.clear();
}
