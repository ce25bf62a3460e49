#pragma once
// A one-line UTF-8 editor: caret and selection on character boundaries,
// typing over the selection, Backspace and Delete by code point, Home and
// End, and the input method's composition shown at the caret until the
// method commits it (the commit arrives as typed text).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velnora {

class CLineEditor {
public:
    CLineEditor() = default;
    explicit CLineEditor(std::string_view utf8) { setText(utf8); }

    // Replaces the text (controls dropped); caret at the end, no selection, no composition.
    void setText(std::string_view utf8);
    const std::string& text() const { return m_text; }

    // Byte offsets into text().
    size_t caret() const { return m_caret; }
    size_t anchor() const { return m_anchor; }
    bool hasSelection() const { return m_caret != m_anchor; }
    size_t selectionStart() const { return std::min(m_caret, m_anchor); }
    size_t selectionEnd() const { return std::max(m_caret, m_anchor); }
    std::string selectedText() const;

    // Typed or committed text replaces the selection; the composition ends.
    void insert(std::string_view utf8);
    // True when something was removed.
    bool backspace();
    bool deleteForward();
    // With `select` the anchor stays, extending the selection.
    void moveLeft(bool select);
    void moveRight(bool select);
    void home(bool select);
    void end(bool select);
    void selectAll();
    // Removes the selection and returns it (the clipboard's cut).
    std::string cutSelection();

    // The input method's text in progress, `cursor` in characters within it.
    void setComposition(std::string_view utf8, int32_t cursor);
    const std::string& composition() const { return m_composition; }
    bool isComposing() const { return !m_composition.empty(); }
    // Byte offset of the composition's cursor within composition().
    size_t compositionCursor() const { return m_compositionCursor; }

    // What the box shows: the text with the composition at the caret.
    std::string shownText() const;
    // Byte offset in shownText() where the visible caret stands.
    size_t shownCaret() const { return m_caret + (isComposing() ? m_compositionCursor : 0); }

private:
    void place(size_t pos, bool select);
    void removeSelection();

    std::string m_text;
    size_t m_caret = 0;
    size_t m_anchor = 0;
    std::string m_composition;
    size_t m_compositionCursor = 0;
};

} // namespace velnora
