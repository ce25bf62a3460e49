#pragma once
// Full-window videos through FFmpeg's libraries: any container and codec
// they read, the file read through the game's file system (so videos inside
// pack archives play and loose names match without regard to case), the
// picture letterboxed into the renderer's whole output with black margins,
// the sound streamed to the engine's audio device at the video volume.
//   [X] on-demand decoding; the sound's play cursor is the clock while it
//       plays, the frame clock (virtual when headless) otherwise
//   [X] late pictures dropped, sound never dropped
//   [ ] session lock / screen-off notifications
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/graphics_renderer.h"
#include "host/audio_device.h"
#include "video/full_window_player.h"

namespace velnora {

class CFileFactory;
struct CFfmpegApi;

class CFfmpegPlayer : public IFullWindowPlayer {
public:
    using CLOCK = std::function<uint32_t()>;
    using LOG = std::function<void(const std::string& line)>;

    // `audio` may be null (silent). `log` receives one line per file that
    // cannot be played.
    CFfmpegPlayer(std::shared_ptr<CFileFactory> files, host::IAudioDevice* audio, CLOCK clock,
                  std::shared_ptr<IGraphicsRenderer> renderer, LOG log);
    ~CFfmpegPlayer() override;
    CFfmpegPlayer(const CFfmpegPlayer&) = delete;
    CFfmpegPlayer& operator=(const CFfmpegPlayer&) = delete;

    void play(const std::string& file, int32_t volume) override;
    bool isPlaying() override;
    void stop() override;

    // Decodes up to the current time, queues the sound ahead and notices the
    // end. Once per frame, before the engine runs.
    void advance();
    // Draws the current picture over the whole output; false when idle.
    bool render();

    // The video's picture size (0 when idle) and the frames shown and dropped.
    int32_t videoWidth() const;
    int32_t videoHeight() const;
    int64_t shownFrames() const { return m_shown; }
    int64_t droppedFrames() const { return m_dropped; }

private:
    struct CState;

    bool open(const std::string& file, int32_t volume);
    // Reads and decodes one packet; false at the end of everything.
    bool decodeMore();
    void receiveFrames(int32_t stream);
    void writeAudio(bool ending);
    void updatePlayed();
    double videoTime(uint32_t now);
    void showFrame();

    std::shared_ptr<CFileFactory> m_files;
    host::IAudioDevice* m_audio;
    CLOCK m_clock;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    LOG m_log;
    std::unique_ptr<CFfmpegApi> m_api; // loaded by the first play
    std::unique_ptr<CState> m_state;
    int64_t m_shown = 0;
    int64_t m_dropped = 0;
};

} // namespace velnora
