#pragma once
// The video tag and the engine's video service. With id the video becomes
// a script layer (MJA or Ogg Theora, chosen by the content); without id the
// platform's full-window player plays it while the engine waits in status 7.
// setonvideofinish and delonvideofinish give a layer's video its finish
// handler, which belongs to that video: a new video at the id has none.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "script/script_block.h"
#include "tag/services.h"
#include "video/full_window_player.h"

namespace velnora {

class ITagContext;
class CEngineStage;
class CFileFactory;

class CEngineVideo : public IEngineVideo {
public:
    // `player` may be null: full-window videos then end at once.
    explicit CEngineVideo(std::shared_ptr<IFullWindowPlayer> player) : m_player(std::move(player)) { }

    bool hasVideo() override { return m_player && m_player->isPlaying(); }
    int32_t skipSetting() override { return m_skip; }
    void stop() override
    {
        if (m_player)
            m_player->stop();
    }

    void play(const std::string& file, int32_t volume, int32_t skip)
    {
        m_skip = skip;
        if (m_player)
            m_player->play(file, volume);
    }

private:
    std::shared_ptr<IFullWindowPlayer> m_player;
    int32_t m_skip = 1;
};

class CVideoTags {
public:
    // Appends a block to the current message layer's page record.
    using PAGE_RECORDER = std::function<void(const CScriptBlock& block)>;

    CVideoTags(ITagContext& engine, CEngineStage& stage, std::shared_ptr<CFileFactory> files,
               std::shared_ptr<CEngineVideo> video, PAGE_RECORDER pageRecorder);

    // `direct`: a record being replayed, which is not recorded again.
    void video(const CScriptBlock& block, bool direct);
    // setonvideofinish and delonvideofinish.
    void finishEvent(const CScriptBlock& block);

    static constexpr const char* kFileNotFound = "指定されたファイルは見つかりません。";
    static constexpr const char* kUnsupported = "指定されたファイルは非対応形式です。";

private:
    void layerVideo(const CScriptBlock& block);
    void fullWindowVideo(const CScriptBlock& block);

    ITagContext& m_engine;
    CEngineStage& m_stage;
    std::shared_ptr<CFileFactory> m_files;
    std::shared_ptr<CEngineVideo> m_video;
    PAGE_RECORDER m_pageRecorder;
};

// Registers the video tags; the engine, the stage and the service must
// outlive the registration.
std::shared_ptr<CVideoTags> registerVideoTags(ITagContext& engine, CEngineStage& stage,
                                              std::shared_ptr<CFileFactory> files,
                                              std::shared_ptr<CEngineVideo> video,
                                              CVideoTags::PAGE_RECORDER pageRecorder = {});

} // namespace velnora
