/*
 * Runs a modal message or text-input panel that paints itself into an off-screen surface and
 * copies it onto a renderer. show lays the panel out for the parent's client area, and draw lays
 * it out again whenever the renderer size changes. handleEvent takes the events the dialog uses
 * and turns them into focus moves, scrolling, editor changes or an answer; any change sets m_dirty
 * so that paint rebuilds the whole surface on the next draw. answer closes the dialog and hands
 * the callback the result with either the edited text or the message lines.
 */
#include "app/native_input/dialog.h"

#include <algorithm>

#include "app/native_input/edit_keys.h"
#include "host/key_codes.h"

namespace velnora {

namespace {

// Scrolling and line counts divide box heights by this, so it must match the layout's line height.
constexpr int32_t kFontHeight = CDialogLayout::kLineHeight;
constexpr int32_t kScrollStep = 20; // pixels per arrow press
constexpr int32_t kTextInset = 3;

// Colours of the panel (0xRRGGBB).
constexpr uint32_t kFace = 0xF0F0F0;
constexpr uint32_t kFrame = 0x707070;
constexpr uint32_t kCaption = 0x3C5A82;
constexpr uint32_t kCaptionText = 0xFFFFFF;
constexpr uint32_t kBoxBackground = 0xFFFFFF;
constexpr uint32_t kBoxBorder = 0x7A7A7A;
constexpr uint32_t kFocus = 0x0078D7;
constexpr uint32_t kText = 0x000000;
constexpr uint32_t kSelectedText = 0xFFFFFF;
constexpr uint32_t kButton = 0xE1E1E1;
constexpr uint32_t kButtonBorder = 0xADADAD;
constexpr uint32_t kScrollThumb = 0xA0A0A0;

// Splits on '\n' and drops one trailing '\r' per line, so "a\r\nb" gives {"a","b"}. Empty text
// gives one empty line, and a trailing newline adds an empty last line.
std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        lines.emplace_back(text.substr(start, end - start));
    lines.emplace_back(text.substr(start));
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    return lines;
}

TRectI offset(const TRectI& rect, int32_t x, int32_t y)
{
    return TRectI(rect.left + x, rect.top + y, rect.width, rect.height);
}

// Shrinks every side; the size is clamped at zero, so a rect 4 wide inset by 3 becomes 0 wide, not
// -2.
TRectI inset(const TRectI& rect, int32_t by)
{
    return TRectI(rect.left + by, rect.top + by, std::max(0, rect.width - 2 * by), std::max(0, rect.height - 2 * by));
}

// An empty rect contains no point; the right and bottom edges are exclusive.
bool contains(const TRectI& rect, int32_t x, int32_t y)
{
    return rect.width > 0 && rect.height > 0 && x >= rect.left && x < rect.left + rect.width && y >= rect.top
        && y < rect.top + rect.height;
}

} // namespace

CDialog::CDialog(host::IClock& clock)
    : m_clock(clock)
    , m_font(kFontFace, kFontHeight)
{
}

CDialog::~CDialog() = default;

bool CDialog::show(host::IHostWindow& parent, std::string_view caption, std::string_view text, bool withCancel,
    bool inputMode, RESULT_CALLBACK callback)
{
    // A second show while one is open is refused with true, and the open dialog keeps its callback
    // and state.
    if (m_open)
        return true;
    m_lines = splitLines(text);
    m_inputMode = inputMode;
    m_withCancel = withCancel;
    // In input mode the edit box scrolls, so the text's width does not size the panel; message
    // mode passes its widest line to the layout.
    m_widest = inputMode ? 0 : widestLine();
    bool failed = layOut(parent.clientWidth(), parent.clientHeight());
    // A minimised parent can report no room; it is restored and the layout tried once more.
    if (failed && parent.isMinimised()) {
        parent.restore();
        failed = layOut(parent.clientWidth(), parent.clientHeight());
    }
    if (failed)
        return true;
    // The callback, parent, editor, focus and scroll are set only after a layout exists.
    m_callback = std::move(callback);
    // The open time starts the answer guard checked in answer.
    m_openTime = m_clock.timeGetTime();
    m_parent = &parent;
    m_caption = caption;
    m_editor.setText(inputMode ? std::string(text) : std::string());
    // Focus starts on the edit box in input mode and on OK for a message.
    m_focus = inputMode ? CONTROL_EDIT : CONTROL_OK;
    m_pressed = 0;
    m_scrollX = 0;
    m_scrollLine = 0;
    m_open = true;
    m_dirty = true;
    return false;
}

