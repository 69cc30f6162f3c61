// Program-file loaders: write a machine's program file straight into its memory and,
// on request, reset the machine, let its ROM start up and jump to the program.

#ifndef OVRIX_FILELOADER_H
#define OVRIX_FILELOADER_H

#include <cstdint>
#include <memory>
#include <string>

#include "core/EmuObjects.h"

class TapeRedirector;

class FileLoader : public EmuObject
{
public:
    const EmuPropertyTable* propertyTable() const override;

    // True when the file was loaded (and, with run, started).
    virtual bool loadFile(const std::string& fileName, bool run = false) = 0;

    // Asks the host for a file; a cancelled dialog is no failure.
    bool chooseAndLoadFile(bool run = false);

    // loadFile for a user's request (the dialog, a dropped file, a recent entry, the command
    // line, the "loadFile" properties): remembers the file on success, and tells the user
    // which file failed and why in a message box (and the log). A note the loader made on a
    // file it took anyway is shown as well.
    bool loadAndReport(const std::string& fileName, bool run);

    // Why the last loadFile refused its file ("" when it gave no reason), and what it noted
    // about a file it took.
    const std::string& getLastError() const { return m_lastError; }
    const std::string& getLastNote() const { return m_lastNote; }

    void attachAddrSpace(AddressableDevice* as) { m_as = as; }
    void attachTapeRedirector(TapeRedirector* tapeRedirector) { m_tapeRedirector = tapeRedirector; }
    void setFilter(const std::string& filter) { m_filter = filter; }
    const std::string& getLastFile() const { return m_lastFile; }

protected:
    // Resets the machine and runs it, hooks off, for skip-ticks CPU cycles so that its
    // ROM is up when the program is written. False without an 8080-compatible CPU.
    bool warmUpForRun();
    // A fixed wait of a run path (a BASIC interpreter's start, a key held), in CPU cycles,
    // scaled as the configuration scales the warm-up: skip ticks against the loader's own
    // default (unscaled while "skipTicks" is not given). A short warm-up makes every wait short.
    uint64_t runTicks(uint64_t ticks) const;

    // Logs "<file>: <reason>", keeps the reason for loadAndReport and returns false.
    bool refuse(const std::string& fileName, const std::string& reason);
    // Logs and keeps a remark on a file that is loaded all the same.
    void note(const std::string& fileName, const std::string& text);
    // The whole file, or null (refused with the reason) when it cannot be read or is larger
    // than the largest file of the loader's format (maxSize, m_maxFileSize when negative): a
    // file of hundreds of megabytes named like a program is never read into memory.
    std::unique_ptr<uint8_t[]> readWholeFile(const std::string& fileName, int& size, int64_t maxSize = -1);

    // The hand-off of a multiblock file: with allow multiblock on and a tape redirector, the
    // redirector opens fileName and reads on from pos (from its start when pos is negative), so
    // the program started reads the further blocks as tape input. False when nothing was handed.
    bool continueOnTape(const std::string& fileName, int64_t pos);

    AddressableDevice* m_as = nullptr;
    TapeRedirector* m_tapeRedirector = nullptr;
    std::string m_filter;
    int m_skipTicks = 2000000;
    int m_defaultSkipTicks = 0; // the loader's own skip ticks, once "skipTicks" replaced them
    bool m_multiblockAvailable = false;
    bool m_allowMultiblock = false;
    std::string m_lastFile;
    // An RK file holds one block of at most 64 KiB; several blocks (multiblock files) stay far
    // below a megabyte on any tape these machines read.
    int64_t m_maxFileSize = 1024 * 1024;

private:
    std::string m_lastError;
    std::string m_lastNote;
};

#endif // OVRIX_FILELOADER_H
