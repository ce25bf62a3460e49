// The runtime folder (instance locks live there) is one no other user can
// take over, whatever the environment names.
#include "os/environment.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace velnora::test {
namespace {

// Sets (or with nullopt unsets) a variable until the object goes.
class CEnvironmentSetting {
public:
    // The old value is copied into m_old before setenv or unsetenv runs, because the pointer
    // getenv returned may no longer be valid once the variable changes.
    CEnvironmentSetting(const char* name, std::optional<std::string> value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    // Puts back the value seen at construction, or unsets the variable if it had none.
    ~CEnvironmentSetting() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }
    CEnvironmentSetting(const CEnvironmentSetting&) = delete;
    CEnvironmentSetting& operator=(const CEnvironmentSetting&) = delete;

private:
    // Keeps the caller's pointer rather than a copy, so the name must outlive the object; the
    // callers here pass string literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// lstat does not follow links, so a symbolic link fails the S_ISDIR test. The folder must also
// belong to the effective user and have no group or other permission bits (mask 077).
bool isPrivate(const std::string& path)
{
    struct stat info { };
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & 077) == 0;
}

TEST(Environment, TheRuntimeFolderIsPrivateToTheUser)
{
    namespace fs = std::filesystem;
    enum PLANTED { NOTHING, OPEN_FOLDER, LINK };
    struct CCase {
        const char* name;
        bool runtimeSet; // XDG_RUNTIME_DIR names a private folder
        PLANTED planted; // what is already at TMPDIR/velnora-UID
        std::string expected; // below the scratch folder
    };
    // The name the engine is expected to use under TMPDIR, for example "velnora-1000" when the
    // effective uid is 1000.
    const std::string own = "velnora-" + std::to_string(geteuid());
    // With XDG_RUNTIME_DIR set, that folder is expected. Without it, TMPDIR/velnora-UID is
    // expected, unless something is already planted at that name; then cache/velnora below
    // XDG_CACHE_HOME is expected.
    const CCase cases[] = {
        { "runtime folder given", true, NOTHING, "runtime" },
        { "only the temporary folder", false, NOTHING, "tmp/" + own },
        { "an open folder at the name", false, OPEN_FOLDER, "cache/velnora" },
        { "a link at the name", false, LINK, "cache/velnora" },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        fs::create_directory(dir.path() / "runtime");
        // Mode 0700 lets the runtime folder pass isPrivate when it is the expected answer.
        fs::permissions(dir.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directory(dir.path() / "tmp");
        fs::create_directory(dir.path() / "elsewhere");
        if (c.planted == OPEN_FOLDER) {
            fs::create_directory(dir.path() / "tmp" / own);
            // Replacing the permissions with perms::all gives mode 0777, a folder that other users
            // could write into.
            fs::permissions(dir.path() / "tmp" / own, fs::perms::all, fs::perm_options::replace);
        } else if (c.planted == LINK) {
            // The link leads to "elsewhere", which the last check requires to stay empty.
            fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "tmp" / own);
        }
        // These settings are declared after dir, so they are destroyed first and the environment
        // is restored before the scratch folder goes.
        CEnvironmentSetting runtime("XDG_RUNTIME_DIR",
                                    c.runtimeSet ? std::optional(dir.str() + "/runtime") : std::nullopt);
        CEnvironmentSetting temporary("TMPDIR", dir.str() + "/tmp");
        CEnvironmentSetting cache("XDG_CACHE_HOME", dir.str() + "/cache");
        const std::string folder = os::runtimeDirectory();
        EXPECT_EQ(folder, dir.str() + "/" + c.expected);
        EXPECT_TRUE(isPrivate(folder));
        // An empty "elsewhere" shows that nothing was created or written through the planted link.
        EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
    }
}

} // namespace
} // namespace velnora::test
