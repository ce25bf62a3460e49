// lyedit: the copy on write of a layer's picture and the per-pixel edits.
#include <algorithm>
#include <cstring>

#include "display/script/animation_layer.h"
#include "display/script/layer_properties.h"
#include "display/script/velnora_layer.h"
#include "gfx/manager/surface_manager.h"
#include "gfx/soft/pixel_formulas.h"
#include "script/script_block.h"

namespace velnora {

namespace {

using soft::CPixel;

// These three weights multiply red, green and blue and sum to about 1.000001. A white pixel
// therefore reads 255.0003, which truncates back to 255 in gray mode.
constexpr double kRed = 0.298912;
constexpr double kGreen = 0.586611;
constexpr double kBlue = 0.114478;

// Visits every pixel row by row through getRow and treats each row as CPixel entries. Callers
// check beforehand that the surface has 4 bytes per pixel.
template <class OP>
void forEachPixel(ISurface& surface, OP op)
{
    for (int32_t y = 0; y < surface.getHeight(); ++y) {
        auto* row = reinterpret_cast<CPixel*>(surface.getRow(y));
        for (int32_t x = 0; x < surface.getWidth(); ++x)
            op(row[x]);
    }
}

// Adds b to a and clamps the result at 255, so 200 + 100 gives 255 instead of the wrapped value
// 44.
uint8_t addSaturated(uint8_t a, uint32_t b)
{
    return static_cast<uint8_t>(std::min<uint32_t>(255, a + b));
}

// The software renderer's "normal" blend of `source` at (left, top), clipped.
void blendOnto(ISurface& target, const ISurface& source, int32_t left, int32_t top)
{
    const bool sourceOpaque = source.getFormat() == ISurface::FORMAT_X8R8G8B8;
    const bool targetOpaque = target.getFormat() == ISurface::FORMAT_X8R8G8B8;
    // The drawn area is the source rectangle placed at (left, top) and clipped to the target. The
    // right and bottom edges are summed in 64 bits, so a large left plus width cannot overflow.
    // For example, left -10, source width 50 and target width 640 draw x from 0 to 40.
    const int32_t x0 = std::max(0, left);
    const int32_t y0 = std::max(0, top);
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(target.getWidth(), int64_t(left) + source.getWidth()));
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(target.getHeight(), int64_t(top) + source.getHeight()));
    for (int32_t y = y0; y < y1; ++y) {
        auto* out = reinterpret_cast<CPixel*>(target.getRow(y));
        const auto* in = reinterpret_cast<const CPixel*>(source.getRow(y - top));
        // A row for which getRow returns null is skipped entirely.
        if (!out || !in)
            continue;
        for (int32_t x = x0; x < x1; ++x) {
            CPixel& d = out[x];
            CPixel s = in[x - left];
            // An opaque source replaces the target pixel and forces its alpha to 255. An opaque
            // target keeps its own alpha and blends only its colour channels by the source alpha.
            // In every other case both pixels are blended, alpha included.
            if (sourceOpaque) {
                s.a = 255;
                d = s;
            } else if (targetOpaque) {
                d.b = static_cast<uint8_t>(soft::blendOpaqueAlpha(0, d.b, s.b, s.a));
                d.g = static_cast<uint8_t>(soft::blendOpaqueAlpha(0, d.g, s.g, s.a));
                d.r = static_cast<uint8_t>(soft::blendOpaqueAlpha(0, d.r, s.r, s.a));
            } else {
                d = soft::blendOntoAlpha(0, d, s, s.a);
            }
        }
    }
}

std::shared_ptr<ILayer> asLayer(const std::shared_ptr<IDisplayObject>& object)
{
    return std::dynamic_pointer_cast<ILayer>(object);
}

} // namespace

