/*
 * Applies one key press to a line editor, reading Shift and Control from the window's live key
 * state rather than from the event. Copy, cut and paste move text between the editor and the
 * window's clipboard. The result tells the caller whether only the caret or selection moved, the
 * text changed, or the key is not an editing key.
 */
#include "app/native_input/edit_keys.h"

#include <optional>
#include <string>

#include "host/key_codes.h"

namespace velnora {

namespace {

constexpr int32_t kKeyA = KEY_A;
// Letter keys are taken as consecutive codes counted from KEY_A.
constexpr int32_t kKeyC = KEY_A + ('C' - 'A');
constexpr int32_t kKeyX = KEY_A + ('X' - 'A');
constexpr int32_t kKeyV = KEY_A + ('V' - 'A');

// True when the generic key or either side's key is down.
bool anyDown(host::IHostWindow& window, int32_t either, int32_t left, int32_t right)
{
    const host::IInputSource& keys = window.input();
    return keys.isKeyDown(either) || keys.isKeyDown(left) || keys.isKeyDown(right);
}

bool controlDown(host::IHostWindow& window)
{
    return anyDown(window, KEY_CONTROL, KEY_LCONTROL, KEY_RCONTROL);
}

} // namespace

bool isPasteKey(int32_t key, host::IHostWindow& window)
{
    return key == kKeyV && controlDown(window);
}

EDIT_KEY applyEditKey(CLineEditor& editor, int32_t key, host::IHostWindow& window)
{
    // While the input method composes, these keys are its own.
    if (editor.isComposing())
        return EDIT_KEY::IGNORED;
    const bool shift = anyDown(window, KEY_SHIFT, KEY_LSHIFT, KEY_RSHIFT);
    switch (key) {
    case KEY_BACK:
        // Backspace or Delete with nothing to remove still reports MOVED, so the caller still
        // treats the key as handled.
        return editor.backspace() ? EDIT_KEY::CHANGED : EDIT_KEY::MOVED;
    case KEY_DELETE:
        return editor.deleteForward() ? EDIT_KEY::CHANGED : EDIT_KEY::MOVED;
    case KEY_LEFT:
        editor.moveLeft(shift);
        return EDIT_KEY::MOVED;
    case KEY_RIGHT:
        editor.moveRight(shift);
        return EDIT_KEY::MOVED;
    case KEY_HOME:
        editor.home(shift);
        return EDIT_KEY::MOVED;
    case KEY_END:
        editor.end(shift);
        return EDIT_KEY::MOVED;
    default:
        break;
    }
    // Any other key without Control is left to the caller; typed characters arrive as text events,
    // not here.
    if (!controlDown(window))
        return EDIT_KEY::IGNORED;
    if (key == kKeyA) {
        editor.selectAll();
        return EDIT_KEY::MOVED;
    }
    if ((key == kKeyC || key == kKeyX) && editor.hasSelection()) {
        // A cut whose copy failed keeps the text: it would be lost otherwise.
        if (window.setClipboardText(editor.selectedText()) || key == kKeyC)
            return EDIT_KEY::MOVED;
        editor.cutSelection();
        return EDIT_KEY::CHANGED;
    }
    if (key == kKeyV) {
        // One line: the editor drops line breaks and other controls.
        const std::string before = editor.text();
        if (std::optional<std::string> text = window.getClipboardText())
            editor.insert(*text);
        // Comparing with the earlier text decides the result: an empty clipboard, or one holding
        // only dropped controls, reports MOVED.
        return editor.text() == before ? EDIT_KEY::MOVED : EDIT_KEY::CHANGED;
    }
    return EDIT_KEY::IGNORED;
}

} // namespace velnora
