#include "save/tags/save_tags.h"

#include "tag/services.h"
#include "tag/tag_context.h"

namespace velnora {

void registerSaveTags(ITagContext& engine, IEngineSave& save)
{
    CTagRegistry& registry = engine.registry();
    // An explicit save: the slot (none without a name) and always the globals.
    registry.add("save", [&save](CScriptBlock& block, bool) { save.save(1, true, block.param("file")); });
    registry.add("load", [&engine, &save](CScriptBlock& block, bool) {
        if (save.load(true, block.param("file"), !block.has("type")))
            return;
        // The replayed scene is on the back page; the load's own trans
        // parameters show it.
        if (!block.has("type"))
            return;
        CScriptBlock trans = block;
        trans.setName("trans");
        if (const CTagRegistry::HANDLER* handler = engine.registry().find("trans"))
            (*handler)(trans, false);
    });
    registry.add("autosave", [&engine](CScriptBlock& block, bool) {
        const std::string& allow = block.param("allow");
        if (allow == "0" || allow == "1" || allow == "2")
            engine.setAutoSaveMode(allow[0] - '0');
    });
}

} // namespace velnora
