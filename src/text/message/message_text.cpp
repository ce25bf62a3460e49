// print, rt, rp and ruby with the page break an overflow queues, and the
// text tween lists (scein, sceout, scetween).
#include "text/message/message_flow.h"

#include "tag/tag_context.h"

namespace velnora {

namespace {

constexpr const char* kTooWide = "このシナリオブロックは単体で一行に収まらないため無視されます。(%s)";
constexpr const char* kOverflowed = "メッセージレイヤーがあふれました。(%s)";
constexpr const char* kRubyNested = "rubyタグは二重にできません。";
constexpr const char* kRubyUnmatched = "対になるrubyタグが見つかりません。";

CScriptBlock derivedBlock(const CScriptBlock& source, std::string name)
{
    CScriptBlock block(std::move(name), {}, source.line());
    block.setSourceName(source.sourceName());
    return block;
}

} // namespace

// Overflow: a click wait, a new page, then whatever must follow.
void CMessageFlow::breakPage(const CScriptBlock& source, std::vector<CScriptBlock> after)
{
    m_engine->variables().setInt("s.overflowed", 1);
    std::vector<CScriptBlock> blocks;
    blocks.push_back(derivedBlock(source, "@"));
    blocks.push_back(derivedBlock(source, "rp"));
    for (CScriptBlock& block : after)
        blocks.push_back(std::move(block));
    queueNext(std::move(blocks));
}

void CMessageFlow::printTag(CScriptBlock& block, bool direct)
{
    // Pages record it as the plain text it is.
    block.setKind(CScriptBlock::KIND_SCRIPT);
    const std::string& data = block.param("data");
    if (m_ruby.active) {
        m_ruby.base += data;
        if (!direct)
            record(block);
        return;
    }
    if (isDebugSkipping()) {
        if (!direct)
            record(block);
        return;
    }
    std::string_view rest;
    const int32_t result = currentRecord().layer->print(data, &rest);
    if (result >= 0) {
        if (!direct)
            record(block);
        return;
    }
    const size_t printed = data.size() - rest.size();
    const std::string remaining(rest);
    // What did reach the page is recorded, so a loaded game and the backlog
    // show the same page.
    if (!direct && printed != 0) {
        CScriptBlock done = block;
        done.set("data", data.substr(0, printed));
        record(done);
    }
    if (result == CTextLayer::PRINT_TOO_WIDE) {
        m_engine->reportAt(ITagContext::LEVEL_WARNING, block, kTooWide, remaining.c_str());
        return;
    }
    m_engine->reportAt(ITagContext::LEVEL_WARNING, block, kOverflowed, remaining.c_str());
    CScriptBlock next = derivedBlock(block, "print");
    next.set("data", remaining);
    // The rest was expanded already: a "$" in it is text.
    if (remaining.starts_with('$'))
        next.setKind(CScriptBlock::KIND_EXPANDED_TEXT);
    breakPage(block, { std::move(next) });
}

void CMessageFlow::rtTag(CScriptBlock& block, bool direct)
{
    currentRecord().layer->newLine(block.flag("omitblankline"));
    if (!direct)
        record(block);
}

void CMessageFlow::rpTag(CScriptBlock& block, bool direct)
{
    CLayerRecord& current = currentRecord();
    if (!direct) {
        const bool write = block.flag("backlog", m_pageSink && m_pageSink->writesByDefault());
        if (write && m_pageSink)
            m_pageSink->addPage(current.pageFonts, current.page,
                                m_engine->variables().getString("s.backlog.annotation"), *current.layer);
        current.page.clear();
        current.pageFonts = current.fonts;
        if (current.pendingProhibit) {
            current.currentProhibit = std::move(current.pendingProhibit);
            current.pendingProhibit.reset();
        }
        if (current.pendingIndent) {
            current.currentIndent = std::move(current.pendingIndent);
            current.pendingIndent.reset();
        }
        // A ruby unit cut by an overflow finishes on this page: the record
        // starts with what its /ruby needs, so the page replays whole.
        if (m_ruby.active) {
            CScriptBlock ruby = derivedBlock(block, "ruby");
            ruby.set("text", m_ruby.text);
            current.page.push_back(std::move(ruby));
            if (!m_ruby.base.empty()) {
                CScriptBlock base = derivedBlock(block, "print");
                base.set("data", m_ruby.base);
                current.page.push_back(std::move(base));
            }
        }
    }
    if (m_engine->isSkipping() || isDebugSkipping())
        current.layer->clearNow();
    else
        current.layer->clear(current.tweens[SCENE_TWEEN_OUT]);
}

void CMessageFlow::rubyTag(CScriptBlock& block, bool direct)
{
    if (m_ruby.active) {
        m_engine->reportAt(ITagContext::LEVEL_ERROR, block, std::string_view(kRubyNested));
        return;
    }
    m_ruby.active = true;
    m_ruby.base.clear();
    m_ruby.text = block.param("text");
    if (!direct)
        record(block);
}

void CMessageFlow::rubyEndTag(CScriptBlock& block, bool direct)
{
    if (!m_ruby.active) {
        m_engine->reportAt(ITagContext::LEVEL_ERROR, block, std::string_view(kRubyUnmatched));
        return;
    }
    const int32_t result = currentRecord().layer->addText(m_ruby.base, m_ruby.text);
    if (result == CTextLayer::PRINT_OVERFLOW) {
        // The ruby state stays: the unit is printed whole on the next page.
        m_engine->reportAt(ITagContext::LEVEL_WARNING, block, kOverflowed, m_ruby.base.c_str());
        breakPage(block, { block });
        return;
    }
    if (result == CTextLayer::PRINT_TOO_WIDE)
        m_engine->reportAt(ITagContext::LEVEL_WARNING, block, kTooWide, m_ruby.base.c_str());
    m_ruby = CRuby();
    // Also when the unit was dropped: the record's ruby tag needs its end.
    if (!direct)
        record(block);
}

void CMessageFlow::sceneTag(CScriptBlock& block, bool direct, SCENE_TWEEN_TYPE list)
{
    CLayerRecord& current = currentRecord();
    current.layer->finishTextTweens();
    current.layer->applyTextTweens(current.tweens[list], false);
    if (!direct)
        record(block);
}

void CMessageFlow::sceneTweenTag(CScriptBlock& block)
{
    const std::string& mode = block.param("mode");
    const std::optional<SCENE_TWEEN_TYPE> type = sceneTweenType(block.param("type"));
    if (!type || (mode != "init" && mode != "add"))
        return;
    CTextLayer::TWEEN_LIST* list = nullptr;
    if (*type < kLayerTweenTypes)
        list = &currentRecord().tweens[*type];
    else if (m_pageSink)
        list = &m_pageSink->tweenList(static_cast<IPageSink::TWEEN_LIST>(*type - kLayerTweenTypes));
    if (!list)
        return;
    if (mode == "init")
        list->clear();
    else
        list->push_back(parseSceneTween(block, *type));
}

} // namespace velnora