// True when the area has no room for a dialog.
bool CDialog::layOut(int32_t width, int32_t height)
{
    // compute gives nothing when the area is too small. The stored area size lets draw notice a
    // renderer resize.
    const auto layout = CDialogLayout::compute(
        m_inputMode, m_withCancel, static_cast<int32_t>(m_lines.size()), m_widest, width, height);
    if (!layout)
        return true;
    m_layout = *layout;
    m_areaWidth = width;
    m_areaHeight = height;
    m_dirty = true;
    return false;
}

int32_t CDialog::widestLine()
{
    int32_t widest = 0;
    for (const std::string& line : m_lines)
        widest = std::max(widest, m_font.measure(line));
    return widest;
}

void CDialog::destroyWindow()
{
    // Clearing m_pressed keeps a button release that arrives after a reopen from answering the new
    // dialog.
    m_open = false;
    m_callback = nullptr;
    m_parent = nullptr;
    m_pressed = 0;
    (void)m_surface.create(0, 0); // only releases the picture
}

void CDialog::answer(int32_t result)
{
    // Answers arriving within kAnswerGuard milliseconds of show are dropped, and the dialog stays
    // open.
    if (static_cast<int32_t>(m_clock.timeGetTime() - m_openTime) < static_cast<int32_t>(kAnswerGuard))
        return;
    std::string text;
    if (m_inputMode) {
        text = m_editor.text();
    } else {
        // Each message line gets "\r\n", so {"a","b"} is returned as "a\r\nb\r\n".
        for (const std::string& line : m_lines)
            text += line + "\r\n";
    }
    // Closed before the callback runs, so that it may open the next dialog.
    RESULT_CALLBACK callback = std::move(m_callback);
    destroyWindow();
    if (callback)
        callback(result, text);
}

bool CDialog::handleEvent(const host::CHostEvent& event)
{
    using host::EVENT;
    // True means not taken: the dialog is closed or the type is unlisted. Key-up, mouse-move and
    // touch events are listed and swallowed even though they change nothing.
    if (!m_open)
        return true;
    switch (event.type) {
    case EVENT::KEY_DOWN:
        m_dirty |= onKey(event.code);
        return false;
    case EVENT::TEXT_INPUT:
        if (m_inputMode && m_focus == CONTROL_EDIT) {
            m_editor.insert(event.text);
            m_dirty = true;
        }
        return false;
    case EVENT::TEXT_EDITING:
        if (m_inputMode && m_focus == CONTROL_EDIT) {
            m_editor.setComposition(event.text, event.code);
            m_dirty = true;
        }
        return false;
    case EVENT::MOUSE_BUTTON_DOWN:
    case EVENT::MOUSE_BUTTON_UP:
        onMouseButton(event);
        return false;
    case EVENT::WHEEL:
        if (!m_inputMode && m_layout.verticalScroll)
            scrollMessage(event.value > 0 ? KEY_UP : KEY_DOWN);
        return false;
    case EVENT::KEY_UP:
    case EVENT::MOUSE_MOVE:
    case EVENT::TOUCH_DOWN:
    case EVENT::TOUCH_MOVE:
    case EVENT::TOUCH_UP:
        return false;
    default:
        return true;
    }
}

