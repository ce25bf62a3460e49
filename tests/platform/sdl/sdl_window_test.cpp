// The SDL window under a real display: events pushed into SDL come out as
// host events in the engine's coordinates, the picture is letterboxed and
// read back, fullscreen goes there and back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <vector>

#include "app/window/game_window.h"
#include "host/key_codes.h"
#include "platform/sdl/sdl_platform.h"
#include "test_display.h"

namespace velnora::test {
namespace {

using host::CHostEvent;
using host::EVENT;

// Each test opens one 200 x 100 window through the SDL platform on the display testDisplay
// prepared, and skips when there is none.
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const CTestDisplay& display = testDisplay();
        if (!display.available)
            GTEST_SKIP() << display.description;
        std::string error;
        // initialize returns true on failure and fills error, so success reads as false here.
        ASSERT_FALSE(platform.initialize(error)) << error;
        host::CWindowRequest request;
        request.clientWidth = 200;
        request.clientHeight = 100;
        // The cast gives access to SDL window calls such as windowId and readOutput; a null window
        // means failure, with the reason in lastError.
        window = static_cast<sdl::CSdlWindow*>(platform.openWindow(request));
        ASSERT_NE(window, nullptr) << platform.lastError();
        // Drains what the new window raised so the first case sees only its own events.
        settle();
    }

    // Lets the display answer, then drops what the window said meanwhile.
    void settle(int rounds = 10)
    {
        CHostEvent event;
        for (int i = 0; i < rounds; ++i) {
            // Each round empties the queue and waits 10 ms, about 100 ms with the default.
            while (window->pollEvent(event)) { }
            SDL_Delay(10);
        }
    }
    // Exposure, focus and mouse-leave events are dropped because the display may send them at any
    // moment, which would make the expected lists depend on timing.
    std::vector<CHostEvent> take()
    {
        std::vector<CHostEvent> events;
        CHostEvent event;
        while (window->pollEvent(event)) {
            if (event.type != EVENT::WINDOW_EXPOSED && event.type != EVENT::FOCUS_GAINED
                && event.type != EVENT::FOCUS_LOST && event.type != EVENT::MOUSE_LEAVE)
                events.push_back(event);
        }
        return events;
    }

    // The platform holds the window; the test keeps only a pointer, which a test replaces when it
    // reopens the window.
    sdl::CSdlPlatform platform;
    sdl::CSdlWindow* window = nullptr;
};

// Builds a key event as SDL would deliver it; the state follows the type, and a non-zero repeat
// marks the auto-repeat of a held key.
SDL_Event keyEvent(uint32_t type, uint32_t windowId, SDL_Scancode scancode, SDL_Keycode keycode, int repeat = 0)
{
    SDL_Event event {};
    event.type = type;
    event.key.windowID = windowId;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = static_cast<uint8_t>(repeat);
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    return event;
}

