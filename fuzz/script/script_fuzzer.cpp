// First byte: bits 0-1 the encoding kind, bit 2 whether a tag.ini table
// exists. The rest is a scenario file (or a precompiled one). Parsed blocks
// must survive the precompiled round trip unchanged.
#include "script/compiled_script.h"
#include "script/game_files.h"
#include "script/script_cache.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velnora;
    if (size == 0)
        return 0;
    const auto encoding = static_cast<ENCODING>((data[0] & 3) % 3);
    const bool withTable = (data[0] & 4) != 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    CVelnoraParser::TAG_TABLE tags;
    if (withTable)
        tags = makeTagTable("[say]\n0=name\n1=text\n[if]\n0=estimate\n[&autoinsert]\n0=target\n1=command\n", encoding);
    CVelnoraParser parser(encoding, tags);
    parser.parseText(text.data(), text.data() + text.size());
    CScriptData parsed = parser.take();

    CScriptData back = readCompiledScript(writeCompiledScript(parsed), encoding);
    if (back.blocks != parsed.blocks || back.labels != parsed.labels || !back.messages.empty())
        __builtin_trap();

    readCompiledScript(text, encoding);
    return 0;
}
