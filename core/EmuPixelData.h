// One frame as a renderer hands it to the window: the current field and the previous
// one (for field mixing), with their pixel aspect ratios, and a frame number. The
// renderer keeps ownership of both pixel arrays; the window copies what it needs.

#ifndef OVRIX_EMUPIXELDATA_H
#define OVRIX_EMUPIXELDATA_H

#include <cstdint>

struct EmuPixelData {
    int width = 0;
    int height = 0;
    // Row by row, top row first, 0x00RRGGBB (0xAARRGGBB for an overlay).
    // Null, or a zero width or height, means there is no picture.
    uint32_t* pixelData = nullptr;
    // Width of one pixel divided by its height as it should appear (1.0 = square).
    double aspectRatio = 1.0;

    int prevWidth = 0;
    int prevHeight = 0;
    uint32_t* prevPixelData = nullptr;
    double prevAspectRatio = 1.0;

    // A new number for each new frame; bumped to force one redraw of the same picture.
    int frameNo = 0;
};

#endif // OVRIX_EMUPIXELDATA_H
