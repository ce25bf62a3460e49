#pragma once
// The layer scripts create: a tree node (container, image layer, or an
// animation as a wrapped display object) with the group alpha, the tweens
// acting on it, and the pixel edits of lyedit.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "display/layer_content.h"
#include "display/layer_set.h"
#include "display/script/surface_bindings.h"
#include "tween/tween_table.h"

namespace velnora {

class CSurfaceManager;

class CVelnoraLayer : public CLayerSet {
public:
    using PARAMS = std::map<std::string, std::string>;

    // A container.
    CVelnoraLayer(CStage* owner, std::shared_ptr<IGraphicsRenderer> renderer, CTweenTable* tweens);
    // An animation (or another display object).
    CVelnoraLayer(CStage* owner, std::shared_ptr<IGraphicsRenderer> renderer, CTweenTable* tweens,
                  std::shared_ptr<IDisplayObject> object);
    // An image layer.
    CVelnoraLayer(CStage* owner, std::shared_ptr<IGraphicsRenderer> renderer, CTweenTable* tweens,
                  std::shared_ptr<ILayer> layer);
    ~CVelnoraLayer() override = default;

    std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
    std::shared_ptr<CLayerSet> newContainer() override;
    // On a container: every child of both pages, recursively.
    void setEventEnabled(int32_t kind, bool enabled) override;

    // Adds `path` and the paths of every descendant ("path.child"...).
    virtual void collectPaths(const std::string& path, std::set<std::string>& paths) const;
    // The same with this node as the root (children's names at the top).
    virtual void collectPathsFromRoot(std::set<std::string>& paths) const;
    virtual std::shared_ptr<ILayerContent> getVideo() const { return m_video; }
    // A video layer: each draw of either page brings the video up to date first.
    void setVideo(std::shared_ptr<ILayerContent> video) { m_video = std::move(video); }
    void draw(const CMatrix2D& parentMatrix, float parentAlpha) override;
    void drawBack(const CMatrix2D& parentMatrix, float parentAlpha) override;
    // On the back page a video that has started and still plays counts as a
    // change: a transition captures that page again for its next frame.
    bool isChildChanged(bool backPage) const override;
    // The common property setter on the page scripts write.
    virtual void applyProperties(const PARAMS& params);
    virtual void addTweenId(CTweenTable::ID id) { m_tweenIds.insert(id); }
    virtual void cancelTweens();
    virtual void finishTweens();
    virtual bool isVideoPlaying() const;
    // Locks (or unlocks) the page of this node and every node below.
    virtual void propagatePageLock(bool locked);
    // Holds (or resumes) the clocks of the videos of this node and below.
    virtual void pauseVideos(bool paused);
    // One edit over every pixel of `surface`; "" or the error text.
    virtual std::string applyPixelOperation(ISurface& surface, const PARAMS& params, CSurfaceManager& surfaces);
    // lyedit: copy on write of the picture, then the edit. "" or the error text.
    virtual std::string editPixels(const PARAMS& params, CSurfaceManager& surfaces);

    float getGroupAlpha() const { return m_groupAlpha; }
    void setGroupAlpha(float alpha) { m_groupAlpha = alpha; }
    bool isPageLocked() const { return m_lockedPage; }
    const std::set<CTweenTable::ID>& getTweenIds() const { return m_tweenIds; }

    static constexpr const char* kNoSurface = "このレイヤーにはサーフェイスがありません。";
    static constexpr const char* kNotEditable = "このレイヤーはピクセル操作できません。";
    static constexpr const char* kFrameNoSurface
        = "このアニメーションレイヤーにはサーフェイスが含まれていないフレームがあります。";
    static constexpr const char* kFrameNotEditable = "このアニメーションレイヤーにはピクセル操作できないフレームがあります。";
    static constexpr const char* kFileNotFound = "指定されたファイルは見つからないか、非対応形式です。";
    static constexpr const char* kEconomized
        = "この画像は別のレイヤーに economize=\"1\" で読み込まれているため、使用できません。";

    // The cache bindings of this layer's pictures, shared with its clones.
    void setBindings(std::shared_ptr<CSurfaceBindings> bindings) { m_bindings = std::move(bindings); }
    const std::shared_ptr<CSurfaceBindings>& getBindings() const { return m_bindings; }

private:
    // Gives `layer` a private copy of its surface when others share it.
    std::string ownSurface(ILayer& layer, CSurfaceManager& surfaces, bool frame);
    void updateVideo();

    CTweenTable* m_tweens;
    float m_groupAlpha = 1.0f;
    std::shared_ptr<ILayerContent> m_video;
    bool m_videoStarted = false;
    bool m_lockedPage = false;
    std::set<CTweenTable::ID> m_tweenIds;
    std::shared_ptr<CSurfaceBindings> m_bindings;
};

} // namespace velnora
