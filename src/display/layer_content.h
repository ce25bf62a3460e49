#pragma once
// Content that moves by itself inside a layer's picture (a video decoded into
// the layer's surface). The layer lets it bring the surface up to date before
// it draws either page.

namespace velnora {

class ILayerContent {
public:
    virtual ~ILayerContent() = default;
    // Brings the surface up to the current time; the first call starts the
    // content's clock.
    virtual void update() = 0;
    // Until the content has reached its end (never, when it loops).
    virtual bool isPlaying() const = 0;
    // Holds the clock still (and resumes it where it stopped).
    virtual void setPaused(bool paused) = 0;
};

} // namespace velnora
