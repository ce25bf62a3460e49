/*
 * Holds the text as UTF-8 bytes with a caret and an anchor byte offset; the selection is the range
 * between them. Each edit first removes that range through removeSelection, then sets both offsets
 * to one position. Movement steps by whole characters with the UTF-8 helpers. The composition is
 * kept apart from the text and only merged into the shown copy at the caret, until insert commits
 * it.
 */
#include "app/native_input/line_editor.h"

#include <algorithm>

#include "app/native_input/utf8_text.h"

namespace velnora {

void CLineEditor::setText(std::string_view utf8)
{
    m_text = utf8::withoutControls(utf8);
    // Caret equal to anchor means no selection.
    m_caret = m_anchor = m_text.size();
    m_composition.clear();
    m_compositionCursor = 0;
}

std::string CLineEditor::selectedText() const
{
    return m_text.substr(selectionStart(), selectionEnd() - selectionStart());
}

void CLineEditor::removeSelection()
{
    const size_t start = selectionStart();
    m_text.erase(start, selectionEnd() - start);
    // With no selection this erases nothing, so callers need not check before calling it.
    m_caret = m_anchor = start;
}

void CLineEditor::insert(std::string_view utf8)
{
    const std::string kept = utf8::withoutControls(utf8);
    m_composition.clear();
    m_compositionCursor = 0;
    // The composition ends even when nothing is kept; the selection then stays untouched.
    if (kept.empty())
        return;
    removeSelection();
    m_text.insert(m_caret, kept);
    // Text "ab" with the caret at 1 and "xy" inserted becomes "axyb" with the caret at 3.
    m_caret = m_anchor = m_caret + kept.size();
}

bool CLineEditor::backspace()
{
    if (hasSelection()) {
        removeSelection();
        return true;
    }
    if (m_caret == 0)
        return false;
    const size_t start = utf8::previousCharacter(m_text, m_caret);
    m_text.erase(start, m_caret - start);
    m_caret = m_anchor = start;
    return true;
}

bool CLineEditor::deleteForward()
{
    if (hasSelection()) {
        removeSelection();
        return true;
    }
    if (m_caret >= m_text.size())
        return false;
    // Caret and anchor stay put; the following character moves up to the caret.
    m_text.erase(m_caret, utf8::characterLength(m_text, m_caret));
    return true;
}

void CLineEditor::place(size_t pos, bool select)
{
    // The caret always moves; without select the anchor follows, collapsing any selection.
    m_caret = pos;
    if (!select)
        m_anchor = pos;
}

void CLineEditor::moveLeft(bool select)
{
    // Without Shift a selection collapses to its start, as desktop editors do.
    if (!select && hasSelection())
        place(selectionStart(), false);
    else
        place(utf8::previousCharacter(m_text, m_caret), select);
}

void CLineEditor::moveRight(bool select)
{
    if (!select && hasSelection())
        place(selectionEnd(), false);
    else
        place(m_caret + utf8::characterLength(m_text, m_caret), select);
}

void CLineEditor::home(bool select)
{
    place(0, select);
}

void CLineEditor::end(bool select)
{
    place(m_text.size(), select);
}

void CLineEditor::selectAll()
{
    // Anchor at 0 and caret at the end, so a following Shift+Left shrinks the selection from the
    // end.
    m_anchor = 0;
    m_caret = m_text.size();
}

std::string CLineEditor::cutSelection()
{
    std::string cut = selectedText();
    removeSelection();
    return cut;
}

void CLineEditor::setComposition(std::string_view utf8, int32_t cursor)
{
    m_composition = utf8::withoutControls(utf8);
    // A negative cursor means the end of the composition; otherwise the character count becomes a
    // byte offset.
    m_compositionCursor
        = cursor < 0 ? m_composition.size() : utf8::offsetOfCharacter(m_composition, static_cast<size_t>(cursor));
}

std::string CLineEditor::shownText() const
{
    if (!isComposing())
        return m_text;
    std::string shown = m_text;
    // shownCaret adds the composition cursor to this same caret, so the visible caret lands inside
    // the inserted composition.
    shown.insert(m_caret, m_composition);
    return shown;
}

} // namespace velnora
