/*
 * Keeps one bool vector per file, indexed by block, that grows to fit the highest marked index,
 * and converts to and from a sorted map of file to indexes for saving.
 */
#include "engine/read_marks.h"

namespace velnora {

bool CReadMarks::mark(const std::string& file, int32_t index)
{
    // A negative index is never stored, and it reports as not marked before.
    if (index < 0)
        return false;
    std::vector<bool>& marks = m_files[file];
    const size_t at = static_cast<size_t>(index);
    // e.g. marking index 5 in an empty file grows it to 6 entries, with 0 to 4 unmarked.
    if (at >= marks.size())
        marks.resize(at + 1);
    const bool before = marks[at];
    marks[at] = true;
    return before;
}

bool CReadMarks::isMarked(const std::string& file, int32_t index) const
{
    // Uses find rather than operator[] so that a query never creates an entry.
    auto it = m_files.find(file);
    return it != m_files.end() && index >= 0 && static_cast<size_t>(index) < it->second.size()
        && it->second[static_cast<size_t>(index)];
}

std::map<std::string, std::set<int32_t>> CReadMarks::toMap() const
{
    std::map<std::string, std::set<int32_t>> result;
    for (const auto& [file, marks] : m_files) {
        std::set<int32_t>& out = result[file];
        for (size_t i = 0; i < marks.size(); ++i)
            if (marks[i])
                out.insert(static_cast<int32_t>(i));
    }
    return result;
}

void CReadMarks::fromMap(const std::map<std::string, std::set<int32_t>>& marks)
{
    // Loading replaces every mark, and mark drops any negative indexes in the map.
    m_files.clear();
    for (const auto& [file, indexes] : marks)
        for (int32_t index : indexes)
            mark(file, index);
}

} // namespace velnora