// True when the picture changes.
bool CDialog::onKey(int32_t key)
{
    switch (key) {
    case KEY_TAB:
        // Tab cycles edit, OK, then Cancel when there is one, and back to edit. A message dialog's
        // text box takes focus too, and then keys scroll it.
        m_focus = m_focus == CONTROL_EDIT           ? CONTROL_OK
            : m_focus == CONTROL_OK && m_withCancel ? CONTROL_CANCEL
                                                    : CONTROL_EDIT;
        return true;
    case KEY_RETURN:
        answer(RESULT_OK);
        return true;
    case KEY_ESCAPE:
        answer(RESULT_CANCEL);
        return true;
    case KEY_SPACE:
        // With the edit box focused, Space falls out here unchanged; typed characters reach the
        // editor as TEXT_INPUT instead.
        if (m_focus == CONTROL_OK || m_focus == CONTROL_CANCEL) {
            answer(m_focus == CONTROL_OK ? RESULT_OK : RESULT_CANCEL);
            return true;
        }
        return false;
    default:
        break;
    }
    // Any other key acts only on the focused text box: it scrolls a message or goes to the editor
    // in input mode.
    if (m_focus != CONTROL_EDIT)
        return false;
    if (!m_inputMode) {
        scrollMessage(key);
        return true;
    }
    // The edit keys need the parent window, which is set from show until the dialog closes.
    return m_parent && applyEditKey(m_editor, key, *m_parent) != EDIT_KEY::IGNORED;
}

void CDialog::scrollMessage(int32_t key)
{
    // Scroll bounds are taken from the inset box. For example, a widest line of 500 in a 300-wide
    // box gives maxX 200, and 12 lines with 5 visible give maxLine 7.
    const TRectI box = inset(m_layout.edit, kTextInset);
    const int32_t maxX = std::max(0, m_widest - box.width);
    const int32_t visibleLines = std::max(1, box.height / kFontHeight);
    const int32_t maxLine = std::max(0, static_cast<int32_t>(m_lines.size()) - visibleLines);
    switch (key) {
    case KEY_LEFT:
        m_scrollX -= kScrollStep;
        break;
    case KEY_RIGHT:
        m_scrollX += kScrollStep;
        break;
    case KEY_HOME:
        m_scrollX = 0;
        break;
    case KEY_END:
        m_scrollX = maxX;
        break;
    case KEY_UP:
        --m_scrollLine;
        break;
    case KEY_DOWN:
        ++m_scrollLine;
        break;
    default:
        return;
    }
    // Clamping after each step makes presses at an end do nothing; unlisted keys have already
    // returned without setting m_dirty.
    m_scrollX = std::clamp(m_scrollX, 0, maxX);
    m_scrollLine = std::clamp(m_scrollLine, 0, maxLine);
    m_dirty = true;
}

int32_t CDialog::hitTest(int32_t x, int32_t y) const
{
    // Layout rects for controls are relative to the client area, so the point is moved into it
    // first. OK is tested before Cancel and the edit box, and 0 means no control was hit.
    const int32_t cx = x - m_layout.client.left;
    const int32_t cy = y - m_layout.client.top;
    if (contains(m_layout.ok, cx, cy))
        return CONTROL_OK;
    if (m_withCancel && contains(m_layout.cancel, cx, cy))
        return CONTROL_CANCEL;
    if (contains(m_layout.edit, cx, cy))
        return CONTROL_EDIT;
    return 0;
}

void CDialog::onMouseButton(const host::CHostEvent& event)
{
    if (event.code != KEY_LBUTTON)
        return;
    const int32_t hit = hitTest(event.x, event.y);
    if (event.type == host::EVENT::MOUSE_BUTTON_DOWN) {
        // A press on a button arms it; a press in the edit box only moves focus. Every left press
        // repaints.
        m_pressed = hit == CONTROL_EDIT ? 0 : hit;
        if (hit != 0)
            m_focus = hit;
        m_dirty = true;
        return;
    }
    const int32_t pressed = m_pressed;
    m_pressed = 0;
    // A button answers only when released over the same button it was pressed on, so dragging off
    // it drops the press.
    if (pressed != 0 && pressed == hit)
        answer(hit == CONTROL_OK ? RESULT_OK : RESULT_CANCEL);
}

