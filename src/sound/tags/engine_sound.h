#pragma once
// The engine's sound: a music manager and an effect manager, the current
// and the previous (cross-fading) music channel, the effect slots named by
// the tags' `id`, the per-frame volumes, and the saved-game records of the
// sound tags.
#include "script/script_block.h"
#include "sound/sound_manager.h"
#include "sound/tags/sound_records.h"
#include "tag/services.h"
#include "vars/var_sources.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace velnora {

class ITagContext;

class CEngineSound : public IEngineSound, public IVarSounds {
public:
    // Device, clock and tweens must outlive the service.
    CEngineSound(std::shared_ptr<const CFileFactory> files, host::IAudioDevice& device, host::IClock& clock,
                 CTweenTable& tweens);
    ~CEngineSound() override;

    // The context a loaded slot's sounds replay in; it must outlive the service.
    void attach(ITagContext& context) { m_context = &context; }

    // IEngineSound
    void updateChannels() override;
    void applyVolumes(CVelnoraVariables& variables) override;
    void recreate() override;
    void setPaused(bool paused) override;
    std::optional<CSlotState> slot(const std::string& name) override;
    std::unique_ptr<ISlotRecord> captureRecords() override;
    std::unique_ptr<ISlotRecord> blankRecords() override;
    void restoreRecords(const ISlotRecord& records) override;
    void clearRecords() override { m_records = CSoundRecords(); }

    // IVarSounds
    std::optional<CSoundState> sound(std::string_view id) override;
    CSoundState music() override;
    std::vector<CSoundState> namedSounds() override;

    CSoundManager& musicManager() { return *m_music; }
    CSoundManager& effectManager() { return *m_effects; }
    int32_t currentMusic() const { return m_currentMusic; }
    int32_t previousMusic() const { return m_previousMusic; }
    // The channel of an effect slot, 0 when there is none.
    int32_t slotChannel(const std::string& name) const;
    // The saved-game records; the tags keep them.
    CSoundRecords& records() { return m_records; }
    bool movesWithTime() override { return m_music->isAnyPlaying() || m_effects->isAnyPlaying(); }

    // The actions of the tags, without records or checks of skips.
    // False when the file does not load.
    [[nodiscard]] bool playMusic(const CScriptBlock& block, bool crossfade);
    void stopMusic(uint32_t ms);
    void stopEffect(const std::string& slot, uint32_t ms);
    // False when the file does not load.
    [[nodiscard]] bool playEffect(const CScriptBlock& block, CVelnoraVariables& variables);

private:
    void createManagers();
    void applyGainAndPan(CSoundManager& manager, int32_t channel, const CScriptBlock& block);

    std::shared_ptr<const CSoundLoaders> m_loaders;
    CSoundPlayerFactory m_players;
    CTweenTable& m_tweens;
    CSoundManagerList m_managerList;
    std::unique_ptr<CSoundManager> m_music;
    std::unique_ptr<CSoundManager> m_effects;
    int32_t m_currentMusic = 0;
    int32_t m_previousMusic = 0;
    std::map<std::string, int32_t> m_slots;
    CSoundRecords m_records;
    ITagContext* m_context = nullptr;
};

} // namespace velnora
