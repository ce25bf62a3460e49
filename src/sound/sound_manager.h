#pragma once
// Numbered channels of sound players with a layered volume: the master
// volume times every gain component of the channel (thousandths each), where
// components can be tweened; plus a tweened pan. One manager plays music,
// another effects and voices.
#include "sound/sound_loaders.h"
#include "sound/sound_player.h"
#include "tween/tween_table.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velnora {

class CSoundManager;

// The managers of one game: a load in any of them first drops the stopped
// channels of all of them.
class CSoundManagerList {
public:
    void add(CSoundManager* manager) { m_managers.push_back(manager); }
    void remove(CSoundManager* manager);
    const std::vector<CSoundManager*>& managers() const { return m_managers; }

private:
    std::vector<CSoundManager*> m_managers;
};

class CSoundManager {
public:
    // Gain components; a missing one counts as 1000.
    static constexpr int32_t GAIN_TAG = 0;
    static constexpr int32_t GAIN_VARIABLE = 1;
    static constexpr int32_t GAIN_FADE = -1;
    // The key of the running pan tween among the tween ids.
    static constexpr int32_t PAN_TWEEN = -2;

    class CSoundObject {
    public:
        std::shared_ptr<ISoundPlayer> player;
        std::map<int32_t, int32_t> gains;
        std::map<int32_t, CTweenTable::ID> tweens;
    };

    // The loaders, factory, tween table and list must outlive the manager.
    CSoundManager(std::shared_ptr<const CSoundLoaders> loaders, CSoundPlayerFactory& players, CTweenTable& tweens,
                  CSoundManagerList& list);
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // The new channel's id, 0 when the file does not open or play.
    int32_t load(const std::string& name, int32_t bufferMs);
    void play(int32_t id, uint32_t fadeInMs, bool loop);
    // 0 ms removes the channel at once; otherwise the fade component goes to
    // 0 and the channel is removed when it gets there.
    void fadeOutAndStop(int32_t id, uint32_t ms);
    void setGain(int32_t id, int32_t component, int32_t value, uint32_t ms);
    void setPan(int32_t id, int32_t value, uint32_t ms);
    void setMasterVolume(int32_t value);
    int32_t masterVolume() const { return m_masterVolume; }
    void setMute(bool on);
    bool isMuted() const { return m_muted; }
    void setFinishCallback(int32_t id, ISoundPlayer::FINISH_CALLBACK callback);
    void clearFinishCallback(int32_t id);
    // Refills every channel's buffer.
    void update();
    void dropStoppedChannels();
    // Removes every channel at once.
    void clear();

    bool exists(int32_t id) const { return m_channels.count(id) != 0; }
    // 0 without the channel.
    int32_t getPlayState(int32_t id) const;
    uint32_t getStartTime(int32_t id) const;
    // 1000 when unset, -1 without the channel.
    int32_t getGain(int32_t id, int32_t component) const;
    int32_t getPan(int32_t id) const;
    // The volume handed to the player, without the mute.
    int32_t effectiveVolume(int32_t id) const;
    size_t channelCount() const { return m_channels.size(); }
    // Whether any channel is playing (once or looping).
    bool isAnyPlaying() const;

private:
    CSoundObject* find(int32_t id);
    const CSoundObject* find(int32_t id) const;
    void applyVolume(CSoundObject& channel) const;
    int32_t volumeOf(const CSoundObject& channel) const;
    void cancelTween(CSoundObject& channel, int32_t key);
    void remove(int32_t id);

    std::shared_ptr<const CSoundLoaders> m_loaders;
    CSoundPlayerFactory& m_players;
    CTweenTable& m_tweens;
    CSoundManagerList& m_list;
    std::map<int32_t, CSoundObject> m_channels;
    int32_t m_nextId = 1;
    int32_t m_masterVolume = 1000;
    bool m_muted = false;
};

} // namespace velnora
