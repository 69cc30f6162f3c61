/*
 * Serves ROM tape routines from a tape file, one hook call for each byte or header. Every hookProc
 * first gets the processor from usableCpu, then works on the shared redirector, and last returns
 * on the routine's behalf with ret or leave and answers true. An answer of false leaves the
 * routine to run in the ROM, so the registers are set only once the hook is sure to act. The hooks
 * of one tape share the redirector's file position, and several of them decide by it what the next
 * byte means.
 */
#include "devices/tape/TapeHooks.h"

#include "core/Cpu.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"

namespace {
// A first parameter that is not an integer gives nullptr instead of a hook. The address is cut to
// 16 bits, so 0x1F800 becomes 0xF800.
template <class T> EmuObject* createHook(const EmuValuesList& parameters)
{
    if (!parameters[0].isInt())
        return nullptr;
    return new T(int(uint16_t(parameters[0].asInt())));
}

uint64_t now()
{
    return EmuObject::masterClock();
}

// The master clock value at which a suspension of ms milliseconds ends. The 0 returned for no
// suspension works as a mark because an unsigned clock is never below it.
uint64_t suspendEnd(int ms)
{
    if (ms == 0 || !EmuObject::scheduler())
        return 0;
    // Multiplied in 64 bits before the division, so fractions of a second survive: 500 ms at
    // 16,000,000 ticks a second gives 8,000,000 ticks.
    return now() + uint64_t(int64_t(ms) * EmuObject::masterFrequency() / 1000);
}
} // namespace

// ---- Common checks ----

bool TapeHook::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    // The base class sees the property first; what it does not accept is tried here.
    if (CpuHook::setProperty(propertyName, values))
        return true;
    if (propertyName == "tapeRedirector") {
        // An empty name takes the redirector away; any other must name one.
        const std::string& objName = values[0].asString();
        if (objName.empty()) {
            m_tapeRedirector = nullptr;
            return true;
        }
        // A name that finds no redirector is refused and the earlier one stays in use.
        auto* tapeRedirector = findObjectOfClass<TapeRedirector>(objName, "TapeRedirector");
        if (!tapeRedirector)
            return false;
        m_tapeRedirector = tapeRedirector;
        return true;
    }
    return false;
}

// The order of the checks matters: the file is opened last, so that a hook that is disabled,
// suspended by a recording or sitting on foreign code never brings up a file dialog.
Cpu8080Compatible* TapeHook::usableCpu(bool standAsideForWav, bool openFile)
{
    if (!m_isEnabled || !m_tapeRedirector || m_tapeRedirector->isCancelled())
        return nullptr;
    if (standAsideForWav && isWavPlaying())
        return nullptr;
    if (!checkSignature())
        return nullptr;
    // Gives null for a processor of another kind, which the callers take as a refusal like the
    // others.
    auto cpu = dynamic_cast<Cpu8080Compatible*>(m_cpu);
    if (cpu && openFile && !openOnDemand())
        return nullptr;
    return cpu;
}

// Testing for cancellation is enough: openFile ends either with an open file or with the
// redirector marked cancelled, be it by a dismissed dialog, a failed open or the choice of a WAV
// or CSW file.
bool TapeHook::openOnDemand()
{
    if (!m_tapeRedirector->isOpen())
        m_tapeRedirector->openFile();
    return !m_tapeRedirector->isCancelled();
}

// Since 0 means "no address", a jump to address 0 cannot be asked for.
void TapeHook::leave(Cpu8080Compatible* cpu, uint16_t leaveAddr)
{
    if (leaveAddr)
        cpu->setPC(leaveAddr);
    else
        cpu->ret();
}

// A is the high byte of AF: AF = 3C02 gives 3C.
uint8_t TapeHook::getA(Cpu8080Compatible* cpu)
{
    return uint8_t(cpu->getAF() >> 8);
}

// Replaces A and the carry (bit 0 of AF) and keeps the other flags: AF = 1203 with a = E6 and no
// carry becomes E602.
void TapeHook::setA(Cpu8080Compatible* cpu, uint8_t a, bool carry)
{
    cpu->setAF(uint16_t((a << 8) | (cpu->getAF() & 0xFE) | (carry ? 1 : 0)));
}

// ---- RK-86 family ----

EmuObject* RkTapeInHook::create(const EmuValuesList& parameters)
{
    return createHook<RkTapeInHook>(parameters);
}

