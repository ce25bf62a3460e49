/*
 * Holds the tag names lint treats as built in, in one function-local static set that is built on
 * the first call and returned by reference to every later call. The string_views point into string
 * literals, so the set never refers to freed text. Lint's check consults this set, then the
 * collected macro names, for each block name that is not empty and does not start with '\v'. The
 * grouping comments only sort the names for readers; lookup ignores them.
 */
#include "known_tags.h"

namespace velnora::tool {

const std::unordered_set<std::string_view>& knownTagNames()
{
    // Closing forms such as "/font" and "/ruby" are separate names from their opening tags, and
    // "\vgoto" starts with a vertical tab, a prefix that lint's check skips before looking here.
    static const std::unordered_set<std::string_view> names = {
        // control flow
        "\vgoto", "tag", "stop", "jump", "call", "return", "exit", "lua", "statusbar", "reset", "@", "wait",
        "vibrate", "if", "elseif", "loop", "trophy", "macroadd", "macrodel",
        // system
        "callnative", "debug", "debugprint", "debugreload", "dialog", "caption", "openbrowser", "mouse", "rclick",
        "avoid", "automode", "skip", "hide", "exec",
        // variables, Lua, network, saves, keys, input method
        "var", "file", "calllua", "httpget", "httppost", "autosave", "save", "load", "unison", "keyconfig", "ime",
        // layers and their events
        "lyc", "lydel", "animedel", "lyrename", "lyprop", "lyevent", "lydrag", "lyedit", "lysave", "anime",
        "setonclick", "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout", "setonpush",
        "setonautomodein", "setonautomodeout", "setoncommandskipin", "setoncommandskipout", "setoncontrolskipin",
        "setoncontrolskipout", "setonhidein", "setonhideout", "setonbacklogin", "setonbacklogout",
        "setonwindowbutton", "setondirchg", "setonvideofinish", "setonsoundfinish", "delonclick", "delonrollover",
        "delonrollout", "delondragin", "delondrag", "delondragout", "delonpush", "delonautomodein",
        "delonautomodeout", "deloncommandskipin", "deloncommandskipout", "deloncontrolskipin",
        "deloncontrolskipout", "delonhidein", "delonhideout", "delonbacklogin", "delonbacklogout",
        "delonwindowbutton", "delondirchg", "delonvideofinish", "delonsoundfinish",
        // tweens, transitions, slider
        "lytween", "lytweendel", "tweenset", "/tweenset", "flip", "trans", "takess", "savess", "slider", "uidel",
        // messages, backlog, links
        "print", "rt", "rp", "scein", "sceout", "fontdefault", "fontinit", "font", "/font", "scetween", "prohibit",
        "indent", "wordparts", "ruby", "/ruby", "chgmsg", "/chgmsg", "glyph", "alreadyread", "backloglayer",
        "writebacklog", "backlog", "link", "/link", "linkreset", "linkenable", "linkdisable",
        // sound and video
        "splay", "sfadein", "sfadeout", "sstop", "sxfade", "sfade", "span", "seplay", "sefadein", "sefadeout",
        "sestop", "sefade", "sepan", "voice", "/voice", "video",
    };
    return names;
}

} // namespace velnora::tool
