// The emulator window's properties, its window requests and what reaches the host window.

#include <gtest/gtest.h>

#include "host/Pal.h"
#include "tests/support/EmuWindowFixture.h"

namespace {

// Tests go through the textual property interface, as a configuration would. The set helper wraps
// exactly one string in the list, so a property that needs two values, such as defaultWindowSize,
// has to call setProperty directly.
struct EmuWindowTest : EmuWindowFixture {
    bool set(const std::string& name, const std::string& value)
    {
        return window->setProperty(name, EmuValuesList(value));
    }
    std::string get(const std::string& name) { return window->getPropertyStringValue(name); }
};

} // namespace

TEST_F(EmuWindowTest, StartsWithItsDocumentedLook)
{
    struct {
        const char* property;
        const char* value;
    } defaults[] = {
        {"frameScale", "bestFit"},   {"windowStyle", "autosize"},   {"smoothing", "sharp"},
        {"shader", "none"},          {"fieldsMixing", "none"},      {"wideScreen", "no"},
        {"aspectCorrection", "no"},  {"squarePixels", "no"},        {"grayBackground", "no"},
        {"desaturate", "no"},        {"defaultWindowWidth", "800"}, {"defaultWindowHeight", "600"},
        {"customScreenFormat", "1.667"}, {"caption", ""},
    };
    // The comparison is on the text a property reads back, so number formatting counts too: the
    // screen format must come back as "1.667", with three decimals.
    for (const auto& d : defaults)
        EXPECT_EQ(get(d.property), d.value) << d.property;
    EXPECT_EQ(window->getWindowType(), PalWindowType::Emulator);

    // Until a scale is chosen, "fixed" scales by one.
    EXPECT_DOUBLE_EQ(window->getFixedYScale(), 1.0);
    // The word "fixed" is not what reads back. The window reports the factor in force, here the
    // initial 1.0 as "1x".
    ASSERT_TRUE(set("frameScale", "fixed"));
    EXPECT_EQ(get("frameScale"), "1x");

    // Width and height start at -1, so a zero afterwards can only have been written by getDstRect.
    int x = 0, y = 0, w = -1, h = -1;
    window->getDstRect(x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// Several spellings may be accepted for one state, but a single one reads back: "sizable" gives
// "resizable", "fitKeepAR" gives "fit", "2x3" gives "2x" and an empty shader gives "none". Numbers
// are cut to three decimals in the text, so 2.333333 reads "2.333".
TEST_F(EmuWindowTest, PropertiesReadBackAsSet)
{
    struct {
        const char* property;
        const char* value;
        const char* readBack;
    } cases[] = {
        {"frameScale", "bestFit", "bestFit"},
        {"frameScale", "1.5x", "1.5x"},
        {"frameScale", "2.5x", "2.5x"},
        {"frameScale", "5x", "5x"},
        {"frameScale", "2x3", "2x"},
        {"frameScale", "3x5", "3x"},
        {"frameScale", "4x6", "4x"},
        {"frameScale", "fitKeepAR", "fit"},
        {"frameScale", "fit", "fit"},
        {"smoothing", "nearest", "nearest"},
        {"smoothing", "bilinear", "bilinear"},
        {"smoothing", "custom", "custom"},
        {"windowStyle", "fixed", "fixed"},
        {"windowStyle", "sizable", "resizable"},
        {"windowStyle", "resizable", "resizable"},
        {"fieldsMixing", "mix", "mix"},
        {"fieldsMixing", "average", "average"},
        {"fieldsMixing", "interlace", "interlace"},
        {"fieldsMixing", "scanline", "scanline"},
        {"wideScreen", "yes", "yes"},
        {"wideScreen", "custom", "custom"},
        {"wideScreen", "no", "no"},
        {"shader", "crt", "crt"},
        {"shader", "", "none"},
        {"caption", "RK-86", "RK-86"},
        {"squarePixels", "yes", "yes"},
        {"aspectCorrection", "yes", "yes"},
        {"grayBackground", "yes", "yes"},
        {"desaturate", "yes", "yes"},
        {"customScreenFormat", "1.25", "1.25"},
        {"customScreenFormat", "2.333333", "2.333"},
        {"defaultWindowWidth", "640", "640"},
        {"defaultWindowHeight", "480", "480"},
    };
    // The rows run in order on one window, and each starts from the state the row before it left.
    // A row that is added or moved changes the starting point of those after it.
    for (const auto& c : cases) {
        EXPECT_TRUE(set(c.property, c.value)) << c.property << " = " << c.value;
        EXPECT_EQ(get(c.property), c.readBack) << c.property << " = " << c.value;
    }
    // An empty text does not prove that a property is unknown. Both fullscreen and
    // defaultWindowSize can be set, yet they read back empty just like a name that does not exist.
    EXPECT_EQ(get("fullscreen"), "");
    EXPECT_EQ(get("defaultWindowSize"), "");
    EXPECT_EQ(get("noSuchProperty"), "");
}

// Words are matched exactly, including case ("BestFit" and "Fixed" are refused), and a switch
// takes "yes" or "no" but not "true", "on" or "1". A screen format must be above zero.
TEST_F(EmuWindowTest, UnknownWordsAndMissingValuesAreRefusedAndChangeNothing)
{
    struct {
        const char* property;
        const char* value;
    } refused[] = {
        {"frameScale", "6x"},        {"frameScale", "BestFit"}, {"smoothing", "linear"},
        {"windowStyle", "Fixed"},    {"fieldsMixing", "blend"}, {"wideScreen", "maybe"},
        {"squarePixels", "true"},    {"fullscreen", "on"},      {"desaturate", "1"},
        {"customScreenFormat", "0"}, {"customScreenFormat", "-2"}, {"noSuchProperty", "x"},
    };
    for (const auto& r : refused) {
        // For fullscreen and noSuchProperty both reads are empty, so for these two the refusal
        // itself is the real check.
        std::string before = get(r.property);
        EXPECT_FALSE(set(r.property, r.value)) << r.property << " = " << r.value;
        EXPECT_EQ(get(r.property), before) << r.property;
    }
    // A list without values differs from a list holding one empty string, which shader accepts and
    // reads back as "none".
    EmuValuesList none;
    for (const char* property : {"defaultWindowWidth", "defaultWindowHeight", "customScreenFormat", "defaultWindowSize"})
        EXPECT_FALSE(window->setProperty(property, none)) << property;
    EXPECT_FALSE(window->setProperty("defaultWindowSize", EmuValuesList("640")));
    // The width is still 800 although "640" was the first value of the refused call: both values
    // must be present before either one is stored.
    EXPECT_EQ(get("defaultWindowWidth"), "800");
    EXPECT_TRUE(window->setProperty("defaultWindowSize", EmuValuesList("640", "480")));
    EXPECT_EQ(get("defaultWindowWidth"), "640");
    EXPECT_EQ(get("defaultWindowHeight"), "480");
}

TEST_F(EmuWindowTest, DefaultSizeResizesTheHostOnlyForBestFitAndFit)
{
    // The window starts with the bestFit scale, so the new width reaches the host at once, paired
    // with the unchanged default height: 640 by 600.
    ASSERT_TRUE(set("defaultWindowWidth", "640"));
    EXPECT_EQ(host().clientWidth, 640);
    EXPECT_EQ(host().clientHeight, 600);
    EXPECT_EQ(window->getCurWindowWidth(), 640);

    ASSERT_TRUE(set("frameScale", "2x"));
    // The count is taken after the switch to 2x, so a resize caused by that switch is not mistaken
    // for one caused by the default width.
    int calls = host().setClientSizeCalls;
    ASSERT_TRUE(set("defaultWindowWidth", "720"));
    EXPECT_EQ(get("defaultWindowWidth"), "720");
    EXPECT_EQ(host().setClientSizeCalls, calls);
    // The 720 is only stored at this point; the host keeps the 640 it got under bestFit.
    EXPECT_EQ(host().clientWidth, 640);

    // The fixed window style takes the stored default size.
    ASSERT_TRUE(set("windowStyle", "fixed"));
    EXPECT_EQ(host().clientWidth, 720);
}

TEST_F(EmuWindowTest, CaptionBecomesTheHostTitle)
{
    ASSERT_TRUE(set("caption", "Радио-86РК"));
    // The host title is a fixed prefix with the version, then ": " and the caption, while
    // getCaption returns the bare caption. A version change has to be carried over to this
    // literal.
    EXPECT_EQ(host().title, "Ovrix 4.0.533/qt: Радио-86РК");
    EXPECT_EQ(window->getCaption(), "Радио-86РК");
}

TEST_F(EmuWindowTest, ShaderAndDesaturateArePushedToTheHost)
{
    ASSERT_TRUE(set("shader", "crt"));
    // The shader name is turned into a path under the base folder: "crt" becomes shaders/crt.glsl.
    // An empty name gives an empty path and not a file name made of the extension alone.
    EXPECT_EQ(host().shaderPath, palGetBasePath() + "shaders/crt.glsl");
    // Choosing a shader does not touch the smoothing, which keeps its default.
    EXPECT_EQ(host().smoothing, SmoothingType::Sharp);
    ASSERT_TRUE(set("shader", ""));
    EXPECT_EQ(host().shaderPath, "");
    ASSERT_TRUE(set("desaturate", "yes"));
    EXPECT_TRUE(host().greyscale);

    // The grey background is read by the window itself, never pushed.
    int pushes = host().setClientSizeCalls + host().setTitleCalls + host().setSmoothingCalls +
                 host().setGreyscaleCalls + host().showCalls + host().hideCalls + host().setFullScreenCalls;
    ASSERT_TRUE(set("grayBackground", "yes"));
    // One sum over the seven call counters notices a push of whichever of these kinds. A new kind
    // of host call would have to be added to both sums.
    EXPECT_EQ(host().setClientSizeCalls + host().setTitleCalls + host().setSmoothingCalls +
                  host().setGreyscaleCalls + host().showCalls + host().hideCalls + host().setFullScreenCalls,
              pushes);
    EXPECT_TRUE(host().appliedParams.grayBackground == false); // not even re-applied
}

TEST_F(EmuWindowTest, WideScreenFollowsTheCustomFormat)
{
    ASSERT_TRUE(set("wideScreen", "custom"));
    // The custom format is not a step of the toggle: while it is chosen, the request changes
    // nothing and wide screen stays off.
    window->sysReq(SysReq::WideScreen);
    EXPECT_EQ(get("wideScreen"), "custom");
    EXPECT_FALSE(window->getWideScreen());

    // Setting "no" also drops the custom format, which brings the toggle between "yes" and "no"
    // back to life.
    ASSERT_TRUE(set("wideScreen", "no"));
    EXPECT_FALSE(window->getCustomScreenFormat());
    window->sysReq(SysReq::WideScreen);
    EXPECT_EQ(get("wideScreen"), "yes");
    window->sysReq(SysReq::WideScreen);
    EXPECT_EQ(get("wideScreen"), "no");

    window->setCustomScreenFormat(true);
    // The custom format wins over a direct call as well, so wide screen still reads as off after
    // being switched on.
    window->setWideScreen(true);
    EXPECT_FALSE(window->getWideScreen());
}

// Without a shader the cycle is nearest, sharp, bilinear and back to nearest. With a shader,
// "custom" comes in between bilinear and nearest.
TEST_F(EmuWindowTest, SmoothingRequestCyclesThroughTheModes)
{
    struct {
        const char* shader;
        const char* from;
        const char* to;
    } cases[] = {
        {"", "nearest", "sharp"},       {"", "sharp", "bilinear"},   {"", "bilinear", "nearest"},
        {"crt", "bilinear", "custom"}, {"crt", "custom", "nearest"}, {"crt", "nearest", "sharp"},
    };
    for (const auto& c : cases) {
        // The shader has to be in place before the request, because it decides whether bilinear is
        // followed by "custom" or by "nearest".
        ASSERT_TRUE(set("shader", c.shader));
        ASSERT_TRUE(set("smoothing", c.from));
        // Taken after both properties are set, so the difference of one belongs to the request
        // alone.
        int refreshes = TestHost::updateConfigCount();
        window->sysReq(SysReq::Smoothing);
        EXPECT_EQ(get("smoothing"), c.to) << c.shader << ": " << c.from;
        EXPECT_EQ(host().smoothing, window->getSmoothing());
        EXPECT_EQ(TestHost::updateConfigCount(), refreshes + 1);
    }
}

// A scale request has to undo two things at once, full screen and a resizable window, so each case
// sets up both before it sends the request.
TEST_F(EmuWindowTest, ScaleRequestsFixTheScaleAndLeaveFullScreen)
{
    struct {
        SysReq request;
        const char* readBack;
        double yScale;
    } cases[] = {
        {SysReq::Scale1x, "1x", 1.0},   {SysReq::Scale2x, "2x", 2.0},     {SysReq::Scale3x, "3x", 3.0},
        {SysReq::Scale4x, "4x", 4.0},   {SysReq::Scale5x, "5x", 5.0},     {SysReq::Scale1_5x, "1.5x", 1.5},
        {SysReq::Scale2_5x, "2.5x", 2.5},
    };
    for (const auto& c : cases) {
        // Needed in each round, since the request of the round before left the style at
        // "autosize".
        ASSERT_TRUE(set("windowStyle", "resizable"));
        window->sysReq(SysReq::FullScreen);
        ASSERT_TRUE(window->getFullScreen());
        ASSERT_TRUE(host().fullScreen);
        int refreshes = TestHost::updateConfigCount();

        window->sysReq(c.request);
        EXPECT_FALSE(window->getFullScreen());
        EXPECT_FALSE(host().fullScreen);
        // Two views of the same state: the host is given a window the user cannot resize, while
        // the property calls it "autosize", as opposed to a chosen "fixed".
        EXPECT_EQ(window->getParams().style, PalWindowStyle::Fixed);
        EXPECT_EQ(get("windowStyle"), "autosize");
        EXPECT_EQ(get("frameScale"), c.readBack);
        EXPECT_DOUBLE_EQ(window->getFixedYScale(), c.yScale);
        // Scale, style and full screen all change, but the configuration display is refreshed just
        // once.
        EXPECT_EQ(TestHost::updateConfigCount(), refreshes + 1);
    }
}

TEST_F(EmuWindowTest, FitRequestsMakeTheWindowResizable)
{
    // Starting from the default "autosize", a fit to the window makes sense only if the user can
    // change its size, so the style moves to resizable.
    window->sysReq(SysReq::Fit);
    EXPECT_EQ(get("frameScale"), "fit");
    EXPECT_EQ(get("windowStyle"), "resizable");
    EXPECT_EQ(window->getParams().style, PalWindowStyle::Resizable);

    // In full screen a fit keeps the window style and stays full screen.
    ASSERT_TRUE(set("frameScale", "2x"));
    // The style "fixed" is chosen so that an unwanted switch to "resizable" by the next fit would
    // show.
    ASSERT_TRUE(set("windowStyle", "fixed"));
    window->sysReq(SysReq::FullScreen);
    window->sysReq(SysReq::Fit);
    EXPECT_TRUE(window->getFullScreen());
    EXPECT_EQ(get("windowStyle"), "fixed");
    EXPECT_EQ(get("frameScale"), "fit");

    // Unlike a plain fit, this request ends full screen, and it replaces the "fixed" style kept
    // until now before it maximizes the host window once.
    window->sysReq(SysReq::FitMaximize);
    EXPECT_FALSE(window->getFullScreen());
    EXPECT_FALSE(host().fullScreen);
    EXPECT_EQ(get("windowStyle"), "resizable");
    EXPECT_EQ(host().maximizeCalls, 1);
}

// Full screen covers the window style without overwriting it, so ending it restores the style that
// was set before.
TEST_F(EmuWindowTest, FullScreenIsAStateOnTopOfTheWindowStyle)
{
    ASSERT_TRUE(set("windowStyle", "resizable"));
    ASSERT_TRUE(set("fullscreen", "yes"));
    EXPECT_TRUE(host().fullScreen);
    // In full screen the display takes the width of the whole screen.
    EXPECT_EQ(host().displayWidth, host().screenWidth);
    ASSERT_TRUE(set("fullscreen", "no"));
    EXPECT_FALSE(host().fullScreen);
    EXPECT_EQ(window->getParams().style, PalWindowStyle::Resizable);
    EXPECT_EQ(get("windowStyle"), "resizable");

    window->toggleFullScreen();
    EXPECT_TRUE(window->getFullScreen());
    ASSERT_TRUE(set("windowStyle", "autosize")); // a style change leaves full screen
    EXPECT_FALSE(window->getFullScreen());
    EXPECT_FALSE(host().fullScreen);
}

TEST_F(EmuWindowTest, AspectRequestTogglesAndRefreshes)
{
    int refreshes = TestHost::updateConfigCount();
    window->sysReq(SysReq::AspectCorrection);
    EXPECT_EQ(get("aspectCorrection"), "yes");
    window->sysReq(SysReq::AspectCorrection);
    EXPECT_EQ(get("aspectCorrection"), "no");
    // Two toggles bring the property back to "no", yet each of them refreshes: the count follows
    // the requests and not the net change.
    EXPECT_EQ(TestHost::updateConfigCount(), refreshes + 2);

    // Requests that belong to the root or the platform do nothing here.
    for (SysReq other : {SysReq::Reset, SysReq::Pause, SysReq::None, SysReq(3), SysReq(99)})
        window->sysReq(other);
    // The sum is unchanged, so none of the five requests in the loop refreshed, including the
    // plain numbers 3 and 99 cast to the enumeration.
    EXPECT_EQ(TestHost::updateConfigCount(), refreshes + 2);
}

TEST_F(EmuWindowTest, ScreenshotRequestAsksForANameAndSavesUnderIt)
{
    // The answer must be queued before the request, because the dialog is answered while sysReq
    // runs.
    TestHost::pushFileDialogAnswer("/tmp/shot.png");
    window->sysReq(SysReq::Screenshot);
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 1u);
    EXPECT_EQ(TestHost::fileDialogRequests()[0].title, "Save screenshot");
    EXPECT_EQ(TestHost::fileDialogRequests()[0].filter, "PNG files (*.png)|*.png|BMP files (*.bmp)|*.bmp");
    EXPECT_TRUE(TestHost::fileDialogRequests()[0].write);
    // The proposed name: the machine (none owns this window) and the time, as a PNG file.
    const std::string& proposed = TestHost::fileDialogRequests()[0].defaultName;
    // The time in the name varies, so only its shape is checked. A result of 0 from rfind with
    // position 0 means "starts with", and the prefix holds for the years 2000 to 2099.
    EXPECT_EQ(proposed.rfind("screen_20", 0), 0u) << proposed;
    // The sample has 30 characters. A month, day, hour, minute or second written without its
    // leading zero would make the name shorter.
    EXPECT_EQ(proposed.size(), std::string("screen_2026-12-27_04-05-00.png").size()) << proposed;
    EXPECT_EQ(proposed.substr(proposed.size() - 4), ".png") << proposed;
    ASSERT_EQ(host().screenshots.size(), 1u);
    EXPECT_EQ(host().screenshots[0], "/tmp/shot.png");

    // The only queued answer is used up, so the dialog returns an empty name. It is still counted
    // as shown, but nothing is saved.
    window->sysReq(SysReq::Screenshot); // cancelled
    EXPECT_EQ(TestHost::fileDialogRequests().size(), 2u);
    EXPECT_EQ(host().screenshots.size(), 1u);
}

TEST_F(EmuWindowTest, ShowAndHideDriveTheHostWindow)
{
    // The fixture hands over a window that is already visible, so the test can begin with hiding
    // it.
    EXPECT_TRUE(host().visible);
    window->hide();
    EXPECT_FALSE(host().visible);
    EXPECT_EQ(host().hideCalls, 1);
    window->show();
    EXPECT_TRUE(host().visible);
}

TEST_F(EmuWindowTest, OwnedByNoPlatformItNamesNone)
{
    EXPECT_EQ(window->getPlatformObjectName(), "");
    window->mouseDrag(100, 100); // no platform to tell: nothing happens
}

// ---- The host window as the core drives it ----

namespace {

// The smallest concrete PalWindow, used to test the host side without the emulator's rules for
// scale and style. Tests edit the parameters through params() and then call applyParams, which is
// what carries them to the host.
struct PlainWindow : PalWindow {
    // The type has to be known before initPalWindow, since it decides between the shared main
    // window and one of its own.
    explicit PlainWindow(PalWindowType type = PalWindowType::Generic) { m_windowType = type; }
    void mouseDrag(int, int) override {}
    std::string getPlatformObjectName() override { return ""; }
    void calcDstRect(int, int, double, int, int, int& w, int& h, int& x, int& y) override { w = h = x = y = 0; }
    PalWindowParams& params() { return m_params; }
};

// Two equal sums mean that none of these host calls happened in between, which is how the test
// below detects a needless push.
int pushes(const TestWindowState& s)
{
    return s.setClientSizeCalls + s.setFullScreenCalls + s.setTitleCalls + s.setSmoothingCalls +
           s.setGreyscaleCalls + s.showCalls + s.hideCalls;
}

} // namespace

TEST(PalWindowHost, PushesOnlyWhatChanged)
{
    TestWindow::reset();
    PlainWindow window;
    window.applyParams(); // detached: nothing, and nothing remembered
    window.initPalWindow();
    // The state can be looked up only after initPalWindow has attached the window to a host
    // window.
    TestWindowState& s = *TestWindow::state(&window);

    window.params().style = PalWindowStyle::Fixed;
    window.params().width = 640;
    window.params().height = 480;
    window.params().title = "t";
    window.applyParams();
    int first = pushes(s);
    // Nothing was edited since the last call, so applying again must not reach the host.
    window.applyParams();
    EXPECT_EQ(pushes(s), first);

    window.params().grayBackground = true;
    window.applyParams();
    EXPECT_EQ(pushes(s), first);

    // A size change in full screen reaches the host when full screen ends.
    window.params().style = PalWindowStyle::FullScreen;
    window.applyParams();
    EXPECT_TRUE(s.fullScreen);
    int sizeCalls = s.setClientSizeCalls;
    // The width goes from 640 to 320 while the screen is full. The host hears of it only on the
    // way back, in one size call.
    window.params().width = 320;
    window.applyParams();
    EXPECT_EQ(s.setClientSizeCalls, sizeCalls);
    window.params().style = PalWindowStyle::Fixed;
    window.applyParams();
    EXPECT_FALSE(s.fullScreen);
    EXPECT_EQ(s.setClientSizeCalls, sizeCalls + 1);
    EXPECT_EQ(s.clientWidth, 320);

    // Back from full screen to the same fixed size: the size is pushed again.
    window.params().style = PalWindowStyle::FullScreen;
    window.applyParams();
    window.params().style = PalWindowStyle::Fixed;
    window.applyParams();
    // The size is still 320 by 480, so comparing with the last pushed size would skip the call.
    // Leaving full screen has to force it.
    EXPECT_EQ(s.setClientSizeCalls, sizeCalls + 2);
}

TEST(PalWindowHost, EmulatorWindowsShareAMainWindowAndADebuggerGetsItsOwn)
{
    PlainWindow first(PalWindowType::Emulator);
    first.initPalWindow();
    // Counted after the first window exists, so the shared main window is already included.
    int count = TestWindow::mainWindowCount();
    {
        // The inner block ends the lives of both windows, which shows what their closing does to
        // the host windows.
        PlainWindow second(PalWindowType::Emulator);
        second.initPalWindow();
        EXPECT_EQ(TestWindow::state(&second), TestWindow::state(&first));
        EXPECT_EQ(TestWindow::mainWindowCount(), count);

        PlainWindow debugger(PalWindowType::Debugger);
        debugger.initPalWindow();
        EXPECT_NE(TestWindow::state(&debugger), TestWindow::state(&first));
        EXPECT_EQ(TestWindow::mainWindowCount(), count + 1);
    }
    // The debugger's own window is gone, while the shared one outlives the second emulator window
    // because the first still uses it.
    EXPECT_EQ(TestWindow::mainWindowCount(), count);
    EXPECT_EQ(TestWindow::sharedState(), TestWindow::state(&first));
}
