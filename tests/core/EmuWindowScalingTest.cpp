// Where a frame lands in the client area, and how the two fields are mixed.

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/EmuWindowFixture.h"

namespace {

// Feeds synthetic frames to an EmuWindow and checks what reaches the test host: pixels, picture
// rectangle, background colour and client size. A Picture owns its pixels, and frameOf wraps one
// or two of them as the current and previous field. Some tests call the size calculations
// directly, while the others go through drawFrame, with endDraw where the frame has to be closed.
// Frame numbers matter: a repeat of the last number is skipped, and under interlace odd and even
// numbers behave differently.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Picture() = default;
    Picture(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    // Rows are stored one after another without padding. There is no range check, so the point
    // must lie inside the picture.
    uint32_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The result borrows the pixels of both pictures, which must therefore outlive its use. Without
// prev, the previous-field members keep the defaults of EmuPixelData.
EmuPixelData frameOf(Picture& cur, Picture* prev, int frameNo, double aspect = 1.0)
{
    EmuPixelData data;
    data.width = cur.width;
    data.height = cur.height;
    // An empty vector may return any pointer from data(), so the empty frame gets an explicit
    // null.
    data.pixelData = cur.pixels.empty() ? nullptr : cur.pixels.data();
    data.aspectRatio = aspect;
    if (prev) {
        data.prevWidth = prev->width;
        data.prevHeight = prev->height;
        data.prevPixelData = prev->pixels.data();
        data.prevAspectRatio = aspect;
    }
    data.frameNo = frameNo;
    return data;
}

struct FrameScaling : EmuWindowFixture {
    // A failed ASSERT leaves only this helper. The test is marked as failed, but its caller
    // carries on with the old property value.
    void set(const char* name, const char* value) { ASSERT_TRUE(window->setProperty(name, EmuValuesList(value))); }
};

struct Rect {
    // The order matters, because the expected rectangles are written as plain lists: {16, 44, 768,
    // 512} is the corner first, then the size.
    int x, y, width, height;
};

bool operator==(const Rect& a, const Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Lets a failed comparison print the rectangle in words instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << r.width << "x" << r.height << " at (" << r.x << ", " << r.y << ")";
}

// One window setup and the rectangle it must give. For best fit, 600 / 256 gives scale 2, so 384 x
// 256 becomes 768 x 512, and half of the spare 32 and 88 pixels gives the corner (16, 44). When
// the width does not fit, the scale steps down: in a client 700 wide, 768 is too much and 384 x
// 256 remains.
struct PlacementCase {
    const char* what;
    const char* frameScale;
    // Without correction, pixels are a whole number of screen pixels wide at a whole scale. With
    // it, the width follows the aspect: 768 * 0.9205 is 707.
    bool aspectCorrection;
    bool fullScreen;
    // With aspect correction outside best fit, "yes" stretches the width by 4/3, so the 707 of 2x
    // becomes 943.
    const char* wideScreen;
    // Decides what a fixed scale turns into in full screen: "nearest" keeps whole scales as best
    // fit does, while the smooth modes fill or fit the screen.
    const char* smoothing;
    const char* fieldsMixing;
    bool squarePixels;
    // For interlace and scanline this is the doubled height. 512 lines count as 256, so the scale
    // is still 2 and the picture 512 high.
    int srcWidth, srcHeight;
    double aspect;
    int wndWidth, wndHeight;
    Rect expected;
};

// The 384 x 256 frame of an RK-86 with its 0.9205 pixel aspect, mostly in an 800 x 600 client area.
const PlacementCase kPlacements[] = {
    {"best fit, whole pixels", "bestFit", false, false, "no", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {16, 44, 768, 512}},
    {"best fit, aspect corrected", "bestFit", true, false, "no", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {46, 44, 707, 512}},
    {"best fit ignores wide screen", "bestFit", true, false, "yes", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {46, 44, 707, 512}},
    {"best fit steps down when too wide", "bestFit", false, false, "no", "sharp", "none", false, 384, 256, 0.9205, 700, 600, {158, 172, 384, 256}},
    {"best fit in a client lower than the frame fills", "bestFit", false, false, "no", "sharp", "none", false, 384, 256, 0.9205, 300, 200, {0, 0, 300, 200}},
    {"best fit that never fits ends at zero width", "bestFit", false, false, "no", "sharp", "none", false, 384, 100, 0.9205, 300, 600, {150, 300, 0, 0}},
    {"best fit, wide pixels become three wide", "bestFit", false, false, "no", "sharp", "none", false, 256, 256, 1.5, 800, 600, {16, 44, 768, 512}},
    {"best fit, square pixels", "bestFit", false, false, "no", "sharp", "none", true, 256, 256, 1.5, 800, 600, {144, 44, 512, 512}},
    {"interlace counts two lines per line", "bestFit", false, false, "no", "sharp", "interlace", false, 384, 512, 0.9205, 800, 600, {16, 44, 768, 512}},
    {"scanline counts two lines per line", "bestFit", true, false, "no", "sharp", "scanline", false, 384, 512, 0.9205, 800, 600, {46, 44, 707, 512}},
    {"a one-line image under interlace", "bestFit", false, false, "no", "sharp", "interlace", false, 384, 1, 0.9205, 800, 600, {16, 299, 768, 2}},
    {"zero aspect reads as square", "bestFit", true, false, "no", "sharp", "none", false, 384, 256, 0.0, 800, 600, {16, 44, 768, 512}},
    {"fixed 2x, whole pixels", "2x", false, false, "no", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {16, 44, 768, 512}},
    {"fixed 2x, aspect corrected", "2x", true, false, "no", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {46, 44, 707, 512}},
    {"fixed 2x, aspect corrected, wide", "2x", true, false, "yes", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {-71, 44, 943, 512}},
    {"fixed 1x", "1x", false, false, "no", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {208, 172, 384, 256}},
    {"fixed 1.5x keeps pixels one wide", "1.5x", false, false, "no", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {208, 108, 384, 384}},
    {"fixed 3x larger than the client", "3x", false, false, "no", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {-176, -84, 1152, 768}},
    {"fixed in full screen, nearest: best fit", "2x", false, true, "no", "nearest", "none", false, 384, 256, 0.9205, 1920, 1080, {192, 28, 1536, 1024}},
    {"fixed in full screen, smooth: fill", "2x", false, true, "no", "sharp", "none", false, 384, 256, 0.9205, 1920, 1080, {0, 0, 1920, 1080}},
    {"fixed in full screen, smooth, aspect: fit", "2x", true, true, "no", "bilinear", "none", false, 384, 256, 0.9205, 800, 600, {0, 10, 800, 579}},
    {"fit fills", "fit", false, false, "no", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {0, 0, 800, 600}},
    {"fit keeps the aspect", "fit", true, false, "no", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {0, 10, 800, 579}},
    {"fit, wide screen", "fit", true, false, "yes", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {0, 82, 800, 435}},
    {"fit, custom 5:3 format", "fit", true, false, "custom", "sharp", "none", false, 384, 256, 0.9205, 800, 600, {0, 68, 800, 464}},
    {"fit, tall client: bars left and right", "fit", true, false, "no", "sharp", "none", false, 384, 256, 1.0, 800, 400, {100, 0, 600, 400}},
};

} // namespace

TEST_F(FrameScaling, PlacesTheFrameByScaleAspectAndScreenMode)
{
    // One window serves all cases, so each pass sets every property the table has a column for. A
    // setting left out would leak in from the case before.
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.what);
        set("frameScale", c.frameScale);
        set("aspectCorrection", c.aspectCorrection ? "yes" : "no");
        set("wideScreen", c.wideScreen);
        set("smoothing", c.smoothing);
        set("fieldsMixing", c.fieldsMixing);
        set("squarePixels", c.squarePixels ? "yes" : "no");
        window->setFullScreen(c.fullScreen);
        // Impossible start values, so that an output the calculation failed to write cannot pass
        // for an expected 0.
        Rect r{-1, -1, -1, -1};
        // The outputs are size first and then corner, the reverse of the order in Rect.
        window->calcDstRect(c.srcWidth, c.srcHeight, c.aspect, c.wndWidth, c.wndHeight, r.width, r.height, r.x, r.y);
        EXPECT_EQ(r, c.expected);
    }
}

