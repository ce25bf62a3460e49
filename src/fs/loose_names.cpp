/*
 * Resolves host paths regardless of ASCII letter case by listing folders. Listings are cached per
 * folder path under m_mutex, mapping each folded name to the sorted actual names. They are reused
 * while the folder's device, inode and modification time stay the same, and one taken within
 * RACY_NS of that time is relisted once on a miss. match climbs through parent folders when a
 * folder does not exist as spelt; mayExist and mayExistWithPrefix answer no only when a listing
 * proves it.
 */
#include "fs/loose_names.h"

#include "os/files.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace velnora {

namespace {

// A listing taken this soon after the folder changed may miss entries added
// within the same tick of the file-system clock (2 s on FAT), so a miss in it
// triggers a fresh listing.
constexpr int64_t RACY_NS = 2'000'000'000;

// Only ASCII A to Z fold; bytes of 0x80 and above stay as they are, so multibyte characters must
// match exactly.
std::string folded(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::optional<std::string> CLooseNames::match(const std::string& path, int depth)
{
    // The depth cap bounds the recursion through parent folders.
    if (path.empty() || depth > 64)
        return std::nullopt;
    size_t slash = path.rfind('/');
    // A slash at index 0 keeps "/" as the parent ("/bin" gives "/" and "bin"); a bare name has an
    // empty parent, meaning the current folder.
    std::string parent = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..")
        return std::nullopt;
    std::string dir = parent;
    auto status = os::fileStatus(dir.empty() ? "." : dir);
    // A parent not found as spelt is matched first. For "/Data/BG/a.png" with "/data/bg" on disk,
    // "/Data/BG" resolves through "/Data" to "/data", then to "/data/bg", and a.png is looked up
    // there.
    if (!status || !status->directory) {
        if (parent.empty() || parent == "/")
            return std::nullopt;
        auto resolved = match(parent, depth + 1);
        if (!resolved)
            return std::nullopt;
        dir = *resolved;
        status = os::fileStatus(dir);
        if (!status || !status->directory)
            return std::nullopt;
    }
    auto actual = lookup(dir.empty() ? "." : dir, *status, leaf);
    if (!actual)
        return std::nullopt;
    // A bare relative name comes back without a "./" prefix.
    if (dir.empty())
        return actual;
    if (dir.back() != '/')
        dir.push_back('/');
    dir.append(*actual);
    return dir;
}

bool CLooseNames::mayExist(const std::string& path)
{
    if (path.empty())
        return false;
    std::string_view whole(path), dir, leaf;
    // An absolute path is judged in its last folder. A relative one is judged only by its first
    // component in ".", so "data/bg/a.png" asks whether "data" exists.
    if (whole[0] == '/') {
        size_t slash = whole.rfind('/');
        dir = whole.substr(0, std::max<size_t>(slash, 1));
        leaf = whole.substr(slash + 1);
    } else {
        dir = ".";
        leaf = whole.substr(0, whole.find('/'));
    }
    if (leaf.empty() || leaf == "." || leaf == "..")
        return true;
    std::string folder(dir);
    auto status = os::fileStatus(folder);
    // Without a folder to list, only an absolute path is let through, since its folders may exist
    // in another letter case.
    if (!status || !status->directory)
        return path[0] == '/';
    return lookup(folder, *status, std::string(leaf)).has_value();
}

bool CLooseNames::mayExistWithPrefix(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return true;
    const size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, std::max<size_t>(slash, 1));
    const std::string prefix = folded(std::string_view(path).substr(slash + 1));
    if (prefix.empty())
        return true;
    auto status = os::fileStatus(folder);
    if (!status || !status->directory)
        return true;
    // The freshness rules of lookup, for a prefix instead of a whole name.
    std::lock_guard lock(m_mutex);
    auto it = m_listings.find(folder);
    bool fresh = false;
    if (it == m_listings.end() || it->second.device != status->device || it->second.inode != status->inode
        || it->second.modifiedNs != status->modifiedNs) {
        if (!rebuild(folder, *status))
            return false;
        it = m_listings.find(folder);
        fresh = true;
    }
    if (hasPrefix(it->second, prefix))
        return true;
    // Relisting is only worth it when the listing was racy and was not just taken.
    if (!it->second.racy || fresh || !rebuild(folder, *status))
        return false;
    return hasPrefix(m_listings.find(folder)->second, prefix);
}

bool CLooseNames::hasPrefix(const SListing& listing, const std::string& foldedPrefix)
{
    return std::any_of(listing.names.begin(), listing.names.end(),
                       [&](const auto& names) { return names.first.starts_with(foldedPrefix); });
}

void CLooseNames::clear()
{
    std::lock_guard lock(m_mutex);
    m_listings.clear();
}

std::optional<std::string> CLooseNames::lookup(const std::string& dir, const os::SFileStatus& status,
                                               const std::string& leaf)
{
    // rebuild needs m_mutex held, as it is here and in mayExistWithPrefix.
    std::lock_guard lock(m_mutex);
    auto it = m_listings.find(dir);
    bool fresh = false;
    if (it == m_listings.end() || it->second.device != status.device || it->second.inode != status.inode
        || it->second.modifiedNs != status.modifiedNs) {
        if (!rebuild(dir, status))
            return std::nullopt;
        it = m_listings.find(dir);
        fresh = true;
    }
    if (auto found = find(it->second, leaf))
        return found;
    if (!it->second.racy || fresh || !rebuild(dir, status))
        return std::nullopt;
    return find(m_listings.find(dir)->second, leaf);
}

std::optional<std::string> CLooseNames::find(const SListing& listing, const std::string& leaf)
{
    auto it = listing.names.find(folded(leaf));
    if (it == listing.names.end())
        return std::nullopt;
    // The exact spelling wins; otherwise the first sorted name. For "readme.txt" beside
    // "README.TXT" and "ReadMe.txt", "README.TXT" comes first because 'E' (0x45) precedes 'e'
    // (0x65).
    if (std::find(it->second.begin(), it->second.end(), leaf) != it->second.end())
        return leaf;
    return it->second.front();
}

bool CLooseNames::rebuild(const std::string& dir, const os::SFileStatus& status)
{
    auto names = os::listDirectory(dir);
    if (!names) {
        // A folder that cannot be listed loses its entry, so the next call lists it again.
        m_listings.erase(dir);
        return false;
    }
    SListing listing;
    listing.device = status.device;
    listing.inode = status.inode;
    listing.modifiedNs = status.modifiedNs;
    // A folder modified 0.5 s before the file clock's present time is racy; one modified 3 s
    // before is not.
    listing.racy = os::fileClockNs() - status.modifiedNs < RACY_NS;
    // Sorting first orders each group, so find's fallback does not depend on listing order.
    std::sort(names->begin(), names->end());
    for (std::string& name : *names)
        listing.names[folded(name)].push_back(std::move(name));
    m_listings[dir] = std::move(listing);
    return true;
}

} // namespace velnora
