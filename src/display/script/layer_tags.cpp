/*
 * Handles the layer script tags against the stage's root layer set. Each tag finds its layer by id
 * path, where "!" is the root, and then builds, replaces, moves, edits or saves layers in the
 * tree. Pictures and masks come from the stage's surface cache and go into a CSurfaceBindings
 * object that the new layer keeps. Whenever a tag changes the tree, its block is written to the
 * stage's layer history, except while the history is being replayed, so that a loaded save can
 * rebuild the same tree.
 */
#include "display/script/layer_tags.h"

#include <cstdio>
#include <set>

#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "display/script/animation_layer.h"
#include "display/script/engine_stage.h"
#include "display/script/layer_history.h"
#include "display/script/layer_properties.h"
#include "display/script/save_file.h"
#include "display/script/velnora_layer.h"
#include "fs/file_context.h"
#include "fs/file_system.h"
#include "gfx/image/png.h"
#include "tag/tag_context.h"

namespace velnora {

namespace {

using namespace layer_params;

// The index 0 to 5 is the kind passed to setEventHandler and setEventEnabled; for example,
// "rollout" gives 2. Any other name gives nullopt.
std::optional<int32_t> eventKind(const std::string& type)
{
    static const char* const names[] = { "click", "rollover", "rollout", "dragin", "drag", "dragout" };
    for (int32_t i = 0; i < 6; ++i)
        if (type == names[i])
            return i;
    return std::nullopt;
}

// A save-folder file name that stays inside the folder.
bool isSafeSaveName(const std::string& name)
{
    // Rejects an empty name and any name that starts with a separator. It also rejects any part
    // that is "..", and any part whose second character is ':', such as "C:". So "a/../b" is
    // refused and "shots/x.png" is accepted. The loop condition `<=` also checks the empty part
    // after a trailing separator.
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == ".." || (part.size() >= 2 && part[1] == ':'))
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

} // namespace

// Holds both as references, so the engine and the stage must outlive this object.
CLayerTags::CLayerTags(ITagContext& engine, CEngineStage& stage)
    : m_engine(engine)
    , m_stage(stage)
{
}

void CLayerTags::error(const CScriptBlock& block, std::string_view message)
{
    m_engine.reportAt(ITagContext::LEVEL_ERROR, block, message);
}

void CLayerTags::record(const std::string& id, const CScriptBlock& block)
{
    // Replayed blocks are not recorded again, so a replay does not duplicate the entries it runs.
    if (m_stage.isReplaying())
        return;
    // Property and event changes fold into the entry they change, so a save
    // holds one of each however often a script repeated them.
    if (block.name() == "lyprop")
        m_stage.history().merge(id, block, {});
    else if (block.name() == "lyevent")
        m_stage.history().merge(id, block, { "mode", "type" });
    else
        m_stage.history().record(id, block);
}

// "!" is the root and an empty id finds nothing. Any other id is looked up below the root.
std::shared_ptr<CLayerSet> CLayerTags::findLayer(const std::string& id) const
{
    const std::shared_ptr<CLayerSet>& root = m_stage.stage().getRoot();
    if (id == "!")
        return root;
    if (id.empty())
        return nullptr;
    return root->findLayer(id);
}

std::shared_ptr<CVelnoraLayer> CLayerTags::wrap(std::shared_ptr<CLayerSet> node)
{
    return std::dynamic_pointer_cast<CVelnoraLayer>(std::move(node));
}

void CLayerTags::deleteLayer(const std::string& id)
{
    std::shared_ptr<CLayerSet> node = findLayer(id);
    // The root is never deleted.
    if (!node || id == "!")
        return;
    // Its tweens go on: the front page may still show it until the next
    // flip, and their completions must still run.
    m_stage.keepDetached(node);
    m_stage.stage().getRoot()->setChild(id, nullptr);
    // Removes the history entries of the id and of every path below it, such as "a.b" under "a"
    // but not "ab".
    if (!m_stage.isReplaying())
        m_stage.history().remove(id);
}

std::shared_ptr<ISurface> CLayerTags::bindPicture(const CScriptBlock& block, bool allowColor)
{
    SurfacePtr surface;
    if (block.has("file"))
        surface = m_stage.surfaces().bindSurface(block.param("file"));
    // The colour fill is used only when allowColor is set, width, height and color are all
    // present, and the file is absent or did not bind.
    if (surface || !allowColor || !block.has("width") || !block.has("height") || !block.has("color"))
        return surface;
    const uint32_t color = block.colorParam("color", CScriptBlock::COLOR_ARGB);
    // Alpha 0xFF picks the opaque format. For example, 0x80FF0000 has alpha 0x80 and so gets
    // A8R8G8B8.
    const bool opaque = (color >> 24) == 0xFF;
    surface = m_stage.renderer()->createSurface();
    if (!surface
        || surface->create(block.intParam("width"), block.intParam("height"),
                           opaque ? ISurface::FORMAT_X8R8G8B8 : ISurface::FORMAT_A8R8G8B8))
        return nullptr;
    surface->fill(color);
    return surface;
}

std::optional<std::shared_ptr<ISurface>> CLayerTags::bindMask(const CScriptBlock& block)
{
    // There are three outcomes. No mask parameter gives an empty pointer, meaning success with no
    // mask. A mask that does not bind gives nullopt. A mask that is not FORMAT_A8 is released back
    // to the cache and also gives nullopt.
    if (!block.has("mask"))
        return std::shared_ptr<ISurface>();
    SurfacePtr mask = m_stage.surfaces().bindSurface(block.param("mask"));
    if (!mask)
        return std::nullopt;
    if (mask->getFormat() != ISurface::FORMAT_A8) {
        m_stage.surfaces().release(mask);
        return std::nullopt;
    }
    return mask;
}

// Fails with kFileNotFound when the picture or the mask cannot be bound. A colour-filled picture
// from bindPicture is adopted into the bindings in the same way as a cached one.
std::optional<CLayerTags::CBoundImage> CLayerTags::bindImage(const CScriptBlock& block, bool allowColor)
{
    SurfacePtr surface = bindPicture(block, allowColor);
    if (!surface) {
        error(block, kFileNotFound);
        return std::nullopt;
    }
    // From here the bindings go back to the cache with the last layer that shows them.
    CBoundImage bound { nullptr, std::make_shared<CSurfaceBindings>(m_stage.sharedSurfaces()) };
    bound.bindings->adopt(surface);
    std::optional<SurfacePtr> mask = bindMask(block);
    if (!mask) {
        error(block, kFileNotFound);
        return std::nullopt;
    }
    bound.bindings->adopt(*mask);
    bound.image = m_stage.stage().createLayer();
    if (!bound.image)
        return std::nullopt;
    bound.image->setSurface(surface);
    bound.image->setMask(*mask);
    return bound;
}

void CLayerTags::lyc(const CScriptBlock& block)
{
    const std::string& id = block.param("id");
    CStage& stage = m_stage.stage();
    // While debug skipping, no picture is loaded and the id is given an empty image layer instead.
    if (m_engine.isDebugSkipping()) {
        deleteLayer(id);
        if (std::shared_ptr<ILayer> image = stage.createLayer())
            stage.getRoot()->setChild(id, m_stage.newLayer(image));
        // Recorded all the same: the end of the skip rebuilds the display
        // from the history, pictures and all.
        record(id, block);
        return;
    }
    std::optional<CBoundImage> bound = bindImage(block, true);
    if (!bound)
        return;
    const std::shared_ptr<ILayer>& image = bound->image;
    const SurfacePtr& surface = image->getSurface();
    if (auto* object = dynamic_cast<IDisplayObject*>(image.get())) {
        // A new layer rotates and scales about its centre.
        object->setAnchorX(static_cast<float>(surface->getWidth()) * 0.5f);
        object->setAnchorY(static_cast<float>(surface->getHeight()) * 0.5f);
    }
    // deleteLayer clears the id's history, and record then adds this lyc. This makes lyc the first
    // entry of the new layer. Recording before the delete would let the delete erase it.
    deleteLayer(id);
    std::shared_ptr<CVelnoraLayer> layer = m_stage.newLayer(image);
    layer->setBindings(std::move(bound->bindings));
    stage.getRoot()->setChild(id, layer);
    record(id, block);
}

void CLayerTags::lydel(const CScriptBlock& block)
{
    deleteLayer(block.param("id"));
}

void CLayerTags::lyrename(const CScriptBlock& block)
{
    const std::string& id = block.param("id");
    const std::string& to = block.param("to");
    // The root cannot be renamed, so "!" is treated as not found.
    std::shared_ptr<CLayerSet> node = id == "!" ? nullptr : findLayer(id);
    if (!node) {
        error(block, kLayerNotFound);
        return;
    }
    // isWithin needs a '.' after the id, so for id "a" the target "a.b" is refused but "ab" is
    // allowed.
    if (to.empty() || to == id || CLayerHistory::isWithin(to, id))
        return; // a layer cannot move below itself
    m_stage.stage().getRoot()->setChild(id, nullptr);
    m_stage.stage().getRoot()->setChild(to, node);
    if (!m_stage.isReplaying()) {
        // First drops the entries recorded for `to` and below it, then moves the entries of id and
        // below it under `to`, rewriting each entry's id parameter.
        m_stage.history().remove(to);
        m_stage.history().rename(id, to);
    }
}

void CLayerTags::lyprop(const CScriptBlock& block)
{
    const std::string& id = block.param("id");
    std::shared_ptr<CLayerSet> node = findLayer(id);
    if (!node) {
        // An id of the form "~name" addresses a named object of the stage. Its properties are
        // applied directly, and the tag is not recorded.
        if (id.size() > 1 && id[0] == '~') {
            if (std::shared_ptr<IDisplayObject> object = m_stage.stage().findNamedObject(id.substr(1))) {
                applyProperties(*object, block.params());
                return;
            }
        }
        error(block, kLayerNotFound);
        return;
    }
    // A CVelnoraLayer applies the properties through its own applyProperties. Any other node has
    // them applied to its writable object.
    std::shared_ptr<CVelnoraLayer> layer = wrap(node);
    if (layer)
        layer->applyProperties(block.params());
    else
        applyProperties(*node->getWritable(), block.params());

    if (block.has("clickablethreshold"))
        node->setClickableThreshold(block.intParam("clickablethreshold"));
    if (block.has("draggable"))
        node->setDraggable(block.flag("draggable", true));
    if (block.has("dragarea")) {
        const std::vector<double> area = toNumbers(block.param("dragarea"));
        // dragarea is given as inclusive corners x1,y1,x2,y2, so "10,20,109,219" becomes the
        // rectangle (10, 20, 100, 200).
        if (area.size() == 4)
            node->setDragArea(TRectF(static_cast<float>(area[0]), static_cast<float>(area[1]),
                                     static_cast<float>(area[2] - area[0] + 1), static_cast<float>(area[3] - area[1] + 1)));
    }
    if (block.has("intermediate_render")) {
        const std::string& value = block.param("intermediate_render");
        node->setIntermediateRender(block.flag("intermediate_render"));
        // block.flag decides whether intermediate rendering is on. The value "1" or "2" also
        // selects the intermediate format, and any other value leaves the format as it was.
        if (value == "1")
            node->setIntermediateFormat(ISurface::FORMAT_A8R8G8B8);
        else if (value == "2")
            node->setIntermediateFormat(ISurface::FORMAT_X8R8G8B8);
    }
    if (block.has("intermediate_render_mask")) {
        SurfacePtr mask = m_stage.surfaces().bindSurface(block.param("intermediate_render_mask"));
        // A mask that does not bind is ignored without an error.
        if (mask)
            node->setIntermediateMask(mask);
    }
    if (layer && block.has("alpha"))
        layer->setGroupAlpha(static_cast<float>(block.numberParam("alpha") / 255.0));
    record(id, block);
}

void CLayerTags::applyEvent(CLayerSet& layer, int32_t kind, const std::string& mode, const CScriptBlock& block)
{
    if (mode == "init") {
        // Only click and rollover may stop at the first handler.
        const bool penetrating = (kind == 0 || kind == 1) ? block.flag("penetration") : true;
        ITagContext* engine = &m_engine;
        // The handler captures a copy of the block with its target file completed from the current
        // file, together with the engine pointer, so the engine must outlive the layer.
        CScriptBlock copy = block;
        copy.completeTargetFile(m_engine.currentFile());
        layer.setEventHandler(kind, [engine, copy, kind, penetrating] {
            engine->raiseLayerEvent(kind, penetrating, copy);
        });
    } else if (mode == "reset") {
        layer.setEventHandler(kind, nullptr);
    } else if (mode == "enable" || mode == "disable") {
        layer.setEventEnabled(kind, mode == "enable");
    } else {
        // An unknown mode changes nothing and is not recorded.
        return;
    }
    record(block.param("id"), block);
}

void CLayerTags::lyevent(const CScriptBlock& block)
{
    std::shared_ptr<CLayerSet> node = findLayer(block.param("id"));
    if (!node) {
        error(block, kLayerNotFound);
        return;
    }
    // An unknown type is ignored without an error and is not recorded.
    if (std::optional<int32_t> kind = eventKind(block.param("type")))
        applyEvent(*node, *kind, block.param("mode"), block);
}

void CLayerTags::layerEvent(const CScriptBlock& block)
{
    const bool set = block.name().starts_with("seton");
    // The tag name after its five-letter prefix names the event kind: "setonclick" gives "click"
    // and "delonrollout" gives "rollout". A seton tag runs as init and a delon tag as reset.
    const std::optional<int32_t> kind = eventKind(block.name().substr(5));
    std::shared_ptr<CLayerSet> node = findLayer(block.param("id"));
    // A missing layer or an unknown kind is ignored without an error.
    if (!node || !kind)
        return;
    CScriptBlock copy = block;
    if (set)
        copy.completeTargetFile(m_engine.currentFile());
    applyEvent(*node, *kind, set ? "init" : "reset", copy);
}

void CLayerTags::lydrag(const CScriptBlock& block)
{
    std::shared_ptr<CLayerSet> node = findLayer(block.param("id"));
    if (!node) {
        error(block, kLayerNotFound);
        return;
    }
    // Starting a drag is not recorded.
    node->beginDrag();
}

void CLayerTags::lyedit(const CScriptBlock& block)
{
    const std::string& id = block.param("id");
    std::shared_ptr<CVelnoraLayer> layer = wrap(findLayer(id));
    // The root cannot be edited.
    if (!layer || id == "!") {
        error(block, kLayerNotFound);
        return;
    }
    const std::string message = layer->editPixels(block.params(), m_stage.surfaces());
    if (!message.empty())
        error(block, message.c_str());
    // While debug skipping, a failed edit is still recorded. lyc then leaves the layer without a
    // picture, and the history that rebuilds the display has to keep the edit.
    if (message.empty() || m_engine.isDebugSkipping())
        record(id, block);
}

void CLayerTags::lysave(const CScriptBlock& block)
{
    std::shared_ptr<CLayerSet> node = findLayer(block.param("id"));
    if (!node) {
        error(block, kLayerNotFound);
        return;
    }
    const SurfacePtr surface = node->getSurface();
    if (!surface) {
        error(block, CVelnoraLayer::kNoSurface);
        return;
    }
    std::string name = block.param("file");
    const size_t slash = name.find_last_of("/\\");
    // ".png" is appended only when the last path part has no '.'. So "shot" becomes "shot.png",
    // and "dir.v/shot" becomes "dir.v/shot.png".
    if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
        name += ".png";
    // The name is checked after the extension has been added. Saving is never recorded in the
    // history.
    if (!isSafeSaveName(name)) {
        error(block, kFileNotFound);
        return;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(102400);
    // encode reports failure with a non-zero result. The byte buffer is reserved at 100 KiB up
    // front.
    if (CPng().encode(*surface, bytes, -1, {})) {
        error(block, CVelnoraLayer::kNoSurface);
        return;
    }
    // A finished file or none: written beside it, then put in its place.
    const std::string path = m_engine.settings().getString("SaveDataPath") + "/" + name;
    if (writeWholeFile(m_engine.files(), path, bytes))
        m_engine.reportAt(ITagContext::LEVEL_ERROR, block, "lysave: %s", path.c_str());
}

void CLayerTags::anime(const CScriptBlock& block)
{
    const std::string& id = block.param("id");
    const std::string& mode = block.param("mode");
    if (mode != "init" && mode != "add" && mode != "end") {
        error(block, kBadMode);
        return;
    }
    std::shared_ptr<CVelnoraLayer> existing = wrap(findLayer(id));
    CAnimationLayer* animation
        = existing ? dynamic_cast<CAnimationLayer*>(existing->getFrontDisplayObject().get()) : nullptr;
    // add and end need an existing animation at the id. Only init creates one.
    if (mode != "init" && !animation) {
        error(block, kAnimationNotFound);
        return;
    }
    // time is used only by end, which ends the animation at that time, and by add, which places
    // the frame there.
    const int32_t time = block.intParam("time");
    if (mode == "end") {
        animation->setFrame(time, nullptr);
        record(id, block);
        return;
    }
    // Frames are bound without the colour fallback.
    std::optional<CBoundImage> bound = bindImage(block, false);
    if (!bound)
        return;
    // The frame's pictures go back to the cache with the animation.
    std::shared_ptr<CSurfaceBindings> bindings = std::move(bound->bindings);
    if (mode == "add") {
        // In add mode, the frame's bindings move into the existing layer's bindings, and a
        // bindings object is created for that layer first if it has none.
        if (!existing->getBindings())
            existing->setBindings(std::make_shared<CSurfaceBindings>(m_stage.sharedSurfaces()));
        existing->getBindings()->takeAll(*bindings);
    }
    auto frame = std::dynamic_pointer_cast<IDisplayObject>(bound->image);
    // If the image is not a display object, nothing is recorded. In add mode its bindings have
    // already moved to the existing layer by this point.
    if (!frame)
        return;
    applyProperties(*frame, block.params());
    if (mode == "add") {
        animation->setFrame(time, frame);
        record(id, block);
        return;
    }
    auto created = std::make_shared<CAnimationLayer>(m_stage.contentClock());
    created->setFrames(frame);
    // A missing loop parameter means the animation loops forever.
    created->setLoop(block.has("loop") ? block.intParam("loop") : CAnimationLayer::FOREVER);
    // Same order as lyc: the old layer at the id, and its history, are removed before the new
    // animation is placed there and recorded.
    deleteLayer(id);
    std::shared_ptr<CVelnoraLayer> layer = m_stage.newLayer(created);
    layer->setBindings(std::move(bindings));
    m_stage.stage().getRoot()->setChild(id, layer);
    record(id, block);
}

} // namespace velnora