const EmuPropertyTable* RkTapeHook::propertyTable() const
{
    using P = EmuProperties<RkTapeHook>;
    // Built once and shared by the hooks of this class; it is chained to the base table, so the
    // inherited properties stay reachable.
    static const EmuPropertyTable table(TapeHook::propertyTable(), {
        P::integer("suspendAfterResetForMs", &RkTapeHook::m_suspendMs, &RkTapeHook::m_suspendMs),
    });
    return &table;
}

// The suspension is reckoned only here, so a changed suspendAfterResetForMs counts from the next
// reset.
void RkTapeHook::reset()
{
    m_suspendedUntil = suspendEnd(m_suspendMs);
}

bool RkTapeHook::isSuspended() const
{
    return now() < m_suspendedUntil;
}

bool RkTapeInHook::hookProc()
{
    if (isSuspended())
        return false;
    Cpu8080Compatible* cpu = usableCpu(true);
    if (!cpu)
        return false;
    TapeRedirector* tape = m_tapeRedirector;

    // A file that starts with the sync byte has it consumed.
    int first = 0;
    // On a redirector with no open file getPos is 0 and peekByte opens the file, so this test is
    // also what opens it on the first call.
    if (tape->getPos() == 0 && tape->peekByte() == 0xE6)
        first = tape->readByte();
    // Bit 7 of A: the ROM asks for the sync byte to be searched first.
    if ((getA(cpu) & 0x80) && first != 0xE6 && tape->getPos() != 0) {
        // No search is made at position 0: the file has no sync byte at its start there, and a
        // search would swallow data up to the next E6.
        static const uint8_t sync = 0xE6;
        tape->waitForSequence(&sync, 1);
    }
    int value = tape->readByte();
    // The file may have been asked for during this very call. If that was cancelled, the ROM
    // routine must find its registers untouched.
    if (tape->isCancelled())
        return false;
    setA(cpu, uint8_t(value), false);
    cpu->ret();
    return true;
}

EmuObject* RkTapeOutHook::create(const EmuValuesList& parameters)
{
    return createHook<RkTapeOutHook>(parameters);
}

const EmuPropertyTable* RkTapeOutHook::propertyTable() const
{
    using P = EmuProperties<RkTapeOutHook>;
    static const EmuPropertyTable table(RkTapeHook::propertyTable(), {
        P::words<bool>("outReg", {{"A", true}, {"C", false}}, &RkTapeOutHook::m_outFromA, &RkTapeOutHook::m_outFromA),
    });
    return &table;
}

bool RkTapeOutHook::hookProc()
{
    if (isSuspended())
        return false;
    Cpu8080Compatible* cpu = usableCpu(false);
    if (!cpu)
        return false;
    TapeRedirector* tape = m_tapeRedirector;
    if (!tape->isOpen()) {
        // Opened here and not through usableCpu, because each newly opened file has to wait for a
        // sync byte of its own. For the bytes 00 00 E6 41 the file receives only 41.
        tape->openFile();
        m_syncSeen = false;
        if (tape->isCancelled())
            return false;
    }
    uint8_t value = m_outFromA ? getA(cpu) : uint8_t(cpu->getBC());
    // The leader and the first sync byte are the tape's, not the file's.
    if (m_syncSeen)
        tape->writeByte(value);
    else {
        if (value == 0xE6)
            m_syncSeen = true;
        // No writeByte restarts the idle timer during the leader, so it is done here.
        tape->tapeActivity(); // a monitor may take its time over the leader
    }
    cpu->ret();
    return true;
}

// ---- MSX style ----

EmuObject* MsxTapeInHeaderHook::create(const EmuValuesList& parameters)
{
    return createHook<MsxTapeInHeaderHook>(parameters);
}

bool MsxTapeInHeaderHook::hookProc()
{
    Cpu8080Compatible* cpu = usableCpu(true, true);
    if (!cpu)
        return false;
    TapeRedirector* tape = m_tapeRedirector;
    // Taken before the search, which may itself run to the end and close the file; carry thus
    // tells how things stood when the routine was called.
    bool noData = !tape->isOpen() || tape->isEof();
    // An LVT header is passed only at position 0, and later calls in the same file move nothing.
    // For TZX the start of the next data block stands for the header; any other file is read up to
    // and past the next marker.
    if (tape->isLvt()) {
        if (tape->getPos() == 0)
            tape->skipSeq(lvtHeaderSeq, sizeof lvtHeaderSeq);
    } else if (tape->isTzx())
        tape->advanceToNextBlock();
    else
        tape->waitForSequence(headerSeq, sizeof headerSeq);
    setA(cpu, getA(cpu), noData);
    cpu->ret();
    return true;
}

