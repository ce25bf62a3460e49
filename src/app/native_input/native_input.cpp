/*
 * Binds the dialog and ime script tags to the modal dialog, an on-screen text field and
 * message-layer input. Each tag may enter a waiting status. The widgets' callbacks write answers
 * into script variables and restore that status, holding this object only weakly, so a late
 * callback does nothing. claimEvent offers each event to the open dialog, the field, paste
 * handling and then the layer input. Every path ends in updateTextInput, so the window's text
 * input follows whichever of them takes text.
 */
#include "app/native_input/native_input.h"

#include <cstdlib>

#include "app/native_input/edit_keys.h"
#include "app/native_input/utf8_text.h"
#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "host/host_window.h"
#include "tag/tag_context.h"

namespace velnora {

namespace {

// The engine's frame time, for hosts that give no clock of their own.
class CFrameClock : public host::IClock {
public:
    explicit CFrameClock(ITagContext& engine)
        : m_engine(engine)
    {
    }
    // Frame time stands in for the millisecond clock; this clock has no calendar time.
    uint32_t timeGetTime() override { return m_engine.now(); }
    int64_t unixTime() override { return 0; }

private:
    ITagContext& m_engine;
};

// Takes the text when there is no message layer to show it in.
class CUnshownText : public IImeTarget {
public:
    // Output is dropped, but the text is still kept, committed to the variable and finished with
    // Enter.
    void clearNow() override { }
    void print(const std::string&, bool) override { }
    void newLine() override { }
};

std::string toUtf8(const std::string& text)
{
    // A failed conversion leaves the text unchanged.
    return engineToUtf8(text, processEncodingFallback(), os::CONVERT::REPLACE).value_or(text);
}

std::string fromUtf8(const std::string& text)
{
    return utf8ToEngine(text, processEncodingFallback(), os::CONVERT::REPLACE).value_or(text);
}

// Exact comparison: any change of scale or offset counts as a new fit.
bool sameFit(const CDisplayFit& a, const CDisplayFit& b)
{
    return a.scale == b.scale && a.offsetX == b.offsetX && a.offsetY == b.offsetY;
}

} // namespace

// The dialog is drawn into the game picture: a mouse position in window
// pixels goes there the way the input state maps the cursor.
host::CHostEvent CNativeInput::toPicture(const host::CHostEvent& event) const
{
    using host::EVENT;
    if (event.type != EVENT::MOUSE_BUTTON_DOWN && event.type != EVENT::MOUSE_BUTTON_UP
        && event.type != EVENT::MOUSE_MOVE)
        return event;
    const CVelnoraInput& input = m_engine.input();
    host::CHostEvent mapped = event;
    // The offset is removed, then the scale applied: offset 80 and scale 0.5 map window x 280 to
    // picture x 100.
    mapped.x = static_cast<int32_t>((static_cast<float>(event.x) - input.getMouseOffsetX()) * input.getMouseScale());
    mapped.y = static_cast<int32_t>((static_cast<float>(event.y) - input.getMouseOffsetY()) * input.getMouseScale());
    return mapped;
}

CNativeInput::CNativeInput(ITagContext& engine, CNativeInputHost host)
    : m_engine(engine)
    , m_host(std::move(host))
    , m_frameClock(m_host.clock ? nullptr : std::make_unique<CFrameClock>(engine))
    , m_clock(m_host.clock ? *m_host.clock : *m_frameClock)
    , m_dialog(m_clock)
{
}

CNativeInput::~CNativeInput() = default;

void CNativeInput::registerTags()
{
    // The handlers hold strong references, so this object lives while the registry keeps them; it
    // must already be owned by a shared_ptr.
    std::shared_ptr<CNativeInput> self = shared_from_this();
    m_engine.registry().add("dialog", [self](CScriptBlock& block, bool) { self->dialogTag(block); });
    m_engine.registry().add("ime", [self](CScriptBlock& block, bool) { self->imeTag(block); });
}

CDisplayFit CNativeInput::currentFit() const
{
    // A host-supplied fit wins. Otherwise ini.Width and ini.Height give the picture size, falling
    // back to the window size when not positive.
    if (m_host.displayFit)
        return m_host.displayFit();
    const host::IHostWindow& window = m_engine.window();
    const CDynamicVariables& settings = m_engine.settings();
    const int32_t width = settings.getInt("ini.Width");
    const int32_t height = settings.getInt("ini.Height");
    return CDisplayFit::compute(window.clientWidth(), window.clientHeight(), width > 0 ? width : window.clientWidth(),
        height > 0 ? height : window.clientHeight(), settings.getBool("ini.SideCut"));
}

// ---- dialog -------------------------------------------------------------

void CNativeInput::dialogTag(const CScriptBlock& block)
{
    // While debug skipping, no dialog opens and the script does not wait.
    if (m_engine.isDebugSkipping())
        return;
    // Still open here only when a window button abandoned it.
    if (m_dialog.isOpen())
        m_dialog.destroyWindow();
    const std::string resultName = block.param("varname");
    const std::string textName = block.param("textfield");
    const int32_t limit = block.intParam("textfieldsize");
    // The presence of textfield picks input mode; Cancel appears in input mode or when a result
    // variable is named.
    const bool inputMode = block.has("textfield");
    const bool withCancel = inputMode || block.has("varname");

    // Input is reset and touch disabled while the dialog is up; closeDialog undoes both.
    m_engine.input().resetAll();
    m_engine.touch().setDisabled(true);
    m_engine.enterStatusDirectly(STATUS_DIALOG);
    // Records whether this tag entered the status, so only that status is later restored.
    m_dialogWait = m_engine.status() == STATUS_DIALOG; // not when locked
    std::weak_ptr<CNativeInput> weak = weak_from_this();
    auto answered = [weak, resultName, textName, limit, inputMode](int32_t ok, const std::string& text) {
        std::shared_ptr<CNativeInput> self = weak.lock();
        if (!self)
            return;
        CVelnoraVariables& variables = self->m_engine.variables();
        if (!resultName.empty())
            variables.setInt(resultName, ok);
        if (inputMode && !textName.empty()) {
            // The answer is converted to the engine encoding, then cut to the limit in characters.
            std::string entered = fromUtf8(text);
            if (limit > 0)
                entered = utf8::cutToCharacters(entered, static_cast<size_t>(limit), processEncodingFallback());
            variables.setString(textName, entered);
        }
        self->closeDialog();
    };
    // A dialog that cannot open must not leave the script waiting for it.
    if (m_dialog.show(m_engine.window(), toUtf8(block.param("title")), toUtf8(block.param("message")), withCancel,
            inputMode, answered))
        closeDialog();
    updateTextInput();
}

void CNativeInput::closeDialog()
{
    m_engine.input().resetAll();
    m_engine.touch().setDisabled(false);
    // The status is restored only if it is still the dialog status this tag entered.
    if (m_dialogWait && m_engine.status() == STATUS_DIALOG)
        m_engine.restoreStatus();
    m_dialogWait = false;
    updateTextInput();
}

// A window button ends the dialog status without an answer; the dialog goes too.
void CNativeInput::checkAbandoned()
{
    // Abandoned means the dialog is open and waited on, but the status has already left the
    // dialog.
    if (!m_dialog.isOpen() || !m_dialogWait || m_engine.status() == STATUS_DIALOG)
        return;
    m_dialog.destroyWindow();
    closeDialog();
}

// ---- ime ----------------------------------------------------------------

bool CNativeInput::placeField(CTextField& field, const CDisplayFit& fit, const std::string& defaultText)
{
    const TRectI& r = m_fieldRect;
    // The field's picture rectangle goes to window pixels: left 100 with scale 1.5 and offset 40
    // gives x 190.
    const auto x = static_cast<int32_t>(static_cast<float>(r.left) * fit.scale + fit.offsetX);
    const auto y = static_cast<int32_t>(static_cast<float>(r.top) * fit.scale + fit.offsetY);
    const auto width = static_cast<int32_t>(static_cast<float>(r.width) * fit.scale);
    const auto height = static_cast<int32_t>(static_cast<float>(r.height) * fit.scale);
    // The fit is recorded so draw can tell when the field must be placed again.
    m_fieldFit = fit;
    return field.create(x, y, width, height, defaultText);
}

void CNativeInput::imeTag(const CScriptBlock& block)
{
    const std::string resultName = block.param("varname");
    const std::string defaultText = toUtf8(block.param("default"));
    std::weak_ptr<CNativeInput> weak = weak_from_this();
    auto commit = [weak, resultName](const std::string& text) {
        std::shared_ptr<CNativeInput> self = weak.lock();
        if (self && !resultName.empty())
            self->m_engine.variables().setString(resultName, fromUtf8(text));
    };
    auto finish = [weak] {
        if (std::shared_ptr<CNativeInput> self = weak.lock())
            self->finishInput();
    };
    // A field gets its own widget; any other type types into the current message layer.
    if (block.param("type") == "field") {
        auto field = std::make_unique<CTextField>(m_engine.window(), m_clock);
        field->setCommitCallback(commit);
        field->setFinishCallback(finish);
        m_fieldRect = TRectI(block.intParam("left"), block.intParam("top"), block.intParam("width"),
            block.intParam("height"));
        const bool failed = placeField(*field, currentFit(), defaultText);
        m_textField = std::move(field);
        // Nothing would ever finish a field that could not be made.
        if (failed) {
            m_textField.reset();
            updateTextInput();
            return;
        }
    } else {
        auto ime = std::make_unique<CIme>();
        ime->setCommitCallback(commit);
        ime->setFinishCallback(finish);
        std::shared_ptr<IImeTarget> layer = m_host.messageLayer ? m_host.messageLayer() : nullptr;
        // Without a layer, CUnshownText takes the text, so Enter still commits and finishes.
        ime->start(layer ? std::move(layer) : std::make_shared<CUnshownText>(), defaultText);
        m_ime = std::move(ime);
    }
    // The waiting status is entered unless an earlier ime tag's wait is still in force or the
    // engine is locked; m_inputWait marks it as ours.
    if (!(m_inputWait && m_engine.status() == STATUS_WAITING) && m_engine.status() != STATUS_LOCKED) {
        m_engine.enterStatusDirectly(STATUS_WAITING);
        m_inputWait = true;
    }
    updateTextInput();
}

void CNativeInput::finishInput()
{
    // Only the objects current now go: a later ime tag's objects stay.
    CTextField* field = m_textField.get();
    CIme* ime = m_ime.get();
    std::weak_ptr<CNativeInput> weak = weak_from_this();
    // Resets are deferred because finishInput runs from inside the widget's own finish callback,
    // and the widget would otherwise be destroyed mid-call.
    m_engine.addDeferredCall([weak, field] {
        std::shared_ptr<CNativeInput> self = weak.lock();
        if (self && self->m_textField.get() == field)
            self->m_textField.reset();
    });
    m_engine.addDeferredCall([weak, ime] {
        std::shared_ptr<CNativeInput> self = weak.lock();
        if (self && self->m_ime.get() == ime)
            self->m_ime.reset();
    });
    // Only a waiting status entered here is restored.
    if (m_inputWait && m_engine.status() == STATUS_WAITING)
        m_engine.restoreStatus();
    m_inputWait = false;
    updateTextInput();
}

// ---- window -------------------------------------------------------------

bool CNativeInput::claimEvent(const host::CHostEvent& event)
{
    checkAbandoned();
    bool claimed = false;
    // The modal dialog sees events first, with mouse positions in picture pixels.
    if (m_dialog.isOpen())
        claimed = !m_dialog.handleEvent(toPicture(event));
    if (!claimed && m_textField)
        claimed = !m_textField->handleEvent(event);
    // Ctrl+V for layer input is handled here because the layer input has no clipboard; the key is
    // claimed even when the clipboard is empty.
    if (!claimed && m_ime && m_ime->isActive() && !m_ime->isComposing() && event.type == host::EVENT::KEY_DOWN
        && isPasteKey(event.code, m_engine.window())) {
        if (std::optional<std::string> text = m_engine.window().getClipboardText())
            m_ime->paste(*text);
        claimed = true;
    }
    if (!claimed && m_ime)
        claimed = !m_ime->handleEvent(event);
    updateTextInput();
    return claimed;
}

void CNativeInput::updateTextInput()
{
    const bool on = (m_dialog.isOpen() && m_dialog.isInputMode()) || (m_textField && m_textField->isActive())
        || (m_ime && m_ime->isActive());
    // setTextInput is called only when the state changes.
    if (on == m_textInputOn)
        return;
    m_textInputOn = on;
    m_engine.window().setTextInput(on);
}

void CNativeInput::draw(IGraphicsRenderer& renderer, const CDisplayFit& fit)
{
    checkAbandoned();
    // The field follows the picture when the window changes size.
    if (m_textField && !sameFit(fit, m_fieldFit))
        placeField(*m_textField, fit, std::string());
    if (m_textField)
        m_textField->draw(renderer);
    m_dialog.draw(renderer);
    // Remembering what was drawn makes needsFrame ask for one more frame after the widgets vanish,
    // so the picture is drawn without them.
    m_shownAtLastDraw = m_textField || m_dialog.isOpen();
}

bool CNativeInput::needsFrame() const
{
    return m_shownAtLastDraw || m_textField || m_dialog.isOpen();
}

std::shared_ptr<CNativeInput> registerNativeInputTags(ITagContext& engine, CNativeInputHost host)
{
    // make_shared is required, since registerTags calls shared_from_this.
    auto input = std::make_shared<CNativeInput>(engine, std::move(host));
    input->registerTags();
    return input;
}

} // namespace velnora
