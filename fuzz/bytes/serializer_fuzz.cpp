// The serializer reader on untrusted bytes: the first byte picks the form,
// the rest is the data, read by a reader that asks for a bit of everything.
#include "bytes/serializer/serializer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace velnora;

namespace {

// Nesting depth of the reader, as a real object graph would bound it.
int g_depth = 0;

struct CNode : ISerializable {
    int32_t number = 0;
    std::string text;
    std::vector<uint32_t> list;
    std::map<std::string, int32_t> map;
    std::vector<CNode> children;

    void save(CSerializer&) const override { }
    void load(CSerializer& s) override
    {
        s.read(0, number);
        s.read(1, number);
        s.read(2, text);
        s.read(3, list);
        s.read(4, map);
        if (g_depth < 4) {
            ++g_depth;
            CNode child;
            s.read(5, child);
            std::vector<CNode> many;
            if (s.read(6, many))
                children = std::move(many);
            --g_depth;
        }
        uint8_t byte;
        bool flag;
        float real;
        s.read(7, byte);
        s.read(8, flag);
        s.read(9, real);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CSerializer reader;
    auto form = (data[0] & 1) ? CSerializer::FORM_SEQUENTIAL : CSerializer::FORM_KEYED;
    (void)reader.open(form, CMemory::copyOf(std::span<const uint8_t>(data + 1, size - 1)));
    CNode root;
    root.load(reader);
    for (int i = 0; i < 4; ++i) {
        CNode extra;
        reader.read(0, extra);
    }
    return 0;
}
