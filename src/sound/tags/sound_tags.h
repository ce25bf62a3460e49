#pragma once
// The music tags (splay sfadein sfadeout sstop sxfade sfade span), the effect
// tags (seplay sefadein sefadeout sestop sefade sepan), voice and /voice, and
// setonsoundfinish / delonsoundfinish, whose handler belongs to the sound
// playing in the slot when the tag runs.
// During a debug skip they only keep their saved-game records; a tag run as a
// direct call (a record being replayed) keeps none.
#include "script/script_block.h"

#include <functional>
#include <memory>

namespace velnora {

class ITagContext;
class CEngineSound;

class CSoundTags {
public:
    static constexpr const char* kNotLoaded = "指定されたファイルは見つからないか、非対応形式です。";
    // Appends a block to the current message layer's page record.
    using PAGE_RECORDER = std::function<void(const CScriptBlock& block)>;

    CSoundTags(ITagContext& context, CEngineSound& sound, PAGE_RECORDER pageRecorder);

    void musicPlay(const CScriptBlock& block, bool direct);
    void musicStop(const CScriptBlock& block, bool direct);
    void musicFade(const CScriptBlock& block, bool direct);
    void musicPan(const CScriptBlock& block, bool direct);
    void effectPlay(const CScriptBlock& block, bool direct);
    void effectStop(const CScriptBlock& block, bool direct);
    void effectFade(const CScriptBlock& block, bool direct);
    void effectPan(const CScriptBlock& block, bool direct);
    void voice(const CScriptBlock& block, bool direct);
    void voiceEnd(const CScriptBlock& block, bool direct);
    // A voice played again from the backlog: the sound only, no record.
    void replayVoice(const CScriptBlock& block);
    void setFinish(const CScriptBlock& block, bool direct);
    void deleteFinish(const CScriptBlock& block, bool direct);

private:
    bool active() const;
    void effect(const CScriptBlock& block);
    void notLoaded(const CScriptBlock& block);

    ITagContext& m_context;
    CEngineSound& m_sound;
    PAGE_RECORDER m_pageRecorder;
};

// Registers the tags; context and service must outlive the registration.
// The returned object also replays backlog voices.
std::shared_ptr<CSoundTags> registerSoundTags(ITagContext& context, CEngineSound& sound,
                                              CSoundTags::PAGE_RECORDER pageRecorder);

} // namespace velnora
