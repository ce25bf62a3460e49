/*
 * Implements the sound tags on top of CEngineSound. Each handler first updates the saved-game
 * records kept by CEngineSound, unless the call is direct. It then drives the music or effect
 * manager, unless a debug skip is running. Effects are addressed by the block's "id" slot, and the
 * gain, pan and finish handlers act only when that slot has a nonzero channel. registerSoundTags
 * binds every handler through a lambda that holds the shared object, so the object lives as long
 * as the registry keeps those lambdas. Voices also go to the page recorder for the backlog.
 */
#include "sound/tags/sound_tags.h"

#include "base/encoding.h"
#include "tag/tag_context.h"
#include "sound/tags/engine_sound.h"

#include <algorithm>
#include <memory>

namespace velnora {

namespace {

// Fade length from the block's "time" parameter, clamped at zero: time=-50 gives 0 ms, and
// time=300 gives 300 ms.
uint32_t milliseconds(const CScriptBlock& block)
{
    return static_cast<uint32_t>(std::max(0, block.intParam("time")));
}

} // namespace

CSoundTags::CSoundTags(ITagContext& context, CEngineSound& sound, PAGE_RECORDER pageRecorder)
    : m_context(context)
    , m_sound(sound)
    , m_pageRecorder(std::move(pageRecorder))
{
}

// During a debug skip the handlers still keep their records but produce no sound.
bool CSoundTags::active() const { return !m_context.isDebugSkipping(); }

void CSoundTags::notLoaded(const CScriptBlock& block)
{
    m_context.reportAt(ITagContext::LEVEL_ERROR, block, std::string_view(kNotLoaded));
}

void CSoundTags::musicPlay(const CScriptBlock& block, bool direct)
{
    // Music loops unless told otherwise. A non-looping play keeps the last looping block in
    // records.music but marks music as not playing.
    const bool loop = block.flag("loop", true);
    if (!direct) {
        CSoundRecords& records = m_sound.records();
        if (loop)
            records.music = block;
        records.musicPlaying = loop;
    }
    // Only the sxfade tag passes true as playMusic's second argument; splay and sfadein pass
    // false. A failed play is reported as an error at the block.
    if (active() && !m_sound.playMusic(block, block.name() == "sxfade"))
        notLoaded(block);
}

void CSoundTags::musicStop(const CScriptBlock& block, bool direct)
{
    if (!direct)
        m_sound.records().musicPlaying = false;
    if (active())
        m_sound.stopMusic(milliseconds(block));
}

void CSoundTags::musicFade(const CScriptBlock& block, bool direct)
{
    // Only the stored music block changes, with the gain copied as the tag's text, so a load plays
    // that block at the new gain.
    if (!direct)
        m_sound.records().music.set("gain", block.param("gain"));
    if (active())
        m_sound.musicManager().setGain(m_sound.currentMusic(), CSoundManager::GAIN_TAG, block.intParam("gain"),
                                       milliseconds(block));
}

void CSoundTags::musicPan(const CScriptBlock& block, bool direct)
{
    if (!direct)
        m_sound.records().music.set("pan", block.param("pan"));
    if (active())
        m_sound.musicManager().setPan(m_sound.currentMusic(), block.intParam("pan"), milliseconds(block));
}

void CSoundTags::effect(const CScriptBlock& block)
{
    const std::string& slot = block.param("id");
    // The slot's previous sound stops at once, before the skip check, so a skipped effect still
    // silences its slot.
    m_sound.stopEffect(slot, 0);
    // A skippable effect is dropped while the context is skipping; this check is separate from the
    // debug skip tested by active.
    if (block.intParam("skippable") != 0 && m_context.isSkipping())
        return;
    if (!m_sound.playEffect(block, m_context.variables()))
        notLoaded(block);
}

void CSoundTags::effectPlay(const CScriptBlock& block, bool direct)
{
    // A one-shot effect stores an empty block, which replaces any looping record the slot had
    // before.
    if (!direct)
        m_sound.records().effects[block.param("id")] = block.flag("loop", false) ? block : CScriptBlock();
    if (active())
        effect(block);
}

void CSoundTags::effectStop(const CScriptBlock& block, bool direct)
{
    if (!direct)
        m_sound.records().effects.erase(block.param("id"));
    if (active())
        m_sound.stopEffect(block.param("id"), milliseconds(block));
}

void CSoundTags::effectFade(const CScriptBlock& block, bool direct)
{
    auto& effects = m_sound.records().effects;
    // Adjusts an existing record only: fading a slot after sestop has erased it creates no entry,
    // unlike effectPlay's operator[].
    if (auto it = effects.find(block.param("id")); !direct && it != effects.end())
        it->second.set("gain", block.param("gain"));
    // Channel 0 means the slot has nothing playing, so nothing is sent to the manager.
    const int32_t channel = m_sound.slotChannel(block.param("id"));
    if (active() && channel != 0)
        m_sound.effectManager().setGain(channel, CSoundManager::GAIN_TAG, block.intParam("gain"), milliseconds(block));
}

void CSoundTags::effectPan(const CScriptBlock& block, bool direct)
{
    auto& effects = m_sound.records().effects;
    if (auto it = effects.find(block.param("id")); !direct && it != effects.end())
        it->second.set("pan", block.param("pan"));
    const int32_t channel = m_sound.slotChannel(block.param("id"));
    if (active() && channel != 0)
        m_sound.effectManager().setPan(channel, block.intParam("pan"), milliseconds(block));
}

// A direct call is a record being replayed: the voice belongs to its page
// and is heard again only from the backlog. It plays as an effect but leaves
// the slot's effect record alone, so a looping effect it cuts off there
// still comes back with a load.
void CSoundTags::voice(const CScriptBlock& block, bool direct)
{
    if (direct)
        return;
    if (active())
        effect(block);
    // With no recorder set, the voice is played but kept in no page record.
    if (m_pageRecorder)
        m_pageRecorder(block);
}

void CSoundTags::voiceEnd(const CScriptBlock& block, bool direct)
{
    // Closing a voice plays nothing; it only marks the page record.
    if (!direct && m_pageRecorder)
        m_pageRecorder(block);
}

void CSoundTags::replayVoice(const CScriptBlock& block)
{
    // Ignores records and the page recorder, so replaying from the backlog changes nothing a save
    // would store.
    if (active())
        effect(block);
}

// The handler goes to the player of the slot's sound: a later sound in the
// slot starts without one, and nothing holds it when the slot is empty.
void CSoundTags::setFinish(const CScriptBlock& block, bool)
{
    const int32_t channel = m_sound.slotChannel(block.param("id"));
    if (channel == 0)
        return;
    // The handler is a copy of the block, completed with the file current when the tag runs rather
    // than when the sound ends.
    CScriptBlock handler = block;
    handler.completeTargetFile(m_context.currentFile());
    // The callback holds a raw pointer to the context, so the context must outlive any channel
    // that still has a handler.
    ITagContext* context = &m_context;
    // It runs with the frame's deferred calls, outside the channel walk.
    m_sound.effectManager().setFinishCallback(channel, [context, handler] {
        context->addDeferredCall([context, handler] { context->runEventBlock(handler); });
    });
}

void CSoundTags::deleteFinish(const CScriptBlock& block, bool)
{
    // An empty slot has no handler to clear, so the call does nothing then.
    if (const int32_t channel = m_sound.slotChannel(block.param("id")))
        m_sound.effectManager().clearFinishCallback(channel);
}

std::shared_ptr<CSoundTags> registerSoundTags(ITagContext& context, CEngineSound& sound,
                                              CSoundTags::PAGE_RECORDER pageRecorder)
{
    // Every bound lambda shares ownership of this object with the pointer returned to the caller.
    auto tags = std::make_shared<CSoundTags>(context, sound, std::move(pageRecorder));
    CTagRegistry& registry = context.registry();
    using HANDLER = void (CSoundTags::*)(const CScriptBlock&, bool);
    // Turns a member handler into the registry's callable; the mutable block is passed on as
    // const.
    auto bind = [tags](HANDLER handler) {
        return [tags, handler](CScriptBlock& block, bool direct) { ((*tags).*handler)(block, direct); };
    };
    // One handler serves several tag names; musicPlay tells sxfade apart by block.name().
    registry.add({ "splay", "sfadein", "sxfade" }, bind(&CSoundTags::musicPlay));
    registry.add({ "sfadeout", "sstop" }, bind(&CSoundTags::musicStop));
    registry.add("sfade", bind(&CSoundTags::musicFade));
    registry.add("span", bind(&CSoundTags::musicPan));
    registry.add({ "seplay", "sefadein" }, bind(&CSoundTags::effectPlay));
    registry.add({ "sefadeout", "sestop" }, bind(&CSoundTags::effectStop));
    registry.add("sefade", bind(&CSoundTags::effectFade));
    registry.add("sepan", bind(&CSoundTags::effectPan));
    registry.add("voice", bind(&CSoundTags::voice));
    registry.add("/voice", bind(&CSoundTags::voiceEnd));
    registry.add("setonsoundfinish", bind(&CSoundTags::setFinish));
    registry.add("delonsoundfinish", bind(&CSoundTags::deleteFinish));
    return tags;
}

} // namespace velnora
