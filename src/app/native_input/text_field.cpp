/*
 * Edits one line of UTF-8 in a CLineEditor, paints it into a private surface only after a change,
 * and presents that surface at the field's window position. Edits reach the owner through the
 * commit callback with the whole text; Enter past the guard also calls the finish callback and
 * stops the field taking input. create must come first: before it the field draws nothing and
 * reports empty text.
 */
#include "app/native_input/text_field.h"

#include <algorithm>

#include "app/native_input/edit_keys.h"
#include "host/key_codes.h"

namespace velnora {

namespace {

constexpr uint32_t kBackground = 0xFFFFFF;
constexpr uint32_t kText = 0x000000;

} // namespace

CTextField::CTextField(host::IHostWindow& window, host::IClock& clock)
    : m_window(window)
    , m_clock(clock)
{
}

CTextField::~CTextField() = default;

bool CTextField::create(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& defaultText)
{
    // A failed placement returns before any state changes, so a field already placed stays where
    // it was.
    if (width <= 0 || height <= 0 || width > CSurface::kMaxSide || height > CSurface::kMaxSide)
        return true;
    // The Enter guard counts from the first placement only; moving the field later does not
    // restart it.
    if (!m_created) {
        m_createTime = m_clock.timeGetTime();
        m_created = true;
    }
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    // CPanelFont clamps its size to 255, so the face is compared against the clamped height and
    // rebuilt only when the height really changed.
    if (!m_font || m_font->size() != std::min(height, 255))
        m_font = std::make_unique<CPanelFont>(kFontFace, height);
    if (!defaultText.empty())
        m_editor.setText(defaultText);
    m_scrollX = 0;
    m_dirty = true;
    return false;
}

std::string CTextField::getText() const
{
    return m_created ? m_editor.text() : std::string();
}

void CTextField::commit()
{
    if (m_commit)
        m_commit(m_editor.text());
}

// Returns true when the event is left for others; an inactive field leaves every event.
bool CTextField::handleEvent(const host::CHostEvent& event)
{
    using host::EVENT;
    if (!isActive())
        return true;
    switch (event.type) {
    case EVENT::TEXT_INPUT:
        m_editor.insert(event.text);
        m_dirty = true;
        commit();
        return false;
    case EVENT::TEXT_EDITING:
        // Composition only changes what is shown; nothing is committed until the text arrives as
        // TEXT_INPUT.
        m_editor.setComposition(event.text, event.code);
        m_dirty = true;
        return false;
    case EVENT::KEY_DOWN:
        break;
    default:
        return true;
    }
    if (event.code == KEY_RETURN) {
        // Enter is left unclaimed while composing, so it never finishes the field mid-composition.
        if (m_editor.isComposing())
            return true;
        commit();
        // One finish only: later keys of the same frame find the field closing.
        if (static_cast<int32_t>(m_clock.timeGetTime() - m_createTime) > static_cast<int32_t>(kFinishGuard)) {
            // Set before the callback, so the field is already inactive whatever the callback
            // does.
            m_closing = true;
            if (m_finish)
                m_finish();
        }
        return false;
    }
    // Unknown keys pass through; keys that only move the caret repaint without committing.
    const EDIT_KEY result = applyEditKey(m_editor, event.code, m_window);
    if (result == EDIT_KEY::IGNORED)
        return true;
    m_dirty = true;
    if (result == EDIT_KEY::CHANGED)
        commit();
    return false;
}

void CTextField::draw(IGraphicsRenderer& renderer)
{
    if (!m_created)
        return;
    if (m_dirty)
        paint();
    if (m_surface.getWidth() > 0)
        paint::present(renderer, m_surface, m_x, m_y);
}

void CTextField::paint()
{
    // Cleared first, so a surface that cannot be created is not retried until the next change.
    m_dirty = false;
    if (m_surface.create(m_width, m_height, ISurface::FORMAT_A8R8G8B8))
        return;
    const TRectI box(0, 0, m_width, m_height);
    paint::fillRect(m_surface, box, kBackground);
    const std::string shown = m_editor.shownText();
    const int32_t caretX = m_font->measure(std::string_view(shown).substr(0, m_editor.shownCaret()));
    // Keeps the caret within the box. Example: width 100, caret at 130, scroll 0: 130 > 99, so
    // scroll becomes 31 and the caret is drawn at column 99.
    if (caretX - m_scrollX > m_width - 1)
        m_scrollX = caretX - m_width + 1;
    if (caretX < m_scrollX)
        m_scrollX = caretX;
    const int32_t x0 = -m_scrollX;
    m_font->draw(m_surface, x0, 0, shown, kText, box);
    if (m_editor.isComposing()) {
        // The composition is underlined from the caret's offset in the committed text, clamped to
        // the box.
        const int32_t from = x0 + m_font->measure(std::string_view(m_editor.text()).substr(0, m_editor.caret()));
        const int32_t to = from + m_font->measure(m_editor.composition());
        paint::underline(m_surface, std::max(from, 0), std::min(to, m_width), m_height - 1, kText);
    }
    if (isActive())
        paint::fillRect(m_surface, TRectI(x0 + caretX, 0, 1, m_height), kText);
}

} // namespace velnora
