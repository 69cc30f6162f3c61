// Renderer bases. CrtRenderer owns two frame buffers (the frame shown and the one
// before it, for field mixing in the window), numbers the frames and hands them out as
// EmuPixelData. TextCrtRenderer adds what character screens share: a primary and an
// alternative font read from files, the choice between the two rendering methods, and
// code-to-Unicode tables for copying the screen as text.

#ifndef OVRIX_CRTRENDERER_H
#define OVRIX_CRTRENDERER_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuObjects.h"
#include "core/EmuPixelData.h"
#include "core/Memory.h"
#include "host/Pal.h"

class CrtRenderer : public EmuObject
{
public:
    CrtRenderer() = default;
    ~CrtRenderer() override;

    const EmuPropertyTable* propertyTable() const override;

    virtual void renderFrame() = 0;
    virtual EmuPixelData getPixelData();
    virtual void prepareDebugScreen();
    virtual void toggleRenderingMethod() {}
    virtual void toggleColorMode() {}
    virtual void toggleCropping() {}
    virtual void setCropping(bool cropping) { (void)cropping; }
    // UTF-8 text of the screen, or null; valid until the next call.
    virtual const char* getTextScreen() { return nullptr; }
    virtual void mouseDrag(int x, int y) { (void)x; (void)y; }
    virtual bool isRasterPresent() { return true; }

    void updateScreenOnce();
    void attachSecondaryRenderer(CrtRenderer* renderer) { m_secondaryRenderer = renderer; }
    CrtRenderer* getSecondaryRenderer() const { return m_secondaryRenderer; }
    int getFrameNo() const { return m_frameNo; }

protected:
    struct FrameBuffer {
        std::vector<uint32_t> pixels; // grows only: a buffer is reused for every frame
        int width = 0;
        int height = 0;
        double aspectRatio = 1.0;
    };

    // Called before drawing a new frame: the current frame becomes the previous one.
    // Skipped while paused or in the debugger, unless an update is forced.
    void swapBuffers();
    // Makes the current buffer width x height, cleared to 0; returns its pixels.
    uint32_t* prepareFrame(int width, int height);

    // Takes ownership of cells (new[]: width x height code points, row by row).
    const char* generateTextScreen(wchar_t* cells, int width, int height);

    CrtRenderer* m_secondaryRenderer = nullptr;
    FrameBuffer m_frame;
    FrameBuffer m_prevFrame;
    bool m_isDebugRedrawAllowed = true;
    bool m_isForcedUpdate = false;
    int m_frameNo = 0;
    std::string m_textScreen;
};

// A bitmap screen read straight from memory, drawn whole once a frame: colour output and
// the visible area as the options "colorMode" ("color", "mono") and "visibleArea". The
// frame is built when it is taken (at full speed many frames end between two draws of the
// window and only the last is seen): renderFrame() marks it due, buildFrame() draws it.
class BitmapCrtRenderer : public CrtRenderer
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void renderFrame() override;
    EmuPixelData getPixelData() override;
    void toggleColorMode() override { m_colorOutput = !m_colorOutput; }
    void toggleCropping() override { m_visibleArea = !m_visibleArea; }

protected:
    // Swaps the buffers and draws the frame.
    virtual void buildFrame() = 0;

    // A memory line of the picture ("screenMemory" and the like): the named Ram goes to attach;
    // one that attach refuses (too small for the picture) is logged with the renderer's name.
    template <class R>
    static bool linkMemory(const EmuValuesList& values, R* renderer, bool (R::*attach)(Ram*),
                           const char* rendererName, int requiredSize)
    {
        Ram* ram = findObjectOfClass<Ram>(values[0].asString(), "Ram");
        if (!ram)
            return false;
        if ((renderer->*attach)(ram))
            return true;
        emuLog << rendererName << ": memory " << values[0].asString() << " refused, at least " << requiredSize
               << " bytes expected\n";
        return false;
    }
    // The same line as a property table entry.
    template <class R>
    static EmuProperty memoryProperty(const char* name, bool (R::*attach)(Ram*), const char* rendererName,
                                      int requiredSize)
    {
        return EmuProperties<R>::custom(
            name,
            [=](R& renderer, const EmuValuesList& values) {
                return linkMemory(values, &renderer, attach, rendererName, requiredSize);
            },
            nullptr);
    }

    bool m_colorOutput = true;
    bool m_visibleArea = false;

private:
    bool m_isFramePending = false;
};

class TextCrtRenderer : public CrtRenderer
{
public:
    TextCrtRenderer();
    ~TextCrtRenderer() override;

    const EmuPropertyTable* propertyTable() const override;

    void renderFrame() override;
    void toggleRenderingMethod() override;

    virtual void primaryRenderFrame() = 0;
    virtual void altRenderFrame() = 0;

    void setAltRender(bool isAltRender);
    bool isAltRender() const { return m_isAltRender; }
    bool setFontFile(const std::string& fileName);
    bool setAltFontFile(const std::string& fileName);

    static const uint32_t defaultUnicodeTable[128];
    static const uint32_t defaultAltUnicodeTable[128];

protected:
    // For a renderer whose frames are built when they are taken (at full throttle many
    // frames end between two draws of the window, and only the last of them is ever
    // seen): deferFrame() stands for renderFrame() at the moment the frame ends, and
    // buildDeferredFrame() builds it, if one is waiting, when it is taken.
    void deferFrame();
    void buildDeferredFrame();

    // The least number of bytes each font must have for the glyphs the renderer reads;
    // a shorter file is refused.
    virtual int getRequiredFontSize() { return 0; }
    virtual int getRequiredAltFontSize() { return 0; }

    std::vector<uint8_t> m_font;
    std::vector<uint8_t> m_altFont;
    bool m_isAltRenderAllowed = true;
    bool m_isAltRender = false;
    const uint32_t* unicodeTable = defaultUnicodeTable;
    const uint32_t* altUnicodeTable = defaultAltUnicodeTable;

private:
    bool loadFont(const std::string& fileName, int requiredSize, std::vector<uint8_t>& font);

    bool m_isFramePending = false;
};

#endif // OVRIX_CRTRENDERER_H
