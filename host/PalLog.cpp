// The log stream shared by every host: each piece goes to the host's palLog.

#include "host/Pal.h"

EmuLog emuLog;

EmuLog& EmuLog::operator<<(const std::string& s)
{
    palLog(s);
    return *this;
}

EmuLog& EmuLog::operator<<(const char* s)
{
    palLog(s);
    return *this;
}

EmuLog& EmuLog::operator<<(int n)
{
    palLog(std::to_string(n));
    return *this;
}
