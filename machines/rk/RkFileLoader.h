// The RK-86 family's program files: the tape block as the monitors write it.

#ifndef OVRIX_RKFILELOADER_H
#define OVRIX_RKFILELOADER_H

#include "core/FileLoader.h"

// RK-86 family tape files (RkTapeBlock.h): an optional sync byte E6, start and end address
// high byte first, the data, filler, E6 and the checksum (not verified); with allow multiblock
// on, the further blocks from their sync bytes go to the tape redirector.
class RkFileLoader : public FileLoader
{
public:
    RkFileLoader();

    bool loadFile(const std::string& fileName, bool run = false) override;

protected:
    // Runs after the warm-up of a run, before the program is written.
    virtual void afterReset() {}
};

#endif // OVRIX_RKFILELOADER_H
