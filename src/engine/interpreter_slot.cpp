// The interpreter's part of a saved game: macro files, the position and the
// call stack, and the self-repair of positions whose script changed.
#include "engine/interpreter.h"

namespace velnora {

namespace {

// The block a position points at, kept with the position so that a load
// can find it again when the script changed.
CCaret withSavedBlock(const CCaret& caret, const CScriptCache& scripts)
{
    CCaret copy = caret;
    copy.savedBlock = CScriptBlock();
    const CScriptData* script = caret.file.empty() ? nullptr : scripts.find(caret.file);
    if (script && caret.index >= 0 && static_cast<size_t>(caret.index) < script->blocks.size())
        copy.savedBlock = script->blocks[static_cast<size_t>(caret.index)];
    return copy;
}

// Same name, same parameter count, and every saved parameter with the same
// value in the other.
bool sameBlock(const CScriptBlock& saved, const CScriptBlock& other)
{
    if (saved.name() != other.name() || saved.params().size() != other.params().size())
        return false;
    for (const auto& [key, value] : saved.params()) {
        auto it = other.params().find(key);
        if (it == other.params().end() || it->second != value)
            return false;
    }
    return true;
}

void repairPosition(CCaret& caret, CScriptCache& scripts, ITagContext& context)
{
    if (caret.file.empty() || caret.savedBlock.name().empty())
        return;
    std::string name = caret.file;
    const CScriptData* script = scripts.find(name);
    if (!script) {
        if (scripts.load(name))
            return; // the file is gone: it fails again where it runs
        script = scripts.find(name);
        if (!script)
            return;
    }
    const auto& blocks = script->blocks;
    if (caret.index >= 0 && static_cast<size_t>(caret.index) < blocks.size()
        && sameBlock(caret.savedBlock, blocks[static_cast<size_t>(caret.index)]))
        return;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (sameBlock(caret.savedBlock, blocks[i])) {
            context.report(ITagContext::LEVEL_WARNING, "ロードデータを自己修復しました file:%s index:%d->%lu",
                           caret.file.c_str(), caret.index, static_cast<unsigned long>(i));
            caret.index = static_cast<int32_t>(i);
            return;
        }
    }
    context.report(ITagContext::LEVEL_ERROR, "ロードデータの自己修復に失敗しました file:%s index:%d",
                   caret.file.c_str(), caret.index);
}

} // namespace

CInterpreter::CSlotPart CInterpreter::captureSlot() const
{
    CSlotPart part;
    part.macroFiles = m_macroFiles;
    part.caret = withSavedBlock(m_caret, m_scripts);
    for (const CCaret& caret : m_callStack)
        part.callStack.push_back(withSavedBlock(caret, m_scripts));
    return part;
}

void CInterpreter::applySlot(const CSlotPart& part)
{
    m_macroFiles = part.macroFiles;
    m_caret = part.caret;
    m_callStack.assign(part.callStack.begin(), part.callStack.end());
}

void CInterpreter::repairPositions()
{
    repairPosition(m_caret, m_scripts, m_context);
    for (CCaret& caret : m_callStack)
        repairPosition(caret, m_scripts, m_context);
}

} // namespace velnora
