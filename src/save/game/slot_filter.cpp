#include "save/game/slot_filter.h"

#include "display/script/layer_history.h"
#include "text/message/message_flow.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace velnora {

namespace {

// Reading files (pictures, scripts, var's file queries) and the engine's own
// automatic saves stay allowed: every click wait writes those anyway.
constexpr std::string_view kOutsideTags[] = {
    "file", "callnative", "calllua", "unison", "httpget", "httppost", "debug", "save", "savess", "lysave",
    "openbrowser",
    "tag", // dispatches whatever its data names, after expansion
};

// What makes the block foreign outside any record: its own tag, or the tag
// its event would run (runEventBlock turns `handler` into a block).
std::optional<std::string> outsideTag(const CScriptBlock& block)
{
    if (reachesOutside(block.name()))
        return block.name();
    if (block.has("handler") && reachesOutside(block.param("handler")))
        return block.name() + " handler=" + block.param("handler");
    return std::nullopt;
}

// Why a record's block is dropped: a tag that record never holds, or one
// whose event reaches outside.
template <class RECORDED>
std::optional<std::string> foreignInRecord(const CScriptBlock& block, RECORDED recorded)
{
    if (!recorded(block.name()))
        return block.name();
    return outsideTag(block);
}

template <class RECORDED>
void filterList(std::vector<CScriptBlock>& blocks, RECORDED recorded, const char* where, const SKIPPED& skipped)
{
    std::erase_if(blocks, [&](const CScriptBlock& block) {
        std::optional<std::string> tag = foreignInRecord(block, recorded);
        if (tag)
            skipped(*tag, where);
        return tag.has_value();
    });
}

template <class MAP, class FOREIGN>
void filterMap(MAP& blocks, FOREIGN foreign, const char* where, const SKIPPED& skipped)
{
    std::erase_if(blocks, [&](const auto& entry) {
        std::optional<std::string> tag = foreign(entry.second);
        if (tag)
            skipped(*tag, where);
        return tag.has_value();
    });
}

} // namespace

bool reachesOutside(std::string_view tagName)
{
    return std::find(std::begin(kOutsideTags), std::end(kOutsideTags), tagName) != std::end(kOutsideTags);
}

void dropForeignBlocks(CSlotState& s, const SKIPPED& skipped)
{
    auto recordedBy = [](CMessageFlow::RECORD record) {
        return [record](std::string_view name) { return CMessageFlow::isRecordedTag(record, name); };
    };
    for (auto& [layer, page] : s.pages)
        filterList(page, recordedBy(CMessageFlow::RECORD_PAGE), "a page record", skipped);
    for (auto* blocks : { &s.currentProhibit, &s.pendingProhibit })
        filterMap(
            *blocks,
            [&](const CScriptBlock& block) { return foreignInRecord(block, recordedBy(CMessageFlow::RECORD_PROHIBIT)); },
            "a prohibit block", skipped);
    for (auto* blocks : { &s.currentIndent, &s.pendingIndent })
        filterMap(
            *blocks,
            [&](const CScriptBlock& block) { return foreignInRecord(block, recordedBy(CMessageFlow::RECORD_INDENT)); },
            "an indent block", skipped);
    for (auto& [path, blocks] : s.layerHistory)
        filterList(blocks, CLayerHistory::isRecordedTag, "a layer history", skipped);

    // The engine's queued blocks and event blocks.
    if (s.engine)
        s.engine->dropBlocks([&skipped](const CScriptBlock& block, const char* where) {
            std::optional<std::string> tag = outsideTag(block);
            if (tag)
                skipped(*tag, where);
            return tag.has_value();
        });
}

} // namespace velnora