EmuObject* MsxTapeInHook::create(const EmuValuesList& parameters)
{
    return createHook<MsxTapeInHook>(parameters);
}

const EmuPropertyTable* MsxTapeInHook::propertyTable() const
{
    using P = EmuProperties<MsxTapeInHook>;
    static const EmuPropertyTable table(TapeHook::propertyTable(), {
        P::yesNo("ignoreHeaders", &MsxTapeInHook::m_ignoreHeaders, nullptr),
        P::yesNo("apogeyFix", &MsxTapeInHook::m_apogeyFix, nullptr),
        P::yesNo("lvovFix", &MsxTapeInHook::m_lvovFix, nullptr),
    });
    return &table;
}

bool MsxTapeInHook::hookProc()
{
    Cpu8080Compatible* cpu = usableCpu(true);
    if (!cpu)
        return false;
    TapeRedirector* tape = m_tapeRedirector;
    // Sampled before the read: taking the last byte closes the file, and that byte must still go
    // out with carry clear.
    bool noData = !tape->isOpen() || tape->isEof();
    // Position 24 is reached after an 8-byte marker and 16 more bytes; the next marker is then
    // passed before the byte is read.
    if (m_apogeyFix && !tape->isTzx() && tape->getPos() == 24)
        tape->waitForSequence(headerSeq, sizeof headerSeq);

    int value;
    // Position 9 is the first byte after the 9-byte LVT header.
    if (tape->isLvt() && tape->isOpen() && tape->getPos() == 9) {
        // The file-type byte an LVT file stores once goes out ten times, as from tape.
        value = tape->readByte();
        m_lvtRepeat = 10;
        m_lvtByte = uint8_t(value);
    } else if (tape->isLvt() && tape->isOpen() && tape->getPos() == 10 && m_lvtRepeat > 0) {
        // The first call left the counter at 10. The next nine calls bring it from 9 down to 1 and
        // repeat the byte; the eleventh reaches 0 and reads the file again. The position stays at
        // 10 meanwhile, which keeps this branch chosen.
        if (--m_lvtRepeat != 0)
            value = m_lvtByte;
        else
            value = tape->readByte();
    } else if (!tape->isTzx() && m_ignoreHeaders)
        value = tape->readByteSkipSeq(headerSeq, sizeof headerSeq);
    else
        value = tape->readByte();
    // With no file open the read has asked for one; a dismissed dialog or a chosen recording hands
    // the byte to the ROM routine.
    if (tape->isCancelled())
        return false;

    setA(cpu, uint8_t(value), noData);
    if (m_lvovFix && cpu->getIoAddrSpace())
        cpu->getIoAddrSpace()->writeByte(0xD2, 0);
    cpu->ret();
    return true;
}

EmuObject* MsxTapeOutHeaderHook::create(const EmuValuesList& parameters)
{
    return createHook<MsxTapeOutHeaderHook>(parameters);
}

bool MsxTapeOutHeaderHook::hookProc()
{
    Cpu8080Compatible* cpu = usableCpu(false, true);
    if (!cpu)
        return false;
    TapeRedirector* tape = m_tapeRedirector;
    if (tape->isLvt()) {
        // In an LVT set only a nonzero A starts a new file; with A = 0 nothing is written. A file
        // still at position 0 takes the header itself, otherwise the next file of the set does.
        if (getA(cpu) != 0) {
            // A new file of the set begins.
            if (tape->getPos() != 0)
                tape->switchToNextLvt();
            for (uint8_t b : lvtHeaderSeq)
                tape->writeByte(b);
        }
    } else {
        // Zero bytes bring the marker to a multiple of 8: from position 21 three are written, from
        // 24 none.
        while (tape->isOpen() && tape->getPos() % 8 != 0)
            tape->writeByte(0);
        for (uint8_t b : headerSeq)
            tape->writeByte(b);
    }
    cpu->ret();
    return true;
}

