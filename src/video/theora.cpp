/*
 * Plays an Ogg Theora stream onto a surface, with a worker thread decoding and the main thread
 * pacing and converting frames. open reads the three Theora headers, checks the picture size and
 * frame rate, creates the decoder and starts run. update turns the play clock into a due frame t
 * and raises m_requested; run decodes packets until m_decoded reaches it; convertFrame turns the
 * decoded planes into rows of the surface. A stream named NAME_m beside the file can be opened as
 * a second, surface-less CTheora whose luma becomes the alpha channel, and its requested count
 * follows the main one. m_mutex guards the counts and flags shared by the two threads.
 */
#include "video/theora.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "fs/file.h"
#include "video/theora_library.h"
#include "video/yuv_convert.h"

namespace velnora {

namespace {

// Reads are small while the headers are searched for and larger once picture data is read.
constexpr size_t kHeaderChunk = 4096;
constexpr size_t kDataChunk = 65536;

// NAME_m.EXT beside NAME.EXT (a name without extension gets NAME_m).
std::string maskName(const std::string& path)
{
    // For example, "movie/op.ogv" gives "movie/op_m.ogv". In "a.b/clip" the last dot comes before
    // the last slash, so the result is "a.b/clip_m".
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "_m";
    return path.substr(0, dot) + "_m" + path.substr(dot);
}

} // namespace

// The C library state, kept out of the header.
struct CTheora::CStreams {
    ogg_sync_state sync {};
    ogg_stream_state stream {};
    bool hasStream = false;
    th_info info {};
    th_comment comment {};
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;

