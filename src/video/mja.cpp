/*
 * Plays MJA files by decoding their JPEG frames onto a surface the caller provides. open checks
 * the header, builds the frame index with buildIndex, sizes the read buffers to the largest frame
 * and shows frame 0. After that, update turns the play clock's elapsed milliseconds into a frame
 * index and calls showFrame. showFrame reads, decodes and copies a frame only when it differs from
 * m_shown. The surface's size and format are fixed by the first decoded frame, and later frames
 * must match them.
 */
#include "video/mja.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fs/file.h"

namespace velnora {

namespace {

// Returns true when fewer than 4 bytes could be read, the same failure convention as open and
// showFrame. The top byte is cast to unsigned before its 24-bit shift so the result cannot reach
// the sign bit of an int.
bool readLittle32(CFile& file, uint32_t& value)
{
    uint8_t bytes[4];
    if (file.read(bytes, 4) != 4)
        return true;
    value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return false;
}

} // namespace

CMja::CMja(CLOCK clock)
    : m_clock(std::move(clock))
{
}

std::vector<CMja::CFrame> CMja::buildIndex(CFile& file, bool alpha)
{
    std::vector<CFrame> frames;
    const int64_t end = file.size();
    // Records begin after the 8-byte header: 3 magic bytes, the flags byte and the 32-bit frame
    // rate.
    if (end < 0 || file.seek(8, SEEK_SET) != 0)
        return frames;
    int64_t position = 8;
    for (;;) {
        CFrame frame;
        if (readLittle32(file, frame.colorSize))
            break;
        position += 4;
        // offset points at the colour JPEG itself, just past its size field. It is clamped so the
        // cast cannot wrap before the range check below rejects the frame.
        frame.offset = static_cast<uint32_t>(std::min<int64_t>(position, UINT32_MAX));
        position += frame.colorSize;
        if (alpha) {
            // The alpha size field follows the colour bytes directly, so the file is sought there
            // before it is read.
            if (position + 4 > end || file.seek(position, SEEK_SET) != 0 || readLittle32(file, frame.alphaSize))
                break;
            position += 4 + static_cast<int64_t>(frame.alphaSize);
        }
        // Offsets are kept in 32 bits; data past the end is not a frame.
        if (position > end || position > UINT32_MAX || frame.colorSize == 0 || (alpha && frame.alphaSize == 0))
            break;
        frames.push_back(frame);
        // For example, a record whose size field is at 8, with colour size 100 and alpha size 40,
        // gives offset 12, and the next record starts at 12 + 100 + 4 + 40 = 156.
        if (file.seek(position, SEEK_SET) != 0)
            break;
    }
    return frames;
}

bool CMja::open(SurfacePtr surface, std::shared_ptr<CFile> file, bool loop)
{
    m_frameDuration = 0.0f;
    m_frames.clear();
    m_shown = -1;
    m_surface = std::move(surface);
    m_file = std::move(file);
    m_loop = loop;
    if (!m_file || !m_surface || m_file->seek(0, SEEK_SET) != 0)
        return true;
    uint8_t header[4];
    uint32_t fps = 0;
    // Only three magic bytes are compared, because the fourth header byte is the flags. A zero
    // rate is rejected because 1000 is divided by it below.
    if (m_file->read(header, 4) != 4 || std::memcmp(header, "MJA", 3) != 0 || readLittle32(*m_file, fps))
        return true;
    if (fps == 0)
        return true;
    m_flags = header[3];
    m_frames = buildIndex(*m_file, (m_flags & 1) != 0);
    if (m_frames.empty())
        return true;
    uint32_t largestColor = 0;
    uint32_t largestAlpha = 0;
    for (const CFrame& frame : m_frames) {
        largestColor = std::max(largestColor, frame.colorSize);
        largestAlpha = std::max(largestAlpha, frame.alphaSize);
    }
    // The buffers are sized once, to the largest frame, so each later read fits without resizing.
    m_color.resize(largestColor);
    m_alpha.resize(largestAlpha);
    // Frame 0 decides the picture's size and format; a file whose first
    // frame does not decode is not a video.
    if (showFrame(0))
        return true;
    // For example, 24 fps gives about 41.67 ms per frame. A positive duration is also what
    // isPlaying reports.
    m_frameDuration = 1000.0f / static_cast<float>(fps);
    m_play.reset();
    return false;
}

bool CMja::showFrame(int32_t index)
{
    if (index == m_shown)
        return false;
    // The caller must pass an index inside m_frames; update clamps its index to the last frame.
    const CFrame& frame = m_frames[static_cast<size_t>(index)];
    if (m_file->seek(frame.offset, SEEK_SET) != 0 || m_file->read(m_color.data(), frame.colorSize) != frame.colorSize)
        return true;
    const bool alpha = (m_flags & 1) != 0;
    // offset skips only the colour size field, so the 4-byte alpha size field that follows the
    // colour bytes is skipped with a relative seek.
    if (alpha
        && (m_file->seek(4, SEEK_CUR) != 0 || m_file->read(m_alpha.data(), frame.alphaSize) != frame.alphaSize))
        return true;
    if (m_jpg.decode(m_scratch, m_color.data(), frame.colorSize, alpha ? m_alpha.data() : nullptr,
                     alpha ? frame.alphaSize : 0))
        return true;
    const bool first = m_shown < 0;
    if (first) {
        if (m_surface->create(m_scratch.getWidth(), m_scratch.getHeight(), m_scratch.getFormat()))
            return true;
    } else if (m_scratch.getWidth() != m_surface->getWidth() || m_scratch.getHeight() != m_surface->getHeight()
               || m_scratch.getFormat() != m_surface->getFormat()) {
        return true; // a frame unlike the first: the picture stays
    }
    m_surface->lock();
    // The scratch surface's pitch is the number of bytes copied per row. Rows for which the
    // surface returns no pointer are skipped.
    const size_t rowBytes = static_cast<size_t>(m_scratch.getPitch());
    for (int32_t y = 0; y < m_scratch.getHeight(); ++y) {
        uint8_t* out = m_surface->getRow(y);
        if (out)
            std::memcpy(out, m_scratch.getRow(y), rowBytes);
    }
    // m_shown is set only after a full copy, so a frame that failed is tried again the next time
    // it is asked for.
    m_shown = index;
    return false;
}

void CMja::update()
{
    if (!(m_frameDuration > 0.0f) || m_play.isPaused())
        return;
    const uint32_t now = m_clock();
    if (!m_play.isStarted()) {
        m_play.startAt(now);
        return; // frame 0 is on the surface already
    }
    const int64_t last = static_cast<int64_t>(m_frames.size()) - 1;
    // For example, at 30 fps (33.3 ms per frame), 1000 ms elapsed gives frame 30.
    int64_t n = static_cast<int64_t>(static_cast<double>(m_play.elapsed(now)) / m_frameDuration);
    bool finished = false;
    // Reaching the last frame ends a pass. A looping video restarts its clock at now. Otherwise
    // the duration drops to zero, which stops further updates and makes isPlaying false, and the
    // handler is called after the last frame is shown.
    if (n >= last) {
        if (m_loop) {
            m_play.startAt(now);
        } else {
            m_frameDuration = 0.0f;
            finished = true;
        }
        n = last;
    }
    (void)showFrame(static_cast<int32_t>(n)); // a bad frame leaves the last good one
    if (finished && m_finishHandler)
        m_finishHandler();
}

void CMja::setPaused(bool paused)
{
    // The clock is read, and the paused-at time moved, only when the state actually changes.
    if (paused != m_play.isPaused())
        m_play.setPaused(paused, m_clock());
}

} // namespace velnora
