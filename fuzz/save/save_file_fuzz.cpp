// The save-file loader on untrusted bytes: the container (every kind,
// versions 1000 to 1002), then the contents its kind holds, a slot's
// included (read completely before anything would be applied).
#include "engine/engine_slot.h"
#include "input/input_base.h"
#include "save/file/save_contents.h"
#include "save/file/save_file.h"
#include "save/game/slot_state.h"
#include "sound/tags/sound_records.h"

#include <cstdint>

using namespace velnora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<CSaveFile> file = decodeSaveFile(data, size);
    if (!file)
        return 0;
    CSerializer reader;
    if (openSaveData(reader, *file))
        return 0;
    if (file->kind == SAVE_KIND_GLOBAL) {
        CGlobalData global;
        (void)readGlobalData(reader, global);
    } else if (file->kind == SAVE_KIND_SYSTEM) {
        CSystemData system;
        (void)readSystemData(reader, system);
    } else {
        CInputBase input;
        CSlotState slot;
        slot.engine = std::make_shared<CEngineSlot>(input);
        slot.sound = std::make_shared<CSoundSlotRecord>();
        (void)readSlotState(reader, slot);
    }
    return 0;
}