// The expected ratio is the pixel's width in whole screen pixels divided by the scale. For 1.25 at
// scale 2 the width is 2.5, rounded to 3, and 3 / 2 gives 1.5. With square pixels the answer is 1
// whatever the aspect.
TEST_F(FrameScaling, BestAspectRatioMakesPixelsWholeScreenPixelsWide)
{
    struct {
        double aspect, scale;
        bool square;
        double expected;
    } cases[] = {
        {0.9205, 2, false, 1.0},  // 1.841: two pixels
        {0.9205, 1, false, 1.0},  // 0.92: one pixel
        {1.2, 2, false, 1.0},     // 2.4 is below the 2-3 threshold
        {1.25, 2, false, 1.5},    // 2.5 is above it: three pixels
        {1.73, 2, false, 1.5},    // 3.46 is still three
        {1.75, 2, false, 2.0},    // 3.5 rounds to four
        {1.3, 4, false, 1.25},    // 5.2 rounds to five
        {1.375, 4, false, 1.5},   // 5.5 rounds away from zero
        {0.9205, 2, true, 1.0},
        {1.5, 3, true, 1.0},
    };
    for (const auto& c : cases) {
        set("squarePixels", c.square ? "yes" : "no");
        EXPECT_DOUBLE_EQ(window->calcBestAspectRatio(c.aspect, c.scale), c.expected)
            << c.aspect << " at " << c.scale;
    }
    // No scale has no whole-pixel width; the ratio stays finite.
    set("squarePixels", "no");
    // Rounding and dividing by the scale would be 0 / 0 here, so the aspect has to come back
    // unchanged.
    EXPECT_DOUBLE_EQ(window->calcBestAspectRatio(0.9205, 0), 0.9205);
}

