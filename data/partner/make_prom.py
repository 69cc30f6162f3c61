#!/usr/bin/env python3
"""Writes the Partner 01.01's 512-byte memory-map PROM: partner/partner_prom.bin.

No dump of the machine's own PROM is known. This image is built from the decoding the
monitor relies on (see partner.conf for what each block slot holds):

  selector  0000-7FFF  8000-D7FF  D800-DFFF  E000-E7FF  E800-FFFF
  0 reset   ROM, RAM   RAM        I/O        ROM        ROM       (the ROM's first 2 KiB at
                                                                   0000: it jumps to F800)
  1         RAM        RAM        I/O        ROM        ROM       (all 8 KiB of the ROM)
  2 normal  RAM        RAM        I/O        module     ROM
  7         RAM 8000+  RAM        I/O        module     ROM       (the upper half of the RAM
                                                                   at 0000: the memory test)
  8         RAM        RAM, BASIC A000-BFFF, MCPG RAM C800-D7FF ...
  others    as 2

Each PROM address is selector x 32 + (address >> 11); each byte has one active-low select
output: bit 0 the RAM (block 0), bits 1-7 the others (block 6 also when outputs 5 and 6 are
both low), all high: nothing (block 8).

Usage: make_prom.py [output file]
"""

import sys

RAM, RAM_UPPER, ROM, BASIC, IO, MODULE, MCPG_RAM, UNUSED, NOTHING = range(9)

# The byte that selects each block.
SELECT = {0: 0xFE, 1: 0xFD, 2: 0xFB, 3: 0xF7, 4: 0xEF, 5: 0xDF, 6: 0x9F, 7: 0x7F, 8: 0xFF}


def windows(selector):
    """The block of each 2 KiB window for one selector value."""
    w = [RAM] * 27 + [IO, MODULE, ROM, ROM, ROM]
    if selector == 0:
        w[0] = ROM
        w[28] = ROM
    elif selector == 1:
        w[28] = ROM
    elif selector == 7:
        w[0:16] = [RAM_UPPER] * 16
    elif selector == 8:
        w[20:24] = [BASIC] * 4
        w[25:27] = [MCPG_RAM] * 2
    return w


def prom():
    return bytes(SELECT[block] for selector in range(16) for block in windows(selector))


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else "partner/partner_prom.bin"
    data = prom()
    assert len(data) == 512
    with open(name, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
