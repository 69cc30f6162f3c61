// Tape hooks: code hooks on the entry of a ROM routine that reads or writes one tape byte
// (or a tape header). The hook does the routine's work on its tape redirector, puts the
// result in the registers, returns on the routine's behalf and skips it; the ROM never
// runs. A hook that cannot use a file declines and the ROM routine runs on the emulated
// tape signal (where WAV input and output take over): no redirector, a cancelled dialog,
// a file that does not open, a recording playing, a signature that does not match.
//
//   RkTapeInHook / RkTapeOutHook     RK-86 family, one routine a byte, sync byte E6
//   MsxTapeIn/OutHeaderHook,         MSX BIOS style header and byte routines; also the
//   MsxTapeIn/OutHook                Lvov (LVT files) and Apogey-style tapes
//   RfsTapeIn/OutHeaderHook,         the ROM-disk file system's routines
//   RfsTapeIn/OutHook

#ifndef OVRIX_TAPEHOOKS_H
#define OVRIX_TAPEHOOKS_H

#include <cstdint>
#include <string>

#include "core/CpuHook.h"
#include "devices/tape/TapeFileParser.h"

class Cpu8080Compatible;
class TapeRedirector;

// What every tape hook checks before it takes a routine over.
class TapeHook : public CpuHook
{
public:
    explicit TapeHook(int addr) : CpuHook(addr) {}

    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;

    TapeRedirector* getTapeRedirector() const { return m_tapeRedirector; }

    // The MSX CAS tape header, at file positions that are multiples of 8, and the header
    // of every LVT file (TapeFileParser.h).
    static constexpr const uint8_t (&headerSeq)[8] = c_casHeaderSeq;
    static constexpr const uint8_t (&lvtHeaderSeq)[9] = c_lvtHeaderSeq;

protected:
    // The processor when the hook may act: enabled, signature matching, a redirector that is
    // not cancelled, and, with standAsideForWav, no recording playing. With openFile the
    // redirector's file is opened when none is open, and the hook declines when that
    // leaves it cancelled.
    Cpu8080Compatible* usableCpu(bool standAsideForWav, bool openFile = false);
    // Opens the redirector's file when none is open; false when that left it cancelled.
    bool openOnDemand();
    // Returns from the routine, or jumps to leaveAddr when it is not 0.
    static void leave(Cpu8080Compatible* cpu, uint16_t leaveAddr);
    void setA(Cpu8080Compatible* cpu, uint8_t a, bool carry);
    uint8_t getA(Cpu8080Compatible* cpu);

    TapeRedirector* m_tapeRedirector = nullptr;
};

// The RK hooks may stand aside for a while after a reset, so that the ROM runs its own
// tape code then.
class RkTapeHook : public TapeHook
{
public:
    explicit RkTapeHook(int addr) : TapeHook(addr) {}

    const EmuPropertyTable* propertyTable() const override;
    void reset() override;

protected:
    bool isSuspended() const;

private:
    int m_suspendMs = 0;
    uint64_t m_suspendedUntil = 0;
};

class RkTapeInHook : public RkTapeHook
{
public:
    explicit RkTapeInHook(int addr) : RkTapeHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);
    bool hookProc() override;
};

class RkTapeOutHook : public RkTapeHook
{
public:
    explicit RkTapeOutHook(int addr) : RkTapeHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);

    const EmuPropertyTable* propertyTable() const override;
    bool hookProc() override;

private:
    bool m_syncSeen = false;
    bool m_outFromA = false;
};

class MsxTapeInHeaderHook : public TapeHook
{
public:
    explicit MsxTapeInHeaderHook(int addr) : TapeHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);
    bool hookProc() override;
};

class MsxTapeInHook : public TapeHook
{
public:
    explicit MsxTapeInHook(int addr) : TapeHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);

    const EmuPropertyTable* propertyTable() const override;
    bool hookProc() override;

private:
    bool m_ignoreHeaders = false;
    bool m_apogeyFix = false;
    bool m_lvovFix = false;
    int m_lvtRepeat = 0;
    uint8_t m_lvtByte = 0;
};

class MsxTapeOutHeaderHook : public TapeHook
{
public:
    explicit MsxTapeOutHeaderHook(int addr) : TapeHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);
    bool hookProc() override;
};

class MsxTapeOutHook : public TapeHook
{
public:
    explicit MsxTapeOutHook(int addr) : TapeHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);

    const EmuPropertyTable* propertyTable() const override;
    bool hookProc() override;

private:
    bool m_outFromC = false;
    uint16_t m_leaveAddr = 0;
    int m_byteCounter = 0;
};

class RfsTapeInHeaderHook : public TapeHook
{
public:
    explicit RfsTapeInHeaderHook(int addr) : TapeHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);
    bool hookProc() override;
};

class RfsTapeInHook : public TapeHook
{
public:
    explicit RfsTapeInHook(int addr) : TapeHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);
    bool hookProc() override;
};

class RfsTapeOutHeaderHook : public TapeHook
{
public:
    explicit RfsTapeOutHeaderHook(int addr) : TapeHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);
    bool hookProc() override;
};

class RfsTapeOutHook : public TapeHook
{
public:
    explicit RfsTapeOutHook(int addr) : TapeHook(addr) {}
    static EmuObject* create(const EmuValuesList& parameters);

    const EmuPropertyTable* propertyTable() const override;
    bool hookProc() override;

private:
    uint16_t m_leaveAddr = 0;
};

#endif // OVRIX_TAPEHOOKS_H
