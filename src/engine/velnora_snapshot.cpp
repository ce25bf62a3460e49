// The save port: the engine's part of a slot gathered from the interpreter,
// the modes, the log, the event blocks and the key configuration, and put
// back into them; the read marks; the Lua handlers around saves and loads.
#include "engine/engine_slot.h"
#include "engine/velnora.h"

namespace velnora {

std::unique_ptr<ISlotRecord> CVelnora::captureSlot()
{
    auto slot = std::make_unique<CEngineSlot>();
    slot->interpreter = m_interpreter.captureSlot();
    slot->modes = m_modes.captureSlot();
    slot->log = m_log.captureSlot();
    slot->events = m_events.captureSlot();
    slot->keyConfig = std::make_shared<CVelnoraKeyConfig>(*m_keyConfig);
    return slot;
}

std::unique_ptr<ISlotRecord> CVelnora::blankSlot()
{
    return std::make_unique<CEngineSlot>(m_input);
}

void CVelnora::applySlot(ISlotRecord& record)
{
    auto* slot = dynamic_cast<CEngineSlot*>(&record);
    if (!slot)
        return;
    if (slot->hasAbsentKeys()) { // an old or foreign slot
        const std::unique_ptr<ISlotRecord> reset = captureSlot();
        slot->keepAbsentKeys(static_cast<const CEngineSlot&>(*reset));
    }
    m_modes.applySlot(slot->modes);
    m_interpreter.applySlot(slot->interpreter);
    m_log.applySlot(slot->log);
    m_events.applySlot(slot->events);
    if (slot->keyConfig)
        copyBySerializing(*slot->keyConfig, *m_keyConfig);
}

IEngineSnapshot::READ_MARKS CVelnora::readMarks() const
{
    return m_interpreter.readMarks().toMap();
}

void CVelnora::setReadMarks(const READ_MARKS& marks)
{
    m_interpreter.readMarks().fromMap(marks);
}

void CVelnora::onSave(const std::string& fileName)
{
    callFileHandler(m_state.lua.save, "onSave", fileName);
}

void CVelnora::onLoad(const std::string& fileName)
{
    callFileHandler(m_state.lua.load, "onLoad", fileName);
}

void CVelnora::callFileHandler(std::string& name, const char* what, const std::string& fileName)
{
    if (name.empty())
        return;
    CLuaResult result = m_services.lua->callFileHandler(name, fileName);
    if (result.error) {
        report(ITagContext::LEVEL_ERROR, "[Lua] %s %s: %s", what, name.c_str(), result.error->c_str());
        name.clear();
    }
}

} // namespace velnora