TEST_F(FrameScaling, DrawsTheFrameOnBlackInItsRectangle)
{
    Picture cur(384, 256, 0x00112233);
    window->drawFrame(frameOf(cur, nullptr, 1, 0.9205));
    window->endDraw();

    EXPECT_EQ(host().fillColor, 0x000000u);
    ASSERT_TRUE(host().image.present);
    // The host receives the frame in its source size, and the stretching is expressed only by the
    // destination rectangle.
    EXPECT_EQ(host().image.width, 384);
    EXPECT_EQ(host().image.height, 256);
    EXPECT_EQ(host().image.pixel(10, 10), 0x00112233u);
    EXPECT_EQ((Rect{host().image.dstX, host().image.dstY, host().image.dstWidth, host().image.dstHeight}),
              (Rect{16, 44, 768, 512}));
    Rect dst;
    // Here the corner comes before the size, unlike in calcDstRect.
    window->getDstRect(dst.x, dst.y, dst.width, dst.height);
    EXPECT_EQ(dst, (Rect{16, 44, 768, 512}));
    EXPECT_EQ(host().drawEndCalls, 1);

    set("grayBackground", "yes");
    // The number has to change to 2, or the frame would be skipped and the new background never
    // filled.
    window->drawFrame(frameOf(cur, nullptr, 2, 0.9205));
    EXPECT_EQ(host().fillColor, 0x282828u);
}

TEST_F(FrameScaling, AFrameNumberDrawnLastIsIgnoredWithItsEndDraw)
{
    Picture cur(64, 32, 0x00FFFFFF);
    window->drawFrame(frameOf(cur, nullptr, 5));
    window->endDraw();
    // Taken after the first complete frame, so any fill by the repeated one would show as a
    // difference.
    int fills = host().fillCalls;
    window->drawFrame(frameOf(cur, nullptr, 5));
    window->endDraw();
    EXPECT_EQ(host().fillCalls, fills);
    EXPECT_EQ(host().drawEndCalls, 1);
}

TEST_F(FrameScaling, AnEmptyFrameShowsThePlainBackground)
{
    Picture cur(64, 32, 0x00FFFFFF);
    window->drawFrame(frameOf(cur, nullptr, 1));
    Picture none;
    // No size and a null pixel pointer. The picture of frame 1 must disappear, and the background
    // is a colour of its own rather than the black behind a picture.
    window->drawFrame(frameOf(none, nullptr, 2));
    window->endDraw();
    EXPECT_EQ(host().fillColor, 0x303050u);
    EXPECT_FALSE(host().image.present);
    EXPECT_EQ(host().drawEndCalls, 1);
}

