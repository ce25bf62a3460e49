#pragma once
// Ogg Theora into a layer surface, picture only (other streams of the file
// are ignored). A decoding thread runs at most one frame ahead of the frame
// on screen: the main thread converts a frame when its time has come and
// then asks for the next, so the planes it reads are stable. Falling behind
// by more than the delay margin jumps ahead and drops frames up to the next
// key frame. An optional second video NAME_m.EXT gives the alpha.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "video/play_clock.h"
#include "video/video_layer.h"

namespace velnora {

class CTheora : public IVideoLayer {
public:
    // Larger pictures are refused at open.
    static constexpr int32_t kMaxSize = 8192;

    explicit CTheora(CLOCK clock);
    ~CTheora() override;
    CTheora(const CTheora&) = delete;
    CTheora& operator=(const CTheora&) = delete;

    [[nodiscard]] bool open(SurfacePtr surface, std::shared_ptr<CFile> file, bool loop) override;
    void update() override;
    bool isPlaying() const override;
    void setDelayMargin(int32_t milliseconds) override { m_delayMargin = milliseconds; }
    void setFinishHandler(FINISH_HANDLER handler) override { m_finishHandler = std::move(handler); }
    void setPaused(bool paused) override;
    // Ends the thread and frees the decoder; the surface keeps its picture.
    void close();

    int32_t pictureWidth() const { return m_width; }
    int32_t pictureHeight() const { return m_height; }
    float frameDuration() const { return m_frameDuration; }
    bool hasMask() const { return m_mask != nullptr; }
    // The counters, for tests: frames decoded or dropped so far (-1 before
    // the first) and frames asked for.
    int32_t decodedCount() const;
    int32_t requestedCount() const;

private:
    struct CStreams;

    [[nodiscard]] bool readHeaders();
    // Reads up to `length` bytes into the sync layer; the count read.
    size_t feed(size_t length);
    void run();
    // One packet of the picture stream; false at the end of the file (after
    // going round when looping).
    bool nextPacket(bool& firstPass);
    // With the lock held: the thread is held back, so the planes are stable.
    void convertFrame();
    void setRequested(int32_t count);
    void openMask(const std::string& path);

    CLOCK m_clock;
    SurfacePtr m_surface;
    std::shared_ptr<CFile> m_file;
    bool m_loop = false;
    FINISH_HANDLER m_finishHandler;
    std::unique_ptr<CStreams> m_streams;
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_frameDuration = 0.0f;
    int32_t m_delayMargin = -1;
    int32_t m_catchUpLimit = 1;
    bool m_stopped = true;
    bool m_frameReady = false;
    bool m_dropMode = false;
    bool m_finished = true;
    CPlayClock m_play;
    int32_t m_decoded = -1;
    int32_t m_requested = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::thread m_thread;
    std::shared_ptr<CTheora> m_mask;
};

} // namespace velnora