    // Each init here is matched by a clear in the destructor. stream is cleared only when
    // hasStream shows it was taken over from a candidate, and setup and decoder are freed only
    // when set.
    CStreams()
    {
        ogg_sync_init(&sync);
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~CStreams()
    {
        if (decoder)
            th_decode_free(decoder);
        if (setup)
            th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        if (hasStream)
            ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }
};

CTheora::CTheora(CLOCK clock)
    : m_clock(std::move(clock))
{
}

// close joins the decoding thread before the members that run uses are destroyed.
CTheora::~CTheora()
{
    close();
}

size_t CTheora::feed(size_t length)
{
    // The sync layer gives a buffer of at least length bytes, and only the bytes actually read are
    // committed. A return of 0 means no buffer or the end of the file.
    char* buffer = ogg_sync_buffer(&m_streams->sync, static_cast<long>(length));
    if (!buffer)
        return 0;
    const size_t count = m_file->read(buffer, length);
    ogg_sync_wrote(&m_streams->sync, static_cast<long>(count));
    return count;
}

bool CTheora::readHeaders()
{
    CStreams& s = *m_streams;
    ogg_page page;
    ogg_packet packet;
    int headers = 0;
    // Beginning-of-stream pages come first, one per stream: keep the first
    // whose first packet is a Theora header.
    for (;;) {
        // When no whole page is buffered yet, more data is read. Reaching the end of the file
        // before the first page that does not begin a stream means no usable stream.
        if (ogg_sync_pageout(&s.sync, &page) != 1) {
            if (feed(kHeaderChunk) == 0)
                return true;
            continue;
        }
        // The first page that does not begin a stream ends the search. It is pushed into the
        // chosen stream because it may carry the remaining headers.
        if (!ogg_page_bos(&page)) {
            if (s.hasStream)
                (void)ogg_stream_pagein(&s.stream, &page); // another stream's page is refused
            break;
        }
        ogg_stream_state candidate;
        if (ogg_stream_init(&candidate, ogg_page_serialno(&page)) != 0)
            return true;
        // A candidate is tested only while no stream has been chosen; the beginning pages of other
        // streams are read and then dropped.
        if (!s.hasStream && ogg_stream_pagein(&candidate, &page) == 0
            && ogg_stream_packetout(&candidate, &packet) == 1
            && th_decode_headerin(&s.info, &s.comment, &s.setup, &packet) > 0) {
            s.stream = candidate; // the state moves over
            s.hasStream = true;
            headers = 1;
        } else {
            ogg_stream_clear(&candidate);
        }
    }
    if (!s.hasStream)
        return true;
    while (headers < 3) {
        // Each packet is peeked, passed to th_decode_headerin and only then taken out. A result of
        // 1 means a packet, 0 means another page is needed, and a negative result means lost data.
        const int got = ogg_stream_packetpeek(&s.stream, &packet);
        if (got == 1) {
            if (th_decode_headerin(&s.info, &s.comment, &s.setup, &packet) <= 0)
                return true; // a broken header, or picture data before the last header
            (void)ogg_stream_packetout(&s.stream, &packet);
            ++headers;
            continue;
        }
        if (got < 0)
            return true; // a gap inside the headers
        if (ogg_sync_pageout(&s.sync, &page) == 1) {
            (void)ogg_stream_pagein(&s.stream, &page);
            continue;
        }
        if (feed(kHeaderChunk) == 0)
            return true;
    }
    return false;
}

bool CTheora::open(SurfacePtr surface, std::shared_ptr<CFile> file, bool loop)
{
    close();
    m_surface = std::move(surface);
    m_file = std::move(file);
    m_loop = loop;
    // A Theora library that cannot be loaded fails the open in the same way as an unreadable file.
    if (std::string error; !m_file || loadTheora(error) || m_file->seek(0, SEEK_SET) != 0)
        return true;
    m_streams = std::make_unique<CStreams>();
    if (readHeaders()) {
        m_streams.reset();
        return true;
    }
    const th_info& info = m_streams->info;
    // kMaxSize bounds the visible picture. The coded frame may be up to 16 pixels larger, because
    // Theora codes whole 16-pixel blocks.
    const bool badSize = info.pic_width == 0 || info.pic_height == 0 || info.pic_width > kMaxSize
                         || info.pic_height > kMaxSize || info.frame_width > kMaxSize + 16
                         || info.frame_height > kMaxSize + 16;
    if (badSize || info.fps_numerator == 0 || info.fps_denominator == 0 || info.pixel_fmt == TH_PF_RSVD) {
        m_streams.reset();
        return true;
    }
    m_width = static_cast<int32_t>(info.pic_width);
    m_height = static_cast<int32_t>(info.pic_height);
    // A mask player has no surface and skips this step. The surface is ARGB at the visible picture
    // size, not the size of the coded frame.
    if (m_surface && m_surface->create(m_width, m_height, ISurface::FORMAT_A8R8G8B8)) {
        m_streams.reset();
        return true;
    }
    // For example, 30000/1001 fps gives about 33.37 ms per frame and a catch-up limit of
    // ceil(29.97) = 30 frames.
    const double rate = static_cast<double>(info.fps_numerator) / info.fps_denominator;
    m_frameDuration = static_cast<float>(1000.0 / rate);
    m_catchUpLimit = static_cast<int32_t>(std::clamp(std::ceil(rate), 1.0, 1000.0));
    if (!(m_frameDuration > 0.0f)) {
        m_streams.reset();
        return true;
    }
    m_streams->decoder = th_decode_alloc(&m_streams->info, m_streams->setup);
    if (!m_streams->decoder) {
        m_streams.reset();
        return true;
    }
    if (m_surface) {
        // Black and opaque until the first frame is converted.
        m_surface->fill(0xFF000000u);
        // The mask is looked up only for a player that has a surface, so a mask never opens a mask
        // of its own.
        openMask(m_file->path());
    }
    m_stopped = false;
    m_frameReady = false;
    m_dropMode = false;
    m_finished = false;
    m_play.reset();
    m_decoded = -1;
    m_requested = 0;
    // The counts start at -1 decoded and 0 requested, so the thread decodes frame 0 at once.
    m_thread = std::thread([this] { run(); });
    return false;
}

void CTheora::openMask(const std::string& path)
{
    // The mask is read through a clone of the main file, which is then opened at the mask's name.
    std::shared_ptr<CFile> file = m_file->clone(false);
    if (!file || file->open(maskName(path)))
        return;
    auto mask = std::make_shared<CTheora>(m_clock);
    // A null surface makes the mask decode only; convertFrame reads its planes directly.
    if (mask->open(nullptr, std::move(file), m_loop))
        return; // an unreadable mask plays the video opaque
    m_mask = std::move(mask);
}

void CTheora::close()
{
    {
        // m_stopped is set under the lock so the thread's wait sees it. join then waits for run to
        // return before the streams it reads are freed.
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_condition.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_streams.reset();
    m_mask.reset();
    // Closing counts as finished, so isPlaying is false after any close and after an open that
    // failed.
    m_finished = true;
}

bool CTheora::isPlaying() const
{
    return !m_finished;
}

int32_t CTheora::decodedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_decoded;
}

int32_t CTheora::requestedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requested;
}

bool CTheora::nextPacket(bool& firstPass)
{
    CStreams& s = *m_streams;
    ogg_packet packet;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopped)
                return false;
        }
        // Peeking leaves the packet in the stream, and run takes it out. A negative result marks
        // lost data, which is stepped over.
        const int got = ogg_stream_packetpeek(&s.stream, &packet);
        if (got == 1)
            return true;
        if (got < 0) {
            (void)ogg_stream_packetout(&s.stream, &packet); // skip the gap
            continue;
        }
        // Pages already in the sync layer first (the headers' reads may
        // have taken the whole file), then more of the file.
        ogg_page page;
        if (ogg_sync_pageout(&s.sync, &page) == 1) {
            (void)ogg_stream_pagein(&s.stream, &page); // other streams' pages are refused
            continue;
        }
        if (feed(kDataChunk) > 0)
            continue;
        // A pass that gave no frame would go round forever.
        if (!m_loop || firstPass || m_file->seek(0, SEEK_SET) != 0)
            return false;
        firstPass = true;
        // Both layers are reset so that no partial page or packet from the end is joined to the
        // start.
        ogg_sync_reset(&s.sync);
        ogg_stream_reset(&s.stream);
    }
}

