/*
 * Carries out the video tag and the finish-handler tags using the engine, the stage, the file
 * factory and the video service. With an id, layerVideo opens the file, tries the MJA decoder and
 * then Theora on the same surface, wraps the result in CVideoContent on a new stage layer, and
 * records the tag in the layer history. Without an id, fullWindowVideo hands the file to
 * CEngineVideo and puts the engine into video status. finishEvent finds that wrapper again by id
 * to set or clear the video's finish handler.
 */
#include "video/tags/video_tags.h"

#include "base/encoding.h"
#include "display/layer_content.h"
#include "display/script/engine_stage.h"
#include "display/script/layer_history.h"
#include "display/script/layer_tags.h"
#include "display/script/velnora_layer.h"
#include "fs/file.h"
#include "fs/file_factory.h"
#include "tag/tag_context.h"
#include "vars/velnora_variables.h"
#include "video/mja.h"
#include "video/theora.h"

namespace velnora {

namespace {

// A layer's video as the display sees it.
class CVideoContent : public ILayerContent {
public:
    // Forwards the display's update, playing state and pausing to the decoder. video() exposes the
    // decoder so finishEvent can set its handler.
    explicit CVideoContent(std::shared_ptr<IVideoLayer> video) : m_video(std::move(video)) { }

    void update() override { m_video->update(); }
    bool isPlaying() const override { return m_video->isPlaying(); }
    void setPaused(bool paused) override { m_video->setPaused(paused); }
    IVideoLayer& video() { return *m_video; }

private:
    std::shared_ptr<IVideoLayer> m_video;
};

} // namespace

CVideoTags::CVideoTags(ITagContext& engine, CEngineStage& stage, std::shared_ptr<CFileFactory> files,
                       std::shared_ptr<CEngineVideo> video, PAGE_RECORDER pageRecorder)
    : m_engine(engine)
    , m_stage(stage)
    , m_files(std::move(files))
    , m_video(std::move(video))
    , m_pageRecorder(std::move(pageRecorder))
{
}

void CVideoTags::video(const CScriptBlock& block, bool direct)
{
    if (block.has("id"))
        layerVideo(block);
    else
        fullWindowVideo(block);
    // Replayed blocks (direct) are not passed to the page recorder, so replaying a page does not
    // append them again.
    if (!direct && m_pageRecorder)
        m_pageRecorder(block);
}

void CVideoTags::layerVideo(const CScriptBlock& block)
{
    const std::string& id = block.param("id");
    const std::string& name = block.param("file");
    std::shared_ptr<CFile> file = m_files->create();
    // open returns true on failure. The name is tried as given, then with ".mja" appended, then
    // with ".ogv" appended, stopping at the first that opens.
    if (!file || (file->open(name) && file->open(name + ".mja") && file->open(name + ".ogv"))) {
        m_engine.reportAt(ITagContext::LEVEL_ERROR, block, std::string_view(kFileNotFound));
        return;
    }
    SurfacePtr surface = m_stage.renderer()->createSurface();
    if (!surface)
        return;
    // loop is on when the parameter is present with any value other than "0".
    const bool loop = block.has("loop") && block.param("loop") != "0";
    IVideoLayer::CLOCK clock = m_stage.contentClock();
    // The content chooses the decoder, not the name.
    std::shared_ptr<IVideoLayer> video = std::make_shared<CMja>(clock);
    // Both decoders get the same file and surface. CTheora::open seeks the file back to 0 first,
    // so the reads made by the failed MJA attempt do not affect it.
    if (video->open(surface, file, loop)) {
        video = std::make_shared<CTheora>(clock);
        if (video->open(surface, file, loop)) {
            m_engine.reportAt(ITagContext::LEVEL_ERROR, block, std::string_view(kUnsupported));
            return;
        }
    }
    if (block.has("delaymargin"))
        video->setDelayMargin(block.intParam("delaymargin"));
    std::shared_ptr<ILayer> image = m_stage.stage().createLayer();
    if (!image)
        return;
    image->setSurface(surface);
    // The anchor is the picture's centre, taken from the surface size the decoder set in open.
    if (auto* object = dynamic_cast<IDisplayObject*>(image.get())) {
        object->setAnchorX(static_cast<float>(surface->getWidth()) * 0.5f);
        object->setAnchorY(static_cast<float>(surface->getHeight()) * 0.5f);
    }
    // Any layer already at this id is deleted first, and its finish handler goes with it, because
    // the handler is held by that layer's video.
    m_stage.layerTags().deleteLayer(id);
    std::shared_ptr<CVelnoraLayer> layer = m_stage.newLayer(image);
    layer->setVideo(std::make_shared<CVideoContent>(std::move(video)));
    m_stage.stage().getRoot()->setChild(id, layer);
    if (!m_stage.isReplaying())
        m_stage.history().record(id, block);
}

void CVideoTags::finishEvent(const CScriptBlock& block)
{
    const std::string& id = block.param("id");
    auto layer = std::dynamic_pointer_cast<CVelnoraLayer>(m_stage.layerTags().findLayer(id));
    // Only a layer whose video is a CVideoContent is affected; when there is none, the tag does
    // nothing.
    auto content = layer ? std::dynamic_pointer_cast<CVideoContent>(layer->getVideo()) : nullptr;
    if (!content)
        return;
    const bool set = block.name() == "setonvideofinish";
    CScriptBlock handler = block;
    if (set) {
        // The target file is completed now against the script that is running, so the handler
        // still refers to it when it fires later.
        handler.completeTargetFile(m_engine.currentFile());
        // The handler runs after the frame's drawing, through the engine's dispatch.
        ITagContext* engine = &m_engine;
        // The handler holds the engine pointer and its own copy of the block. It only queues a
        // call, so the event block runs outside the video's update.
        content->video().setFinishHandler([engine, handler] {
            engine->addDeferredCall([engine, handler] { engine->runEventBlock(handler); });
        });
    } else {
        content->video().setFinishHandler({});
    }
    // The layer's history keeps the handler in force; a load replays it
    // after the video.
    if (m_stage.isReplaying())
        return;
    // Any earlier setonvideofinish for this id is removed first, so the history holds at most one,
    // and after delonvideofinish none.
    m_stage.history().removeTags(id, "setonvideofinish");
    if (set)
        m_stage.history().record(id, handler);
}

void CVideoTags::fullWindowVideo(const CScriptBlock& block)
{
    // A loaded page's record replays while the engine is locked: the movie
    // was watched when the page was written and is not shown again.
    if (m_engine.isDebugSkipping() || m_engine.status() == STATUS_LOCKED)
        return;
    // The volume comes from the system variable s.videovol, and skip defaults to 1 when the tag
    // has none.
    const int32_t volume = static_cast<int32_t>(m_engine.variables().getInt("s.videovol"));
    const int32_t skip = block.has("skip") ? block.intParam("skip") : 1;
    m_video->play(block.param("file"), volume, skip);
    // The status is entered after play, so the service already holds the skip setting by the time
    // the engine waits.
    m_engine.enterStatusDirectly(STATUS_VIDEO);
}

std::shared_ptr<CVideoTags> registerVideoTags(ITagContext& engine, CEngineStage& stage,
                                              std::shared_ptr<CFileFactory> files,
                                              std::shared_ptr<CEngineVideo> video,
                                              CVideoTags::PAGE_RECORDER pageRecorder)
{
    auto tags = std::make_shared<CVideoTags>(engine, stage, std::move(files), std::move(video), std::move(pageRecorder));
    // The handlers hold a raw pointer to tags, so the returned shared pointer must be kept alive
    // for as long as the registry can call them.
    engine.registry().add("video", [tags = tags.get()](CScriptBlock& block, bool direct) { tags->video(block, direct); });
    engine.registry().add({ "setonvideofinish", "delonvideofinish" },
                          [tags = tags.get()](CScriptBlock& block, bool) { tags->finishEvent(block); });
    return tags;
}

} // namespace velnora
