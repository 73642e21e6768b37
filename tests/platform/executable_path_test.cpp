// Where the program may keep its own files: the executable's folder, the user's config folder.
#include "platform/executable_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include <unistd.h>

#include "support/temp_folder.h"

namespace facetry {
namespace {

// Sets (or, with no value, unsets) an environment variable for one test.
class ScopedVariable {
public:
    // The old value is copied into a string because setenv may invalidate the pointer getenv
    // returned. The name is kept as a bare pointer, so it must outlive the object; string literals
    // do.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    // If the variable did not exist before, old_ holds no value and Set removes it again.
    ~ScopedVariable() { Set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

// For both variables, no value means unset, while an empty string means set but empty.
struct ConfigCase {
    const char* Name;
    std::optional<std::string> ConfigHome;
    std::optional<std::string> Home;
    const char* Expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ConfigCase& c, std::ostream* os)
{
    *os << c.Name;
}

class UserConfigDirectoryTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(UserConfigDirectoryTest, FollowsTheXdgRule)
{
    const ConfigCase& c = GetParam();
    // Both variables must be in place before the directory is asked for; they are restored when
    // the test ends, even if it fails.
    ScopedVariable configHome("XDG_CONFIG_HOME", c.ConfigHome);
    ScopedVariable home("HOME", c.Home);
    EXPECT_EQ(UserConfigDirectory(), std::filesystem::path(c.Expected));
}

// An unset, empty or relative XDG_CONFIG_HOME falls back to .config under HOME, and without either
// the path is empty. The lambda names each test after its case, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Variables, UserConfigDirectoryTest,
    ::testing::Values(ConfigCase{"ConfigHomeSet", "/x/conf", "/home/a", "/x/conf/FacetryICO"},
                      ConfigCase{"ConfigHomeUnset", std::nullopt, "/home/a", "/home/a/.config/FacetryICO"},
                      ConfigCase{"ConfigHomeEmpty", "", "/home/a", "/home/a/.config/FacetryICO"},
                      ConfigCase{"ConfigHomeRelative", "conf", "/home/a", "/home/a/.config/FacetryICO"},
                      ConfigCase{"NoHomeEither", std::nullopt, std::nullopt, ""}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.Name); });

TEST(CanCreateFilesIn, AWritableFolderYesAMissingOneNo)
{
    test::TempFolder temp;
    EXPECT_TRUE(CanCreateFilesIn(temp.Path()));
    EXPECT_FALSE(CanCreateFilesIn(temp / "missing"));
}

TEST(CanCreateFilesIn, AReadOnlyFolderNo)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the superuser may write in any folder";
    }
    test::TempFolder temp;
    std::filesystem::create_directories(temp / "locked");
    // Read and execute allow listing and entering the folder, but not creating anything in it.
    std::filesystem::permissions(temp / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(CanCreateFilesIn(temp / "locked"));
    // EXPECT above does not stop the test, so the rights come back even when the check fails.
    std::filesystem::permissions(temp / "locked", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace facetry
