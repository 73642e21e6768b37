#include "settings/settings_service.h"

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/executable_path.h"
#include "platform/small_file.h"
#include "settings/settings_json.h"

namespace facetry {

SettingsService& SettingsService::Instance()
{
    // Never destroyed, so late readers at process exit still find it.
    static SettingsService* service = [] {
        const std::filesystem::path folder = ExecutableDirectory();
        const std::filesystem::path path = ChooseSettingsPath(folder, CanCreateFilesIn(folder), UserConfigDirectory());
        return new SettingsService(path, path.parent_path() != folder);
    }();
    return *service;
}

std::filesystem::path SettingsService::ChooseSettingsPath(const std::filesystem::path& executableFolder,
                                                          bool executableFolderWritable,
                                                          const std::filesystem::path& userConfigFolder)
{
    if (executableFolderWritable || userConfigFolder.empty()) {
        return executableFolder / "settings.json";
    }
    return userConfigFolder / "settings.json";
}

SettingsService::SettingsService(std::filesystem::path settingsPath, bool createFolder)
    : settingsPath_(std::move(settingsPath)), createFolder_(createFolder)
{
    current_ = LoadSettings();
}

AppSettings SettingsService::Current()
{
    std::lock_guard lock(mutex_);
    return current_;
}

AppSettings SettingsService::LoadSettings()
{
    std::lock_guard lock(mutex_);
    try {
        // One byte over the bound is enough to tell a file that is too large.
        const std::optional<std::string> text = ReadSmallRegularFile(settingsPath_, kMaxSettingsFileBytes + 1);
        if (!text) {
            return AppSettings();
        }
        return ParseSettingsJson(*text);
    } catch (...) {
        return AppSettings();  // nothing of a damaged file is kept
    }
}

void SettingsService::SaveSettings()
{
    std::lock_guard lock(mutex_);
    try {
        const std::string text = SerializeSettingsJson(current_);
        if (createFolder_) {
            std::error_code ignored;
            std::filesystem::create_directories(settingsPath_.parent_path(), ignored);
        }
        // A read-only folder, or something other than a file under the name: the choices stay
        // in memory for this run and the file as it was.
        ReplaceFileContents(settingsPath_, text);
    } catch (...) {
        // Out of memory, or no random source for the temporary name: nothing was written.
    }
}

void SettingsService::UpdateLanguage(std::string_view language)
{
    std::lock_guard lock(mutex_);
    try {
        current_.Language = std::string(language);
    } catch (...) {
        return;
    }
    SaveSettings();
}

void SettingsService::SaveFromViewModel(const ViewModelChoices& choices)
{
    std::lock_guard lock(mutex_);
    try {
        current_.SelectedSizes = choices.SelectedSizes;
        current_.SelectedShape = choices.SelectedShape;
        current_.OutputMode = choices.OutputMode;
        current_.CustomOutputDirectory = choices.CustomOutputDirectory;
    } catch (...) {
        return;
    }
    SaveSettings();
}

}  // namespace facetry
