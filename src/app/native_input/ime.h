#pragma once
// CIme: text typed straight into the current message layer. Committed text
// (typed characters and the input method's results) is appended, Backspace
// removes the last character, Enter commits and finishes; the input method's
// composition is drawn underlined after the text, then "_" as the cursor (or
// the candidate list, on a line of its own, when a host supplies one). The
// commit callback sees the text after every change.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host_event.h"

namespace velnora {

// The message layer as the input-method text needs it. The text layers adapt
// to this; texts are UTF-8 (the adapter converts to the engine encoding).
class IImeTarget {
public:
    virtual ~IImeTarget() = default;
    // Removes the layer's text at once, without tweens.
    virtual void clearNow() = 0;
    // Prints at the layer's pen; `underline` adds the underline style bit
    // for this print only.
    virtual void print(const std::string& text, bool underline) = 0;
    virtual void newLine() = 0;
};

class CIme {
public:
    using COMMIT_CALLBACK = std::function<void(const std::string& text)>;
    using FINISH_CALLBACK = std::function<void()>;

    CIme() = default;
    virtual ~CIme();
    CIme(const CIme&) = delete;
    CIme& operator=(const CIme&) = delete;

    // Begins input into `layer` with a UTF-8 default text; a null layer takes
    // no input.
    virtual void start(std::shared_ptr<IImeTarget> layer, const std::string& defaultText);
    virtual std::string getText() const { return m_text; }
    virtual void setCommitCallback(COMMIT_CALLBACK callback) { m_commit = std::move(callback); }
    virtual void setFinishCallback(FINISH_CALLBACK callback) { m_finish = std::move(callback); }
    // True when the event is not claimed: always while there is no layer or
    // after finishing, and for the keys the input method is composing with.
    virtual bool handleEvent(const host::CHostEvent& event);
    virtual void redraw();
    virtual void stop();

    // A host that reads the input method's candidate list hands it here;
    // the selected candidate becomes the composition. Empty closes the list.
    void setCandidates(std::vector<std::string> candidates, size_t selected);
    // Appends pasted text as if typed (controls dropped); nothing while the
    // input method composes.
    void paste(const std::string& utf8);

    bool isActive() const { return m_layer && m_inputContext && !m_finished; }
    bool isComposing() const { return m_imeOpen; }
    const std::string& composition() const { return m_composition; }

private:
    std::shared_ptr<IImeTarget> m_layer;
    std::string m_text;
    COMMIT_CALLBACK m_commit;
    FINISH_CALLBACK m_finish;
    bool m_inputContext = false; // the window's text input is ours
    bool m_finished = false;
    bool m_imeOpen = false; // a composition is in progress
    std::string m_composition;
    std::vector<std::string> m_candidates;
};

} // namespace velnora
