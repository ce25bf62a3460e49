/*
 * Connects the engine's save port to the files in the save folder. attach must run first: it
 * stores the context, the engine and the parts, and points the file context's write barrier at
 * waitForWrites. save serializes a slot and, when asked or when globals changed, splits the
 * variables between saveg.dat and system.dat. write hands each finished snapshot to a CSaveWriter
 * made on the first save, with the path resolved by existingPathOf from the writer's queue, then
 * the disk. load first waits for pending writes, then reads and decodes the file and applies its
 * contents only when all of them read.
 */
#include "save/game/save_data.h"

#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "fs/file_system.h"
#include "fs/host_path.h"
#include "os/files.h"
#include "save/game/slot_filter.h"
#include "tag/tag_context.h"
#include "vars/velnora_variables.h"

#include <algorithm>
#include <cstdio>

namespace velnora {

namespace {

// Reads the whole file in 64 KiB chunks; returns nullopt when the file will not open or a read
// error occurs.
std::optional<std::vector<uint8_t>> readPlainFile(const std::string& hostName)
{
    std::FILE* file = os::openFile(hostName, "rb");
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return bytes;
}

// Folds only ASCII A to Z, so "Save1.DAT" matches "save1.dat"; names of different lengths never
// match.
bool sameButForCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&lower](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

CSaveData::~CSaveData()
{
    // Removes the barrier, which captures this, before the object goes away; the writer member is
    // destroyed afterwards and still writes its queue.
    if (m_files)
        m_files->setWriteBarrier(nullptr);
}

void CSaveData::attach(ITagContext& context, IEngineSnapshot& engine, CParts parts)
{
    m_context = &context;
    m_engine = &engine;
    m_parts = parts;
    m_files = &context.files();
    m_files->setWriteBarrier([this] { waitForWrites(); });
}

void CSaveData::waitForWrites()
{
    // Before the first save there is no writer and nothing to wait for.
    if (!m_writer)
        return;
    m_writer->wait();
    reportWrites();
}

void CSaveData::reportWrites()
{
    if (!m_writer || !m_context)
        return;
    // The old file, if any, is still whole.
    for (const std::string& path : m_writer->takeFailures())
        m_context->report(ITagContext::LEVEL_ERROR, "save: cannot write %s", path.c_str());
}

bool CSaveData::isSaveFolderName(std::string_view name)
{
    // Refuses names that are empty or absolute, those with a drive letter such as "C:x", and any
    // with a ".." segment such as "a/../b"; "..x" is allowed.
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':') // a drive letter
        return false;
    size_t start = 0;
    // The `<=` also checks the last segment, and the loop ends once start passes the end.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

size_t CSaveData::capacityHint(SAVE_KIND kind) const
{
    switch (kind) {
    case SAVE_KIND_GLOBAL:
        return m_hints[HINT_GLOBAL];
    case SAVE_KIND_SYSTEM:
        return m_hints[HINT_SYSTEM];
    default:
        // Any kind other than global or system uses the slot hint.
        return m_hints[HINT_SLOT];
    }
}

bool CSaveData::noSave() const
{
    // With ini.NoSave set, write returns before anything is queued.
    return m_context->settings().getBool("ini.NoSave");
}

std::string CSaveData::pathOf(const std::string& name) const
{
    return slashedPath(m_context->settings().getString(SETTING_SAVE_DATA_PATH) + "/" + name, processEncodingFallback());
}

std::string CSaveData::existingPathOf(const std::string& name)
{
    const std::string path = pathOf(name);
    const ENCODING encoding = processEncodingFallback();
    // Compared as host names: a Shift-JIS trail byte is no letter.
    const std::string host = hostPath(path, encoding);
    // The queued path is returned exactly as written, so a save under a different letter case goes
    // to the same file, and post's exact-path check replaces the older job.
    if (m_writer) {
        auto pending = m_writer->pendingPath(
            [&host, encoding](const std::string& queued) { return sameButForCase(hostPath(queued, encoding), host); });
        if (pending)
            return *pending;
    }
    // Asked after the writer: a job it no longer holds is on the disk.
    if (!os::fileStatus(host) && m_files)
        if (std::optional<std::string> matched = m_files->looseNames().match(host))
            return slashedPath(guestName(*matched, encoding), encoding);
    // Nothing matched: a new file takes the name as the script wrote it.
    return path;
}

void CSaveData::write(CSerializer& writer, SAVE_KIND kind, const std::string& fileName)
{
    if (noSave())
        return;
    const CMemory data = writer.finish();
    // The hint doubles until it covers this snapshot; for example, a slot of 50000 bytes takes
    // 20480 to 40960, then to 81920.
    size_t& hint = m_hints[kind == SAVE_KIND_GLOBAL ? HINT_GLOBAL : kind == SAVE_KIND_SYSTEM ? HINT_SYSTEM : HINT_SLOT];
    while (hint < data.size())
        hint *= 2;
    if (!m_writer) {
        // The game's encoding is settled before its first save.
        m_writer = std::make_unique<CSaveWriter>(
            [encoding = processEncodingFallback()](const std::string& path, const std::vector<uint8_t>& bytes) {
                return writeFileDurably(path, bytes.data(), bytes.size(), encoding);
            });
    }
    // Resolved here, not on the writer's thread: the disk and the queue are
    // both seen as this save finds them.
    m_writer->post(existingPathOf(fileName), kind, data);
}

std::optional<CSaveFile> CSaveData::read(const std::string& fileName)
{
    const std::string path = existingPathOf(fileName);
    // Read from the host disk directly, not through the game's file system.
    std::optional<std::vector<uint8_t>> bytes = readPlainFile(hostPath(path, processEncodingFallback()));
    if (!bytes)
        return std::nullopt;
    std::string reason;
    std::optional<CSaveFile> file = decodeSaveFile(bytes->data(), bytes->size(), &reason);
    // A missing file already returned nullopt without a report; only decoding failures are logged
    // here.
    if (!file)
        m_context->report(ITagContext::LEVEL_ERROR, "load: %s is damaged (%s)", path.c_str(), reason.c_str());
    return file;
}

void CSaveData::writeGlobals()
{
    CVelnoraVariables& variables = m_context->variables();
    CGlobalData global;
    // Variables that are neither global nor system names are not saved here.
    global.readMarks = m_engine->readMarks();
    CSystemData system;
    for (const auto& [name, value] : variables.map()) {
        if (isGlobalName(name))
            global.variables[name] = value.getString();
        else if (isSystemName(name))
            system.variables[name] = value.getString();
    }
    CSerializer globalWriter(m_hints[HINT_GLOBAL]);
    writeGlobalData(globalWriter, global);
    write(globalWriter, SAVE_KIND_GLOBAL, kGlobalFile);
    // Cleared once saveg.dat is handed to the writer, so save skips writeGlobals until a global
    // changes again.
    variables.clearGlobalsChanged();
    CSerializer systemWriter(m_hints[HINT_SYSTEM]);
    writeSystemData(systemWriter, system);
    write(systemWriter, SAVE_KIND_SYSTEM, kSystemFile);
}

void CSaveData::save(int32_t origin, bool forceGlobals, const std::string& fileName)
{
    if (!m_engine)
        return;
    if (!fileName.empty()) {
        // The engine is told before the name is checked, so a refused name is still passed on.
        m_engine->onSave(fileName);
        if (!isSaveFolderName(fileName)) {
            m_context->report(ITagContext::LEVEL_ERROR, "save: %s is outside the save folder", fileName.c_str());
        } else {
            CSerializer writer(m_hints[HINT_SLOT]);
            // origin 1 includes the backlog in the slot.
            saveSlot(writer, origin == 1);
            write(writer, SAVE_KIND_SLOT, fileName);
        }
    }
    if (forceGlobals || m_context->variables().globalsChanged())
        writeGlobals();
}

bool CSaveData::load(bool saveGlobalsFirst, const std::string& fileName, bool showAtOnce)
{
    if (!m_engine)
        return true;
    // The forced globals save runs even when the name turns out to be empty or refused.
    if (saveGlobalsFirst)
        save(0, true, "");
    if (fileName.empty())
        return true;
    if (!isSaveFolderName(fileName)) {
        m_context->report(ITagContext::LEVEL_ERROR, "load: %s is outside the save folder", fileName.c_str());
        return true;
    }
    // A save still on its way to the disk is what the player expects to load.
    waitForWrites();
    std::optional<CSaveFile> file = read(fileName);
    if (!file)
        return true;
    CSerializer reader;
    bool damaged = openSaveData(reader, *file);
    CVelnoraVariables& variables = m_context->variables();
    // The kind byte in the header decides how the data is applied, not the file name.
    if (!damaged && file->kind == SAVE_KIND_GLOBAL) {
        CGlobalData global;
        damaged = readGlobalData(reader, global);
        if (!damaged) {
            if (global.readMarksCut)
                m_context->report(ITagContext::LEVEL_ERROR, "load: %s holds more read marks than any game; the rest are dropped",
                                 pathOf(fileName).c_str());
            // Marks past the bounds were left out, and the rest is still applied.
            m_engine->setReadMarks(global.readMarks);
            for (const auto& [name, value] : global.variables)
                if (isGlobalName(name))
                    variables.setString(name, value);
        }
    } else if (!damaged && file->kind == SAVE_KIND_SYSTEM) {
        CSystemData system;
        damaged = readSystemData(reader, system);
        if (!damaged)
            for (const auto& [name, value] : system.variables)
                if (isSystemName(name))
                    variables.setString(name, value);
    } else if (!damaged) {
        damaged = restoreSlot(reader, showAtOnce, fileName);
    }
    // One report covers every kind; readGlobalData and readSystemData leave their targets
    // unchanged on failure, so nothing was applied.
    if (damaged) {
        m_context->report(ITagContext::LEVEL_ERROR, "load: %s is damaged (a value does not read)",
                         pathOf(fileName).c_str());
        return true;
    }
    // Recorded only after a successful load.
    m_loadedVersion = file->version;
    m_engine->onLoad(fileName);
    return false;
}

// Returns early for files that are missing or damaged: their defaults remain, and only damage is
// reported.
void CSaveData::loadSystemData()
{
    (void)load(false, kGlobalFile, true); // a missing or damaged file leaves the defaults
    (void)load(false, kSystemFile, true);
    // What was just read is what the files hold.
    if (m_engine)
        m_context->variables().clearGlobalsChanged();
}

// Only the sound's records are cleared here.
void CSaveData::clearGameTables()
{
    // The layer and text records live with their subsystems, which clear
    // them when boot rebuilds the layer tree and resets the message flow;
    // the sound keeps its records across the recreation of its channels.
    if (m_parts.sound)
        m_parts.sound->clearRecords();
}

// Serializes the current slot with its backlog and restores it at once, with no slot name, so no
// blocks are filtered out.
void CSaveData::roundTripSlotState()
{
    if (!m_engine)
        return;
    // The skip stopped at a wait; after the display is rebuilt the script
    // still waits there (the position keeps its waits).
    const ENGINE_STATUS status = m_context->status();
    CSerializer writer(m_hints[HINT_SLOT]);
    saveSlot(writer, true);
    CSerializer reader;
    // Both calls return true on failure; the restore runs only when the reader opened.
    if (reader.open(CSerializer::FORM_KEYED, writer.finish()) || restoreSlot(reader)) {
        m_context->report(ITagContext::LEVEL_ERROR, "debug skip: the display could not be rebuilt");
        return;
    }
    // The status taken before the rebuild is entered again unless it was running.
    if (status != STATUS_RUNNING)
        m_context->enterStatusDirectly(status);
}

void CSaveData::saveSlot(CSerializer& writer, bool withBacklog)
{
    const CSlotState state = captureSlot();
    // A null backlog leaves the backlog out of the slot.
    writeSlotState(writer, state, m_context->variables(), withBacklog ? m_parts.backlog : nullptr);
}

bool CSaveData::restoreSlot(CSerializer& reader, bool showAtOnce, const std::string& slotName)
{
    CSlotState state;
    // Keys that the file lacks keep the blank values of the engine and the sound.
    state.engine = m_engine->blankSlot();
    if (m_parts.sound)
        state.sound = m_parts.sound->blankRecords();
    if (readSlotState(reader, state))
        return true;
    // Only slots read from a named file are filtered.
    if (!slotName.empty())
        dropForeignBlocks(state, [this, &slotName](const std::string& tag, const char* where) {
            m_context->report(ITagContext::LEVEL_ERROR, "load: %s: skipped [%s] in %s", slotName.c_str(), tag.c_str(),
                             where);
        });
    // Applied only after the whole slot has read, so a damaged slot changes nothing.
    applySlot(state, showAtOnce);
    return false;
}

} // namespace velnora
