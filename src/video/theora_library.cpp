/*
 * Binds the Theora decoding functions to a shared library named by its file name, rather than
 * linking them at build time. loadTheora asks the lazy library helper to open that library and
 * passes on its result and error text, and the forwarding definitions below name the same library.
 */
#include "video/theora_library.h"

#include <theora/theoradec.h>

#include "os/lazy_library.h"

namespace velnora {

namespace {

// The versioned file name, used by loadTheora and by every forward below, so all of them refer to
// one library.
constexpr const char* THEORA_LIBRARY = "libtheoradec.so.1";

} // namespace

// Returns whatever the helper's open returns, with `error` filled in by it; this function adds no
// state of its own.
bool loadTheora(std::string& error)
{
    return os::CLazyLibrary::named(THEORA_LIBRARY).open(error);
}

} // namespace velnora

// Each forward repeats a theoradec.h prototype: return type, parameter list and the names passed
// on. These must agree with that header's declarations, or they would not define the same
// functions.
VELNORA_FORWARD(velnora::THEORA_LIBRARY, void, th_comment_clear, (th_comment * comment), (comment))
VELNORA_FORWARD(velnora::THEORA_LIBRARY, void, th_comment_init, (th_comment * comment), (comment))
VELNORA_FORWARD(velnora::THEORA_LIBRARY, th_dec_ctx*, th_decode_alloc,
    (const th_info* info, const th_setup_info* setup), (info, setup))
VELNORA_FORWARD(velnora::THEORA_LIBRARY, void, th_decode_free, (th_dec_ctx * decoder), (decoder))
VELNORA_FORWARD(velnora::THEORA_LIBRARY, int, th_decode_headerin,
    (th_info * info, th_comment* comment, th_setup_info** setup, ogg_packet* packet), (info, comment, setup, packet))
VELNORA_FORWARD(velnora::THEORA_LIBRARY, int, th_decode_packetin,
    (th_dec_ctx * decoder, const ogg_packet* packet, ogg_int64_t* granule), (decoder, packet, granule))
VELNORA_FORWARD(velnora::THEORA_LIBRARY, int, th_decode_ycbcr_out, (th_dec_ctx * decoder, th_ycbcr_buffer buffer),
    (decoder, buffer))
VELNORA_FORWARD(velnora::THEORA_LIBRARY, void, th_info_clear, (th_info * info), (info))
VELNORA_FORWARD(velnora::THEORA_LIBRARY, void, th_info_init, (th_info * info), (info))
VELNORA_FORWARD(velnora::THEORA_LIBRARY, void, th_setup_free, (th_setup_info * setup), (setup))
