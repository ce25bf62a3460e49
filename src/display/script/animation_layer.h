#pragma once
// A frame animation: image layers keyed by their start time within a cycle,
// an optional end marker (a key without layer) that ends the cycle, and a
// loop count. Time starts at the first update or draw.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "display/display_object.h"

namespace velnora {

class CAnimationLayer : public CDisplayObject {
public:
    using FRAME_MAP = std::map<int32_t, std::shared_ptr<IDisplayObject>>;
    using CLOCK = std::function<uint32_t()>;
    static constexpr int32_t FOREVER = -1;

    // `clock` gives the current millisecond tick.
    explicit CAnimationLayer(CLOCK clock);

    std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
    float getWidth() const override;
    float getHeight() const override;
    float getRight() const override { return getLeft() + getWidth() - 1.0f; }
    float getBottom() const override { return getTop() + getHeight() - 1.0f; }
    void prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
    void drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
    void clearDrawnFlags() override;

    // Replaces every frame by one frame at time 0.
    void setFrames(std::shared_ptr<IDisplayObject> layer);
    // A null layer sets the end marker at `time`.
    void setFrame(int32_t time, std::shared_ptr<IDisplayObject> layer);
    // The loop count is used up and the last frame reached.
    bool isFinished() const { return m_state->finished; }
    void setLoop(int32_t count)
    {
        m_state->loop = count;
        m_state->finished = false;
    }
    int32_t getLoop() const { return m_state->loop; }
    const FRAME_MAP& getFrames() const { return m_state->frames; }
    // Moves to the frame of the current time.
    void advance();
    int32_t getCurrentKey() const { return m_state->current; }
    // The frame shown now; null without frames.
    IDisplayObject* currentFrame() const;

private:
    // The frames (shared) and the timing state live together so that the two
    // pages of a layer node show the same running animation.
    struct CState {
        FRAME_MAP frames;
        uint32_t start = 0;
        bool started = false;
        int32_t current = 0;
        int32_t loop = FOREVER;
        bool finished = false;
    };

    CLOCK m_clock;
    std::shared_ptr<CState> m_state = std::make_shared<CState>();
};

} // namespace velnora
