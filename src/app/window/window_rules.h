#pragma once
// The arithmetic of the main window: where it opens (centred, or shrunk to
// the largest size of the same aspect that fits the desktop), how a
// fixed-aspect window follows the user's resizing, and how the game picture
// is placed in the drawable and mouse points are mapped back into it.
#include <cstdint>
#include <optional>

#include "host/desktop_window.h"

namespace velnora {

// x or y of this value asks for the centre of the desktop.
constexpr int32_t WINDOW_CENTRED = 0x7FFFFFFF;

struct CWindowPlacement {
    int32_t x = 0; // outer position, desktop coordinates
    int32_t y = 0;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    bool shrunk = false; // smaller than requested, to fit the desktop
    bool operator==(const CWindowPlacement&) const = default;

    host::CRect clientRect(const host::CFrameExtents& frame) const
    {
        return { x + frame.left, y + frame.top, clientWidth, clientHeight };
    }
};

// A width or height of 0 takes the whole desktop. Nullopt when not even the
// reduced size fits (a desktop smaller than the frame).
std::optional<CWindowPlacement> placeWindow(const host::CRect& desktop, const host::CFrameExtents& frame,
    int32_t width, int32_t height, int32_t x = WINDOW_CENTRED, int32_t y = WINDOW_CENTRED);

// Which edges of the client area a resize moved.
enum SIZING_EDGE : uint32_t {
    EDGE_NONE = 0,
    EDGE_LEFT = 1,
    EDGE_RIGHT = 2,
    EDGE_TOP = 4,
    EDGE_BOTTOM = 8,
};

// Keeps a client area at one aspect ratio while it is resized: a top or
// bottom edge gives the width from the height, a side the height from the
// width, a corner continues in the direction used last; the edges opposite
// the dragged ones stay where they are.
class CAspectSizer {
public:
    explicit CAspectSizer(float aspect) : m_aspect(aspect) { }

    // Edges moved from `before` to `after`.
    static uint32_t movedEdges(const host::CRect& before, const host::CRect& after);
    host::CRect adjust(uint32_t edges, const host::CRect& proposed);
    float aspect() const { return m_aspect; }

private:
    float m_aspect;
    bool m_heightLeads = false; // the last direction: width follows height
};

// How the game picture sits in the drawable: `target` in drawable pixels,
// `view` the mapping of desktop points into picture pixels.
struct CPictureFit {
    host::CRect target;
    host::CEngineView view;
};
CPictureFit fitPicture(int32_t clientWidth, int32_t clientHeight, int32_t drawableWidth, int32_t drawableHeight,
    int32_t pictureWidth, int32_t pictureHeight, bool sideCut);

// The drawable itself as the engine's coordinates (renderers that draw at
// the output size and fit the picture themselves).
host::CEngineView drawableView(
    int32_t clientWidth, int32_t clientHeight, int32_t drawableWidth, int32_t drawableHeight);

} // namespace velnora
