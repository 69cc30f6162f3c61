/*
 * Clears the playing flag and reports that nothing was loaded.
 */
#include "WavReader.h"

bool WavReader::chooseAndLoadFile()
{
    m_isPlaying = false;
    return false;
}
