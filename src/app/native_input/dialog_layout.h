#pragma once
// Where the dialog's parts go: client size from the text, clamped to the game
// window with scroll bars for what no longer fits, the frame around it,
// centred, and the edit box and buttons inside. Pure arithmetic, so it is the
// same for every host.
#include <cstdint>
#include <optional>

#include "geometry/rect.h"

namespace velnora {

struct CDialogLayout {
    static constexpr int32_t kMinimumWidth = 240;
    static constexpr int32_t kLineHeight = 20;
    static constexpr int32_t kExtraHeight = 60; // margins and the button row
    static constexpr int32_t kButtonWidth = 100;
    static constexpr int32_t kButtonHeight = 30;
    static constexpr int32_t kBorder = 1;
    static constexpr int32_t kCaptionHeight = 24;
    // What the frame adds to the client area on each axis.
    static constexpr int32_t kFrameWidth = 2 * kBorder;
    static constexpr int32_t kFrameHeight = 2 * kBorder + kCaptionHeight;

    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    bool horizontalScroll = false; // the text box scrolls (message mode)
    bool verticalScroll = false;
    TRectI frame; // the whole panel, in window client pixels
    TRectI client; // the client area, in window client pixels
    // Relative to the client area; `cancel` has no area without Cancel.
    TRectI edit;
    TRectI ok;
    TRectI cancel;

    // nullopt when the window has no client area. `widestLine` is the widest
    // message line in pixels (message mode only).
    static std::optional<CDialogLayout> compute(bool inputMode, bool withCancel, int32_t lineCount, int32_t widestLine,
        int32_t windowWidth, int32_t windowHeight);
};

} // namespace velnora
