/*
 * Keeps the typed text and the input method's composition here and rebuilds the whole display on
 * the target after every change. handleEvent feeds text and editing events into that state, and
 * lets Backspace and Enter key downs edit or end it. Enter reports the text, then finishes. After
 * that, events go unclaimed until start or stop resets the state.
 */
#include "app/native_input/ime.h"

#include "app/native_input/utf8_text.h"
#include "host/key_codes.h"

namespace velnora {

CIme::~CIme()
{
    stop();
}

void CIme::start(std::shared_ptr<IImeTarget> layer, const std::string& defaultText)
{
    // Stopping first means a previous layer, text or composition never carries into the new input.
    stop();
    m_layer = std::move(layer);
    m_text = defaultText;
    m_inputContext = true;
    // Drawing at once shows the default text with the cursor and reports the default to the commit
    // callback.
    redraw();
}

bool CIme::handleEvent(const host::CHostEvent& event)
{
    using host::EVENT;
    if (!m_layer || m_finished)
        return true;
    switch (event.type) {
    case EVENT::TEXT_INPUT:
        // Committed text ends the composition and closes any candidate list.
        m_text += utf8::withoutControls(event.text);
        m_composition.clear();
        m_candidates.clear();
        m_imeOpen = false;
        redraw();
        return false;
    case EVENT::TEXT_EDITING:
        m_composition = utf8::withoutControls(event.text);
        // An empty editing text means the input method dropped its composition.
        m_imeOpen = !m_composition.empty();
        if (!m_imeOpen)
            m_candidates.clear();
        redraw();
        return false;
    case EVENT::KEY_DOWN:
        break;
    default:
        return true;
    }
    // While composing, Backspace and Enter belong to the input method; every other key goes
    // unclaimed either way.
    if (m_imeOpen || (event.code != KEY_BACK && event.code != KEY_RETURN))
        return true;
    if (event.code == KEY_BACK) {
        // Steps back a whole UTF-8 character, so a multi-byte character is removed entirely.
        m_text.erase(utf8::previousCharacter(m_text, m_text.size()));
        redraw();
        return false;
    }
    if (m_commit)
        m_commit(m_text);
    // Marking finished before the callback turns any later redraw or event into a no-op.
    m_finished = true;
    if (m_finish)
        m_finish();
    return false;
}

void CIme::redraw()
{
    if (m_finished)
        return;
    // Every redraw reports the text, so the bound variable follows each change before Enter.
    if (m_commit)
        m_commit(m_text);
    if (!m_layer)
        return;
    m_layer->clearNow();
    m_layer->print(m_text, false);
    if (!m_composition.empty())
        m_layer->print(m_composition, true);
    if (m_candidates.empty()) {
        m_layer->print("_", false);
        return;
    }
    m_layer->newLine();
    for (const std::string& candidate : m_candidates)
        m_layer->print(candidate == m_composition ? "[" + candidate + "] " : candidate + " ", false);
}

void CIme::stop()
{
    // Callbacks are kept; only the input state and the layer are dropped.
    m_finished = false;
    m_imeOpen = false;
    m_text.clear();
    m_composition.clear();
    m_candidates.clear();
    m_inputContext = false;
    m_layer.reset();
}

void CIme::paste(const std::string& utf8)
{
    if (!isActive() || m_imeOpen)
        return;
    m_text += utf8::withoutControls(utf8);
    redraw();
}

void CIme::setCandidates(std::vector<std::string> candidates, size_t selected)
{
    if (!isActive())
        return;
    m_candidates = std::move(candidates);
    // An out-of-range index leaves the composition as it was.
    if (selected < m_candidates.size())
        m_composition = m_candidates[selected];
    // An empty list clears the candidates but does not by itself end a composition in progress.
    m_imeOpen = m_imeOpen || !m_candidates.empty();
    redraw();
}

} // namespace velnora
