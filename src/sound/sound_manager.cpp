/*
 * Keeps numbered playback channels, each a player plus per-component gains and running tweens, and
 * turns gains, pan and master volume into player settings. Tweens registered with the shared table
 * write back through find(id), so a channel removed mid-tween is skipped. Every manager registers
 * itself in a shared list, which lets load drop stopped channels across all managers before
 * opening a new stream.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <cmath>

namespace velnora {

void CSoundManagerList::remove(CSoundManager* manager) { std::erase(m_managers, manager); }

CSoundManager::CSoundManager(std::shared_ptr<const CSoundLoaders> loaders, CSoundPlayerFactory& players,
                             CTweenTable& tweens, CSoundManagerList& list)
    : m_loaders(std::move(loaders))
    , m_players(players)
    , m_tweens(tweens)
    , m_list(list)
{
    m_list.add(this);
}

CSoundManager::~CSoundManager()
{
    clear();
    m_list.remove(this);
}

CSoundManager::CSoundObject* CSoundManager::find(int32_t id)
{
    auto it = m_channels.find(id);
    return it == m_channels.end() ? nullptr : &it->second;
}

const CSoundManager::CSoundObject* CSoundManager::find(int32_t id) const
{
    auto it = m_channels.find(id);
    return it == m_channels.end() ? nullptr : &it->second;
}

void CSoundManager::dropStoppedChannels()
{
    std::vector<int32_t> stopped;
    for (const auto& [id, channel] : m_channels)
        if (channel.player->getPlayState() == ISoundPlayer::PLAY_STOPPED)
            stopped.push_back(id);
    for (int32_t id : stopped)
        remove(id);
}

int32_t CSoundManager::load(const std::string& name, int32_t bufferMs)
{
    // Channels that stopped in any manager are removed here, not when they stop, so loading is
    // what frees finished players.
    for (CSoundManager* manager : m_list.managers())
        manager->dropStoppedChannels();
    std::shared_ptr<ISound> stream = m_loaders->open(name);
    if (!stream)
        return 0;
    std::shared_ptr<ISoundPlayer> player = m_players.create();
    if (player->open(std::move(stream), bufferMs))
        return 0;
    const int32_t id = m_nextId++;
    if (m_nextId <= 0)
        m_nextId = 1; // ids stay positive; 0 means failure
    // A new channel has no gains yet, so volumeOf returns the master volume unchanged and
    // applyVolume sends that.
    CSoundObject& channel = m_channels[id];
    channel.player = std::move(player);
    applyVolume(channel);
    return id;
}

void CSoundManager::play(int32_t id, uint32_t fadeInMs, bool loop)
{
    CSoundObject* channel = find(id);
    if (!channel)
        return;
    // The fade gain is set to 0 and applied before play so the first samples are silent, then
    // tweened to 1000 over fadeInMs.
    if (fadeInMs > 0) {
        channel->gains[GAIN_FADE] = 0;
        applyVolume(*channel);
        setGain(id, GAIN_FADE, 1000, fadeInMs);
    }
    // A failure leaves the channel silent; it counts as stopped.
    (void)channel->player->play(loop);
}

void CSoundManager::remove(int32_t id)
{
    auto it = m_channels.find(id);
    if (it == m_channels.end())
        return;
    // Out of the table first: stopping may reach callers that look it up.
    CSoundObject channel = std::move(it->second);
    m_channels.erase(it);
    // The channel's tweens are cancelled so none of them keeps running for an id that is gone.
    for (const auto& [key, tween] : channel.tweens)
        (void)m_tweens.cancelById(tween); // may have ended already
    channel.player->stop();
}

void CSoundManager::clear()
{
    // Removes one at a time through remove, since each removal erases from the map being walked.
    while (!m_channels.empty())
        remove(m_channels.begin()->first);
}

void CSoundManager::fadeOutAndStop(int32_t id, uint32_t ms)
{
    CSoundObject* channel = find(id);
    if (!channel)
        return;
    if (ms == 0) {
        remove(id);
        return;
    }
    // An earlier fade is cancelled, and the new one starts from the current fade gain, for example
    // 600 if a fade-in was interrupted there. Completion removes the channel.
    cancelTween(*channel, GAIN_FADE);
    const int32_t from = getGain(id, GAIN_FADE);
    auto tween = std::make_unique<CIntTween>(
        [this, id](int32_t value) {
            if (CSoundObject* target = find(id)) {
                target->gains[GAIN_FADE] = value;
                applyVolume(*target);
            }
        },
        from, 0, ms);
    tween->setCompletion([this, id] { remove(id); });
    channel->tweens[GAIN_FADE] = m_tweens.registerTween(std::move(tween));
}

void CSoundManager::cancelTween(CSoundObject& channel, int32_t key)
{
    auto it = channel.tweens.find(key);
    if (it == channel.tweens.end())
        return;
    (void)m_tweens.cancelById(it->second); // may have ended already
    channel.tweens.erase(it);
}

void CSoundManager::setGain(int32_t id, int32_t component, int32_t value, uint32_t ms)
{
    CSoundObject* channel = find(id);
    if (!channel)
        return;
    // Gains are kept in 0..1000. A running tween on the same component is replaced, and ms of 0
    // applies the value at once.
    value = std::clamp(value, 0, 1000);
    cancelTween(*channel, component);
    if (ms == 0) {
        channel->gains[component] = value;
        applyVolume(*channel);
        return;
    }
    auto tween = std::make_unique<CIntTween>(
        [this, id, component](int32_t gain) {
            if (CSoundObject* target = find(id)) {
                target->gains[component] = gain;
                applyVolume(*target);
            }
        },
        getGain(id, component), value, ms);
    channel->tweens[component] = m_tweens.registerTween(std::move(tween));
}

void CSoundManager::setPan(int32_t id, int32_t value, uint32_t ms)
{
    CSoundObject* channel = find(id);
    if (!channel)
        return;
    // Pan is kept in -1000..1000 and lives in the player, not in gains.
    value = std::clamp(value, -1000, 1000);
    cancelTween(*channel, PAN_TWEEN);
    if (ms == 0) {
        channel->player->setPan(value);
        return;
    }
    auto tween = std::make_unique<CIntTween>(
        [this, id](int32_t pan) {
            if (CSoundObject* target = find(id))
                target->player->setPan(pan);
        },
        channel->player->getPan(), value, ms);
    channel->tweens[PAN_TWEEN] = m_tweens.registerTween(std::move(tween));
}

int32_t CSoundManager::volumeOf(const CSoundObject& channel) const
{
    double volume = m_masterVolume;
    for (const auto& [component, gain] : channel.gains)
        volume *= gain / 1000.0;
    return static_cast<int32_t>(std::lround(volume));
}

// A channel loaded while muted starts silent too.
void CSoundManager::applyVolume(CSoundObject& channel) const
{
    channel.player->setVolume(m_muted ? 0 : volumeOf(channel));
}

void CSoundManager::setMasterVolume(int32_t value)
{
    // An unchanged value skips reapplying to every channel.
    if (value == m_masterVolume)
        return;
    m_masterVolume = value;
    for (auto& [id, channel] : m_channels)
        applyVolume(channel);
}

void CSoundManager::setMute(bool on)
{
    // Muting only changes what applyVolume sends. Gains and master volume are kept, so unmuting
    // restores each channel's level.
    m_muted = on;
    for (auto& [id, channel] : m_channels)
        applyVolume(channel);
}

void CSoundManager::setFinishCallback(int32_t id, ISoundPlayer::FINISH_CALLBACK callback)
{
    if (CSoundObject* channel = find(id))
        channel->player->setFinishCallback(std::move(callback));
}

void CSoundManager::clearFinishCallback(int32_t id)
{
    if (CSoundObject* channel = find(id))
        channel->player->clearFinishCallback();
}

// Players are held while they update: a finish callback may remove their channel.
void CSoundManager::update()
{
    std::vector<std::shared_ptr<ISoundPlayer>> players;
    players.reserve(m_channels.size());
    for (const auto& [id, channel] : m_channels)
        players.push_back(channel.player);
    for (const auto& player : players)
        player->update();
}

bool CSoundManager::isAnyPlaying() const
{
    // Any state other than PLAY_STOPPED counts as playing.
    for (const auto& entry : m_channels)
        if (entry.second.player->getPlayState() != ISoundPlayer::PLAY_STOPPED)
            return true;
    return false;
}

int32_t CSoundManager::getPlayState(int32_t id) const
{
    const CSoundObject* channel = find(id);
    // A missing id reads as stopped, so callers need not check whether load succeeded or the
    // channel was removed.
    return channel ? channel->player->getPlayState() : ISoundPlayer::PLAY_STOPPED;
}

uint32_t CSoundManager::getStartTime(int32_t id) const
{
    const CSoundObject* channel = find(id);
    return channel ? channel->player->getStartTime() : 0;
}

int32_t CSoundManager::getGain(int32_t id, int32_t component) const
{
    const CSoundObject* channel = find(id);
    if (!channel)
        return -1;
    auto it = channel->gains.find(component);
    return it == channel->gains.end() ? 1000 : it->second;
}

int32_t CSoundManager::getPan(int32_t id) const
{
    const CSoundObject* channel = find(id);
    return channel ? channel->player->getPan() : 0;
}

int32_t CSoundManager::effectiveVolume(int32_t id) const
{
    const CSoundObject* channel = find(id);
    return channel ? volumeOf(*channel) : 0;
}

} // namespace velnora