EmuObject* MsxTapeOutHook::create(const EmuValuesList& parameters)
{
    return createHook<MsxTapeOutHook>(parameters);
}

const EmuPropertyTable* MsxTapeOutHook::propertyTable() const
{
    using P = EmuProperties<MsxTapeOutHook>;
    static const EmuPropertyTable table(TapeHook::propertyTable(), {
        P::words<bool>("outReg", {{"A", false}, {"C", true}}, &MsxTapeOutHook::m_outFromC, nullptr),
        P::integer(
            "leaveAddr", [](MsxTapeOutHook& hook, int64_t addr) { hook.m_leaveAddr = uint16_t(int(addr)); }, nullptr),
    });
    return &table;
}

bool MsxTapeOutHook::hookProc()
{
    // This hook opens no file itself, so without an earlier header call that opened one the byte
    // goes to the ROM routine.
    Cpu8080Compatible* cpu = usableCpu(true);
    if (!cpu || !m_tapeRedirector->isOpen())
        return false;
    TapeRedirector* tape = m_tapeRedirector;
    uint8_t value = m_outFromC ? uint8_t(cpu->getBC()) : getA(cpu);
    // After each LVT header the file-type byte is written once and its nine repetitions
    // are dropped.
    if (m_byteCounter != 0 && tape->getPos() == 9)
        m_byteCounter = 0;
    // At position 9 the counter is 0 and the byte is written; counts 1 to 9 are dropped, and from
    // 10 on bytes are written again. Other files are counted too, but nothing is dropped.
    if (!(tape->isLvt() && m_byteCounter >= 1 && m_byteCounter <= 9))
        tape->writeByte(value);
    m_byteCounter++;
    leave(cpu, m_leaveAddr);
    return true;
}

// ---- RFS ----

EmuObject* RfsTapeInHeaderHook::create(const EmuValuesList& parameters)
{
    return createHook<RfsTapeInHeaderHook>(parameters);
}

// Consumes nothing from the file: it only makes sure that one is open and reports success with
// carry clear.
bool RfsTapeInHeaderHook::hookProc()
{
    Cpu8080Compatible* cpu = usableCpu(true, true);
    if (!cpu)
        return false;
    setA(cpu, getA(cpu), false);
    cpu->ret();
    return true;
}

EmuObject* RfsTapeInHook::create(const EmuValuesList& parameters)
{
    return createHook<RfsTapeInHook>(parameters);
}

// Past the end, or with no file open, the routine receives 0 with carry clear; no file is opened
// for it.
bool RfsTapeInHook::hookProc()
{
    Cpu8080Compatible* cpu = usableCpu(true);
    if (!cpu)
        return false;
    TapeRedirector* tape = m_tapeRedirector;
    uint8_t value = 0;
    if (tape->isOpen() && !tape->isEof()) {
        value = uint8_t(tape->readByte());
        if (tape->isCancelled())
            return false;
    }
    setA(cpu, value, false);
    cpu->ret();
    return true;
}

EmuObject* RfsTapeOutHeaderHook::create(const EmuValuesList& parameters)
{
    return createHook<RfsTapeOutHeaderHook>(parameters);
}

// Opens the file but writes no header, and leaves A and the flags as they are.
bool RfsTapeOutHeaderHook::hookProc()
{
    Cpu8080Compatible* cpu = usableCpu(false, true);
    if (!cpu)
        return false;
    cpu->ret();
    return true;
}

EmuObject* RfsTapeOutHook::create(const EmuValuesList& parameters)
{
    return createHook<RfsTapeOutHook>(parameters);
}

const EmuPropertyTable* RfsTapeOutHook::propertyTable() const
{
    using P = EmuProperties<RfsTapeOutHook>;
    static const EmuPropertyTable table(TapeHook::propertyTable(), {
        P::integer(
            "leaveAddr", [](RfsTapeOutHook& hook, int64_t addr) { hook.m_leaveAddr = uint16_t(int(addr)); }, nullptr),
    });
    return &table;
}

// The byte is taken from C, the low half of BC. As with the MSX hook, the file must already be
// open.
bool RfsTapeOutHook::hookProc()
{
    Cpu8080Compatible* cpu = usableCpu(true);
    if (!cpu || !m_tapeRedirector->isOpen())
        return false;
    m_tapeRedirector->writeByte(uint8_t(cpu->getBC()));
    leave(cpu, m_leaveAddr);
    return true;
}