// Returns an empty string on success or an error message on failure. A missing or unknown mode
// leaves the pixels unchanged and still counts as success. Only surfaces with 4 bytes per pixel
// are edited.
std::string CVelnoraLayer::applyPixelOperation(ISurface& surface, const PARAMS& params, CSurfaceManager& surfaces)
{
    const std::string* found = layer_params::find(params, "mode");
    const std::string mode = found ? *found : std::string();
    if (surface.getBytesPerPixel() != 4)
        return kNotEditable;
    const std::string* colorText = layer_params::find(params, "color");
    const uint32_t color = colorText ? CScriptBlock::toColor(*colorText, CScriptBlock::COLOR_ARGB) : 0;
    // color is read as ARGB, so 0x80FF4020 gives a 0x80, r 0xFF, g 0x40 and b 0x20. Without a
    // color parameter all four channels are 0, so add changes nothing and multiply turns the
    // colours black.
    const uint32_t cb = color & 0xFF, cg = (color >> 8) & 0xFF, cr = (color >> 16) & 0xFF, ca = color >> 24;
    if (mode == "negative") {
        // Alpha is left unchanged here and in gray, sepia and multiply. Only add changes it.
        forEachPixel(surface, [](CPixel& p) {
            p.b = static_cast<uint8_t>(255 - p.b);
            p.g = static_cast<uint8_t>(255 - p.g);
            p.r = static_cast<uint8_t>(255 - p.r);
        });
    } else if (mode == "gray") {
        forEachPixel(surface, [](CPixel& p) {
            const auto v = static_cast<uint8_t>(kRed * p.r + kGreen * p.g + kBlue * p.b);
            p.b = p.g = p.r = v;
        });
    } else if (mode == "sepia") {
        forEachPixel(surface, [](CPixel& p) {
            const double c = kRed * p.r + kGreen * p.g + kBlue * p.b;
            // Sepia scales the gray value separately for each channel and shifts right by 8. White
            // gives 255.0003 * 240 = 61200, and 61200 >> 8 = 239 for red, with 199 for green and
            // 144 for blue.
            p.r = static_cast<uint8_t>(static_cast<int32_t>(c * 240) >> 8);
            p.g = static_cast<uint8_t>(static_cast<int32_t>(c * 200) >> 8);
            p.b = static_cast<uint8_t>(static_cast<int32_t>(c * 145) >> 8);
        });
    } else if (mode == "add") {
        forEachPixel(surface, [&](CPixel& p) {
            p.b = addSaturated(p.b, cb);
            p.g = addSaturated(p.g, cg);
            p.r = addSaturated(p.r, cr);
            p.a = addSaturated(p.a, ca);
        });
    } else if (mode == "multiply") {
        forEachPixel(surface, [&](CPixel& p) {
            // Multiplying by a channel value and shifting by 8 scales by c/256. A colour channel
            // of 255 therefore turns 255 into 65025 >> 8 = 254.
            p.b = static_cast<uint8_t>((p.b * cb) >> 8);
            p.g = static_cast<uint8_t>((p.g * cg) >> 8);
            p.r = static_cast<uint8_t>((p.r * cr) >> 8);
        });
    } else if (mode == "blend") {
        const std::string* file = layer_params::find(params, "file");
        SurfacePtr image = file ? surfaces.bindSurface(*file) : nullptr;
        if (!image)
            return kFileNotFound;
        // The local reference keeps it alive while it is drawn.
        surfaces.release(image);
        // A picture whose rows getRow cannot reach, or that is not 4 bytes per pixel, is refused
        // with kEconomized before anything is drawn.
        if (!image->getRow(0) || image->getBytesPerPixel() != 4)
            return kEconomized;
        const std::string* left = layer_params::find(params, "left");
        const std::string* top = layer_params::find(params, "top");
        blendOnto(surface, *image, left ? layer_params::toInt(*left) : 0, top ? layer_params::toInt(*top) : 0);
    }
    return {};
}

// Checks that the layer has a picture whose rows getRow can reach, and changes nothing. `frame`
// selects the animation-frame wording for each error.
std::string CVelnoraLayer::ownSurface(ILayer& layer, CSurfaceManager& surfaces, bool frame)
{
    const SurfacePtr surface = layer.getSurface();
    if (!surface)
        return frame ? kFrameNoSurface : kNoSurface;
    if (!surface->getRow(0))
        return frame ? kFrameNotEditable : kNotEditable;
    return {};
}

std::string CVelnoraLayer::editPixels(const PARAMS& params, CSurfaceManager& surfaces)
{
    // The layers whose pictures are edited: this image layer, or every frame.
    std::vector<std::shared_ptr<ILayer>> layers;
    // animation is true only for the object kind. In that case the frames are reached through the
    // front display object, which must be a CAnimationLayer, and frame entries that are not image
    // layers are skipped.
    const bool animation = getKind() == KIND_OBJECT;
    if (getKind() == KIND_LAYER) {
        layers.push_back(getFrontLayer());
    } else if (auto* frames = dynamic_cast<CAnimationLayer*>(getFrontDisplayObject().get())) {
        for (const auto& entry : frames->getFrames())
            if (std::shared_ptr<ILayer> layer = asLayer(entry.second))
                layers.push_back(std::move(layer));
    } else {
        return kNoSurface;
    }
    // Every picture is checked before the first one is changed, so a missing or unreadable picture
    // leaves all of them untouched.
    for (const auto& layer : layers)
        if (std::string error = ownSurface(*layer, surfaces, animation); !error.empty())
            return error;

    for (const auto& layer : layers) {
        const SurfacePtr shared = layer->getSurface();
        const SurfacePtr mask = layer->getMask();
        // Only the binding this layer holds goes back; another layer's stays.
        if (m_bindings)
            m_bindings->drop(shared);
        SurfacePtr surface = shared;
        if (surfaces.getBindCount(shared) > 0) {
            // Another layer still shows the picture: edit a private copy.
            surface = getRenderer() ? getRenderer()->createSurface() : nullptr;
            // create reports failure with a non-zero result. The copy is then filled row by row,
            // copying width times bytes-per-pixel bytes for each row.
            if (!surface || surface->create(shared->getWidth(), shared->getHeight(), shared->getFormat()))
                return kNotEditable;
            const size_t rowBytes = static_cast<size_t>(shared->getWidth()) * shared->getBytesPerPixel();
            for (int32_t y = 0; y < shared->getHeight(); ++y)
                if (uint8_t* row = surface->getRow(y))
                    std::memcpy(row, shared->getRow(y), rowBytes);
            // A frame receives the copy immediately. The image layer takes it through setSurface
            // only after the edit succeeds. The mask is kept in both cases.
            if (animation) {
                layer->setSurface(surface);
                layer->setMask(mask);
            }
        } else {
            // No later load may see the edited pixels.
            surfaces.forgetSurface(shared);
        }
        // If a later frame fails here, the function returns with the earlier frames already
        // edited.
        if (std::string error = applyPixelOperation(*surface, params, surfaces); !error.empty())
            return error;
        if (!animation && surface != shared) {
            setSurface(surface);
            setMask(mask);
        }
        if (auto* object = dynamic_cast<IDisplayObject*>(layer.get()))
            object->addChangeFlags(CHANGE_CONTENT);
    }
    // Each edited frame and this layer itself are flagged CHANGE_CONTENT.
    addChangeFlags(CHANGE_CONTENT);
    return {};
}

} // namespace velnora
