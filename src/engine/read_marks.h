#pragma once
// Which blocks of each file have run before (already-read text). The save
// manager keeps them with the system data.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace velnora {

class CReadMarks {
public:
    // Marks the block; true when it was marked already.
    bool mark(const std::string& file, int32_t index);
    bool isMarked(const std::string& file, int32_t index) const;
    void clear() { m_files.clear(); }

    // File -> marked indexes, for saving and loading.
    std::map<std::string, std::set<int32_t>> toMap() const;
    void fromMap(const std::map<std::string, std::set<int32_t>>& marks);

private:
    std::unordered_map<std::string, std::vector<bool>> m_files;
};

} // namespace velnora
