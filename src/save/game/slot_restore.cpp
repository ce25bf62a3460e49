// Taking the slot state from the running game, and putting a loaded one
// back: soft reset, the keyed values, self-repair of the script positions,
// then the records replayed in status 13.
#include "display/script/engine_stage.h"
#include "save/game/save_data.h"
#include "tag/tag_context.h"
#include "tag/tag_registry.h"
#include "text/backlog/back_log.h"
#include "text/message/message_flow.h"
#include "vars/velnora_variables.h"

#include <optional>
#include <set>

namespace velnora {

// Reads each live part only when it is present, so a missing sound, message flow, backlog or stage
// leaves its fields at the CSlotState defaults. applySlot also calls this right after a soft
// reset, to get reference values for keys an old slot lacks.
CSlotState CSaveData::captureSlot()
{
    CSlotState s;
    s.engine = m_engine->captureSlot();
    if (m_parts.sound)
        s.sound = m_parts.sound->captureRecords();
    if (CMessageFlow* messages = m_parts.messages) {
        s.messageLayer = messages->currentName();
        s.layerStack = messages->layerStack();
        s.defaultFont = messages->defaultProperty();
        for (const auto& [name, record] : messages->records()) {
            // Only non-empty lists are stored, under the same index. For example, a layer "m0"
            // with a non-empty list at index 2 ends up in s.textTweens[2]["m0"].
            for (size_t i = 0; i < record.tweens.size(); ++i)
                if (!record.tweens[i].empty())
                    s.textTweens[i][name] = toRecords(record.tweens[i]);
            // Glyphs are stored for every layer, while pages, page fonts and prohibit or indent
            // blocks get an entry only when the layer has one.
            s.glyphs[name] = record.glyph;
            if (!record.page.empty())
                s.pages[name] = record.page;
            if (!record.pageFonts.empty())
                s.pageFonts[name] = record.pageFonts;
            if (record.currentProhibit)
                s.currentProhibit[name] = *record.currentProhibit;
            if (record.pendingProhibit)
                s.pendingProhibit[name] = *record.pendingProhibit;
            if (record.currentIndent)
                s.currentIndent[name] = *record.currentIndent;
            if (record.pendingIndent)
                s.pendingIndent[name] = *record.pendingIndent;
            if (record.layered)
                s.layered.push_back(name);
        }
    }
    if (CBackLog* backlog = m_parts.backlog)
        s.backlogSettings = backlog->settings();
    if (m_parts.messages)
        s.backlogIcons = CIconInfo::fromNames(m_parts.messages->backlogIcons());
    if (m_parts.stage)
        s.layerHistory = m_parts.stage->history().toPathMap();
    return s;
}

void CSaveData::applySlot(CSlotState& s, bool showAtOnce)
{
    // The reset must come first: captureSlot on the next line then returns the reset game, which
    // supplies the values for keys the file did not hold.
    m_engine->softReset();
    if (!s.absentKeys.empty()) // an old or foreign slot
        keepAbsentKeys(s, captureSlot());
    if (s.engine)
        m_engine->applySlot(*s.engine);

    if (CMessageFlow* messages = m_parts.messages) {
        messages->defaultProperty() = s.defaultFont;
        messages->layerStack() = s.layerStack;
        // Gathers every layer named by tweens or glyphs and selects each once, before its record
        // is looked up. A name whose record findRecord still cannot find is skipped.
        std::set<std::string> names;
        for (const auto& lists : s.textTweens)
            for (const auto& entry : lists)
                names.insert(entry.first);
        for (const auto& entry : s.glyphs)
            names.insert(entry.first);
        for (const std::string& name : names)
            messages->selectMessageLayer(name, CMessageFlow::LAYERED_KEEP);
        for (size_t i = 0; i < s.textTweens.size(); ++i)
            for (const auto& [name, records] : s.textTweens[i])
                if (CMessageFlow::CLayerRecord* record = messages->findRecord(name))
                    record->tweens[i] = fromRecords(records);
        for (const auto& [name, glyph] : s.glyphs)
            if (CMessageFlow::CLayerRecord* record = messages->findRecord(name))
                record->glyph = glyph;
        for (const auto& [name, icon] : CIconInfo::toNames(s.backlogIcons))
            messages->setBacklogIcon(name, icon);
    }
    if (CBackLog* backlog = m_parts.backlog)
        backlog->settings() = s.backlogSettings;
    // The slot's variables and backlog are holders. Their contents are copied into the game's
    // objects, and each copy happens only when the file held that object.
    if (s.variables)
        copyBySerializing(*s.variables, m_context->variables());
    if (s.backlog && m_parts.backlog)
        copyBySerializing(*s.backlog, *m_parts.backlog);

    // Runs after the engine state and the variables are applied, and before any record is
    // replayed.
    m_engine->repairPositions();

    // The lock covers the replay and the optional flip, and is released at the end.
    m_engine->lockStatus(true);
    replayRecords(s);
    // Post-load update: the replayed layers are on the back page; show them
    // unless a transition of the load will.
    if (showAtOnce && m_parts.stage)
        m_parts.stage->stage().commitFlip();
    m_engine->lockStatus(false);
}

void CSaveData::replayRecords(const CSlotState& s)
{
    ITagContext& context = *m_context;
    // The block is taken by value because tag handlers receive a non-const reference, so a handler
    // cannot alter the slot's stored block. A tag name with no registered handler is silently
    // skipped.
    auto run = [&context](CScriptBlock block) {
        if (const CTagRegistry::HANDLER* handler = context.registry().find(block.name()))
            (*handler)(block, true);
    };
    if (CMessageFlow* messages = m_parts.messages) {
        // Layered layers are selected with LAYERED_IN before any other replay. Every later
        // selection uses LAYERED_KEEP.
        for (const std::string& name : s.layered)
            messages->selectMessageLayer(name, CMessageFlow::LAYERED_IN);
        for (const auto& [name, stack] : s.pageFonts) {
            messages->selectMessageLayer(name, CMessageFlow::LAYERED_KEEP);
            CMessageFlow::CLayerRecord* record = messages->findRecord(name);
            if (!record)
                continue;
            // The saved stack becomes both the live font stack and the page record, and its last
            // entry is the property applied to the layer. An empty stack leaves the layer's
            // property as it is.
            record->fonts = stack;
            record->pageFonts = stack;
            if (!stack.empty() && record->layer)
                record->layer->setProperty(stack.back());
        }
        // Only the current prohibit and indent blocks are run. The pending ones are not replayed;
        // they are put back into the record afterwards.
        for (const auto* blocks : { &s.currentProhibit, &s.currentIndent }) {
            for (const auto& [name, block] : *blocks) {
                messages->selectMessageLayer(name, CMessageFlow::LAYERED_KEEP);
                run(block);
            }
        }
        for (const auto& [name, page] : s.pages) {
            messages->selectMessageLayer(name, CMessageFlow::LAYERED_KEEP);
            bool hidden = false;
            for (const CScriptBlock& block : page) {
                // scein and sceout are never run: the last one seen decides which list of text
                // tweens applies. For example, a page [scein, text, sceout] ends with hidden true,
                // so the hide tweens are applied and finished at once.
                if (block.name() == "scein" || block.name() == "sceout")
                    hidden = block.name() == "sceout";
                else
                    run(block);
            }
            if (hidden) {
                messages->applyTextTweens(IEngineMessages::LIST_HIDE, false);
                messages->finishTextTweens();
            } else {
                messages->applyTextTweens(IEngineMessages::LIST_SHOW, false);
            }
        }
        // What replaying changed in the records is put back as it was saved.
        for (auto& [layerName, record] : messages->records()) {
            const std::string& name = layerName;
            auto pick = [&name](const CSlotState::BLOCK_MAP& map) -> std::optional<CScriptBlock> {
                auto it = map.find(name);
                return it == map.end() ? std::nullopt : std::optional<CScriptBlock>(it->second);
            };
            auto page = s.pages.find(name);
            record.page = page == s.pages.end() ? CSlotState::BLOCKS() : page->second;
            record.currentProhibit = pick(s.currentProhibit);
            record.pendingProhibit = pick(s.pendingProhibit);
            record.currentIndent = pick(s.currentIndent);
            record.pendingIndent = pick(s.pendingIndent);
        }
        // The saved current layer is selected last, so none of the replays above leaves another
        // layer current. The variable is set to match.
        messages->selectMessageLayer(s.messageLayer, CMessageFlow::LAYERED_KEEP);
        context.variables().setString("s.current_message_layer", s.messageLayer);
    }
    if (CEngineStage* stage = m_parts.stage) {
        // The stage history is replaced as a whole before it is replayed. The sound records are
        // restored last, and only when both the sound part and its record exist.
        stage->history() = CLayerHistory::fromPathMap(s.layerHistory);
        stage->replayHistory();
    }
    if (m_parts.sound && s.sound)
        m_parts.sound->restoreRecords(*s.sound);
}

} // namespace velnora
