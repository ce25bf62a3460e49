/*
 * Computes the dialog's geometry in one pass. The client size grows from the content and is
 * clamped to the window, which turns on scrolling in message mode. It is then shrunk again so the
 * frame fits, and the frame is centred. Last, the edit box and buttons are placed relative to the
 * client area.
 */
#include "app/native_input/dialog_layout.h"

#include <algorithm>

namespace velnora {

std::optional<CDialogLayout> CDialogLayout::compute(
    bool inputMode, bool withCancel, int32_t lineCount, int32_t widestLine, int32_t windowWidth, int32_t windowHeight)
{
    if (windowWidth <= 0 || windowHeight <= 0)
        return std::nullopt;
    CDialogLayout layout;
    // Input mode ignores the text width. A message box widens to its widest line, but never below
    // the minimum.
    int32_t width = inputMode ? kMinimumWidth : std::max(kMinimumWidth, widestLine);
    // Three lines give 3 * 20 + 60 = 120. No lines still count as one, giving 80.
    int32_t height = std::max(lineCount, 1) * kLineHeight + kExtraHeight;
    if (width > windowWidth) {
        width = windowWidth;
        layout.horizontalScroll = !inputMode;
    }
    if (height > windowHeight) {
        height = windowHeight;
        layout.verticalScroll = !inputMode;
    }
    // The frame must fit as well: the client area gives up the frame's share.
    if (width + kFrameWidth > windowWidth)
        width = std::max(0, width - kFrameWidth);
    if (height + kFrameHeight > windowHeight)
        height = std::max(0, height - kFrameHeight);
    layout.clientWidth = width;
    layout.clientHeight = height;

    const int32_t frameWidth = width + kFrameWidth;
    const int32_t frameHeight = height + kFrameHeight;
    // The max keeps the frame's corner inside the window even when a tiny window cannot hold the
    // frame itself.
    const int32_t x = std::max(0, (windowWidth - frameWidth) / 2);
    const int32_t y = std::max(0, (windowHeight - frameHeight) / 2);
    layout.frame = TRectI(x, y, frameWidth, frameHeight);
    layout.client = TRectI(x + kBorder, y + kBorder + kCaptionHeight, width, height);

    // The edit box keeps 10-pixel margins, and its height leaves kExtraHeight for the margins and
    // the button row.
    layout.edit = TRectI(10, 10, std::max(0, width - 20), std::max(0, height - kExtraHeight));
    const int32_t buttonY = height - 40;
    if (withCancel) {
        // Each button is centred in its own half: a 240-wide client gives half 120, OK at x 10 and
        // Cancel at 130.
        const int32_t half = width / 2;
        layout.ok = TRectI((half - kButtonWidth) / 2, buttonY, kButtonWidth, kButtonHeight);
        layout.cancel = TRectI(half + (half - kButtonWidth) / 2, buttonY, kButtonWidth, kButtonHeight);
    } else {
        layout.ok = TRectI((width - kButtonWidth) / 2, buttonY, kButtonWidth, kButtonHeight);
    }
    return layout;
}

} // namespace velnora
