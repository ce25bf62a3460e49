/*
 * Carries out the sound tags on two sound managers, one for music and one for effects, built over
 * one player factory and one manager list. Music keeps a current and a previous channel, so a
 * crossfade fades the old channel out while the new one fades in. Effects are found by slot names
 * mapped to channel ids. applyVolumes() runs each frame to push the master volumes and the
 * per-slot gain variables, and to forget slots whose channel has stopped. Saved records are
 * restored by re-running the recorded tag blocks through the attached context.
 */
#include "sound/tags/engine_sound.h"

#include "tag/tag_context.h"
#include "tag/tag_registry.h"
#include "vars/velnora_variables.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace velnora {

namespace {

uint32_t milliseconds(const CScriptBlock& block)
{
    // A negative time is taken as 0 ms, so a fade never gets a wrapped-around unsigned length.
    return static_cast<uint32_t>(std::max(0, block.intParam("time")));
}

} // namespace

CEngineSound::CEngineSound(std::shared_ptr<const CFileFactory> files, host::IAudioDevice& device, host::IClock& clock,
                           CTweenTable& tweens)
    : m_loaders(std::make_shared<CSoundLoaders>(std::move(files)))
    , m_players(device, clock)
    , m_tweens(tweens)
{
    createManagers();
}

CEngineSound::~CEngineSound()
{
    // The managers hold references to the player factory and the manager list, so they are
    // destroyed here, before either of those members.
    m_effects.reset();
    m_music.reset();
}

void CEngineSound::createManagers()
{
    // The old managers are destroyed before the new ones are built, so their channels are gone
    // first.
    m_effects.reset();
    m_music.reset();
    m_music = std::make_unique<CSoundManager>(m_loaders, m_players, m_tweens, m_managerList);
    m_effects = std::make_unique<CSoundManager>(m_loaders, m_players, m_tweens, m_managerList);
}

void CEngineSound::updateChannels()
{
    m_music->update();
    m_effects->update();
}

void CEngineSound::applyVolumes(CVelnoraVariables& variables)
{
    m_music->setMasterVolume(variables.getInt("s.bgmvol"));
    m_effects->setMasterVolume(variables.getInt("s.sevol"));
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        const int32_t channel = it->second;
        // getPlayState gives 0 for a removed channel too, so slots of faded-out or finished
        // effects are forgotten here.
        if (m_effects->getPlayState(channel) == ISoundPlayer::PLAY_STOPPED) {
            it = m_slots.erase(it);
            continue;
        }
        const std::string name = "s.segain." + it->first;
        if (variables.find(name)) {
            const int32_t gain = variables.getInt(name);
            // The gain is set at once and only when it differs, so an unchanged variable does not
            // reset the gain every frame.
            if (gain != m_effects->getGain(channel, CSoundManager::GAIN_VARIABLE))
                m_effects->setGain(channel, CSoundManager::GAIN_VARIABLE, gain, 0);
        }
        ++it;
    }
}

void CEngineSound::recreate()
{
    m_slots.clear();
    m_currentMusic = 0;
    m_previousMusic = 0;
    createManagers();
}

void CEngineSound::setPaused(bool paused)
{
    m_music->setMute(paused);
    m_effects->setMute(paused);
}

int32_t CEngineSound::slotChannel(const std::string& name) const
{
    auto it = m_slots.find(name);
    return it == m_slots.end() ? 0 : it->second;
}

std::unique_ptr<ISlotRecord> CEngineSound::captureRecords()
{
    return std::make_unique<CSoundSlotRecord>(m_records);
}

std::unique_ptr<ISlotRecord> CEngineSound::blankRecords()
{
    return std::make_unique<CSoundSlotRecord>();
}

void CEngineSound::restoreRecords(const ISlotRecord& records)
{
    const auto* saved = dynamic_cast<const CSoundSlotRecord*>(&records);
    // Records of any other type are ignored.
    if (!saved)
        return;
    // Replayed blocks do not record themselves, so the records are the
    // saved ones before they run. Only blocks the sound tags recorded are
    // run: a slot file is outside data, and these records never hold others.
    m_records = saved->merged(m_records);
    // Without a context the records are restored but nothing is replayed.
    if (!m_context)
        return;
    // The loop walks a copy, so it does not depend on m_records while the handlers run.
    const CSoundRecords replay = m_records;
    auto runNamed = [this](CScriptBlock block, std::initializer_list<std::string_view> names) {
        if (std::find(names.begin(), names.end(), block.name()) == names.end())
            return;
        if (const CTagRegistry::HANDLER* handler = m_context->registry().find(block.name()))
            (*handler)(block, true);
    };
    // Music replays only when it was recorded as playing; each effect slot replays its recorded
    // block.
    if (replay.musicPlaying)
        runNamed(replay.music, { "splay", "sfadein", "sxfade" });
    for (const auto& [slot, block] : replay.effects)
        runNamed(block, { "seplay", "sefadein" });
}

