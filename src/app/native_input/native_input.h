#pragma once
// The scenario's side of the dialog, the text field and the input-method
// text: the `dialog` and `ime` tags, and what the main window hands them
// (its events first, then a draw over each finished frame).
//
// `dialog` shows Cancel beside OK when it asks for a result (`varname`) or
// for text (`textfield`); a plain message gets OK alone. Asking for text, the
// message is the edit box's starting text and the title its prompt.
#include <functional>
#include <memory>

#include "app/native_input/dialog.h"
#include "app/native_input/ime.h"
#include "app/native_input/text_field.h"
#include "gfx/display_fit.h"
#include "script/script_block.h"

namespace velnora {

class ITagContext;

struct CNativeInputHost {
    // The clock the answer guards are measured on; null: the engine's frame time.
    host::IClock* clock = nullptr;
    // The stage's display fit; without it the fit is worked out from the
    // window and the game picture's size.
    std::function<CDisplayFit()> displayFit;
    // The current message layer for `ime` text. Without one the text is
    // still taken (and reaches the variable) but nothing is shown.
    std::function<std::shared_ptr<IImeTarget>()> messageLayer;
};

class CNativeInput : public std::enable_shared_from_this<CNativeInput> {
public:
    // Must not outlive `engine`.
    CNativeInput(ITagContext& engine, CNativeInputHost host);
    ~CNativeInput();
    CNativeInput(const CNativeInput&) = delete;
    CNativeInput& operator=(const CNativeInput&) = delete;

    void registerTags();

    // Offers a window event to the open dialog, then the text field, then
    // the input-method text. True when one of them consumed it, so the
    // engine's own routing must not see it.
    bool claimEvent(const host::CHostEvent& event);
    // Draws the text field and the dialog on the renderer's output, after
    // the stage; `fit` places the field over the game picture.
    void draw(IGraphicsRenderer& renderer, const CDisplayFit& fit);
    // Something is shown, or was shown at the last draw: the frame must be
    // drawn even when nothing else changed.
    bool needsFrame() const;

    CDialog& dialog() { return m_dialog; }
    CTextField* textField() { return m_textField.get(); }
    CIme* ime() { return m_ime.get(); }

private:
    void dialogTag(const CScriptBlock& block);
    void closeDialog();
    void imeTag(const CScriptBlock& block);
    bool placeField(CTextField& field, const CDisplayFit& fit, const std::string& defaultText);
    void finishInput();
    void checkAbandoned();
    void updateTextInput();
    CDisplayFit currentFit() const;
    host::CHostEvent toPicture(const host::CHostEvent& event) const;

    ITagContext& m_engine;
    CNativeInputHost m_host;
    std::unique_ptr<host::IClock> m_frameClock; // when the host gives no clock
    host::IClock& m_clock;
    CDialog m_dialog;
    std::unique_ptr<CTextField> m_textField;
    TRectI m_fieldRect; // in game pixels
    CDisplayFit m_fieldFit;
    std::unique_ptr<CIme> m_ime;
    bool m_dialogWait = false; // status 9 is ours
    bool m_inputWait = false; // status 4 is ours
    bool m_textInputOn = false;
    bool m_shownAtLastDraw = false;
};

// Registers `dialog` and `ime` on the engine. The session keeps the result
// to route window events and draw; it must not outlive the engine.
std::shared_ptr<CNativeInput> registerNativeInputTags(ITagContext& engine, CNativeInputHost host = {});

} // namespace velnora
