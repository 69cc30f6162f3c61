// Z80 disassembler: one instruction's bytes to its Zilog mnemonic, lower case, with
// immediates in upper-case hexadecimal ("ld bc, 1234", "jr nz, 8010", "ld (ix+05), 3F").
// Reads only the buffer the caller filled from emulated memory.

#ifndef OVRIX_DISASMZ80_H
#define OVRIX_DISASMZ80_H

#include <cstdint>
#include <string>

// How the debugger steps over an instruction: OVER runs it to the next address (calls,
// restarts, repeating block instructions, HALT, DJNZ), RET marks a return.
enum class STEP_FLAG { NONE = 0, OVER = 1, RET = 2 };

// addr: where the instruction is (for relative jumps); bytes: at least 4 bytes from there.
std::string cpu_disassemble_z80(uint16_t addr, const uint8_t* bytes, unsigned& len, STEP_FLAG& flag);

#endif // OVRIX_DISASMZ80_H