// which is the mouse id; SDL_TOUCH_MOUSEID marks a mouse event SDL made from a touch.
SDL_Event buttonEvent(uint32_t type, uint32_t windowId, uint8_t button, int x, int y, uint32_t which = 0)
{
    SDL_Event event {};
    event.type = type;
    event.button.windowID = windowId;
    event.button.which = which;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event motionEvent(uint32_t windowId, int x, int y)
{
    SDL_Event event {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// A flipped wheel reports y inverted, and the window must negate it, as the wheel case expects.
SDL_Event wheelEvent(uint32_t windowId, int y, bool flipped)
{
    SDL_Event event {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = windowId;
    event.wheel.y = y;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return event;
}

// SDL_strlcpy cuts the text to the fixed field and always terminates it.
SDL_Event textEvent(uint32_t windowId, const char* text)
{
    SDL_Event event {};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    return event;
}

// start and length are the composition cursor and its selection length.
SDL_Event editingEvent(uint32_t windowId, const char* text, int start, int length)
{
    SDL_Event event {};
    event.type = SDL_TEXTEDITING;
    event.edit.windowID = windowId;
    SDL_strlcpy(event.edit.text, text, sizeof event.edit.text);
    event.edit.start = start;
    event.edit.length = length;
    return event;
}

SDL_Event windowEvent(uint32_t windowId, SDL_WindowEventID id)
{
    SDL_Event event {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    event.window.event = static_cast<uint8_t>(id);
    return event;
}

struct CEventCase {
    const char* name;
    std::vector<SDL_Event> pushed;
    std::vector<CHostEvent> expected;
};

// The window reports SDL's repeat flag through value, so an expected repeat is the plain key event
// with value 1.
CHostEvent repeated(CHostEvent event)
{
    event.value = 1;
    return event;
}

TEST_F(SdlWindowTest, PushedEventsReachTheEngineInItsCoordinates)
{
    // the engine sees a 100 x 50 picture drawn at twice its size
    window->setEngineView({ 100, 50, 0.5f, 0.5f, 0.0f, 0.0f });
    // An id this window does not have, for the foreign-event case.
    const uint32_t id = window->windowId();
    const uint32_t other = id + 100;
    // With scale 0.5 and no offset, the click at 41, 21 lands on 20, 10 after truncation, 199, 99
    // on 99, 49, and movement to 10, 90 on 5, 45.
    const CEventCase cases[] = {
        { "key press and release", { keyEvent(SDL_KEYDOWN, id, SDL_SCANCODE_A, SDLK_a), keyEvent(SDL_KEYUP, id, SDL_SCANCODE_A, SDLK_a) },
            { CHostEvent::key(true, KEY_A), CHostEvent::key(false, KEY_A) } },
        { "a held key repeats", { keyEvent(SDL_KEYDOWN, id, SDL_SCANCODE_RETURN, SDLK_RETURN, 1) },
            { repeated(CHostEvent::key(true, KEY_RETURN)) } },
        { "keys without a code are dropped", { keyEvent(SDL_KEYDOWN, id, SDL_SCANCODE_MUTE, SDLK_MUTE) }, {} },
        { "buttons at picture pixels", { buttonEvent(SDL_MOUSEBUTTONDOWN, id, SDL_BUTTON_LEFT, 41, 21),
                                           buttonEvent(SDL_MOUSEBUTTONUP, id, SDL_BUTTON_RIGHT, 199, 99) },
            { CHostEvent::mouseButton(true, KEY_LBUTTON, 20, 10), CHostEvent::mouseButton(false, KEY_RBUTTON, 99, 49) } },
        { "movement", { motionEvent(id, 10, 90) }, { CHostEvent::mouseMove(5, 45) } },
        { "mouse events made from touches are left out",
            { buttonEvent(SDL_MOUSEBUTTONDOWN, id, SDL_BUTTON_LEFT, 1, 1, SDL_TOUCH_MOUSEID) }, {} },
        { "another window's events are left out", { buttonEvent(SDL_MOUSEBUTTONDOWN, other, SDL_BUTTON_LEFT, 1, 1) }, {} },
        { "wheel up, and a flipped wheel", { wheelEvent(id, 1, false), wheelEvent(id, 1, true) },
            { CHostEvent::wheel(1), CHostEvent::wheel(-1) } },
        { "committed text", { textEvent(id, "あ") }, { CHostEvent::textInput("あ") } },
        { "composition with its cursor", { editingEvent(id, "かな", 1, 0) }, { CHostEvent::textEditing("かな", 1, 0) } },
        { "the close button", { windowEvent(id, SDL_WINDOWEVENT_CLOSE) }, { CHostEvent::simple(EVENT::WINDOW_CLOSE) } },
        { "a desktop minimise is a request", { windowEvent(id, SDL_WINDOWEVENT_MINIMIZED) },
            { CHostEvent::simple(EVENT::WINDOW_MINIMISE) } },
    };
    // Each case pushes its events and take drains the queue, so events never carry into the next
    // case.
    for (const CEventCase& c : cases) {
        for (SDL_Event event : c.pushed)
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        const std::vector<CHostEvent> events = take();
        // Stops on a wrong count before the loop could index expected past its end.
        ASSERT_EQ(events.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].type, c.expected[i].type) << c.name << " #" << i;
            EXPECT_EQ(events[i].code, c.expected[i].code) << c.name << " #" << i;
            EXPECT_EQ(events[i].x, c.expected[i].x) << c.name << " #" << i;
            EXPECT_EQ(events[i].y, c.expected[i].y) << c.name << " #" << i;
            EXPECT_EQ(events[i].value, c.expected[i].value) << c.name << " #" << i;
            EXPECT_EQ(events[i].text, c.expected[i].text) << c.name << " #" << i;
        }
    }
}

TEST_F(SdlWindowTest, InputLevelsFollowTheEventsAsTheyAreTaken)
{
    // With the same view, motion to 60, 40 becomes the cursor at 30, 20.
    window->setEngineView({ 100, 50, 0.5f, 0.5f, 0.0f, 0.0f });
    SDL_Event down = keyEvent(SDL_KEYDOWN, window->windowId(), SDL_SCANCODE_LALT, SDLK_LALT);
    SDL_PushEvent(&down);
    SDL_Event move = motionEvent(window->windowId(), 60, 40);
    SDL_PushEvent(&move);
    take();
    // Left Alt was pressed, yet KEY_MENU reads down, so the input state also tracks the key
    // without its side.
    EXPECT_TRUE(window->input().isKeyDown(KEY_MENU)) << "either Alt reads as Alt";
    EXPECT_EQ(window->input().cursor().x, 30);
    EXPECT_EQ(window->input().cursor().y, 20);
    EXPECT_TRUE(window->input().cursor().inClient);
    // clientWidth is the view's 100, not the window's 200.
    EXPECT_EQ(window->clientWidth(), 100) << "the engine's client is the picture";
}

TEST_F(SdlWindowTest, ThePictureIsLetterboxedAndReadBack)
{
    // 2 x 2 picture, blue on the left column, red on the right
    const uint8_t pixels[] = { 255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255 };
    const int32_t width = window->drawableWidth();
    const int32_t height = window->drawableHeight();
    ASSERT_GT(width, 0);
    // A square centred across the width: on a 200 x 100 drawable that is x 50, width 100, leaving
    // a 50-pixel bar on each side.
    const host::CRect target { (width - height) / 2, 0, height, height };
    // The last field is the row stride in bytes: two pixels of four.
    ASSERT_FALSE(window->presentPicture({ pixels, 2, 2, 8 }, target));
    std::vector<uint8_t> output;
    int32_t outWidth = 0;
    int32_t outHeight = 0;
    ASSERT_FALSE(window->readOutput(output, outWidth, outHeight));
    ASSERT_EQ(outWidth, width);
    ASSERT_EQ(outHeight, height);
    const auto pixel = [&](int32_t x, int32_t y) {
        // Output rows are outWidth pixels of four bytes with no padding.
        const uint8_t* p = output.data() + (static_cast<size_t>(y) * static_cast<size_t>(outWidth) + static_cast<size_t>(x)) * 4u;
        return std::vector<int>({ p[0], p[1], p[2] });
    };
    // x 2 falls in the left bar; target.x + 2 and the right edge minus 3 lie well inside each
    // column of the stretched picture, away from any blending at its middle.
    EXPECT_EQ(pixel(2, height / 2), (std::vector<int> { 0, 0, 0 })) << "the bar beside the picture is black";
    EXPECT_EQ(pixel(target.x + 2, height / 2), (std::vector<int> { 255, 0, 0 }));
    EXPECT_EQ(pixel(target.x + target.width - 3, height / 2), (std::vector<int> { 0, 0, 255 }));
}

TEST_F(SdlWindowTest, TheMarginPictureIsTiledBesideThePicture)
{
    const uint8_t pixels[] = { 255, 0, 0, 255 };
    // 3 x 1 side picture: green, white, green (B, G, R, X)
    const uint8_t side[] = { 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0 };
    const int32_t width = window->drawableWidth();
    const int32_t height = window->drawableHeight();
    ASSERT_GT(width, 0);
    const host::CRect target { (width - height) / 2, 0, height, height };
    // Stride 12 is three pixels of four bytes.
    window->setMarginPicture({ side, 3, 1, 12 });
    ASSERT_FALSE(window->presentPicture({ pixels, 1, 1, 4 }, target));
    std::vector<uint8_t> output;
    int32_t outWidth = 0;
    int32_t outHeight = 0;
    ASSERT_FALSE(window->readOutput(output, outWidth, outHeight));
    const auto green = [&](int32_t x, int32_t y) {
        const uint8_t* p = output.data() + (static_cast<size_t>(y) * static_cast<size_t>(outWidth) + static_cast<size_t>(x)) * 4u;
        return p[0] == 0 && p[1] == 255 && p[2] == 0;
    };
    // Each margin tiles from its own top-left corner.
    EXPECT_TRUE(green(0, 5));
    // The tiling repeats every 3 pixels: x 0 and 3 are green, x 1 is white.
    EXPECT_FALSE(green(1, 5));
    EXPECT_TRUE(green(3, 5));
    const int32_t right = target.x + target.width;
    // The right margin starts its own tiling at right, so right is green and right + 1 white,
    // whatever right is modulo 3.
    EXPECT_TRUE(green(right, 5));
    EXPECT_FALSE(green(right + 1, 5));
    EXPECT_FALSE(green(target.x + 2, 5)) << "the picture itself";
    // An empty view removes the margin picture.
    window->setMarginPicture({});
    ASSERT_FALSE(window->presentPicture({ pixels, 1, 1, 4 }, target));
    ASSERT_FALSE(window->readOutput(output, outWidth, outHeight));
    EXPECT_FALSE(green(0, 5)) << "black again";
}

// A software picture needs no OpenGL driver: SDL's software renderer on a
// plain window surface, unless the user names a render driver.
TEST_F(SdlWindowTest, PicturesAreShownWithoutOpenGlUnlessARenderDriverIsNamed)
{
    const uint8_t pixels[] = { 255, 0, 0, 255 };
    ASSERT_FALSE(window->presentPicture({ pixels, 1, 1, 4 }, { 0, 0, 10, 10 }));
    std::vector<uint8_t> output;
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_FALSE(window->readOutput(output, width, height));
    EXPECT_EQ(window->presenterName(), "software");
    EXPECT_FALSE(window->usesOpenGl()) << "the window surface was put on an OpenGL texture";

    // The window is closed first so the hint applies to a freshly opened one; the hint is cleared
    // right after so later windows get the default.
    platform.closeWindow();
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    host::CWindowRequest request;
    request.clientWidth = 200;
    request.clientHeight = 100;
    window = static_cast<sdl::CSdlWindow*>(platform.openWindow(request));
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
    ASSERT_NE(window, nullptr) << platform.lastError();
    const std::string named = window->presenterName();
    // A display with no OpenGL render driver gives software, which counts as a skip, not a
    // failure.
    if (named == "software")
        GTEST_SKIP() << "no OpenGL renderer on this display";
    EXPECT_EQ(named, "opengl");
}

// A frame equal to the one on screen is not presented again, unless the
// window lost its contents in between.
TEST_F(SdlWindowTest, AnUnchangedPictureIsPresentedOnlyWhenTheWindowNeedsIt)
{
    // Left mutable so one step can change a byte and make the frame differ.
    uint8_t pixels[] = { 255, 0, 0, 255, 0, 255, 0, 255 };
    const host::CPictureView picture { pixels, 2, 1, 8 };
    const host::CRect target { 0, 0, 20, 10 };
    // Pushes a window event and lets pollEvent take it, so the window has seen it before the next
    // present.
    const auto windowEvent = [&](uint8_t kind) {
        SDL_Event event {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = window->windowId();
        event.window.event = kind;
        SDL_PushEvent(&event);
        CHostEvent taken;
        while (window->pollEvent(taken)) { }
    };
    struct CStep {
        const char* name;
        std::function<void()> before;
        host::CRect target;
        uint64_t shown; // presents that reached the screen so far
    };
    // Counts are cumulative: a present reaches the screen on the first frame, after exposure, a
    // changed pixel, a moved target, a resize and a switch to fullscreen; an unchanged frame, even
    // after a focus change, does not.
    const CStep steps[] = {
        { "first picture", [] {}, target, 1 },
        { "same picture", [] {}, target, 1 },
        { "focus changes nothing", [&] { windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); }, target, 1 },
        { "exposed", [&] { windowEvent(SDL_WINDOWEVENT_EXPOSED); }, target, 2 },
        { "same again", [] {}, target, 2 },
        { "one pixel changed", [&] { pixels[4] = 1; }, target, 3 },
        { "another place", [] {}, { 10, 0, 20, 10 }, 4 },
        { "resized", [&] { windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED); }, { 10, 0, 20, 10 }, 5 },
        { "fullscreen", [&] { window->setFullscreen(true); }, { 10, 0, 20, 10 }, 6 },
    };
    // Counts are taken relative to this reading.
    const uint64_t before = window->picturesShown();
    for (const CStep& step : steps) {
        step.before();
        EXPECT_FALSE(window->presentPicture(picture, step.target)) << step.name;
        EXPECT_EQ(window->picturesShown() - before, step.shown) << step.name;
    }
    // Leaves fullscreen before teardown.
    window->setFullscreen(false);
}

TEST_F(SdlWindowTest, ClipboardTextIsTheDesktops)
{
    // setClipboardText returns false on success, like the other window calls.
    ASSERT_FALSE(window->setClipboardText("コピー"));
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "コピー");
    SDL_free(text);
    ASSERT_EQ(SDL_SetClipboardText("貼り付け"), 0);
    EXPECT_EQ(window->getClipboardText(), std::optional<std::string>("貼り付け"));
}

// An owner that accepts nothing and only counts refitDisplay calls.
class CQuietOwner : public IWindowOwner {
public:
    bool windowButtonEvent(int32_t) override { return false; }
    bool keepsMaximisedWindow() override { return false; }
    void refitDisplay() override { ++refits; }
    void redraw() override { }
    int refits = 0;
};

TEST_F(SdlWindowTest, FullscreenCoversTheDisplayAndComesBackToTheSamePlace)
{
    CQuietOwner owner;
    CGameWindow game(*window, owner);
    // place sizes the client to 200 x 100 and returns true on success, unlike the platform calls.
    ASSERT_TRUE(game.place(200, 100));
    settle();
    const host::CRect before = window->clientRect();
    game.toggleFullscreen();
    // Thirty rounds, about 300 ms, let the desktop finish the switch before sizes are read.
    settle(30);
    EXPECT_TRUE(window->isFullscreen());
    const host::CRect display = window->displayBounds();
    EXPECT_EQ(window->clientRect().width, display.width);
    EXPECT_EQ(window->clientRect().height, display.height);
    game.toggleFullscreen();
    settle(30);
    EXPECT_FALSE(window->isFullscreen());
    // The whole rect must match, position included, not just the size.
    EXPECT_EQ(window->clientRect(), before);
}

} // namespace
} // namespace velnora::test