// Scale 2 makes 384 x 256 into 768 x 512, and the client takes exactly that size. The rectangle
// then starts at (0, 0), with no black border left around it.
TEST_F(FrameScaling, AutosizeWithAFixedScaleMakesTheClientTheScaledFrame)
{
    window->sysReq(SysReq::Scale2x);
    Picture cur(384, 256, 0);
    window->drawFrame(frameOf(cur, nullptr, 1, 0.9205));
    EXPECT_EQ(host().clientWidth, 768);
    EXPECT_EQ(host().clientHeight, 512);
    EXPECT_EQ(window->getCurWindowWidth(), 768);
    EXPECT_EQ(window->getCurWindowHeight(), 512);
    EXPECT_EQ((Rect{host().image.dstX, host().image.dstY, host().image.dstWidth, host().image.dstHeight}),
              (Rect{0, 0, 768, 512}));

    // The next frame of the same size finds the client already right and pushes nothing.
    int sizeCalls = host().setClientSizeCalls;
    window->drawFrame(frameOf(cur, nullptr, 2, 0.9205));
    EXPECT_EQ(host().setClientSizeCalls, sizeCalls);
}

// A fixed scale the screen has no room for gives the largest whole scale that fits, and
// the client area follows it; the next frame keeps it (the rectangle fits the client).
TEST_F(FrameScaling, AFixedScaleTooLargeForTheScreenTakesTheLargestThatFits)
{
    // In 1000 x 700 there is room for 768 x 512, but 1152 x 768 is too large in both directions.
    host().screenWidth = 1000;
    host().screenHeight = 700;
    struct Case {
        SysReq scale;
        int width, height; // the client area after two frames
    } cases[] = {
        {SysReq::Scale2x, 768, 512}, // fits
        {SysReq::Scale3x, 768, 512}, // 1152 x 768 does not: 2x
        {SysReq::Scale5x, 768, 512},
        {SysReq::Scale1x, 384, 256},
    };
    // Counts on across the cases, because a number starting again at 1 could match the last one
    // drawn and be skipped.
    int frameNo = 0;
    for (const Case& c : cases) {
        window->sysReq(c.scale);
        Picture cur(384, 256, 0);
        for (int k = 0; k < 2; k++) {
            window->drawFrame(frameOf(cur, nullptr, ++frameNo, 0.9205));
            window->endDraw();
        }
        EXPECT_EQ(host().clientWidth, c.width) << int(c.scale);
        EXPECT_EQ(host().clientHeight, c.height) << int(c.scale);
        EXPECT_EQ((Rect{host().image.dstX, host().image.dstY, host().image.dstWidth, host().image.dstHeight}),
                  (Rect{0, 0, c.width, c.height}))
            << int(c.scale);
    }
}

TEST_F(FrameScaling, MixAveragesTheFieldsInLinearLight)
{
    set("fieldsMixing", "mix");
    Picture small(8, 4, 0);
    Picture cur(16, 8, 0x00FF0707);
    Picture prev(16, 8, 0x00000707);

    // After a size change the previous field does not match: background only.
    window->drawFrame(frameOf(cur, &small, 1));
    EXPECT_FALSE(host().image.present);
    EXPECT_EQ(host().fillColor, 0u);

    window->drawFrame(frameOf(cur, &prev, 2));
    ASSERT_TRUE(host().image.present);
    ASSERT_EQ(host().image.width, 16);
    ASSERT_EQ(host().image.height, 8);
    const uint8_t* toLinear = EmuWindow::toLinearTable();
    const uint8_t* toSrgb = EmuWindow::toSrgbTable();
    // Full red averaged with none is (255 + 0) >> 1 = 127 in linear light, which the second table
    // turns into 187. Averaging the stored values directly would give a darker 127.
    uint32_t red = toSrgb[(toLinear[255] + toLinear[0]) >> 1];
    // 7 is 1 in linear light, and 1 comes back as 13: mixing equal dark values brightens them.
    EXPECT_EQ(host().image.pixel(3, 5), (red << 16) | (13u << 8) | 13u);
    EXPECT_EQ(red, 187u);
}

