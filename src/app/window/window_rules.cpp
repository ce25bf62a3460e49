/*
 * Implements the window arithmetic declared in the header. placeWindow sizes and positions the
 * outer frame on the desktop, CAspectSizer corrects each proposed client rectangle during a
 * resize, and fitPicture and drawableView turn client, drawable and picture sizes into a drawing
 * target and a point mapping. Only CAspectSizer keeps state: which axis led the last one-sided
 * drag. All rounding goes through roundHalfUp, so the same float always gives the same pixel
 * count.
 */
#include "app/window/window_rules.h"

#include <algorithm>
#include <cmath>

#include "gfx/display_fit.h"

namespace velnora {

namespace {

// Adds 0.5 and floors, so 2.5 gives 3 and -2.5 gives -2: halves always go up, never to the even
// neighbour.
int32_t roundHalfUp(float value)
{
    return static_cast<int32_t>(std::floor(value + 0.5f));
}

// Compares outer sizes only; the desktop's position plays no part.
bool fits(const host::CRect& desktop, int32_t outerWidth, int32_t outerHeight)
{
    return outerWidth <= desktop.width && outerHeight <= desktop.height;
}

} // namespace

std::optional<CWindowPlacement> placeWindow(const host::CRect& desktop, const host::CFrameExtents& frame,
    int32_t width, int32_t height, int32_t x, int32_t y)
{
    CWindowPlacement placement;
    int32_t outerWidth = width + frame.width();
    int32_t outerHeight = height + frame.height();
    // A zero in either dimension takes the whole desktop in both: for a 1920x1080 desktop and a
    // frame 16 wide and 39 high, the client becomes 1904x1041 and the outer size fills the desktop
    // exactly.
    if (width == 0 || height == 0) {
        outerWidth = desktop.width;
        outerHeight = desktop.height;
        width = desktop.width - frame.width();
        height = desktop.height - frame.height();
    }
    // Rejects negative requests, and a desktop no larger than the frame in the whole-desktop case.
    if (width <= 0 || height <= 0)
        return std::nullopt;
    if (fits(desktop, outerWidth, outerHeight)) {
        placement.clientWidth = width;
        placement.clientHeight = height;
        // x and y are offsets inside the desktop unless they are WINDOW_CENTRED; centring halves
        // the spare outer space, so an outer width of 1296 on 1920 gives desktop.x + 312.
        placement.x = desktop.x + (x == WINDOW_CENTRED ? (desktop.width - outerWidth) / 2 : x);
        placement.y = desktop.y + (y == WINDOW_CENTRED ? (desktop.height - outerHeight) / 2 : y);
        return placement;
    }
    // the largest client of the same aspect that fits beside the frame
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const int32_t availableWidth = desktop.width - frame.width();
    const int32_t availableHeight = desktop.height - frame.height();
    if (availableWidth <= 0 || availableHeight <= 0)
        return std::nullopt;
    // When the free area is wider than the requested aspect, height is the limit: 1904x1041 free
    // for a 2560x1920 request gives height 1041 and width roundHalfUp(1388.0) = 1388. Otherwise
    // width is the limit and height follows from it.
    if (static_cast<float>(availableWidth) / static_cast<float>(availableHeight) > aspect) {
        placement.clientHeight = availableHeight;
        placement.clientWidth = roundHalfUp(static_cast<float>(availableHeight) * aspect);
        // Centred across the desktop on the limited axis's partner and flush with the desktop's
        // edge on the other.
        placement.x = desktop.x + (desktop.width - placement.clientWidth) / 2;
        placement.y = desktop.y;
    } else {
        placement.clientWidth = availableWidth;
        placement.clientHeight = roundHalfUp(static_cast<float>(availableWidth) / aspect);
        placement.x = desktop.x;
        placement.y = desktop.y + (desktop.height - placement.clientHeight) / 2;
    }
    // The check below also rejects a client rounded down to zero, as a very wide aspect over a
    // short desktop can give.
    placement.shrunk = true;
    if (placement.clientWidth <= 0 || placement.clientHeight <= 0
        || !fits(desktop, placement.clientWidth + frame.width(), placement.clientHeight + frame.height()))
        return std::nullopt;
    return placement;
}

// Right and bottom edges are compared as x+width and y+height. A pure move of 100 pixels changes
// both left and right but keeps the width, so that axis is cleared, and a window that was only
// moved yields EDGE_NONE.
uint32_t CAspectSizer::movedEdges(const host::CRect& before, const host::CRect& after)
{
    uint32_t edges = EDGE_NONE;
    if (after.x != before.x)
        edges |= EDGE_LEFT;
    if (after.x + after.width != before.x + before.width)
        edges |= EDGE_RIGHT;
    if (after.y != before.y)
        edges |= EDGE_TOP;
    if (after.y + after.height != before.y + before.height)
        edges |= EDGE_BOTTOM;
    // a move changes both opposite edges: no resize on that axis
    if ((edges & (EDGE_LEFT | EDGE_RIGHT)) == (EDGE_LEFT | EDGE_RIGHT) && after.width == before.width)
        edges &= ~(EDGE_LEFT | EDGE_RIGHT);
    if ((edges & (EDGE_TOP | EDGE_BOTTOM)) == (EDGE_TOP | EDGE_BOTTOM) && after.height == before.height)
        edges &= ~(EDGE_TOP | EDGE_BOTTOM);
    return edges;
}

// Makes the proposed size keep m_aspect. A drag on one axis decides which dimension leads; a
// corner drag keeps the previous choice, and a new sizer starts with width leading. Example:
// aspect 1.5, bottom edge dragged to height 401 gives width roundHalfUp(601.5) = 602.
host::CRect CAspectSizer::adjust(uint32_t edges, const host::CRect& proposed)
{
    const bool horizontal = (edges & (EDGE_LEFT | EDGE_RIGHT)) != 0;
    const bool vertical = (edges & (EDGE_TOP | EDGE_BOTTOM)) != 0;
    // With no edge moved the proposal passes unchanged and the remembered direction stays as it
    // was.
    if (!horizontal && !vertical)
        return proposed;
    if (horizontal != vertical)
        m_heightLeads = vertical;
    host::CRect rect = proposed;
    // std::max keeps each dimension at least 1 even when the rounded value is 0.
    if (m_heightLeads)
        rect.width = std::max(1, roundHalfUp(static_cast<float>(rect.height) * m_aspect));
    else
        rect.height = std::max(1, roundHalfUp(static_cast<float>(rect.width) / m_aspect));
    // the edge opposite a dragged left or top edge stays put
    if (edges & EDGE_LEFT)
        rect.x = proposed.x + proposed.width - rect.width;
    if (edges & EDGE_TOP)
        rect.y = proposed.y + proposed.height - rect.height;
    return rect;
}

// Starts with the picture's size as the view. If any size is not positive, the picture is placed
// unscaled at the origin and no point mapping is computed. Otherwise CDisplayFit gives an offset
// and a scale in drawable pixels, and the target is the picture scaled and rounded.
CPictureFit fitPicture(int32_t clientWidth, int32_t clientHeight, int32_t drawableWidth, int32_t drawableHeight,
    int32_t pictureWidth, int32_t pictureHeight, bool sideCut)
{
    CPictureFit result;
    result.view.width = pictureWidth;
    result.view.height = pictureHeight;
    if (clientWidth <= 0 || clientHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0 || pictureWidth <= 0
        || pictureHeight <= 0) {
        result.target = { 0, 0, pictureWidth, pictureHeight };
        return result;
    }
    const CDisplayFit fit = CDisplayFit::compute(drawableWidth, drawableHeight, pictureWidth, pictureHeight, sideCut);
    result.target = { roundHalfUp(fit.offsetX), roundHalfUp(fit.offsetY),
        roundHalfUp(static_cast<float>(pictureWidth) * fit.scale),
        roundHalfUp(static_cast<float>(pictureHeight) * fit.scale) };
    // desktop point -> drawable pixel -> picture pixel
    const float dpiX = static_cast<float>(drawableWidth) / static_cast<float>(clientWidth);
    const float dpiY = static_cast<float>(drawableHeight) / static_cast<float>(clientHeight);
    result.view.scaleX = dpiX / fit.scale;
    result.view.scaleY = dpiY / fit.scale;
    result.view.offsetX = -fit.offsetX / fit.scale;
    result.view.offsetY = -fit.offsetY / fit.scale;
    return result;
}

// The engine draws at the drawable's own size. The scales turn desktop points into drawable pixels
// and stay at CEngineView's defaults when the client size is not positive.
host::CEngineView drawableView(
    int32_t clientWidth, int32_t clientHeight, int32_t drawableWidth, int32_t drawableHeight)
{
    host::CEngineView view { drawableWidth, drawableHeight };
    if (clientWidth > 0 && clientHeight > 0) {
        view.scaleX = static_cast<float>(drawableWidth) / static_cast<float>(clientWidth);
        view.scaleY = static_cast<float>(drawableHeight) / static_cast<float>(clientHeight);
    }
    return view;
}

} // namespace velnora
