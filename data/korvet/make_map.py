#!/usr/bin/env python3
"""Writes the Korvet PK8020's 8 KiB memory-mapping ROM: korvet_map.bin (the build runs it).

No dump of the machine's mapping ROM is known to us. The table is built from the address
decoding of the system register (bits 6-2 the map mode, mode = value >> 2), field by field:

  bits 3-2  the system ROM: 00 all 24 KiB at 0000-5FFF, 01 the first 8 KiB at 0000-1FFF,
            10 the first 16 KiB at 0000-3FFF, 11 no ROM (RAM from 0000).
  bit 5     the graphics planes: a 16 KiB window.
  bits 6, 4 the register window (keyboard, system registers, chips, text layer):
            0, 0  the whole window at 3800-3FFF; the ROM stops below it at 37FF and the
                  graphics, when on, are at C000-FFFF.
            0, 1  the whole window at F800-FFFF; with the graphics on they take 4000-7FFF
                  and the window shrinks to the chips at FE00 and the system registers
                  at FF00.
            1, 0  the whole window at F800-FFFF; with the graphics on they take C000-FFFF
                  and the window shrinks to the chips and the system registers below
                  them, at BE00 and BF00.
            1, 1  the shrunk window at FE00-FFFF; the graphics, when on, are at 4000-7FFF.
  Everything else is RAM.

Each mode the firmware or its programs use agrees with this decoding (the chips at BE00 in
the modes of the window at BF00 are taken from the window at FE00, not seen):
  0x00 (mode 0)  reset: ROM from 0000, registers at 3800-3FFF (the chips at 3B03-3B3B, the
                 mode register at 3A7F, the look-up table at 3AFB-3AFF, text at 3C00).
  0x14 (mode 5)  the ROM's RAM test of 2000-F7FF runs from its first 8 KiB.
  0x18 (mode 6)  the CP/M system ROM (cpm.rom, 16 KiB) runs from 0000 with its stack at
                 7FFF and the registers at F800-FFFF (FB3A, FABF, FAFB, text at FC00).
  0x1C (mode 7)  MicroDOS and the CP/M BIOS: all RAM below the registers at F800.
  0x20 (mode 8)  the ROM clears the graphics at C000-FFFF, port C at 3B3A.
  0x3C (mode 15) MicroDOS's boot sector paints at 4000-7FFF (colour register FFBF), FF7F;
                 the CP/M BIOS pages the graphics there through port C at FE3A.
  0x40 (mode 16) the ROM's own mode: checksum over 0000-5FFF, registers at F800-FFFF.
  0x5C (mode 23) MicroDOS's own mode: RAM to FDFF (it copies FA00-FAF7, FC80-FD54), the
                 WD1793 at FE18-FE1B, the drive select at FE39, port C at FE3A, the
                 printer 8255 at FE08-FE0B, the mode register at FF7F.
  0x60 (mode 24) the ROM's screen clears: graphics C000-FFFF, mode register at BF7F.
  0x6C (mode 27) the CP/M games: code in low RAM, graphics C000-FFFF, leave through BF7F.

Byte mode x 256 + (address >> 8) names the page device of that 256-byte block in that mode
(see korvet.conf for the slots).

Usage: make_map.py output-file
"""

import sys

RAM, ROM, KBD, REGS_A, REGS_B, GRAPHICS, TEXT, UNUSED, NOTHING = range(9)


def fill(blocks, first, last, device):
    for b in range(first, last + 1):
        blocks[b] = device


def full_window(blocks, base):
    """The whole register window, 2 KiB from block base: keyboard (address bit 8 picks the
    second matrix), system registers, chips, text layer."""
    fill(blocks, base, base + 1, KBD)
    fill(blocks, base + 2, base + 2, REGS_A)
    fill(blocks, base + 3, base + 3, REGS_B)
    fill(blocks, base + 4, base + 7, TEXT)


def shrunk_window(blocks, base):
    """The window beside the graphics: the chips, then the system registers."""
    fill(blocks, base, base, REGS_B)
    fill(blocks, base + 1, base + 1, REGS_A)


def mode_layout(mode):
    rom = mode & 3
    graphics = bool(mode & 8)
    window = (2 if mode & 16 else 0) | (1 if mode & 4 else 0)
    blocks = [RAM] * 256
    rom_top = {0: 0x5F, 1: 0x1F, 2: 0x3F, 3: -1}[rom]
    if window == 0:
        rom_top = min(rom_top, 0x37)
    fill(blocks, 0x00, rom_top, ROM)
    if window == 0:
        if graphics:
            fill(blocks, 0xC0, 0xFF, GRAPHICS)
        full_window(blocks, 0x38)
    elif window in (1, 2) and not graphics:
        full_window(blocks, 0xF8)
    elif window == 2:
        fill(blocks, 0xC0, 0xFF, GRAPHICS)
        shrunk_window(blocks, 0xBE)
    else:
        if graphics:
            fill(blocks, 0x40, 0x7F, GRAPHICS)
        shrunk_window(blocks, 0xFE)
    return blocks


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    data = bytearray()
    for mode in range(32):
        data += bytes(mode_layout(mode))
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
