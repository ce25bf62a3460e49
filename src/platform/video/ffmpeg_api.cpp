/*
 * Loads FFmpeg's five shared libraries at run time and fills CFfmpegApi's function pointers from
 * them. Each library's name is built from the major version in the headers the program was
 * compiled with, so only a matching ABI is accepted. The libraries are opened first, then every
 * pointer is looked up across all five. Any failure yields null with a reason in the caller's
 * error string. A full success also lowers FFmpeg's log level.
 */
#include "platform/video/ffmpeg_api.h"

#include "os/lazy_library.h"

namespace velnora {

namespace {

// Builds a versioned shared-object name; for example "avcodec" with major 60 gives
// "libavcodec.so.60".
std::string soname(const char* library, int major)
{
    return std::string("lib") + library + ".so." + std::to_string(major);
}

} // namespace

// The API object is built first and filled in place, so a failure part-way simply drops it;
// nothing is returned until all five libraries are open and every pointer is found.
std::unique_ptr<CFfmpegApi> CFfmpegApi::load(std::string& error)
{
    auto api = std::make_unique<CFfmpegApi>();
    const std::string names[5] = { soname("avutil", LIBAVUTIL_VERSION_MAJOR), soname("avcodec", LIBAVCODEC_VERSION_MAJOR),
                                    soname("avformat", LIBAVFORMAT_VERSION_MAJOR),
                                    soname("swscale", LIBSWSCALE_VERSION_MAJOR),
                                    soname("swresample", LIBSWRESAMPLE_VERSION_MAJOR) };
    // They stay mapped for the process's life: what they allocate for
    // themselves is still theirs after we let go of them.
    for (int i = 0; i < 5; ++i) {
        api->m_libraries[i] = &os::CLazyLibrary::named(names[i]);
        // A true result from open is a failure; the first library that fails stops the load, and
        // open's own message is left in error.
        if (api->m_libraries[i]->open(error))
            return nullptr;
    }
    bool missing = false;
    // Looks a name up in the five libraries in order and takes the first match, casting the symbol
    // to the exact pointer type of the member it fills, so each member keeps FFmpeg's real
    // signature.
    const auto find = [&](const char* name, auto& function) {
        for (os::CLazyLibrary* library : api->m_libraries) {
            if (void* symbol = library->find(name)) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
                return;
            }
        }
        // Every name is still looked up after a miss, but only the first missing one is reported,
        // so error names a single function.
        if (!missing)
            error = std::string("FFmpeg's libraries lack ") + name;
        missing = true;
    };
        find("av_channel_layout_copy", api->av_channel_layout_copy);
        find("av_channel_layout_default", api->av_channel_layout_default);
        find("av_channel_layout_uninit", api->av_channel_layout_uninit);
        find("av_find_best_stream", api->av_find_best_stream);
        find("av_frame_alloc", api->av_frame_alloc);
        find("av_frame_clone", api->av_frame_clone);
        find("av_frame_free", api->av_frame_free);
        find("av_frame_unref", api->av_frame_unref);
        find("av_free", api->av_free);
        find("av_freep", api->av_freep);
        find("av_guess_frame_rate", api->av_guess_frame_rate);
        find("av_log_set_level", api->av_log_set_level);
        find("av_malloc", api->av_malloc);
        find("av_packet_alloc", api->av_packet_alloc);
        find("av_packet_free", api->av_packet_free);
        find("av_packet_unref", api->av_packet_unref);
        find("av_read_frame", api->av_read_frame);
        find("avcodec_alloc_context3", api->avcodec_alloc_context3);
        find("avcodec_find_decoder", api->avcodec_find_decoder);
        find("avcodec_free_context", api->avcodec_free_context);
        find("avcodec_open2", api->avcodec_open2);
        find("avcodec_parameters_to_context", api->avcodec_parameters_to_context);
        find("avcodec_receive_frame", api->avcodec_receive_frame);
        find("avcodec_send_packet", api->avcodec_send_packet);
        find("avformat_alloc_context", api->avformat_alloc_context);
        find("avformat_close_input", api->avformat_close_input);
        find("avformat_find_stream_info", api->avformat_find_stream_info);
        find("avformat_open_input", api->avformat_open_input);
        find("avio_alloc_context", api->avio_alloc_context);
        find("avio_context_free", api->avio_context_free);
        find("swr_alloc_set_opts2", api->swr_alloc_set_opts2);
        find("swr_convert", api->swr_convert);
        find("swr_free", api->swr_free);
        find("swr_get_out_samples", api->swr_get_out_samples);
        find("swr_init", api->swr_init);
        find("sws_freeContext", api->sws_freeContext);
        find("sws_getCachedContext", api->sws_getCachedContext);
        find("sws_scale", api->sws_scale);
    // One missing function rejects the whole set, even though the libraries themselves opened.
    if (missing)
        return nullptr;
    // Damaged files are reported once through the player's log; the
    // libraries' own warnings would flood the console for each packet.
    api->av_log_set_level(AV_LOG_ERROR);
    // Only the log level is set here; the libraries stay open through m_libraries for the
    // process's life.
    return api;
}

} // namespace velnora