void CDialog::draw(IGraphicsRenderer& renderer)
{
    if (!m_open)
        return;
    // After a renderer resize with no room for the panel, nothing is drawn this frame but the
    // dialog stays open.
    if ((renderer.getWidth() != m_areaWidth || renderer.getHeight() != m_areaHeight)
        && layOut(renderer.getWidth(), renderer.getHeight()))
        return;
    if (m_dirty)
        paint();
    // A failed or released surface has zero width and is not presented.
    if (m_surface.getWidth() > 0)
        paint::present(renderer, m_surface, m_layout.frame.left, m_layout.frame.top);
}

void CDialog::paint()
{
    m_dirty = false;
    const TRectI whole(0, 0, m_layout.frame.width, m_layout.frame.height);
    // create returns true on failure. m_dirty is already cleared, so the panel stays unpainted
    // until something else changes.
    if (m_surface.create(whole.width, whole.height, ISurface::FORMAT_A8R8G8B8))
        return;
    paint::fillRect(m_surface, whole, kFace);
    paint::frameRect(m_surface, whole, kFrame);
    // The caption bar sits inside the border across the client width. Its title starts 6 pixels
    // in, is centred vertically and is clipped to the bar.
    const TRectI caption(
        CDialogLayout::kBorder, CDialogLayout::kBorder, m_layout.clientWidth, CDialogLayout::kCaptionHeight);
    paint::fillRect(m_surface, caption, kCaption);
    m_font.draw(m_surface, caption.left + 6, caption.top + (caption.height - kFontHeight) / 2, m_caption, kCaptionText,
        caption);

    // The surface starts at the frame's origin while control rects are client-relative; cx and cy
    // convert between them.
    const int32_t cx = m_layout.client.left - m_layout.frame.left;
    const int32_t cy = m_layout.client.top - m_layout.frame.top;
    const TRectI box = offset(m_layout.edit, cx, cy);
    if (box.width > 0 && box.height > 0) {
        paint::fillRect(m_surface, box, kBoxBackground);
        paint::frameRect(m_surface, box, m_focus == CONTROL_EDIT ? kFocus : kBoxBorder);
        if (m_inputMode)
            paintEdit(box);
        else
            paintMessage(box);
    }
    paintButton(offset(m_layout.ok, cx, cy), "OK", m_focus == CONTROL_OK);
    if (m_withCancel)
        paintButton(offset(m_layout.cancel, cx, cy), "Cancel", m_focus == CONTROL_CANCEL);
}

