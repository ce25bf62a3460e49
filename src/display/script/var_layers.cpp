/*
 * Answers the var tag's questions about the layer tree from the stage's root node. Each answer is
 * a snapshot of a node's back display object; allLayers walks the back child maps depth first and
 * names each node by its dotted path.
 */
#include "display/script/var_layers.h"

#include "display/layer_set.h"
#include "display/stage.h"

namespace velnora {

namespace {

// Reads the back display object, which is the one tag scripts write, so values set by a tag show
// up here before the pages flip.
IVarLayers::CLayerInfo describe(const std::string& id, const CLayerSet& node)
{
    IVarLayers::CLayerInfo info;
    info.id = id;
    const std::shared_ptr<IDisplayObject> object = node.getBackDisplayObject();
    info.left = object->getLeft();
    info.top = object->getTop();
    info.width = object->getWidth();
    info.height = object->getHeight();
    info.alpha = object->getAlpha();
    info.xscale = object->getXScale();
    info.yscale = object->getYScale();
    info.rotate = object->getRotate();
    info.layerMode = object->getLayerMode();
    info.negative = object->getNegative();
    info.grayscale = object->getGrayscale();
    info.visible = object->isVisible();
    info.colorMultiply = static_cast<int32_t>(object->getColorMultiply());
    return info;
}

// Parents come before their children, and siblings come in child-map order: a root child "a"
// holding "b" yields "a", then "a.b". Nodes deeper than kMaxDepth are left out of the list.
void list(const std::string& prefix, const CLayerSet& node, std::vector<IVarLayers::CLayerInfo>& out, size_t depth)
{
    if (depth > CLayerSet::kMaxDepth)
        return;
    for (const auto& entry : node.getBackChildMap()) {
        const std::string id = prefix.empty() ? entry.first : prefix + "." + entry.first;
        out.push_back(describe(id, *entry.second));
        list(id, *entry.second, out, depth + 1);
    }
}

} // namespace

std::optional<IVarLayers::CLayerInfo> CStageVarLayers::layer(std::string_view id)
{
    // The returned id is the one asked for, not a normalized form.
    std::shared_ptr<CLayerSet> node = m_stage.getRoot()->findLayer(id);
    if (!node)
        return std::nullopt;
    return describe(std::string(id), *node);
}

std::vector<IVarLayers::CLayerInfo> CStageVarLayers::allLayers()
{
    std::vector<CLayerInfo> out;
    list({}, *m_stage.getRoot(), out, 0);
    return out;
}

} // namespace velnora
