#pragma once
// CSaveData: the save manager. It writes the player's progress as slot files,
// saveg.dat (globals and already-read text) and system.dat (system
// variables) in the save folder, and reads them back. A save takes its
// snapshot on the main thread and leaves compressing and writing to a
// background writer (save_writer.h); everything that reads a save file
// (load, file_exists save=1, file_update_time, unison) and the end of the
// game wait for it first. Every file is replaced whole (temporary file,
// flush, rename, folder flush), so a crash never leaves half a save; a
// damaged file is refused with a log line at level 1 and changes nothing. Loading a slot resets the scenario softly, repairs
// script positions that moved and rebuilds the scene from the records the
// layer and text tags kept (slot_restore.cpp).
#include "save/file/save_contents.h"
#include "save/file/save_file.h"
#include "save/file/save_writer.h"
#include "save/game/slot_state.h"
#include "tag/engine_snapshot.h"
#include "tag/services.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velnora {

class ITagContext;
class CEngineStage;
class CMessageFlow;
class CBackLog;
class CFileContext;

class CSaveData : public IEngineSave {
public:
    // What a slot holds besides the engine; each must outlive this.
    struct CParts {
        CEngineStage* stage = nullptr;
        CMessageFlow* messages = nullptr;
        CBackLog* backlog = nullptr;
        IEngineSound* sound = nullptr;
    };

    static constexpr const char* kGlobalFile = "saveg.dat";
    static constexpr const char* kSystemFile = "system.dat";

    CSaveData() = default;
    CSaveData(const CSaveData&) = delete;
    CSaveData& operator=(const CSaveData&) = delete;
    // Writes what is still queued (unreported: the engine is gone).
    ~CSaveData() override;

    // Once, after the engine is built and before it boots: the context its
    // tags run in (reports, settings, files, variables, the tag registry)
    // and its save port; both must outlive this.
    void attach(ITagContext& context, IEngineSnapshot& engine, CParts parts);

    // IEngineSave
    void save(int32_t origin, bool forceGlobals, const std::string& fileName) override;
    [[nodiscard]] bool load(bool saveGlobalsFirst, const std::string& fileName, bool showAtOnce) override;
    void loadSystemData() override;
    void clearGameTables() override;
    void roundTripSlotState() override;
    void waitForWrites() override;
    void reportWrites() override;

    // The slot keys of the running game (with the backlog when asked).
    void saveSlot(CSerializer& writer, bool withBacklog);
    // Reads a whole slot first, then resets softly and applies it; true on
    // failure (a damaged value), and then nothing changed.
    // `showAtOnce` commits the rebuilt back page (the post-load update).
    // A slot from the file `slotName` runs only what its records may hold
    // (slot_filter.h), each dropped block logged; one this game just saved
    // in memory (no name) comes back whole.
    [[nodiscard]] bool restoreSlot(CSerializer& reader, bool showAtOnce = true, const std::string& slotName = {});

    // A slot name a script may use: relative, and never climbing out of the
    // save folder with "..".
    static bool isSaveFolderName(std::string_view name);
    // The buffer the next serializer of that kind starts with.
    size_t capacityHint(SAVE_KIND kind) const;
    int32_t loadedVersion() const { return m_loadedVersion; }

private:
    enum HINT { HINT_SLOT, HINT_GLOBAL, HINT_SYSTEM };

    bool noSave() const;
    std::string pathOf(const std::string& name) const;
    // The path of the save file `name` whatever its letter case, as every
    // loose file of the game is found: a save still on its way, else the
    // file on disk, else `name` as written.
    std::string existingPathOf(const std::string& name);
    // Finishes the snapshot and hands it to the writer, which compresses it
    // and replaces the file; a failure is reported when the writer is next
    // asked (every frame, and at every wait).
    void write(CSerializer& writer, SAVE_KIND kind, const std::string& fileName);
    // The decoded file; nullopt when it is missing (silently) or damaged (reported).
    std::optional<CSaveFile> read(const std::string& fileName);
    void writeGlobals();

    // The slot's own keys, with the engine's and the sound's records.
    CSlotState captureSlot();
    void applySlot(CSlotState& state, bool showAtOnce);
    void replayRecords(const CSlotState& state);

    ITagContext* m_context = nullptr;
    IEngineSnapshot* m_engine = nullptr;
    CParts m_parts;
    std::array<size_t, 3> m_hints { 20480, 2048, 10240 };
    int32_t m_loadedVersion = 0;
    CFileContext* m_files = nullptr; // its write barrier leads here while this lives
    std::unique_ptr<CSaveWriter> m_writer; // made with the first save
};

} // namespace velnora
