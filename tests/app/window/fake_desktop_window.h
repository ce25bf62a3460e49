/*
 * Supplies a scripted desktop window for the window-rule tests: plain fields hold the desktop,
 * frame extents and client rectangle, and the calls that change them update those fields.
 * Placements, restores and unmaximises are also recorded for inspection afterwards. Events come
 * from a queue that requestClose feeds, and the drawing, cursor and text-input calls do nothing.
 */
#pragma once
// A desktop window that records what the window rules ask of it: a desktop
// of a given size, a frame, fullscreen that takes the display, minimise and
// maximise states.
#include <deque>
#include <vector>

#include "host/desktop_window.h"
#include "host/host_input_state.h"

namespace velnora::test {

class CFakeDesktopWindow : public host::IDesktopWindow {
public:
    // The input state takes the starting client size.
    CFakeDesktopWindow(host::CRect desktop, host::CFrameExtents frame, host::CRect client)
        : desktop(desktop)
        , frame(frame)
        , client(client)
    {
        levels.setClientSize(client.width, client.height);
    }

    // Hands out queued events oldest first and returns false once the queue is empty.
    bool pollEvent(host::CHostEvent& event) override
    {
        if (queue.empty())
            return false;
        event = queue.front();
        queue.pop_front();
        return true;
    }
    host::IInputSource& input() override { return levels; }
    void setTitle(std::string_view) override { }
    void setCursorVisible(bool) override { }
    bool isCursorVisible() const override { return true; }
    int32_t clientWidth() const override { return client.width; }
    int32_t clientHeight() const override { return client.height; }
    // Going fullscreen saves the current client and takes the whole desktop; leaving it brings
    // back the saved rectangle.
    void setFullscreen(bool on) override
    {
        fullscreen = on;
        if (on) {
            beforeFullscreen = client;
            client = desktop;
        } else {
            client = beforeFullscreen; // as a desktop does; the rules place it again anyway
        }
    }
    bool isFullscreen() const override { return fullscreen; }
    void minimise() override { minimised = true; }
    // Clears both minimised and maximised and counts each call in restores.
    void restore() override
    {
        minimised = false;
        maximised = false;
        ++restores;
    }
    bool isMinimised() const override { return minimised; }
    // Closing is only queued, so a test sees WINDOW_CLOSE on the next pollEvent.
    void requestClose() override { queue.push_back(host::CHostEvent::simple(host::EVENT::WINDOW_CLOSE)); }
    void setTextInput(bool) override { }
    host::MESSAGE_RESULT messageBox(std::string_view, std::string_view, host::MESSAGE_BUTTONS, host::MESSAGE_ICON) override
    {
        return host::MESSAGE_RESULT::OK;
    }
    // Returns false, the result the tests treat as the text being taken.
    bool setClipboardText(std::string_view) override { return false; }
    bool hasTouchDevice() const override { return touch; }

    host::CRect desktopBounds() const override { return desktop; }
    // Display and desktop bounds are the same rectangle here.
    host::CRect displayBounds() const override { return desktop; }
    host::CFrameExtents frameExtents() const override { return frame; }
    host::CRect clientRect() const override { return client; }
    // Besides becoming the client, each placement is appended to placements in call order.
    void setClientRect(const host::CRect& rect) override
    {
        client = rect;
        placements.push_back(rect);
    }
    void setResizable(bool) override { }
    bool isMaximised() const override { return maximised; }
    void unmaximise() override
    {
        maximised = false;
        ++unmaximises;
    }
    int32_t drawableWidth() const override { return client.width; }
    int32_t drawableHeight() const override { return client.height; }
    host::IGlSurface* glSurface() override { return nullptr; }
    void setEngineView(const host::CEngineView&) override { }
    bool presentPicture(const host::CPictureView&, const host::CRect&) override { return false; }
    bool readOutput(std::vector<uint8_t>&, int32_t&, int32_t&) override { return true; }
    void setScreenSaverAllowed(bool) override { }

    host::CRect desktop;
    host::CFrameExtents frame;
    host::CRect client;
    host::CRect beforeFullscreen;
    host::CHostInputState levels;
    std::deque<host::CHostEvent> queue;
    // Every rectangle passed to setClientRect, oldest first.
    std::vector<host::CRect> placements;
    bool fullscreen = false;
    bool touch = false;
    bool minimised = false;
    bool maximised = false;
    // Counts of restore and unmaximise calls.
    int32_t restores = 0;
    int32_t unmaximises = 0;
};

} // namespace velnora::test
