#include "save/game/slot_state.h"

#include "input/key_config.h"
#include "text/backlog/back_log.h"
#include "vars/velnora_variables.h"

#include <any>
#include <set>

namespace velnora {

namespace {

// The slot keys. Fields of this engine that the file layout does not list
// take keys of their own from 100 on, never reused.
enum KEY : uint32_t {
    KEY_AUTO_ALLOWED = 1,
    KEY_SKIP_ENABLED = 2,
    KEY_CARET = 3,
    KEY_CALL_STACK = 4,
    KEY_AUTOSAVE = 5,
    KEY_RCLICK_ALLOWED = 6,
    KEY_RCLICK_MODE = 7,
    KEY_RCLICK_NESTING = 8,
    KEY_DEBUG_MODE = 9,
    KEY_MESSAGE_LAYER = 11,
    KEY_LAYER_STACK = 12,
    KEY_TWEENS_IN = 13,
    KEY_TWEENS_OUT = 14,
    KEY_HIDE_ALLOWED = 15,
    KEY_HIDE_LAYERS = 16,
    KEY_BACKLOG_ALLOWED = 17,
    KEY_GLYPHS = 18,
    KEY_AUTO_INDICATORS = 19,
    KEY_BACKLOG_ICONS = 20,
    KEY_PAGES = 24,
    KEY_PAGE_FONTS = 25,
    KEY_LAYER_HISTORY = 26,
    KEY_MUSIC_PLAYING = 28,
    KEY_MUSIC_RECORD = 29,
    KEY_VARIABLES = 30,
    KEY_BACKLOG = 31,
    KEY_DIRECTION_CHANGE = 33,
    KEY_LUA_ENTER_FRAME = 34,
    KEY_AUTO_VOICES = 35,
    KEY_MACRO_FILES = 36,
    KEY_LUA_CLICK_WAIT_IN = 38,
    KEY_DEBUG_LEVEL = 39,
    KEY_BACKLOG_HIDDEN_LAYERS = 37,
    KEY_ENGINE_EVENTS = 40, // to 49
    KEY_LUA_CLICK_WAIT_OUT = 50,
    KEY_RCLICK_FILE = 51,
    KEY_BACKLOG_WRITE_DEFAULT = 52,
    KEY_EFFECT_RECORDS = 53,
    KEY_PUSHED_KEYS = 56,
    KEY_STOP_BY_CLICK = 57,
    KEY_STOP_BY_STOP = 58,
    KEY_TWEENS_SHOW = 59,
    KEY_TWEENS_HIDE = 60,
    KEY_BACKLOG_INCLUDE_FONTS = 61,
    KEY_BACKLOG_LAYER = 62,
    KEY_DEFAULT_FONT = 63,
    KEY_LAYERED = 64,
    KEY_KEY_CONFIG = 65,
    KEY_CURRENT_PROHIBIT = 66,
    KEY_PENDING_PROHIBIT = 67,
    KEY_SKIP_UNREAD = 68,
    KEY_LUA_SAVE = 69,
    KEY_LUA_LOAD = 70,
    KEY_READ_MARKING = 71,
    KEY_AUTO_ON = 72,
    KEY_COMMAND_SKIP = 73,
    KEY_CONTROL_SKIP = 74,
    KEY_CURRENT_INDENT = 75,
    KEY_PENDING_INDENT = 76,
    KEY_WINDOW_BUTTON = 77,
    KEY_PUSHED_KEYS_REPEAT = 78,
    KEY_AUTO_HIDE = 79,
    KEY_LUA_DEBUG_SKIP_OUT = 80,
    KEY_AVOID_IMAGE = 81,
    KEY_AVOID_WINDOW_BUTTON = 82,
    KEY_WINDOW_BUTTONS = 83,
    KEY_LUA_INPUT = 84,
};

class CWriter {
public:
    explicit CWriter(CSerializer& serializer)
        : m_serializer(serializer)
    {
    }
    template <class T> void value(uint32_t k, const T& v) { m_serializer.write(k, v); }

private:
    CSerializer& m_serializer;
};

class CReader {
public:
    explicit CReader(CSerializer& serializer)
        : m_serializer(serializer)
    {
    }
    template <class T> void value(uint32_t k, T& v)
    {
        const READ_RESULT result = readKey(m_serializer, k, v);
        if (result == READ_DAMAGED)
            m_damaged = true;
        else if (result == READ_ABSENT)
            m_absent.push_back(k);
    }
    bool damaged() const { return m_damaged; }
    std::vector<uint32_t> takeAbsent() { return std::move(m_absent); }

private:
    CSerializer& m_serializer;
    bool m_damaged = false;
    std::vector<uint32_t> m_absent;
};

// Copies the values of a state by key...
class CCollector {
public:
    template <class T> void value(uint32_t k, const T& v) { m_values[k] = v; }
    const std::map<uint32_t, std::any>& values() const { return m_values; }

private:
    std::map<uint32_t, std::any> m_values;
};

// ...into the keys of another that its file did not hold.
class CFiller {
public:
    CFiller(const std::map<uint32_t, std::any>& values, const std::vector<uint32_t>& absent)
        : m_values(values)
        , m_absent(absent.begin(), absent.end())
    {
    }
    template <class T> void value(uint32_t k, T& v)
    {
        if (!m_absent.count(k))
            return;
        if (auto it = m_values.find(k); it != m_values.end())
            if (const T* reset = std::any_cast<T>(&it->second))
                v = *reset;
    }

private:
    const std::map<uint32_t, std::any>& m_values;
    std::set<uint32_t> m_absent;
};

// The keys before the key configuration, in the file's order.
template <class IO, class STATE> void visitState(IO& io, STATE& s)
{
    io.value(KEY_AUTO_ALLOWED, s.autoAllowed);
    io.value(KEY_AUTO_ON, s.autoOn);
    io.value(KEY_AUTO_INDICATORS, s.autoIndicators);
    io.value(KEY_SKIP_ENABLED, s.skipEnabled);
    io.value(KEY_COMMAND_SKIP, s.commandSkip);
    io.value(KEY_CONTROL_SKIP, s.controlSkip);
    io.value(KEY_MACRO_FILES, s.macroFiles);
    io.value(KEY_READ_MARKING, s.readMarking);
    io.value(KEY_CARET, s.caret);
    io.value(KEY_CALL_STACK, s.callStack);
    io.value(KEY_RCLICK_ALLOWED, s.rclickAllowed);
    io.value(KEY_RCLICK_FILE, s.rclickFile);
    io.value(KEY_RCLICK_MODE, s.rclickMode);
    io.value(KEY_RCLICK_NESTING, s.rclickNesting);
    io.value(KEY_AUTOSAVE, s.autoSaveMode);
    io.value(KEY_DEBUG_MODE, s.debugMode);
    io.value(KEY_DEBUG_LEVEL, s.debugLevel);
    io.value(KEY_STOP_BY_CLICK, s.stopByClick);
    io.value(KEY_STOP_BY_STOP, s.stopByStop);
    io.value(KEY_AUTO_VOICES, s.autoVoices);
    io.value(KEY_SKIP_UNREAD, s.skipUnread);
    io.value(KEY_AVOID_IMAGE, s.avoidImage);
    io.value(KEY_AVOID_WINDOW_BUTTON, s.avoidWindowButton);
    io.value(KEY_MESSAGE_LAYER, s.messageLayer);
    io.value(KEY_LAYER_STACK, s.layerStack);
    io.value(KEY_DEFAULT_FONT, s.defaultFont);
    io.value(KEY_TWEENS_IN, s.textTweens[0]);
    io.value(KEY_TWEENS_OUT, s.textTweens[1]);
    io.value(KEY_TWEENS_SHOW, s.textTweens[2]);
    io.value(KEY_TWEENS_HIDE, s.textTweens[3]);
    io.value(KEY_HIDE_ALLOWED, s.hideAllowed);
    io.value(KEY_HIDE_LAYERS, s.hideLayers);
    io.value(KEY_BACKLOG_LAYER, s.backlogSettings.layer);
    io.value(KEY_BACKLOG_WRITE_DEFAULT, s.backlogSettings.writeDefault);
    io.value(KEY_BACKLOG_INCLUDE_FONTS, s.backlogSettings.includeFonts);
    io.value(KEY_BACKLOG_ALLOWED, s.backlogSettings.allowed);
    io.value(KEY_BACKLOG_HIDDEN_LAYERS, s.backlogSettings.hiddenLayers);
    io.value(KEY_BACKLOG_ICONS, s.backlogIcons);
    io.value(KEY_GLYPHS, s.glyphs);
    io.value(KEY_AUTO_HIDE, s.autoHideTimeout);
    io.value(KEY_PUSHED_KEYS, s.pushedKeys);
    io.value(KEY_PUSHED_KEYS_REPEAT, s.pushedKeysRepeat);
    for (uint32_t i = 0; i < s.engineEvents.size(); ++i)
        io.value(KEY_ENGINE_EVENTS + i, s.engineEvents[i]);
    io.value(KEY_WINDOW_BUTTONS, s.windowButtons);
    io.value(KEY_WINDOW_BUTTON, s.windowButton);
    io.value(KEY_DIRECTION_CHANGE, s.directionChange);
    const uint32_t luaKeys[] = { KEY_LUA_ENTER_FRAME, KEY_LUA_CLICK_WAIT_IN, KEY_LUA_CLICK_WAIT_OUT, KEY_LUA_SAVE,
                                 KEY_LUA_LOAD, KEY_LUA_INPUT, KEY_LUA_DEBUG_SKIP_OUT };
    for (size_t i = 0; i < s.luaHandlers.size(); ++i)
        io.value(luaKeys[i], s.luaHandlers[i]);
    io.value(KEY_PAGES, s.pages);
    io.value(KEY_PAGE_FONTS, s.pageFonts);
    io.value(KEY_CURRENT_PROHIBIT, s.currentProhibit);
    io.value(KEY_PENDING_PROHIBIT, s.pendingProhibit);
    io.value(KEY_CURRENT_INDENT, s.currentIndent);
    io.value(KEY_PENDING_INDENT, s.pendingIndent);
    io.value(KEY_LAYER_HISTORY, s.layerHistory);
    io.value(KEY_EFFECT_RECORDS, s.effectRecords);
    io.value(KEY_MUSIC_PLAYING, s.musicPlaying);
    io.value(KEY_MUSIC_RECORD, s.musicRecord);
}

} // namespace

void writeSlotState(CSerializer& writer, const CSlotState& state, const CVelnoraKeyConfig& keyConfig,
                    const CVelnoraVariables& variables, const CBackLog* backlog)
{
    CWriter io(writer);
    visitState(io, state);
    writer.write(KEY_KEY_CONFIG, keyConfig);
    writer.write(KEY_VARIABLES, variables);
    writer.write(KEY_LAYERED, state.layered);
    if (backlog)
        writer.write(KEY_BACKLOG, *backlog);
}

bool readSlotState(CSerializer& reader, CSlotState& state)
{
    CReader io(reader);
    visitState(io, state);
    if (state.keyConfig && !reader.read(KEY_KEY_CONFIG, *state.keyConfig))
        state.keyConfig.reset();
    auto variables = std::make_shared<CVelnoraVariables>();
    if (reader.read(KEY_VARIABLES, *variables))
        state.variables = std::move(variables);
    io.value(KEY_LAYERED, state.layered);
    state.absentKeys = io.takeAbsent();
    auto backlog = std::make_shared<CBackLog>();
    if (reader.read(KEY_BACKLOG, *backlog))
        state.backlog = std::move(backlog);
    return io.damaged();
}

void keepAbsentKeys(CSlotState& state, const CSlotState& reset)
{
    if (state.absentKeys.empty())
        return;
    CCollector collector;
    visitState(collector, reset);
    CFiller filler(collector.values(), state.absentKeys);
    visitState(filler, state);
}

} // namespace velnora