// The tables hold bytes, so dark steps are lost on the way: values 0 to 6 all become linear 0, and
// 7 is the first to become 1. Going there and back therefore does not restore a dark value.
TEST_F(FrameScaling, TheMixingTablesFollowTheSrgbCurve)
{
    const uint8_t* toLinear = EmuWindow::toLinearTable();
    const uint8_t* toSrgb = EmuWindow::toSrgbTable();
    const uint8_t linearStart[] = {0, 0, 0, 0, 0, 0, 0, 1};
    const uint8_t srgbStart[] = {0, 13, 22, 28, 34, 38};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(toLinear[i], linearStart[i]) << i;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(toSrgb[i], srgbStart[i]) << i;
    EXPECT_EQ(toLinear[255], 255);
    EXPECT_EQ(toSrgb[255], 255);
}

// The window does not blend here. It hands both fields over unchanged, the current one as the
// image and the previous one as the overlay.
TEST_F(FrameScaling, AverageLaysThePreviousFieldOverTheCurrentOne)
{
    set("fieldsMixing", "average");
    Picture cur(16, 8, 0x00101010);
    Picture prev(16, 8, 0x00202020);
    window->drawFrame(frameOf(cur, &prev, 1));
    ASSERT_TRUE(host().image.present);
    ASSERT_TRUE(host().overlay.present);
    EXPECT_EQ(host().image.pixel(0, 0), 0x00101010u);
    EXPECT_EQ(host().overlay.pixel(0, 0), 0x00202020u);
    // The field's top byte is 0, so taking it as alpha would make the previous field invisible.
    EXPECT_FALSE(host().overlay.useAlpha);
}

// Weaving gives even lines to the current field and odd lines to the previous one, so 3 lines
// become 6.
TEST_F(FrameScaling, InterlaceWeavesTheFieldsAtOddFramesAndRepeatsThemAtEven)
{
    set("fieldsMixing", "interlace");
    Picture cur(4, 3, 0x00AAAAAA);
    Picture prev(4, 3, 0x00555555);
    window->drawFrame(frameOf(cur, &prev, 1));
    ASSERT_TRUE(host().image.present);
    ASSERT_EQ(host().image.height, 6);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(host().image.pixel(2, y), y % 2 ? 0x00555555u : 0x00AAAAAAu) << y;

    // An even frame shows the woven picture of the last odd one.
    Picture other(4, 3, 0x00121212);
    // The fields now include a third colour, 0x121212, which must not appear: frame 2 is even and
    // only repeats what frame 1 wove.
    window->drawFrame(frameOf(other, &cur, 2));
    ASSERT_TRUE(host().image.present);
    EXPECT_EQ(host().image.pixel(0, 0), 0x00AAAAAAu);
    EXPECT_EQ(host().image.pixel(0, 1), 0x00555555u);
}

TEST_F(FrameScaling, InterlaceAfterASizeChangeNeverShowsTheOldSmallerPicture)
{
    set("fieldsMixing", "interlace");
    Picture smallCur(4, 2, 0x00AAAAAA);
    Picture smallPrev(4, 2, 0x00555555);
    window->drawFrame(frameOf(smallCur, &smallPrev, 1));
    ASSERT_TRUE(host().image.present);

    // An even frame of a larger size: the buffer holds 4 x 4 pixels, the frame needs 64 x 64.
    Picture bigCur(64, 32, 0x00111111);
    Picture bigPrev(64, 32, 0x00222222);
    // Repeating the stored 16 pixels as a picture of 4096 would read far past the buffer, so the
    // window shows no image until an odd frame fills it anew.
    window->drawFrame(frameOf(bigCur, &bigPrev, 2));
    EXPECT_FALSE(host().image.present);

    // The next odd frame weaves the new size.
    window->drawFrame(frameOf(bigPrev, &bigCur, 3));
    ASSERT_TRUE(host().image.present);
    EXPECT_EQ(host().image.height, 64);
    EXPECT_EQ(host().image.pixel(63, 63), 0x00111111u);
}

