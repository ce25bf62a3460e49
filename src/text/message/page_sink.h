#pragma once
// Where finished pages go: the backlog implements this and plugs itself into
// the message flow. Until one is plugged in, pages are dropped at every rp.
#include "script/script_block.h"
#include "text/linkable_text_layer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velnora {

class IPageSink {
public:
    using FONT_STACK = std::vector<CFontProperty>;
    using BLOCK_LIST = std::vector<CScriptBlock>;
    // The scetween types the sink keeps lists for.
    enum TWEEN_LIST : int32_t {
        TWEEN_DOWN_IN,  // "backlog_down_in"
        TWEEN_DOWN_OUT, // "backlog_down_out"
        TWEEN_UP_IN,    // "backlog_up_in"
        TWEEN_UP_OUT,   // "backlog_up_out"
        TWEEN_LIST_COUNT,
    };

    virtual ~IPageSink() = default;
    // rp's "backlog" parameter when it is absent.
    virtual bool writesByDefault() const = 0;
    // One page: the font stack as it was when the page began (bottom first),
    // the blocks the page executed, s.backlog.annotation, and the layer that
    // showed it.
    virtual void addPage(const FONT_STACK& pageStartFonts, const BLOCK_LIST& blocks, const std::string& annotation,
                         CLinkableTextLayer& layer)
        = 0;
    virtual int32_t pageCount() const = 0;
    // 0 <= page < pageCount().
    virtual const FONT_STACK& pageFonts(int32_t page) const = 0;
    virtual const BLOCK_LIST& pageBlocks(int32_t page) const = 0;
    virtual CTextLayer::TWEEN_LIST& tweenList(TWEEN_LIST which) = 0;
};

} // namespace velnora
