#pragma once
// Every live tween by id, advanced once per frame. Tweens registered while the
// table is being advanced (by completion actions) wait in a secondary table
// and first run in the next frame, so the walk is never invalidated. Each
// game has its own table, advanced by its engine's frame update.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "tween/tween.h"

namespace velnora {

class CTweenTable {
public:
    using ID = uint32_t;

    CTweenTable() = default;
    CTweenTable(const CTweenTable&) = delete;
    CTweenTable& operator=(const CTweenTable&) = delete;

    ID registerTween(std::unique_ptr<ITween> tween);
    // Advances every tween of the main table; finished ones are destroyed.
    void update(uint32_t now);
    // Main table first, then the secondary one; false when the id is unknown.
    [[nodiscard]] bool finishById(ID id);
    // Stops the tween without its final value; the next update removes it.
    [[nodiscard]] bool cancelById(ID id);
    bool contains(ID id) const;
    ITween* find(ID id) const;
    size_t size() const { return m_main.size() + m_secondary.size(); }
    bool isUpdating() const { return m_updating; }
    // Cancels and destroys every tween; ids keep counting.
    void clear();

private:
    using TABLE = std::unordered_map<ID, std::unique_ptr<ITween>>;

    TABLE m_main;
    TABLE m_secondary;
    ID m_nextId = 0;
    bool m_updating = false;
};

} // namespace velnora