TEST_F(FrameScaling, ScanlinesDoubleTheHeightWithQuarterBrightOddLines)
{
    set("fieldsMixing", "scanline");
    Picture cur(384, 256, 0xFF804020);
    cur.at(5, 7) = 0x00FFFFFF;
    window->drawFrame(frameOf(cur, nullptr, 1, 0.9205));
    ASSERT_TRUE(host().image.present);
    ASSERT_EQ(host().image.height, 512);
    EXPECT_EQ(host().image.pixel(0, 0), 0xFF804020u);
    // Each colour byte is divided by 4 separately, 80 40 20 becoming 20 10 08, while the top byte
    // stays FF.
    EXPECT_EQ(host().image.pixel(0, 1), 0xFF201008u);
    EXPECT_EQ(host().image.pixel(5, 14), 0x00FFFFFFu);
    // FF / 4 is rounded down to 3F in every colour, with no bits spilling into the neighbouring
    // byte.
    EXPECT_EQ(host().image.pixel(5, 15), 0x003F3F3Fu);
    // Placed as the single-line frame would be.
    EXPECT_EQ((Rect{host().image.dstX, host().image.dstY, host().image.dstWidth, host().image.dstHeight}),
              (Rect{16, 44, 768, 512}));
}

// drawFrame opens the period in which an overlay is accepted and endDraw closes it. Before and
// after, the call leaves the host untouched.
TEST_F(FrameScaling, AnOverlayIsTakenOnlyInsideAStartedFrame)
{
    Picture overlay(16, 8, 0x80FF0000);
    // The overlay's own number, 0, plays no part: it is accepted within frame 1.
    EmuPixelData overlayData = frameOf(overlay, nullptr, 0);
    window->drawOverlay(overlayData);
    EXPECT_FALSE(host().overlay.present);

    Picture cur(16, 8, 0);
    window->drawFrame(frameOf(cur, nullptr, 1));
    window->drawOverlay(overlayData);
    ASSERT_TRUE(host().overlay.present);
    EXPECT_TRUE(host().overlay.useAlpha);
    EXPECT_EQ(host().overlay.pixel(0, 0), 0x80FF0000u);
    window->endDraw();

    // Clears what the accepted call left behind, so that an overlay found below could only come
    // from the late call.
    host().overlay = TestImage();
    window->drawOverlay(overlayData);
    EXPECT_FALSE(host().overlay.present);
}

// translateCoords changes its arguments in place. A point inside becomes a frame pixel, and a
// point outside returns false with both values as they were.
TEST_F(FrameScaling, WindowPointsMapToFramePixelsInsideTheRectangleOnly)
{
    int x = 100, y = 100;
    // No frame yet: the rectangle is empty and nothing maps.
    EXPECT_FALSE(window->translateCoords(x, y));

    Picture cur(384, 256, 0);
    window->drawFrame(frameOf(cur, nullptr, 1, 0.9205)); // 768 x 512 at (16, 44)
    // At 2x, two window pixels share a frame pixel, so 16 and 17 both give 0. The last column is
    // 783: 767 / 2 rounds down to 383.
    struct {
        int x, y;
        bool inside;
        int frameX, frameY;
    } cases[] = {
        {16, 44, true, 0, 0},
        {17, 45, true, 0, 0},
        {18, 46, true, 1, 1},
        {783, 555, true, 383, 255},
        {784, 100, false, 784, 100}, // dstX + dstWidth is outside
        {100, 556, false, 100, 556},
        {15, 100, false, 15, 100},
    };
    for (const auto& c : cases) {
        x = c.x;
        y = c.y;
        EXPECT_EQ(window->translateCoords(x, y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(x, c.frameX);
        EXPECT_EQ(y, c.frameY);
    }
}

// At such a format the height for a width of 800 rounds to 0. The empty picture is still centred,
// which puts it at 600 / 2 = 300.
TEST_F(FrameScaling, AnAbsurdScreenFormatGivesAnEmptyPictureNotAnOverflow)
{
    set("frameScale", "fit");
    set("aspectCorrection", "yes");
    set("wideScreen", "custom");
    set("customScreenFormat", "1e300");
    Rect r{-1, -1, -1, -1};
    window->calcDstRect(384, 256, 0.9205, 800, 600, r.width, r.height, r.x, r.y);
    EXPECT_EQ(r, (Rect{0, 300, 800, 0}));
}
