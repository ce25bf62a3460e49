#pragma once
// MJA, motion JPEG of the engine's own: "MJA", a flags byte (bit 0: every
// frame carries an alpha JPEG), frames per second (32-bit little-endian),
// then per frame the colour JPEG's size and bytes and, with alpha, the alpha
// JPEG's size and bytes. Decoded on the main thread, one frame per draw
// that needs a new one; a frame that fails to decode leaves the last good one.
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/image/jpg.h"
#include "gfx/memory_surface.h"
#include "video/play_clock.h"
#include "video/video_layer.h"

namespace velnora {

class CMja : public IVideoLayer {
public:
    struct CFrame {
        uint32_t offset = 0; // of the colour JPEG
        uint32_t colorSize = 0;
        uint32_t alphaSize = 0;
    };

    explicit CMja(CLOCK clock);

    // Shows frame 0 at once.
    [[nodiscard]] bool open(SurfacePtr surface, std::shared_ptr<CFile> file, bool loop) override;
    void update() override;
    bool isPlaying() const override { return m_frameDuration > 0.0f; }
    void setDelayMargin(int32_t) override { }
    void setFinishHandler(FINISH_HANDLER handler) override { m_finishHandler = std::move(handler); }
    void setPaused(bool paused) override;

    const std::vector<CFrame>& frames() const { return m_frames; }
    // The last frame decoded onto the surface; -1 before any.
    int32_t shownFrame() const { return m_shown; }

    // The index after the 8-byte header: each record's sizes read and its
    // data skipped; a size that cannot be read, or data that would run past
    // the end of the file, ends the list.
    static std::vector<CFrame> buildIndex(CFile& file, bool alpha);

private:
    // True when the frame could not be read or decoded (the surface keeps
    // its picture).
    bool showFrame(int32_t index);

    CLOCK m_clock;
    CJpg m_jpg;
    SurfacePtr m_surface;
    std::shared_ptr<CFile> m_file;
    uint8_t m_flags = 0;
    std::vector<CFrame> m_frames;
    bool m_loop = false;
    FINISH_HANDLER m_finishHandler;
    float m_frameDuration = 0.0f;
    std::vector<uint8_t> m_color;
    std::vector<uint8_t> m_alpha;
    CSurface m_scratch;
    int32_t m_shown = -1;
    CPlayClock m_play;
};

} // namespace velnora
