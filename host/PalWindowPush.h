// How every host pushes a core window's parameters to its toolkit window: only what
// changed since the last push. A fixed size is set again whenever the window comes back to
// the fixed style; a window that turns resizable gets a client size of 0 x 0 (no fixed
// size) once. Target is the host's window with setFullScreen(bool), setClientSize(int,
// int), setTitle(std::string), setSmoothingAndShader(SmoothingType, std::string),
// setGreyscale(bool), showWindow() and hideWindow().

#ifndef OVRIX_PALWINDOWPUSH_H
#define OVRIX_PALWINDOWPUSH_H

#include "host/PalWindow.h"

// p: the parameters to show; pushed: what the last push showed, brought up to date.
template <class Target>
void palPushWindowParams(const PalWindowParams& p, PalWindowParams& pushed, Target& target)
{
    PalWindowParams& q = pushed;
    if (p.style == PalWindowStyle::FullScreen) {
        if (q.style != PalWindowStyle::FullScreen)
            target.setFullScreen(true);
    } else {
        if (q.style == PalWindowStyle::FullScreen)
            target.setFullScreen(false);
        if (p.style == PalWindowStyle::Fixed) {
            if (p.width != q.width || p.height != q.height || q.style != PalWindowStyle::Fixed)
                target.setClientSize(p.width, p.height);
        } else if (q.style != PalWindowStyle::Resizable) {
            target.setClientSize(0, 0);
        }
    }
    if (p.title != q.title)
        target.setTitle(p.title);
    if (p.smoothing != q.smoothing || p.shader != q.shader)
        target.setSmoothingAndShader(p.smoothing, p.shader);
    if (p.desaturate != q.desaturate)
        target.setGreyscale(p.desaturate);
    if (p.visible != q.visible) {
        if (p.visible)
            target.showWindow();
        else
            target.hideWindow();
    }

    q.style = p.style;
    q.title = p.title;
    q.visible = p.visible;
    q.smoothing = p.smoothing;
    q.shader = p.shader;
    q.desaturate = p.desaturate;
    if (p.style != PalWindowStyle::FullScreen) {
        q.width = p.width;
        q.height = p.height;
    }
}

#endif // OVRIX_PALWINDOWPUSH_H
