#!/usr/bin/env python3
"""Writes the Korvet PK8020's 8 KiB memory-mapping ROM: korvet/korvet_map.bin.

No dump of the machine's mapping ROM is known to us. This image is built from the decoding
that the system ROMs rely on: the map mode they write to the mode register before each
access, and the addresses they then use. Byte mode x 256 + (address >> 8) names the page
device of that 256-byte block in that mode (see korvet.conf for the slots).

Each mode below names its source: the instructions of the ROM (korvet20.rom; korvet11.rom
agrees) or of MicroDOS (microdos.kdi: its boot sector at BE00 and its BIOS) that use it. A
mode neither selects is given the layout of mode 16, the one the ROM runs in.

Usage: make_map.py [output file]
"""

import sys

RAM, ROM, KBD, REGS_A, REGS_B, GRAPHICS, TEXT, UNUSED, NOTHING = range(9)


def layout(*ranges):
    """ranges: (first block, last block, device); blocks not listed hold nothing."""
    blocks = [NOTHING] * 256
    for first, last, device in ranges:
        for b in range(first, last + 1):
            blocks[b] = device
    return blocks


# The register window in the upper 2 KiB: keyboard (two blocks: address bit 8 picks the
# second matrix), mode/colour/LUT registers, the chips, the text layer.
TOP = [(0xF8, 0xF9, KBD), (0xFA, 0xFA, REGS_A), (0xFB, 0xFB, REGS_B), (0xFC, 0xFF, TEXT)]

MODES = {
    # Reset: the ROM runs from 0000 and reaches the same registers at 3800-3FFF (0300: the
    # chips at 3B03-3B3B, the mode register at 3A7F, the look-up table at 3AFB-3AFF, the
    # text layer tested at 3C00-3FFF, the function keys read at 3904).
    0: layout((0x00, 0x37, ROM), (0x38, 0x39, KBD), (0x3A, 0x3A, REGS_A), (0x3B, 0x3B, REGS_B),
              (0x3C, 0x3F, TEXT), (0x40, 0xFF, RAM)),
    # 0x14 (0321, 03BD, 048A): the RAM test of 2000-F7FF runs from the ROM's first 8 KiB and
    # copies ROM 0100-02FF to F600; registers at F800-FFFF.
    5: layout((0x00, 0x1F, ROM), (0x20, 0xF7, RAM), *TOP),
    # 0x1C: MicroDOS's own mode, all RAM below the registers: the boot sector sets it at
    # BE10 and calls its BIOS at E496; the BIOS switches to 0x14 around each call of the
    # ROM (0079) and back, with the mode register at FA7F in both.
    7: layout((0x00, 0xF7, RAM), *TOP),
    # 0x3C (boot sector BEB9): the graphics at 4000-7FFF (a column painted through the
    # colour register at FFBF), RAM around them, the mode register at FF7F to leave.
    15: layout((0x00, 0x3F, RAM), (0x40, 0x7F, GRAPHICS), (0x80, 0xFE, RAM), (0xFF, 0xFF, REGS_A)),
    # 0x5C (MicroDOS at F1D5 copies FA00-FAF7 to F246; the boot sector at BE95 copies
    # FC80-FD54 to F100): the RAM below the registers up to FDFF; FE00-FEFF is the
    # extension connector; FF7F is the mode register to leave. MicroDOS's "EXTROM patch"
    # (its BIOS at EAFF and EB04 jumps to FA26 to read and FA3B to write, its drive check
    # at EC8A calls FA50; none of them reaches the WD1793) speaks to an 8255 in mode 2 of a board there: FE0A bit 5 (input
    # buffer full) before reading FE08, bit 7 (output buffer empty) before writing it, FE0B
    # its control port. Without the board the bus reads FF and each request gets FF as its
    # answer: no value of these lines leads the patched BIOS to the floppy controller.
    23: layout((0x00, 0xFD, RAM), (0xFF, 0xFF, REGS_A)),
    # 0x20 (036E, 0430): the graphics pages cleared at C000-FFFF, page by page through port
    # C at 3B3A; the registers still at 3800-3FFF, the stack at 3FFF below them.
    8: layout((0x00, 0x37, ROM), (0x38, 0x39, KBD), (0x3A, 0x3A, REGS_A), (0x3B, 0x3B, REGS_B),
              (0x3C, 0x3F, TEXT), (0x40, 0xBF, RAM), (0xC0, 0xFF, GRAPHICS)),
    # 0x40 (0392, 1801): the ROM's own mode: its checksum over 0000-5FFF, its variables below
    # F800, the registers at F800-FFFF (F840, FA7F, FABF, FB00-FB3B, text from FC00).
    16: layout((0x00, 0x5F, ROM), (0x60, 0xF7, RAM), *TOP),
    # 0x60 (509E and the other screen clears): the graphics at C000-FFFF filled by PUSH from
    # 0000 down, the mode register at BF7F to leave, the code in ROM 5000-5FFF.
    24: layout((0x00, 0x5F, ROM), (0x60, 0xBE, RAM), (0xBF, 0xBF, REGS_A), (0xC0, 0xFF, GRAPHICS)),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "korvet/korvet_map.bin"
    data = bytearray()
    for mode in range(32):
        data += bytes(MODES.get(mode, MODES[16]))
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
