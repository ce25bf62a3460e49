#include "video/theora_library.h"

#include <theora/theoradec.h>

#include "os/lazy_library.h"

namespace velnora {

namespace {

// One for the process, as the functions that forward to it; never destroyed,
// so a decoding thread still running at exit finds it.
os::CLazyLibrary& theoraLibrary()
{
    static auto* library = new os::CLazyLibrary("libtheoradec.so.1");
    return *library;
}

} // namespace

bool loadTheora(std::string& error)
{
    return theoraLibrary().open(error);
}

} // namespace velnora

VELNORA_FORWARD(velnora::theoraLibrary(), void, th_comment_clear, (th_comment* comment), (comment))
VELNORA_FORWARD(velnora::theoraLibrary(), void, th_comment_init, (th_comment* comment), (comment))
VELNORA_FORWARD(velnora::theoraLibrary(), th_dec_ctx*, th_decode_alloc, (const th_info* info, const th_setup_info* setup),
                (info, setup))
VELNORA_FORWARD(velnora::theoraLibrary(), void, th_decode_free, (th_dec_ctx* decoder), (decoder))
VELNORA_FORWARD(velnora::theoraLibrary(), int, th_decode_headerin,
                (th_info* info, th_comment* comment, th_setup_info** setup, ogg_packet* packet),
                (info, comment, setup, packet))
VELNORA_FORWARD(velnora::theoraLibrary(), int, th_decode_packetin,
                (th_dec_ctx* decoder, const ogg_packet* packet, ogg_int64_t* granule), (decoder, packet, granule))
VELNORA_FORWARD(velnora::theoraLibrary(), int, th_decode_ycbcr_out, (th_dec_ctx* decoder, th_ycbcr_buffer buffer),
                (decoder, buffer))
VELNORA_FORWARD(velnora::theoraLibrary(), void, th_info_clear, (th_info* info), (info))
VELNORA_FORWARD(velnora::theoraLibrary(), void, th_info_init, (th_info* info), (info))
VELNORA_FORWARD(velnora::theoraLibrary(), void, th_setup_free, (th_setup_info* setup), (setup))