std::optional<IEngineSound::CSlotState> CEngineSound::slot(const std::string& name)
{
    auto it = m_slots.find(name);
    if (it == m_slots.end())
        return std::nullopt;
    CSlotState state;
    state.channel = it->second;
    state.playState = m_effects->getPlayState(it->second);
    state.startTime = m_effects->getStartTime(it->second);
    return state;
}

std::optional<IVarSounds::CSoundState> CEngineSound::sound(std::string_view id)
{
    const int32_t channel = slotChannel(std::string(id));
    // A slot whose channel was already removed counts as no sound.
    if (channel == 0 || !m_effects->exists(channel))
        return std::nullopt;
    CSoundState state;
    state.id = std::string(id);
    state.playing = m_effects->getPlayState(channel) != ISoundPlayer::PLAY_STOPPED;
    state.gain = m_effects->getGain(channel, CSoundManager::GAIN_TAG);
    state.pan = m_effects->getPan(channel);
    return state;
}

IVarSounds::CSoundState CEngineSound::music()
{
    CSoundState state;
    // With no current music the id is 0, so playing is false and the gain is -1.
    state.playing = m_music->getPlayState(m_currentMusic) != ISoundPlayer::PLAY_STOPPED;
    state.gain = m_music->getGain(m_currentMusic, CSoundManager::GAIN_TAG);
    state.pan = m_music->getPan(m_currentMusic);
    return state;
}

std::vector<IVarSounds::CSoundState> CEngineSound::namedSounds()
{
    std::vector<CSoundState> sounds;
    for (const auto& [name, channel] : m_slots)
        if (std::optional<CSoundState> state = sound(name))
            sounds.push_back(*state);
    return sounds;
}

void CEngineSound::applyGainAndPan(CSoundManager& manager, int32_t channel, const CScriptBlock& block)
{
    if (block.has("gain"))
        manager.setGain(channel, CSoundManager::GAIN_TAG, block.intParam("gain"), 0);
    if (block.has("pan"))
        manager.setPan(channel, block.intParam("pan"), 0);
}

bool CEngineSound::playMusic(const CScriptBlock& block, bool crossfade)
{
    const uint32_t time = milliseconds(block);
    // The channel still fading from an earlier crossfade is cut at once, so only the current
    // channel can be fading out alongside the new one.
    m_music->fadeOutAndStop(m_previousMusic, 0);
    // Example: a crossfade with time 2000 fades the current channel out over 2000 ms while the new
    // one fades in over the same 2000 ms.
    if (crossfade) {
        m_previousMusic = m_currentMusic;
        m_music->fadeOutAndStop(m_previousMusic, time);
    } else {
        m_music->fadeOutAndStop(m_currentMusic, 0);
        m_previousMusic = 0;
    }
    m_currentMusic = m_music->load(block.param("file"), block.intParam("buffer"));
    // At this point the old music is already stopped or fading, and m_currentMusic is 0.
    if (m_currentMusic == 0)
        return false;
    applyGainAndPan(*m_music, m_currentMusic, block);
    m_music->play(m_currentMusic, time, block.flag("loop", true));
    return true;
}

void CEngineSound::stopMusic(uint32_t ms) { m_music->fadeOutAndStop(m_currentMusic, ms); }

void CEngineSound::stopEffect(const std::string& slot, uint32_t ms)
{
    auto it = m_slots.find(slot);
    if (it != m_slots.end())
        m_effects->fadeOutAndStop(it->second, ms);
}

bool CEngineSound::playEffect(const CScriptBlock& block, CVelnoraVariables& variables)
{
    const std::string& slot = block.param("id");
    const int32_t channel = m_effects->load(block.param("file"), block.intParam("buffer"));
    // A failed load leaves the slot unnamed.
    if (channel == 0) {
        m_slots.erase(slot);
        return false;
    }
    m_slots[slot] = channel;
    applyGainAndPan(*m_effects, channel, block);
    const std::string variable = "s.segain." + slot;
    // The slot's gain variable applies from the first frame instead of waiting for applyVolumes().
    if (variables.find(variable))
        m_effects->setGain(channel, CSoundManager::GAIN_VARIABLE, variables.getInt(variable), 0);
    m_effects->play(channel, milliseconds(block), block.flag("loop", false));
    return true;
}

} // namespace velnora
