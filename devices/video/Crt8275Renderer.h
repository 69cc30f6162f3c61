// The 8275 character renderer: turns the chip's character frame into pixels, one pixel
// per dot and one pixel row per scan line, with the font and colours a machine renderer
// supplies through the hooks below (fed with the cell's 8275 attribute outputs). It
// also offers an alternative method with an 8-pixel font of a fixed cell height,
// computes the pixel aspect from the raster timing, can cut the frame to the visible
// area of a standard monitor, maps the mouse to the light pen and copies the screen as
// text.

#ifndef OVRIX_CRT8275RENDERER_H
#define OVRIX_CRT8275RENDERER_H

#include <cstdint>
#include <string>

#include "core/CrtRenderer.h"

class Crt8275;
struct Crt8275Symbol;

class Crt8275Renderer : public TextCrtRenderer
{
public:
    Crt8275Renderer() = default;

    const EmuPropertyTable* propertyTable() const override;

    void renderFrame() override;
    EmuPixelData getPixelData() override;
    void prepareDebugScreen() override;
    void toggleCropping() override;
    void setCropping(bool cropping) override;
    const char* getTextScreen() override;
    void mouseDrag(int x, int y) override;
    bool isRasterPresent() override;
    void primaryRenderFrame() override;
    void altRenderFrame() override;

    virtual const uint8_t* getCurFontPtr(bool gpa0, bool gpa1, bool hglt);
    virtual const uint8_t* getAltFontPtr(bool gpa0, bool gpa1, bool hglt);
    virtual uint32_t getCurFgColor(bool gpa0, bool gpa1, bool hglt);
    virtual uint32_t getCurBgColor(bool gpa0, bool gpa1, bool hglt);
    // Draws fntCharWidth pixels of one scan line of one cell.
    virtual void customDrawSymbolLine(uint32_t* pixels, uint8_t chr, int line, bool lten, bool vsp, bool rvv,
                                      bool gpa0, bool gpa1, bool hglt);
    // Code point of a character for the screen text; 0 for none.
    virtual uint32_t getUnicodeSymbol(uint8_t chr, bool gpa0, bool gpa1, bool hglt);

    void attachCrt(Crt8275* crt) { m_crt = crt; }
    // Which of its fonts a machine renderer's glyph hooks use; machine cores and circuits
    // that switch character generators set it.
    void setFontSelect(int fontSelect) { m_fontSelect = fontSelect; }
    int getFontSelect() const { return m_fontSelect; }
    std::string getCrtMode();

protected:
    int getRequiredFontSize() override;
    int getRequiredAltFontSize() override;

    // Attribute outputs of column x of a row, taken from the next cell where the
    // shift switches say so (the last column always uses its own).
    void cellAttributes(const Crt8275Symbol* row, int x, int nChars, bool& rvv, bool& hglt, bool& gpa0,
                        bool& gpa1) const;
    void calcAspectRatio(int cellWidth);
    void trimImage(int cellWidth, int cellHeight);

    Crt8275* m_crt = nullptr;
    int m_fontSelect = 0;

    int fntCharHeight = 0;
    int fntCharWidth = 0;
    int fntLcMask = 0;
    bool customDraw = false;
    bool shiftLten = false;
    bool shiftRvv = false;
    bool shiftHglt = false;
    bool shiftGpa = false;
    bool useRvv = false;
    bool ltenLatch = false;
    int visibleOffsetX = 0;
    bool cropping = false;
    int cropX = 0;
    int cropY = 0;

    double m_charClockMHz = 0;
    double m_frameRate = 0;

private:
    std::vector<uint32_t> m_trimBuffer;
};

#endif // OVRIX_CRT8275RENDERER_H