void CTheora::run()
{
    CStreams& s = *m_streams;
    bool emptyPass = false;
    for (;;) {
        if (!nextPacket(emptyPass))
            break;
        ogg_packet packet;
        (void)ogg_stream_packetout(&s.stream, &packet);
        // The headers again after going round to the start.
        if (packet.bytes > 0 && (packet.packet[0] & 0x80))
            continue;
        std::unique_lock lock(m_mutex);
        // The thread runs only while the request is ahead of the decoded count, so it decodes at
        // most as far as the main thread has asked.
        m_condition.wait(lock, [this] { return m_stopped || m_decoded < m_requested; });
        if (m_stopped)
            return;
        // Being more than one frame behind, after update jumped ahead, turns on drop mode. Drop
        // mode counts frames as decoded without decoding them until a key frame comes.
        if (m_requested - m_decoded > 1)
            m_dropMode = true;
        // In a Theora data packet, bit 0x40 of the first byte clear marks a key frame; an empty
        // packet never counts as one.
        const bool keyFrame = packet.bytes > 0 && !(packet.packet[0] & 0x40);
        if (m_dropMode && !keyFrame) {
            ++m_decoded;
            emptyPass = false;
            lock.unlock();
            m_condition.notify_all();
            continue;
        }
        // The main thread reads the planes only while the counts are equal.
        lock.unlock();
        // While this runs, m_decoded is still below m_requested, so update waits or leaves
        // conversion for later instead of reading planes that are only half written.
        const int result = th_decode_packetin(s.decoder, &packet, nullptr);
        lock.lock();
        // TH_DUPFRAME counts as a frame but does not set m_frameReady, because the planes did not
        // change. Any other result leaves the count unchanged, and the packet is not retried.
        if (result == 0 || result == TH_DUPFRAME) {
            if (result == 0)
                m_frameReady = true;
            m_dropMode = false;
            ++m_decoded;
            emptyPass = false;
        }
        lock.unlock();
        m_condition.notify_all();
    }
    {
        // Running out of packets also sets m_stopped, which update takes as the end of the stream.
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_condition.notify_all();
}

void CTheora::setRequested(int32_t count)
{
    // Called from update with m_mutex held; the mask's count is changed under the mask's own lock.
    m_requested = count;
    if (m_mask) {
        {
            std::lock_guard lock(m_mask->m_mutex);
            m_mask->m_requested = count;
        }
        m_mask->m_condition.notify_all();
    }
}

void CTheora::convertFrame()
{
    if (!m_surface)
        return;
    th_ycbcr_buffer planes;
    // Nothing is drawn when the decoder has no frame to give out.
    if (th_decode_ycbcr_out(m_streams->decoder, planes) != 0)
        return;
    // The mask's thread must be held back at this frame (or be gone).
    th_ycbcr_buffer maskPlanes;
    const th_info* maskInfo = nullptr;
    if (m_mask && m_mask->m_streams) {
        CTheora& mask = *m_mask;
        std::unique_lock lock(mask.m_mutex);
        // Waits until the mask has decoded as far as this frame or has stopped. The mask's thread
        // then stays put, because its request rises only after this conversion.
        mask.m_condition.wait(lock, [&] { return mask.m_stopped || mask.m_decoded >= m_requested; });
        if (mask.m_decoded >= 0 && th_decode_ycbcr_out(mask.m_streams->decoder, maskPlanes) == 0)
            maskInfo = &mask.m_streams->info;
    }
    const th_info& info = m_streams->info;
    // Bit 0 of pixel_fmt means full-width chroma and bit 1 full-height chroma. For example, 4:2:0
    // gives shifts 1 and 1, 4:2:2 gives 1 and 0, and 4:4:4 gives 0 and 0.
    const int32_t xShift = (info.pixel_fmt & 1) ? 0 : 1;
    const int32_t yShift = (info.pixel_fmt & 2) ? 0 : 1;
    const int32_t left = static_cast<int32_t>(info.pic_x);
    const int32_t top = static_cast<int32_t>(info.pic_y);
    // The mask covers what it has; beyond its picture the video is opaque.
    std::vector<uint8_t> alpha;
    int32_t maskWidth = 0;
    int32_t maskHeight = 0;
    if (maskInfo) {
        // alpha is a single row buffer, reused for every row.
        alpha.assign(static_cast<size_t>(m_width), 255);
        maskWidth = std::min(m_width, static_cast<int32_t>(maskInfo->pic_width));
        maskHeight = std::min(m_height, static_cast<int32_t>(maskInfo->pic_height));
    }
    m_surface->lock();
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* out = m_surface->getRow(y);
        if (!out)
            continue;
        const int32_t row = top + y;
        // pic_x and pic_y place the visible picture inside the coded frame, and the chroma
        // coordinates are shifted down by the subsampling.
        const uint8_t* luma = planes[0].data + static_cast<ptrdiff_t>(row) * planes[0].stride + left;
        const uint8_t* cb = planes[1].data + static_cast<ptrdiff_t>(row >> yShift) * planes[1].stride
                            + (left >> xShift);
        const uint8_t* cr = planes[2].data + static_cast<ptrdiff_t>(row >> yShift) * planes[2].stride
                            + (left >> xShift);
        const uint8_t* a = nullptr;
        if (maskInfo) {
            if (y < maskHeight) {
                const uint8_t* source = maskPlanes[0].data
                                        + static_cast<ptrdiff_t>(maskInfo->pic_y + y) * maskPlanes[0].stride
                                        + maskInfo->pic_x;
                std::copy(source, source + maskWidth, alpha.begin());
            } else {
                // Rows below the mask's picture are fully opaque. Columns past maskWidth keep the
                // 255 from the first fill, because only the first maskWidth bytes are ever copied
                // over.
                std::fill(alpha.begin(), alpha.end(), uint8_t { 255 });
            }
            a = alpha.data();
        }
        video::convertRow(out, luma, cb, cr, a, m_width, xShift);
    }
}

