#pragma once
// CDialog: the modal dialog, hosted inside the game window and drawn by the
// engine over the game picture: a caption, then either the read-only message
// or a one-line edit box, and OK (with Cancel when asked for).
//
// Keys: Tab moves the focus edit -> OK -> Cancel -> edit; Enter answers OK
// and Escape Cancel, Space presses the focused button; in the edit box the
// line editor's keys (Shift selects, Ctrl+A, Ctrl+C and Ctrl+X), and in the
// message box the arrows, Home and End scroll. Answers given within 500 ms
// of opening are ignored: that key usually advanced the script.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/native_input/dialog_layout.h"
#include "app/native_input/line_editor.h"
#include "app/native_input/panel_paint.h"
#include "gfx/memory_surface.h"
#include "host/clock.h"
#include "host/host_event.h"
#include "host/host_window.h"

namespace velnora {

class CDialog {
public:
    // (1 for OK, 0 for Cancel, the edit box's text as UTF-8)
    using RESULT_CALLBACK = std::function<void(int32_t ok, const std::string& text)>;
    enum RESULT : int32_t { RESULT_CANCEL = 0, RESULT_OK = 1 };
    enum CONTROL : int32_t { CONTROL_EDIT = 100, CONTROL_OK = 101, CONTROL_CANCEL = 102 };

    static constexpr uint32_t kAnswerGuard = 500; // ms
    static constexpr const char* kFontFace = "Tahoma";

    // `clock` must outlive the dialog.
    explicit CDialog(host::IClock& clock);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Closes the dialog without an answer; the callback is dropped.
    virtual void destroyWindow();
    // Input while open; true when the event is not claimed (a modal dialog
    // claims every key, text, mouse button, wheel and touch event).
    virtual bool handleEvent(const host::CHostEvent& event);
    // Caption and text in UTF-8, the text's lines split at "\n". True on
    // failure (already open, or the window has no client area); the callback
    // is then never called.
    virtual bool show(host::IHostWindow& parent, std::string_view caption, std::string_view text, bool withCancel,
        bool inputMode, RESULT_CALLBACK callback);
    virtual bool isOpen() const { return m_open; }

    // Draws the open dialog onto the renderer's output. When the output is
    // not the window's size (a game-sized picture scaled to the window), the
    // dialog is laid out again for the output; mouse positions must then be
    // given in output pixels.
    void draw(IGraphicsRenderer& renderer);

    const CDialogLayout& layout() const { return m_layout; }
    int32_t focus() const { return m_focus; }
    bool isInputMode() const { return m_inputMode; }
    const CLineEditor& editor() const { return m_editor; }
    // Message mode: the text box's scroll in pixels and lines.
    int32_t scrollX() const { return m_scrollX; }
    int32_t scrollLine() const { return m_scrollLine; }

private:
    void answer(int32_t result);
    bool onKey(int32_t key);
    void scrollMessage(int32_t key);
    void onMouseButton(const host::CHostEvent& event);
    int32_t hitTest(int32_t x, int32_t y) const;
    void paint();
    void paintEdit(const TRectI& box);
    void paintMessage(const TRectI& box);
    void paintButton(const TRectI& box, std::string_view label, bool focused);
    int32_t widestLine();
    bool layOut(int32_t width, int32_t height);

    host::IClock& m_clock;
    // Fields of the dialog proper.
    bool m_inputMode = false;
    RESULT_CALLBACK m_callback;
    bool m_withCancel = false;
    CPanelFont m_font;
    uint32_t m_openTime = 0;

    host::IHostWindow* m_parent = nullptr;
    bool m_open = false;
    std::string m_caption;
    std::vector<std::string> m_lines;
    CDialogLayout m_layout;
    int32_t m_areaWidth = 0; // what m_layout was made for
    int32_t m_areaHeight = 0;
    CLineEditor m_editor;
    int32_t m_focus = CONTROL_OK;
    int32_t m_pressed = 0; // the button under a held mouse button
    int32_t m_scrollX = 0;
    int32_t m_scrollLine = 0;
    int32_t m_widest = 0;
    CSurface m_surface;
    bool m_dirty = true;
};

} // namespace velnora
