// settings.json against a crash in the middle of a save, a link in its place and a FIFO in its
// place.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_json.h"
#include "settings/settings_service.h"
#include "support/child_process.h"
#include "support/fifo_guard.h"
#include "support/temp_folder.h"
#include "tools/settings_save_probe.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;
using test::ReadTextFile;
using test::ReturnsWithoutAPeer;
using test::TempFolder;
using test::WriteTextFile;

TEST(SettingsFileSafety, ALinkNamedSettingsJsonIsReplacedAndWhatItPointsToIsUntouched)
{
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases = {
        {"link to another file", [](const fs::path& other) { WriteTextFile(other, "not the program's\n"); }},
        {"link to a missing file", [](const fs::path&) {}},
    };
    for (const auto& [name, makeOther] : cases) {
        SCOPED_TRACE(name);
        TempFolder temp;
        const fs::path other = temp / "elsewhere" / "notes.txt";
        fs::create_directories(other.parent_path());
        makeOther(other);
        const bool otherExisted = fs::exists(other);
        fs::create_symlink(other, temp / "settings.json");

        SettingsService service(temp / "settings.json");
        service.UpdateLanguage("ja");

        EXPECT_EQ(fs::symlink_status(temp / "settings.json").type(), fs::file_type::regular);
        AppSettings expected;
        expected.Language = "ja";
        EXPECT_EQ(ReadTextFile(temp / "settings.json"), SerializeSettingsJson(expected));
        EXPECT_EQ(fs::exists(other), otherExisted);
        if (otherExisted) {
            EXPECT_EQ(ReadTextFile(other), "not the program's\n");
        }
    }
}

TEST(SettingsFileSafety, AFifoNamedSettingsJsonGivesDefaultsAndIsNeverWaitedOn)
{
    TempFolder temp;
    const fs::path path = temp / "settings.json";
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);

    std::unique_ptr<SettingsService> service;
    EXPECT_TRUE(ReturnsWithoutAPeer(path, [&] { service = std::make_unique<SettingsService>(path); }));
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->Current(), AppSettings());

    // The language switch saves: it must come back at once and leave the FIFO where it is.
    EXPECT_TRUE(ReturnsWithoutAPeer(path, [&] { service->UpdateLanguage("ja"); }));
    EXPECT_EQ(service->Current().Language, std::optional<std::string>("ja"));
    EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::fifo);
    EXPECT_TRUE(ReturnsWithoutAPeer(path, [&] { EXPECT_EQ(service->LoadSettings(), AppSettings()); }));
}

// A process saving over and over is killed at many different moments; each time settings.json
// is one of the two files it writes in turn, whole, never empty or cut short.
TEST(SettingsFileSafety, AKilledSaveLeavesTheOldFileOrTheNewOneWhole)
{
    TempFolder temp;
    const fs::path path = temp / "settings.json";
    std::vector<std::string> wholeFiles;
    for (int turn = 0; turn < 2; ++turn) {
        TempFolder scratch;
        SettingsService(scratch / "settings.json").SaveFromViewModel(test::SaveProbeChoices(turn));
        wholeFiles.push_back(ReadTextFile(scratch / "settings.json"));
    }
    ASSERT_NE(wholeFiles[0].size(), wholeFiles[1].size());

    constexpr int kKills = 150;
    int broken = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        test::RunningChild saver(FACETRY_TEST_SETTINGS_SAVE_PROBE, {path.string()});
        // After 1 to 7 finished saves, so the kill lands in the next at ever other points.
        ASSERT_TRUE(saver.WaitForOutput(1 + static_cast<std::size_t>(kill % 7)));
        saver.Kill();
        const std::string text = ReadTextFile(path);
        if (text != wholeFiles[0] && text != wholeFiles[1]) {
            ++broken;
            ADD_FAILURE() << "after kill " << kill << ", settings.json holds " << text.size() << " bytes";
        } else {
            EXPECT_NO_THROW(ParseSettingsJson(text));
        }
        if (broken >= 3) {
            break;
        }
    }
    // A temporary file may stay behind when the kill came before its rename; settings.json is
    // never one.
    EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
}

}  // namespace
}  // namespace facetry
