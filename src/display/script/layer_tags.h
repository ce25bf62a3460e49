#pragma once
// The layer tags (lyc, lydel/animedel, lyrename, lyprop, lyevent, lydrag,
// lyedit, lysave, anime) and the layer event set/del tags, over the stage
// service. Each reports its errors at the tag and records itself in the
// layer history unless the history is being replayed.
#include <memory>
#include <optional>
#include <string>

#include "display/layer.h"
#include "display/script/surface_bindings.h"
#include "script/script_block.h"

namespace velnora {

class ITagContext;
class CEngineStage;
class CLayerSet;
class CVelnoraLayer;
class ISurface;

class CLayerTags {
public:
    CLayerTags(ITagContext& engine, CEngineStage& stage);

    void lyc(const CScriptBlock& block);
    void lydel(const CScriptBlock& block);
    void lyrename(const CScriptBlock& block);
    void lyprop(const CScriptBlock& block);
    void lyevent(const CScriptBlock& block);
    void lydrag(const CScriptBlock& block);
    void lyedit(const CScriptBlock& block);
    void lysave(const CScriptBlock& block);
    void anime(const CScriptBlock& block);
    // setonclick ... setondragout and their delon counterparts.
    void layerEvent(const CScriptBlock& block);

    // Deletes `id` with its descendants (and their history unless replaying).
    void deleteLayer(const std::string& id);
    // The node at `id` ("!" is the root); null when missing.
    std::shared_ptr<CLayerSet> findLayer(const std::string& id) const;

    static constexpr const char* kLayerNotFound = "指定されたレイヤーが見つかりません。";
    static constexpr const char* kFileNotFound = "指定されたファイルは見つからないか、非対応形式です。";
    static constexpr const char* kAnimationNotFound = "指定されたアニメーションが見つかりません。";
    static constexpr const char* kBadMode = "modeパラメータが不正です。";

private:
    void error(const CScriptBlock& block, std::string_view message);
    void record(const std::string& id, const CScriptBlock& block);
    // The picture of `file` (or the colour surface of lyc); null when none.
    std::shared_ptr<ISurface> bindPicture(const CScriptBlock& block, bool allowColor);
    // nullopt: a mask was asked for and is missing or not one-channel.
    std::optional<std::shared_ptr<ISurface>> bindMask(const CScriptBlock& block);
    // An image layer showing `file` (and `mask`), with the cache bindings it
    // holds; null after reporting a picture that cannot be used.
    struct CBoundImage {
        std::shared_ptr<ILayer> image;
        std::shared_ptr<CSurfaceBindings> bindings;
    };
    std::optional<CBoundImage> bindImage(const CScriptBlock& block, bool allowColor);
    std::shared_ptr<CVelnoraLayer> wrap(std::shared_ptr<CLayerSet> node);
    // Registers (mode init), removes or switches an event of a layer.
    void applyEvent(CLayerSet& layer, int32_t kind, const std::string& mode, const CScriptBlock& block);

    ITagContext& m_engine;
    CEngineStage& m_stage;
};

} // namespace velnora
