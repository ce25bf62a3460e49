// The control-flow tags: jumps, calls, conditions, waits, stops, macros,
// the tag tag and reset.
#include "engine/velnora.h"

#include "base/encoding.h"

#include <algorithm>
#include <cstdlib>

namespace velnora {

namespace {

constexpr const char* kPlaceNotFound = "指定された場所は見つかりません。";
constexpr const char* kBadParameters = "パラメータが不正です。";

// "a,b\,c" -> a, "b,c": "\" takes the next character literally.
std::vector<std::string> splitEscaped(const std::string& data)
{
    std::vector<std::string> items(1);
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\\' && i + 1 < data.size())
            items.back() += data[++i];
        else if (data[i] == ',')
            items.emplace_back();
        else
            items.back() += data[i];
    }
    if (data.empty())
        items.clear();
    return items;
}

} // namespace

void CVelnora::registerControlTags()
{
    m_registry.add(GOTO_BLOCK, [this](CScriptBlock& block, bool) { m_caret.index = block.jumpTarget(); });
    m_registry.add({ "if", "elseif", "loop" }, [this](CScriptBlock& block, bool) {
        if (block.intParam("estimate") == 0)
            m_caret.index = block.jumpTarget();
    });
    m_registry.add("jump", [this](CScriptBlock& block, bool) {
        if (jumpTo(block.param("label"), block.param("file")))
            reportAt(CEngineLog::LEVEL_ERROR, block, "%s", engineText(kPlaceNotFound).c_str());
    });
    m_registry.add("call", [this](CScriptBlock& block, bool) {
        if (callTo(block.param("label"), block.param("file")))
            reportAt(CEngineLog::LEVEL_ERROR, block, "%s", engineText(kPlaceNotFound).c_str());
    });
    m_registry.add("return", [this](CScriptBlock&, bool) {
        if (returnFromCall())
            setStatus(STATUS_ENDED);
    });
    m_registry.add("exit", [this](CScriptBlock&, bool) { setStatus(STATUS_ENDED); });
    m_registry.add("stop", [this](CScriptBlock&, bool) {
        m_services.messages->applyTextTweens(isSkipping() ? IEngineMessages::LIST_NONE : IEngineMessages::LIST_IN, true);
        setStatus(STATUS_STOPPED);
        if (m_state.autoMode.stopByStop)
            setAutoMode(false);
    });
    m_registry.add("@", [this](CScriptBlock&, bool) {
        m_services.messages->applyTextTweens(isSkipping() ? IEngineMessages::LIST_NONE : IEngineMessages::LIST_IN, true);
        setStatus(STATUS_CLICK_WAIT);
    });
    m_registry.add("wait", [this](CScriptBlock& block, bool) { waitTag(block); });
    m_registry.add("tag", [this](CScriptBlock& block, bool direct) {
        std::vector<std::string> items = splitEscaped(block.param("data"));
        if (items.empty() || items.size() % 2 == 0) {
            reportAt(CEngineLog::LEVEL_ERROR, block, "%s", engineText(kBadParameters).c_str());
            return;
        }
        CScriptBlock inner(items[0], {}, block.line());
        inner.setSourceName(block.sourceName());
        for (size_t i = 1; i + 1 < items.size(); i += 2)
            inner.set(items[i], items[i + 1]);
        dispatch(inner, direct);
    });
    m_registry.add("macroadd", [this](CScriptBlock& block, bool) {
        const std::string& file = block.param("file");
        if (std::find(m_macroFiles.begin(), m_macroFiles.end(), file) == m_macroFiles.end())
            m_macroFiles.push_back(file);
    });
    m_registry.add("macrodel", [this](CScriptBlock& block, bool) {
        auto it = std::find(m_macroFiles.begin(), m_macroFiles.end(), block.param("file"));
        if (it != m_macroFiles.end())
            m_macroFiles.erase(it);
    });
    m_registry.add("reset", [this](CScriptBlock&, bool) {
        m_services.save->save(0, true, "");
        // A boot file that is gone ends the game at the next step.
        static_cast<void>(boot(true));
        m_variables.clearGameVariables();
    });
    m_registry.add({ "lua", "statusbar", "vibrate", "trophy" }, [](CScriptBlock&, bool) { });
}

void CVelnora::waitTag(const CScriptBlock& block)
{
    const int32_t input = block.intParam("input");
    if (input == 2 && isSkipping())
        return;
    IEngineMessages& messages = *m_services.messages;
    if (block.has("se")) {
        std::optional<IEngineSound::CSlotState> slot = m_services.sound->slot(block.param("se"));
        if (!slot)
            return;
        if (!block.has("time")) {
            m_caret.waitSound = true;
            m_caret.soundSlot = block.param("se");
            m_caret.soundChannel = slot->channel;
        } else {
            if (slot->startTime == 0)
                return;
            m_caret.waitTime = true;
            m_caret.targetTime = slot->startTime + static_cast<uint32_t>(block.intParam("time"));
        }
    } else if (block.has("video")) {
        m_caret.waitVideo = true;
        m_caret.videoLayer = block.param("video");
    } else if (block.intParam("scenario") == 1) {
        m_caret.waitScenario1 = true;
        messages.applyTextTweens(IEngineMessages::LIST_IN, true);
    } else if (block.intParam("scenario") == 2) {
        m_caret.waitScenario2 = true;
    } else {
        m_caret.waitTime = true;
        m_caret.targetTime = m_now + static_cast<uint32_t>(block.intParam("time"));
        messages.applyTextTweens(isSkipping() ? IEngineMessages::LIST_NONE : IEngineMessages::LIST_IN, true);
    }
    setStatus(input == 1 ? STATUS_CLICK_WAIT : STATUS_WAITING);
}

} // namespace velnora
