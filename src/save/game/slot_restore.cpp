// Taking the slot state from the running game, and putting a loaded one
// back: soft reset, the keyed values, self-repair of the script positions,
// then the records replayed in status 13.
#include "display/script/engine_stage.h"
#include "engine/velnora.h"
#include "save/game/save_data.h"
#include "script/velnora_parser.h"
#include "text/backlog/back_log.h"
#include "text/message/message_flow.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string_view>

namespace velnora {

namespace {

// The block a position points at, kept with the position so that a load
// can find it again when the script changed.
CCaret withSavedBlock(const CCaret& caret, CScriptCache& scripts)
{
    CCaret copy = caret;
    copy.savedBlock = CScriptBlock();
    const CScriptData* script = caret.file.empty() ? nullptr : scripts.find(caret.file);
    if (script && caret.index >= 0 && static_cast<size_t>(caret.index) < script->blocks.size())
        copy.savedBlock = script->blocks[static_cast<size_t>(caret.index)];
    return copy;
}

// Same name, same parameter count, and every saved parameter with the same
// value in the other.
bool sameBlock(const CScriptBlock& saved, const CScriptBlock& other)
{
    if (saved.name() != other.name() || saved.params().size() != other.params().size())
        return false;
    for (const auto& [key, value] : saved.params()) {
        auto it = other.params().find(key);
        if (it == other.params().end() || it->second != value)
            return false;
    }
    return true;
}

// An object's saved form read into another of its kind.
template <class T> void copyBySerializing(const T& from, T& to)
{
    CSerializer writer(4096);
    // The root needs a value of its own before a nested object begins.
    writer.write(1, true);
    writer.write(2, from);
    CSerializer reader;
    if (!reader.open(CSerializer::FORM_KEYED, writer.finish()))
        reader.read(2, to);
}

} // namespace

CSlotState CSaveData::captureSlot()
{
    CVelnora& engine = *m_engine;
    const CEngineState& st = engine.state();
    CInterpreter& interpreter = engine.interpreter();
    CSlotState s;
    s.autoAllowed = st.autoMode.allowed;
    s.autoOn = st.autoMode.on;
    s.autoIndicators = CIconInfo::fromNames(st.autoMode.indicators);
    s.skipEnabled = st.skip.enabled;
    s.commandSkip = st.skip.command;
    s.controlSkip = st.skip.control;
    s.macroFiles = interpreter.macroFiles();
    s.readMarking = st.readMarking;
    s.caret = withSavedBlock(interpreter.caret(), interpreter.scripts());
    for (const CCaret& caret : interpreter.callStack())
        s.callStack.push_back(withSavedBlock(caret, interpreter.scripts()));
    s.rclickAllowed = st.rightClick.allowed;
    s.rclickFile = st.rightClick.file;
    s.rclickMode = st.rightClick.mode;
    s.rclickNesting = st.rightClick.nesting;
    s.autoSaveMode = st.autoSaveMode;
    s.debugMode = engine.log().mode();
    s.debugLevel = engine.log().level();
    s.stopByClick = st.autoMode.stopByClick;
    s.stopByStop = st.autoMode.stopByStop;
    s.autoVoices = st.autoMode.voices;
    s.skipUnread = st.skip.unread;
    s.avoidImage = st.avoid.image;
    s.avoidWindowButton = st.avoid.windowButton;
    s.hideAllowed = st.hide.allowed;
    s.hideLayers = st.hide.layers;
    s.autoHideTimeout = static_cast<int32_t>(st.cursor.autoHideTimeout);

    const CEventBlocks& events = engine.events();
    s.pushedKeys = events.pushedKeys(false);
    s.pushedKeysRepeat = events.pushedKeys(true);
    for (size_t i = 0; i < s.engineEvents.size(); ++i)
        s.engineEvents[i] = events.block(static_cast<CEventBlocks::KIND>(i));
    s.windowButtons = events.windowButtons();
    s.windowButton = events.block(CEventBlocks::WINDOW_BUTTON);
    s.directionChange = events.block(CEventBlocks::DIRECTION_CHANGE);
    s.luaHandlers = { st.lua.enterFrame, st.lua.clickWaitIn, st.lua.clickWaitOut, st.lua.save, st.lua.load,
                      st.lua.input, st.lua.debugSkipOut };

    if (CMessageFlow* messages = m_parts.messages) {
        s.messageLayer = messages->currentName();
        s.layerStack = messages->layerStack();
        s.defaultFont = messages->defaultProperty();
        for (const auto& [name, record] : messages->records()) {
            for (size_t i = 0; i < record.tweens.size(); ++i)
                if (!record.tweens[i].empty())
                    s.textTweens[i][name] = toRecords(record.tweens[i]);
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
    if (m_parts.sound) {
        const CSoundRecords& records = m_parts.sound->records();
        s.effectRecords = records.effects;
        s.musicPlaying = records.musicPlaying;
        s.musicRecord = records.music;
    }
    return s;
}

void CSaveData::repairPosition(CCaret& caret)
{
    if (caret.file.empty() || caret.savedBlock.name().empty())
        return;
    CScriptCache& scripts = m_engine->interpreter().scripts();
    std::string name = caret.file;
    const CScriptData* script = scripts.find(name);
    if (!script) {
        if (scripts.load(name))
            return; // the file is gone: it fails again where it runs
        script = scripts.find(name);
        if (!script)
            return;
    }
    const auto& blocks = script->blocks;
    if (caret.index >= 0 && static_cast<size_t>(caret.index) < blocks.size()
        && sameBlock(caret.savedBlock, blocks[static_cast<size_t>(caret.index)]))
        return;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (sameBlock(caret.savedBlock, blocks[i])) {
            m_engine->report(ITagContext::LEVEL_WARNING, "ロードデータを自己修復しました file:%s index:%d->%lu",
                             caret.file.c_str(), caret.index, static_cast<unsigned long>(i));
            caret.index = static_cast<int32_t>(i);
            return;
        }
    }
    m_engine->report(ITagContext::LEVEL_ERROR, "ロードデータの自己修復に失敗しました file:%s index:%d",
                     caret.file.c_str(), caret.index);
}

void CSaveData::applySlot(CSlotState& s, bool showAtOnce)
{
    CVelnora& engine = *m_engine;
    engine.softReset();
    if (!s.absentKeys.empty()) // an old or foreign slot
        keepAbsentKeys(s, captureSlot());

    CEngineState& st = engine.state();
    CInterpreter& interpreter = engine.interpreter();
    st.autoMode.allowed = s.autoAllowed;
    st.autoMode.on = s.autoOn;
    st.autoMode.indicators = CIconInfo::toNames(s.autoIndicators);
    st.skip.enabled = s.skipEnabled;
    st.skip.command = s.commandSkip;
    st.skip.control = s.controlSkip;
    interpreter.macroFiles() = s.macroFiles;
    st.readMarking = s.readMarking;
    interpreter.caret() = s.caret;
    interpreter.callStack().assign(s.callStack.begin(), s.callStack.end());
    st.rightClick.allowed = s.rclickAllowed;
    st.rightClick.file = s.rclickFile;
    st.rightClick.mode = s.rclickMode;
    st.rightClick.nesting = s.rclickNesting;
    st.autoSaveMode = s.autoSaveMode;
    engine.log().setMode(s.debugMode);
    engine.log().setLevel(s.debugLevel);
    st.autoMode.stopByClick = s.stopByClick;
    st.autoMode.stopByStop = s.stopByStop;
    st.autoMode.voices = s.autoVoices;
    st.skip.unread = s.skipUnread;
    st.avoid.image = s.avoidImage;
    st.avoid.windowButton = s.avoidWindowButton;
    st.hide.allowed = s.hideAllowed;
    st.hide.layers = s.hideLayers;
    st.cursor.autoHideTimeout = static_cast<uint32_t>(std::max(0, s.autoHideTimeout));
    // The status variables follow the modes the slot brought back.
    engine.variables().setInt("s.status.automode", s.autoOn ? 1 : 0);
    engine.variables().setInt("s.status.commandskip", s.commandSkip ? 1 : 0);
    engine.variables().setInt("s.status.controlskip", s.controlSkip ? 1 : 0);

    CEventBlocks& events = engine.events();
    events.pushedKeys(false) = s.pushedKeys;
    events.pushedKeys(true) = s.pushedKeysRepeat;
    for (size_t i = 0; i < s.engineEvents.size(); ++i)
        events.set(static_cast<CEventBlocks::KIND>(i), s.engineEvents[i]);
    events.windowButtons() = s.windowButtons;
    events.set(CEventBlocks::WINDOW_BUTTON, s.windowButton);
    events.set(CEventBlocks::DIRECTION_CHANGE, s.directionChange);
    st.lua.enterFrame = s.luaHandlers[0];
    st.lua.clickWaitIn = s.luaHandlers[1];
    st.lua.clickWaitOut = s.luaHandlers[2];
    st.lua.save = s.luaHandlers[3];
    st.lua.load = s.luaHandlers[4];
    st.lua.input = s.luaHandlers[5];
    st.lua.debugSkipOut = s.luaHandlers[6];

    if (CMessageFlow* messages = m_parts.messages) {
        messages->defaultProperty() = s.defaultFont;
        messages->layerStack() = s.layerStack;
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
    if (s.keyConfig)
        copyBySerializing(*s.keyConfig, engine.keyConfiguration());
    if (s.variables)
        copyBySerializing(*s.variables, engine.variables());
    if (s.backlog && m_parts.backlog)
        copyBySerializing(*s.backlog, *m_parts.backlog);

    repairPosition(interpreter.caret());
    for (CCaret& caret : interpreter.callStack())
        repairPosition(caret);

    engine.lockStatus(true);
    replayRecords(s);
    // Post-load update: the replayed layers are on the back page; show them
    // unless a transition of the load will.
    if (showAtOnce && m_parts.stage)
        m_parts.stage->stage().commitFlip();
    engine.lockStatus(false);
}

void CSaveData::replayRecords(const CSlotState& s)
{
    CVelnora& engine = *m_engine;
    auto run = [&engine](CScriptBlock block) {
        if (const CTagRegistry::HANDLER* handler = engine.registry().find(block.name()))
            (*handler)(block, true);
    };
    if (CMessageFlow* messages = m_parts.messages) {
        for (const std::string& name : s.layered)
            messages->selectMessageLayer(name, CMessageFlow::LAYERED_IN);
        for (const auto& [name, stack] : s.pageFonts) {
            messages->selectMessageLayer(name, CMessageFlow::LAYERED_KEEP);
            CMessageFlow::CLayerRecord* record = messages->findRecord(name);
            if (!record)
                continue;
            record->fonts = stack;
            record->pageFonts = stack;
            if (!stack.empty() && record->layer)
                record->layer->setProperty(stack.back());
        }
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
        messages->selectMessageLayer(s.messageLayer, CMessageFlow::LAYERED_KEEP);
        engine.variables().setString("s.current_message_layer", s.messageLayer);
    }
    if (CEngineStage* stage = m_parts.stage) {
        stage->history() = CLayerHistory::fromPathMap(s.layerHistory);
        stage->replayHistory();
    }
    if (IEngineSound* sound = m_parts.sound) {
        // Replayed blocks do not record themselves, so the records are the
        // saved ones before they run. Only blocks the sound tags recorded are
        // run: a slot file is outside data, and these records never hold others.
        sound->records() = CSoundRecords { s.musicRecord, s.musicPlaying, s.effectRecords };
        auto runNamed = [&run](const CScriptBlock& block, std::initializer_list<std::string_view> names) {
            if (std::find(names.begin(), names.end(), block.name()) != names.end())
                run(block);
        };
        if (s.musicPlaying)
            runNamed(s.musicRecord, { "splay", "sfadein", "sxfade" });
        for (const auto& [slot, block] : s.effectRecords)
            runNamed(block, { "seplay", "sefadein" });
    }
}

} // namespace velnora
