/*
 * Binds each message tag name in the engine's registry to a lambda that forwards the block and the
 * direct flag to the matching CMessageFlow method. The lambdas hold a raw pointer to the flow, so
 * the flow must outlive the registry entries. Tags that never record, such as scetween,
 * fontdefault, chgmsg, /chgmsg, glyph and alreadyread, ignore the direct flag.
 */
#include "text/message/message_tags.h"

#include "tag/tag_context.h"
#include "text/message/message_flow.h"

namespace velnora {

void registerMessageTags(ITagContext& engine, CMessageFlow& flow)
{
    using BLOCK = CScriptBlock;
    CTagRegistry& tags = engine.registry();
    CMessageFlow* f = &flow;
    tags.add("print", [f](BLOCK& b, bool direct) { f->printTag(b, direct); });
    tags.add("rt", [f](BLOCK& b, bool direct) { f->rtTag(b, direct); });
    tags.add("rp", [f](BLOCK& b, bool direct) { f->rpTag(b, direct); });
    // scein and sceout share sceneTag and differ only in the tween list they apply.
    tags.add("scein", [f](BLOCK& b, bool direct) { f->sceneTag(b, direct, SCENE_TWEEN_SHOW); });
    tags.add("sceout", [f](BLOCK& b, bool direct) { f->sceneTag(b, direct, SCENE_TWEEN_HIDE); });
    tags.add("scetween", [f](BLOCK& b, bool) { f->sceneTweenTag(b); });
    tags.add("fontdefault", [f](BLOCK& b, bool) { f->fontDefaultTag(b); });
    tags.add("fontinit", [f](BLOCK& b, bool direct) { f->fontInitTag(b, direct); });
    tags.add("font", [f](BLOCK& b, bool direct) { f->fontTag(b, direct); });
    tags.add("/font", [f](BLOCK& b, bool direct) { f->fontPopTag(b, direct); });
    tags.add("prohibit", [f](BLOCK& b, bool direct) { f->prohibitTag(b, direct); });
    tags.add("indent", [f](BLOCK& b, bool direct) { f->indentTag(b, direct); });
    tags.add("wordparts", [f](BLOCK& b, bool direct) { f->wordPartsTag(b, direct); });
    tags.add("ruby", [f](BLOCK& b, bool direct) { f->rubyTag(b, direct); });
    tags.add("/ruby", [f](BLOCK& b, bool direct) { f->rubyEndTag(b, direct); });
    tags.add("chgmsg", [f](BLOCK& b, bool) { f->chgmsgTag(b); });
    tags.add("/chgmsg", [f](BLOCK& b, bool) { f->chgmsgPopTag(b); });
    tags.add("glyph", [f](BLOCK& b, bool) { f->glyphTag(b); });
    tags.add("alreadyread", [f](BLOCK& b, bool) { f->alreadyReadTag(b); });
    tags.add("link", [f](BLOCK& b, bool direct) { f->linkTag(b, direct); });
    tags.add("/link", [f](BLOCK& b, bool direct) { f->linkEndTag(b, direct); });
    // linkenable and linkreset are registered together and both enable links on the current layer.
    tags.add({ "linkenable", "linkreset" }, [f](BLOCK&, bool) { f->linkEnableTag(true); });
    tags.add("linkdisable", [f](BLOCK&, bool) { f->linkEnableTag(false); });
}

} // namespace velnora
