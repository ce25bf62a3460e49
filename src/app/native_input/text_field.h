#pragma once
// CTextField: a one-line edit box over the game picture at a rectangle in
// window pixels, drawn by the engine in an installed fixed-pitch face as tall
// as the box. Every edit hands the whole text to the commit callback; Enter
// commits and, once the field is more than 1000 ms old, finishes it (an
// earlier Enter is usually the key that advanced the script).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/native_input/line_editor.h"
#include "app/native_input/panel_paint.h"
#include "gfx/memory_surface.h"
#include "host/clock.h"
#include "host/host_event.h"
#include "host/host_window.h"

namespace velnora {

class CTextField {
public:
    using COMMIT_CALLBACK = std::function<void(const std::string& text)>;
    using FINISH_CALLBACK = std::function<void()>;

    static constexpr uint32_t kFinishGuard = 1000; // ms
    static constexpr const char* kFontFace = "ＭＳ ゴシック";

    // `window` and `clock` must outlive the field.
    CTextField(host::IHostWindow& window, host::IClock& clock);
    virtual ~CTextField();
    CTextField(const CTextField&) = delete;
    CTextField& operator=(const CTextField&) = delete;

    // Places the field (again: moves it and sizes its face to the new
    // height); a non-empty UTF-8 default replaces the text. True on failure
    // (no area, or larger than a surface can be).
    virtual bool create(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& defaultText);
    virtual int32_t getX() const { return m_x; }
    virtual int32_t getY() const { return m_y; }
    virtual int32_t getWidth() const { return m_width; }
    virtual int32_t getHeight() const { return m_height; }
    // UTF-8; empty before create.
    virtual std::string getText() const;
    virtual void setCommitCallback(COMMIT_CALLBACK callback) { m_commit = std::move(callback); }
    virtual void setFinishCallback(FINISH_CALLBACK callback) { m_finish = std::move(callback); }
    // True when the event is not claimed.
    virtual bool handleEvent(const host::CHostEvent& event);

    // Still taking input (created, not finished).
    bool isActive() const { return m_created && !m_closing; }
    const CLineEditor& editor() const { return m_editor; }
    void draw(IGraphicsRenderer& renderer);

private:
    void commit();
    void paint();

    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    COMMIT_CALLBACK m_commit;
    FINISH_CALLBACK m_finish;
    uint32_t m_createTime = 0;
    host::IHostWindow& m_window;
    CLineEditor m_editor;
    std::unique_ptr<CPanelFont> m_font;
    bool m_closing = false;

    host::IClock& m_clock;
    bool m_created = false;
    int32_t m_scrollX = 0;
    CSurface m_surface;
    bool m_dirty = true;
};

} // namespace velnora
