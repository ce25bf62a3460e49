#pragma once
// The stage: one per main window. It owns the root of the layer tree and the
// renderer, runs the per-frame update (mouse events) and the frame render
// (power saving, clearing, the two pages during a transition, the UI map, the
// named object registry, the overlay and the side areas of the display fit).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "geometry/matrix2d.h"
#include "display/display_object.h"
#include "display/layer_set.h"
#include "display/mouse_state.h"
#include "gfx/display_fit.h"
#include "gfx/graphics_renderer.h"

namespace velnora {

class CStage;

// A running page transition as the stage sees it.
class IStageTransition {
public:
    virtual ~IStageTransition() = default;
    virtual bool isRunning() const = 0;
    // Renders the back page into the transition surface and draws the result.
    virtual void draw(CStage& stage, const CMatrix2D& view) = 0;
    // Leaves any transition at once (flip and the transition's end).
    virtual void leave() { }
};

class CStage {
public:
    enum POWER_SAVING : int32_t {
        POWER_SAVING_OFF = 0,
        POWER_SAVING_ON = 1,       // skip frames in which nothing changed
        POWER_SAVING_DRAW_ONE = 2, // draw the next frame, then back to 1
    };
    struct CRegistryEntry {
        std::shared_ptr<IDisplayObject> object;
        bool hidden = false;
    };
    using REGISTRY = std::map<std::string, CRegistryEntry>;
    using UI_MAP = std::map<std::string, std::shared_ptr<IDisplayObject>>;
    using TWEEN_IDS = std::set<uint32_t>;
    using ROOT_FACTORY = std::function<std::shared_ptr<CLayerSet>(CStage&)>;

    // The screen size is the game picture's (ini.Width x ini.Height; 0 takes
    // the output size). `mouse` may be null (no layer mouse events).
    CStage(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<IMouseState> mouse, int32_t screenWidth,
           int32_t screenHeight);
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;

    const std::shared_ptr<IGraphicsRenderer>& getRenderer() const { return m_renderer; }
    const std::shared_ptr<IMouseState>& getMouseState() const { return m_mouse; }
    const std::shared_ptr<CLayerSet>& getRoot() const { return m_root; }
    // Script layers bring their own root class.
    void setRootFactory(ROOT_FACTORY factory) { m_rootFactory = std::move(factory); }
    // A fresh, empty tree.
    void resetRoot();
    // A new image layer of the renderer.
    std::shared_ptr<ILayer> createLayer() const;

    // Runs prepareContent over the tree (mouse events); nothing during a transition.
    void update();
    // One drawn frame; false when power saving skipped it.
    bool render();
    bool hasChanges() const;

    void setPowerSaving(int32_t mode) { m_powerSaving = mode; }
    int32_t getPowerSaving() const { return m_powerSaving; }
    // Forces the next frame to be drawn when power saving is on (flip).
    void requestFrame();
    // Content that changes with time (animations, videos) reads the frame
    // clock while it updates and says so here; each update starts without.
    // Unlike requestFrame it draws nothing: only the frames keep coming.
    void noteClockRead() { m_clockRead = true; }
    bool wasClockRead() const { return m_clockRead; }

    void setTransition(std::shared_ptr<IStageTransition> transition) { m_transition = std::move(transition); }
    const std::shared_ptr<IStageTransition>& getTransition() const { return m_transition; }
    bool isTransitionRunning() const { return m_transition && m_transition->isRunning(); }
    // Shows the back page now: any transition is left, the root committed.
    void commitFlip();

    // The output as it is now (takess), with the display fit's margins at
    // that moment; the capture stays until the next one.
    void captureScreen();
    const std::shared_ptr<ISurface>& getCaptureSurface() const { return m_capture; }
    TPointF getCaptureOffsets() const { return m_captureOffsets; }
    // The capture without its margins, scaled to width x height (format 1);
    // null when there is no capture.
    std::shared_ptr<ISurface> makeScreenshot(int32_t width, int32_t height) const;

    // Named objects, addressed by ids beginning with "~" (without the "~" here).
    void setNamedObject(const std::string& name, std::shared_ptr<IDisplayObject> object);
    void removeNamedObject(const std::string& name);
    std::shared_ptr<IDisplayObject> findNamedObject(const std::string& name) const;
    bool setNamedObjectHidden(const std::string& name, bool hidden);
    const REGISTRY& getRegistry() const { return m_registry; }
    void addTweenId(const std::string& name, uint32_t id) { m_tweenSets[name].insert(id); }
    // Removes and returns the tween ids of a named object.
    TWEEN_IDS takeTweenIds(const std::string& name);

    void setUiObject(const std::string& id, std::shared_ptr<IDisplayObject> object);
    void removeUiObject(const std::string& id);
    const UI_MAP& getUiMap() const { return m_uiMap; }

    void setOverlay(std::shared_ptr<IDisplayObject> overlay);
    const std::shared_ptr<IDisplayObject>& getOverlay() const { return m_overlay; }
    void setCurrentMessageLayer(std::shared_ptr<IDisplayObject> layer) { m_messageLayer = std::move(layer); }
    const std::shared_ptr<IDisplayObject>& getCurrentMessageLayer() const { return m_messageLayer; }

    // Places the picture in the output again (after a size change); the side
    // picture, when any, is tiled into the margins.
    void updateDisplayFit(bool sideCut, std::shared_ptr<ISurface> sidePicture = nullptr);
    const CDisplayFit& getDisplayFit() const { return m_fit; }
    const CMatrix2D& getViewMatrix() const { return m_fit.view; }
    int32_t getScreenWidth() const { return m_screenWidth; }
    int32_t getScreenHeight() const { return m_screenHeight; }

private:
    void drawOverlays();
    void buildSideLayers(const std::shared_ptr<ISurface>& sidePicture);

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<IMouseState> m_mouse;
    ROOT_FACTORY m_rootFactory;
    std::shared_ptr<CLayerSet> m_root;
    std::shared_ptr<IStageTransition> m_transition;
    REGISTRY m_registry;
    std::map<std::string, TWEEN_IDS> m_tweenSets;
    std::shared_ptr<IDisplayObject> m_messageLayer;
    UI_MAP m_uiMap;
    std::shared_ptr<IDisplayObject> m_overlay;
    int32_t m_powerSaving = POWER_SAVING_OFF;
    bool m_clockRead = false;
    CDisplayFit m_fit;
    int32_t m_screenWidth;
    int32_t m_screenHeight;
    std::shared_ptr<ILayer> m_sideLayers[2];
    std::shared_ptr<ISurface> m_sideSurface;
    bool m_sideCut = false;
    std::shared_ptr<ISurface> m_sidePicture;
    int32_t m_initialClear = 2;
    std::shared_ptr<ISurface> m_capture;
    TPointF m_captureOffsets;
};

} // namespace velnora