void CTheora::update()
{
    if (!m_streams || m_play.isPaused())
        return;
    const uint32_t now = m_clock();
    // The clock starts at the first update, not at open.
    if (!m_play.isStarted())
        m_play.startAt(now);
    const double elapsed = static_cast<double>(m_play.elapsed(now));
    // t is the frame due now. It is capped at INT32_MAX / 2 so that adding to the 32-bit counts
    // stays in range.
    const int64_t t = std::min<int64_t>(static_cast<int64_t>(elapsed / m_frameDuration), INT32_MAX / 2);
    bool finished = false;
    {
        std::unique_lock lock(m_mutex);
        // Too far behind: jump ahead (by at most a second of frames) and let
        // the thread drop frames up to the next key frame.
        if (m_requested <= t && m_delayMargin >= 0 && (t - m_requested) * m_frameDuration > m_delayMargin)
            setRequested(m_requested + static_cast<int32_t>(std::min<int64_t>(m_catchUpLimit, t - m_requested)));
        m_condition.notify_all();
        // Waits until the thread reaches the request or stops, unless the requested frame is not
        // due yet.
        m_condition.wait(lock, [&] { return m_stopped || m_decoded >= m_requested || m_requested > t; });
        // A decoded frame is converted only once it is due and while the thread is not decoding
        // past it.
        if (m_frameReady && (m_decoded == m_requested || m_stopped) && m_decoded <= t) {
            convertFrame();
            m_frameReady = false;
        }
        // Asking for the next frame as soon as this one is due lets the thread decode it in the
        // background.
        if (!m_stopped && m_decoded == m_requested && m_requested <= t) {
            setRequested(m_requested + 1); // decoded ahead while this one shows
            m_condition.notify_all();
        }
        // The end is reached when the thread has stopped, the last frame has been shown and its
        // time has passed.
        finished = m_stopped && !m_frameReady && t > m_decoded;
    }
    if (!finished)
        return;
    // close joins the thread, which has already stopped, and makes isPlaying false before the
    // handler runs.
    close();
    if (m_finishHandler)
        m_finishHandler();
}

void CTheora::setPaused(bool paused)
{
    if (paused != m_play.isPaused())
        m_play.setPaused(paused, m_clock());
}

} // namespace velnora
