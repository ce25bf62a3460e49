#pragma once
// The display tree as the engine's stage service: it owns the stage with its
// renderer, the surface cache and picture decoders, the script layers'
// history, and reads the mouse from the engine's input. The tween table is
// the game's one table (sound fades and text tweens share it).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/stage.h"
#include "gfx/graphics_renderer.h"
#include "gfx/image/image_loaders.h"
#include "gfx/manager/surface_manager.h"
#include "tag/services.h"
#include "tween/tween_table.h"

namespace velnora {

class ITagContext;
class CLayerHistory;
class CLayerTags;
class CVelnoraLayer;
class CStageVarLayers;

class CEngineStage : public IEngineStage {
public:
    // Where cancelTransition and finishTransition go; the transition tags
    // install one. Without it both do nothing (no transition can run).
    class ITransitionController {
    public:
        virtual ~ITransitionController() = default;
        virtual void cancel() = 0;
        virtual void finish() = 0;
    };

    // `renderer` must be initialised; the game picture is width x height.
    // `tweens` is the game's tween table; it must outlive the stage, which
    // clears it when it goes (the tweens hold setters into its layers).
    // `cacheLimit` is the surface cache's byte limit (ini.SurfaceCacheSize).
    CEngineStage(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CFileFactory> files,
                 CTweenTable& tweens, int32_t width, int32_t height, uint64_t cacheLimit = 0);
    ~CEngineStage() override;
    CEngineStage(const CEngineStage&) = delete;
    CEngineStage& operator=(const CEngineStage&) = delete;

    // Connects the engine (constructed after this service): mouse events
    // read its input and fire into its dispatch. Call once, before boot.
    void attach(ITagContext& engine);
    // Fits the picture into the output again and tells the input how output
    // positions map back to the picture.
    void updateDisplayFit(bool sideCut);
    // The picture tiled into the side areas (ini.SidePicture), decoded once
    // here; an empty name or a picture that does not decode means none.
    void setSidePicture(const std::string& name);
    const SurfacePtr& sidePicture() const { return m_sidePicture; }

    // IEngineStage
    void stepTweens(uint32_t now) override;
    void update() override;
    void rebuildLayerTree() override;
    void cancelTransition() override;
    void finishTransition() override;
    bool setLayerVisible(const std::string& name, bool visible) override;
    void fadeLayer(const std::string& name, bool in) override;
    void pauseVideos(bool paused) override;
    bool isVideoPlaying(const std::string& layer) override;
    void setAvoidOverlay(const std::string& image) override;
    bool movesWithTime() override;
    bool drawsInSoftware() override { return m_stage->getRenderer()->isSoftware(); }

    // The frame clock of the stage's time-driven content (animations and
    // video layers): reading it keeps the frames coming.
    std::function<uint32_t()> contentClock();

    // The frame's picture into the renderer's output; false when skipped.
    bool render();

    // New script layers of this stage.
    std::shared_ptr<CVelnoraLayer> newLayer(std::shared_ptr<ILayer> image);
    std::shared_ptr<CVelnoraLayer> newLayer(std::shared_ptr<IDisplayObject> object);
    // Runs the recorded layer tags again (a loaded save); nothing is recorded
    // meanwhile and the history keeps the entries it had.
    void replayHistory();
    // A node taken out of the tree whose tweens still run; a rebuild of the
    // tree cancels them with the tree's own.
    void keepDetached(const std::shared_ptr<CLayerSet>& node);
    bool isReplaying() const { return m_replaying; }
    // The layer tags; valid after attach.
    CLayerTags& layerTags() { return *m_layerTags; }

    void setTransitionController(std::shared_ptr<ITransitionController> controller)
    {
        m_transitions = std::move(controller);
    }
    const std::shared_ptr<ITransitionController>& transitionController() const { return m_transitions; }

    CStage& stage() { return *m_stage; }
    CTweenTable& tweens() { return m_tweens; }
    CSurfaceManager& surfaces() { return *m_surfaces; }
    const std::shared_ptr<CSurfaceManager>& sharedSurfaces() const { return m_surfaces; }
    CImageLoaders& loaders() { return *m_loaders; }
    const std::shared_ptr<CImageLoaders>& sharedLoaders() const { return m_loaders; }
    const std::shared_ptr<IGraphicsRenderer>& renderer() const { return m_renderer; }
    CLayerHistory& history() { return *m_history; }
    // Valid after attach.
    ITagContext& engine() { return *m_engine; }
    bool isAttached() const { return m_engine != nullptr; }

private:
    class CMouse;

    void cancelLayerTweens(const std::shared_ptr<CLayerSet>& node);

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CImageLoaders> m_loaders;
    std::shared_ptr<CSurfaceManager> m_surfaces;
    std::shared_ptr<CMouse> m_mouse;
    std::unique_ptr<CStage> m_stage;
    std::unique_ptr<CLayerHistory> m_history;
    CTweenTable& m_tweens;
    std::shared_ptr<ITransitionController> m_transitions;
    SurfacePtr m_avoidSurface;
    SurfacePtr m_sidePicture;
    ITagContext* m_engine = nullptr;
    std::unique_ptr<CLayerTags> m_layerTags;
    std::unique_ptr<CStageVarLayers> m_varLayers;
    std::vector<std::weak_ptr<CLayerSet>> m_detached;
    bool m_replaying = false;
};

} // namespace velnora