void CDialog::paintEdit(const TRectI& box)
{
    const TRectI inner = inset(box, kTextInset);
    const std::string shown = m_editor.shownText();
    const int32_t caretX = m_font.measure(std::string_view(shown).substr(0, m_editor.shownCaret()));
    // Over-wide text scrolls so that the caret stays in view.
    if (caretX - m_scrollX > inner.width - 1)
        m_scrollX = caretX - inner.width + 1;
    if (caretX < m_scrollX)
        m_scrollX = caretX;
    const int32_t x0 = inner.left - m_scrollX;
    const int32_t y = inner.top + (inner.height - kFontHeight) / 2;
    m_font.draw(m_surface, x0, y, shown, kText, inner);
    const std::string& text = m_editor.text();
    // The selection is measured in the editor's text, not the shown text, and is skipped while
    // composing. The highlight is clipped to the box and the selected part is redrawn in white
    // over it.
    if (m_editor.hasSelection() && !m_editor.isComposing()) {
        const std::string_view view(text);
        const int32_t from = x0 + m_font.measure(view.substr(0, m_editor.selectionStart()));
        const std::string_view selected
            = view.substr(m_editor.selectionStart(), m_editor.selectionEnd() - m_editor.selectionStart());
        const int32_t to = from + m_font.measure(selected);
        const int32_t left = std::max(from, inner.left);
        const int32_t right = std::min(to, inner.left + inner.width);
        paint::fillRect(m_surface, TRectI(left, y, std::max(0, right - left), kFontHeight), kFocus);
        m_font.draw(m_surface, from, y, selected, kSelectedText, inner);
    }
    if (m_editor.isComposing()) {
        // The composition is underlined from the caret across its measured width, on the last
        // pixel row of the line.
        const int32_t from = x0 + m_font.measure(std::string_view(text).substr(0, m_editor.caret()));
        const int32_t to = from + m_font.measure(m_editor.composition());
        paint::underline(
            m_surface, std::max(from, inner.left), std::min(to, inner.left + inner.width), y + kFontHeight - 1, kText);
    }
    // The caret shows only while the edit box has focus and the caret lies inside the box.
    if (m_focus == CONTROL_EDIT && x0 + caretX >= inner.left && x0 + caretX < inner.left + inner.width)
        paint::fillRect(m_surface, TRectI(x0 + caretX, y, 1, kFontHeight), kText);
}

void CDialog::paintMessage(const TRectI& box)
{
    const TRectI inner = inset(box, kTextInset);
    int32_t y = inner.top;
    // Lines start at m_scrollLine and stop at the box's bottom; a partly visible last line is
    // clipped by the box.
    for (size_t i = static_cast<size_t>(m_scrollLine); i < m_lines.size() && y < inner.top + inner.height; ++i) {
        m_font.draw(m_surface, inner.left - m_scrollX, y, m_lines[i], kText, inner);
        y += kFontHeight;
    }
    // Scroll bars show where the view is when the text does not fit.
    if (m_layout.horizontalScroll && m_widest > 0) {
        // The thumb is proportional with an 8-pixel minimum. For example, an inner width of 200
        // with a widest line of 400 gives a thumb of 100 and a range of 200, so m_scrollX 100
        // places it 50 pixels in.
        const int32_t thumb = std::max(8, inner.width * inner.width / std::max(m_widest, inner.width));
        const int32_t range = std::max(1, m_widest - inner.width);
        const int32_t x = inner.left + (inner.width - thumb) * std::min(m_scrollX, range) / range;
        paint::fillRect(m_surface, TRectI(x, box.top + box.height - 3, thumb, 2), kScrollThumb);
    }
    if (m_layout.verticalScroll && !m_lines.empty()) {
        const int32_t total = static_cast<int32_t>(m_lines.size());
        const int32_t visible = std::max(1, inner.height / kFontHeight);
        // For example, 20 lines with 5 visible in a height of 100 give a thumb of 25 and a range
        // of 15; m_scrollLine 15 puts it 75 pixels down, at the bottom.
        const int32_t thumb = std::max(8, inner.height * std::min(visible, total) / total);
        const int32_t range = std::max(1, total - visible);
        const int32_t top = inner.top + (inner.height - thumb) * std::min(m_scrollLine, range) / range;
        paint::fillRect(m_surface, TRectI(box.left + box.width - 3, top, 2, thumb), kScrollThumb);
    }
}

void CDialog::paintButton(const TRectI& box, std::string_view label, bool focused)
{
    // An empty rect draws no button at all.
    if (box.width <= 0 || box.height <= 0)
        return;
    paint::fillRect(m_surface, box, kButton);
    paint::frameRect(m_surface, box, focused ? kFocus : kButtonBorder);
    if (focused)
        paint::frameRect(m_surface, inset(box, 1), kFocus);
    // The label is centred and clipped to the button inset by 2.
    const int32_t width = m_font.measure(label);
    m_font.draw(m_surface, box.left + (box.width - width) / 2, box.top + (box.height - kFontHeight) / 2, label, kText,
        inset(box, 2));
}

} // namespace velnora
