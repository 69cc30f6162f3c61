// Intel 8080 disassembler: one instruction's bytes to its Intel mnemonic, upper case.
// Reads only the buffer the caller filled from emulated memory.

#ifndef OVRIX_DISASM8080_H
#define OVRIX_DISASM8080_H

#include <cstdint>
#include <string>

// 1, 2 or 3, from the first byte alone.
int i8080GetInstructionLength(const uint8_t* bytes);
// The instruction at bytes (which holds at least its length), e.g. "MVI B, 0A", "JMP F800".
std::string i8080GetInstructionMnemonic(const uint8_t* bytes);

#endif // OVRIX_DISASM8080_H
