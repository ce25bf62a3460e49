// A library opened on first use: one object per name, a clear reason when it
// cannot be loaded, and no second attempt that could give another answer.
#include <gtest/gtest.h>

#include "os/lazy_library.h"

namespace velnora::os {
namespace {

TEST(LazyLibrary, OneObjectPerNameAndTheReasonWhenItCannotBeLoaded)
{
    CLazyLibrary& missing = CLazyLibrary::named("libvelnora-missing.so.0");
    EXPECT_EQ(&missing, &CLazyLibrary::named("libvelnora-missing.so.0"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        EXPECT_TRUE(missing.open(error));
        EXPECT_EQ(error.rfind("libvelnora-missing.so.0 cannot be loaded", 0), 0u) << error;
    }
    std::string error;
    CLazyLibrary& zlib = CLazyLibrary::named("libz.so.1");
    ASSERT_FALSE(zlib.open(error)) << error;
    EXPECT_NE(zlib.require("zlibVersion"), nullptr);
}

TEST(LazyLibraryDeathTest, AMissingFunctionEndsTheProgramWithItsName)
{
    EXPECT_DEATH(CLazyLibrary::named("libz.so.1").require("velnoraNoSuchFunction"),
                 "libz.so.1 has no velnoraNoSuchFunction");
}

} // namespace
} // namespace velnora::os
