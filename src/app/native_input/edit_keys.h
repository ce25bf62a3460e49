#pragma once
// The editing keys shared by the dialog's edit box and the text field.
#include <cstdint>

#include "app/native_input/line_editor.h"
#include "host/host_window.h"

namespace velnora {

enum class EDIT_KEY : uint8_t {
    IGNORED, // not an editing key (or the input method is composing)
    MOVED, // caret or selection changed
    CHANGED, // the text changed
};

// Backspace, Delete, the arrows, Home and End (Shift selects), Ctrl+A, and
// Ctrl+C / Ctrl+X / Ctrl+V through the window's clipboard. Modifiers are
// read from the window's key levels.
EDIT_KEY applyEditKey(CLineEditor& editor, int32_t key, host::IHostWindow& window);
// Ctrl+V: paste.
bool isPasteKey(int32_t key, host::IHostWindow& window);

} // namespace velnora
