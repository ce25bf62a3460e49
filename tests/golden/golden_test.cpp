// Runs every golden case through the headless runner and compares the
// captured frames with the expected PNGs exactly.
//
// VELNORA_GOLDEN_WRITE_ACTUAL=1 keeps the actual pictures and a difference
// picture under <build>/golden-actual/<area>/<case>/ for failed frames;
// VELNORA_GOLDEN_REBASELINE=1 writes the actual pictures over the expected ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/launcher/headless_runner.h"
#include "app/launcher/launcher_options.h"
#include "fs/file_context.h"
#include "fs/file.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "support/temp_dir.h"

namespace velnora::test {
namespace {

namespace fs = std::filesystem;

// Case folders are looked up under the source tree path given at build time.
const fs::path kRoot = VELNORA_TEST_SOURCE_DIR;

// Only the exact value "1" turns a flag on. Unset, empty, "0" or "true" leave it off.
bool flag(const char* name)
{
    const char* value = std::getenv(name);
    return value && std::string(value) == "1";
}

// A case is any <area>/<case> folder that holds frames.txt. Listing errors are ignored, so a
// missing root gives no cases. Sorting keeps the order of tests stable whatever order the file
// system lists them in.
std::vector<std::string> findCases()
{
    std::vector<std::string> cases;
    std::error_code ignored;
    for (const auto& area : fs::directory_iterator(kRoot, ignored)) {
        if (!area.is_directory())
            continue;
        for (const auto& entry : fs::directory_iterator(area.path(), ignored))
            if (fs::exists(entry.path() / "frames.txt"))
                cases.push_back(fs::relative(entry.path(), kRoot).generic_string());
    }
    std::sort(cases.begin(), cases.end());
    return cases;
}

// Frames are whitespace-separated integers. Reading stops at the first non-number, and a missing
// file gives an empty list.
std::vector<int64_t> readFrames(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<int64_t> frames;
    int64_t frame;
    while (in >> frame)
        frames.push_back(frame);
    return frames;
}

// Returns true on failure, passing through the results of open and load. A file that cannot be
// opened fails before any decoding.
bool loadPng(const fs::path& path, CSurface& surface)
{
    CFile file(std::make_shared<CFileContext>());
    if (file.open(path.string()))
        return true;
    return CPng().load(surface, file);
}

// Byte offsets of the first differing pixel; the fourth byte of opaque
// pixels carries nothing.
std::optional<std::string> compare(const CSurface& expected, const CSurface& actual, CSurface& diff)
{
    // On a size mismatch the function returns before creating the diff picture.
    if (expected.getWidth() != actual.getWidth() || expected.getHeight() != actual.getHeight())
        return "size " + std::to_string(actual.getWidth()) + "x" + std::to_string(actual.getHeight()) + ", expected "
            + std::to_string(expected.getWidth()) + "x" + std::to_string(expected.getHeight());
    // The fourth byte is compared only when both surfaces are A8R8G8B8. Otherwise only the three
    // colour bytes count.
    const bool opaque = expected.getFormat() != ISurface::FORMAT_A8R8G8B8 || actual.getFormat() != ISurface::FORMAT_A8R8G8B8;
    diff.create(actual.getWidth(), actual.getHeight(), ISurface::FORMAT_X8R8G8B8);
    std::optional<std::string> first;
    int64_t count = 0;
    // Pixels are read 4 bytes apart, so both decoded surfaces are expected to hold 4-byte pixels.
    for (int32_t y = 0; y < actual.getHeight(); ++y) {
        const uint8_t* e = expected.getRow(y);
        const uint8_t* a = actual.getRow(y);
        uint8_t* d = diff.getRow(y);
        for (int32_t x = 0; x < actual.getWidth(); ++x) {
            bool same = true;
            for (int c = 0; c < (opaque ? 3 : 4); ++c)
                same = same && e[x * 4 + c] == a[x * 4 + c];
            // All three colour bytes are set to 0 or 255 together. Matching pixels come out opaque
            // black, and differing ones opaque white.
            d[x * 4 + 0] = d[x * 4 + 1] = same ? 0 : 255;
            d[x * 4 + 2] = 255 * !same;
            d[x * 4 + 3] = 255;
            if (!same && !first) {
                char text[96];
                // The bytes are printed from the highest one down, in 0xAARRGGBB order. Only the
                // first differing pixel is described.
                std::snprintf(text, sizeof text, "pixel (%d,%d) is %02x%02x%02x%02x, expected %02x%02x%02x%02x", x, y,
                              a[x * 4 + 3], a[x * 4 + 2], a[x * 4 + 1], a[x * 4], e[x * 4 + 3], e[x * 4 + 2],
                              e[x * 4 + 1], e[x * 4]);
                first = text;
            }
            count += !same;
        }
    }
    // The total is appended, e.g. "... (3 pixels differ)".
    if (first)
        *first += " (" + std::to_string(count) + " pixels differ)";
    return first;
}

class CGoldenTest : public testing::TestWithParam<std::string> { };

TEST_P(CGoldenTest, MatchesExpectedFrames)
{
    const fs::path folder = kRoot / GetParam();
    const std::vector<int64_t> frames = readFrames(folder / "frames.txt");
    ASSERT_FALSE(frames.empty()) << "frames.txt lists no frame";
    CTempDir scratch;
    // The run lasts one frame past the highest listed frame, so that frame is reached: frames 10
    // and 30 give --frames=31. Save data and the log go to the scratch folder.
    std::vector<std::string> arguments = { "--headless", "--game=" + (folder / "game").string(),
                                           "--save-dir=" + scratch.str() + "/save",
                                           "--log=" + scratch.str() + "/log.txt",
                                           "--frames=" + std::to_string(*std::max_element(frames.begin(), frames.end()) + 1) };
    if (fs::exists(folder / "input.txt"))
        arguments.push_back("--input=" + (folder / "input.txt").string());
    // Each listed frame gets its own screenshot request, written as frame-<n>.png in the scratch
    // folder.
    for (int64_t frame : frames)
        arguments.push_back("--screenshot=" + std::to_string(frame) + ":" + scratch.str() + "/frame-"
                            + std::to_string(frame) + ".png");
    std::string error;
    std::optional<CLauncherOptions> options = parseLauncherOptions(arguments, error);
    ASSERT_TRUE(options) << error;
    std::ostringstream errors;
    // The runner's error stream is shown if it does not exit with EXIT_OK.
    ASSERT_EQ(CHeadlessRunner(*options, errors).run(), CHeadlessRunner::EXIT_OK) << errors.str();

    const fs::path keep = fs::path(VELNORA_BINARY_ROOT) / "golden-actual" / GetParam();
    for (int64_t frame : frames) {
        const std::string name = "frame-" + std::to_string(frame) + ".png";
        const fs::path actualPath = scratch.path() / name;
        const fs::path expectedPath = folder / "expected" / name;
        // Rebaselining copies each capture over the expected PNG and skips the comparison, so the
        // case passes whatever was drawn.
        if (flag("VELNORA_GOLDEN_REBASELINE")) {
            fs::create_directories(expectedPath.parent_path());
            fs::copy_file(actualPath, expectedPath, fs::copy_options::overwrite_existing);
            continue;
        }
        CSurface actual;
        CSurface expected;
        // If the actual PNG fails to load, the runner did not write that screenshot.
        ASSERT_FALSE(loadPng(actualPath, actual)) << "frame " << frame << " was not captured";
        ASSERT_FALSE(loadPng(expectedPath, expected))
            << expectedPath << " is missing: run with VELNORA_GOLDEN_REBASELINE=1 to create it";
        CSurface diff;
        const std::optional<std::string> difference = compare(expected, actual, diff);
        // The diff picture is saved, next to a copy of the actual capture, only when it is asked
        // for.
        if (difference && flag("VELNORA_GOLDEN_WRITE_ACTUAL")) {
            fs::create_directories(keep);
            fs::copy_file(actualPath, keep / name, fs::copy_options::overwrite_existing);
            EXPECT_FALSE(CPng().writeFile(diff, (keep / ("diff-" + name)).string(), 6));
        }
        // gtest evaluates the streamed message only when the check fails, i.e. when difference
        // holds a value. So *difference is never read from an empty optional.
        EXPECT_FALSE(difference) << GetParam() << " frame " << frame << ": " << *difference
                                 << "\n(set VELNORA_GOLDEN_WRITE_ACTUAL=1 to keep the actual and diff pictures)";
    }
}

// Test names may only hold letters, digits and underscores, so "a/b-c" becomes "a_b_c".
std::string caseName(const testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// findCases runs when the suite is instantiated, so the list of cases is fixed before any test
// runs.
INSTANTIATE_TEST_SUITE_P(Golden, CGoldenTest, testing::ValuesIn(findCases()), caseName);

} // namespace
} // namespace velnora::test
