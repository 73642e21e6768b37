#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/app_settings.h"

namespace facetry {

// What the window's view model hands to SaveFromViewModel: its persisted options as plain values.
struct ViewModelChoices {
    std::vector<std::uint32_t> SelectedSizes;  // the selected chips' sizes, ascending
    IconShape SelectedShape = IconShape::Square;
    OutputFolderMode OutputMode = OutputFolderMode::SameFolder;
    std::optional<std::string> CustomOutputDirectory;  // none when no folder is set
};

// Keeps the user's choices in settings.json (where: ChooseSettingsPath). Loads the file once, when
// created; replaces it whole on every save (ReplaceFileContents: written beside it and renamed
// over it, so a crash leaves the old file or the new one). Never reports an error to its callers:
// a missing or damaged file, or one that is not a regular file, gives the defaults; a failed write
// leaves the choices in memory only and the file as it was.
class SettingsService {
public:
    // The one service of the process, created (and loaded) on first use.
    static SettingsService& Instance();

    // A service on an explicit settings file, loaded at once (the process's own uses the
    // path ChooseSettingsPath gives for this executable and user). With `createFolder`, a save
    // first creates the file's folder when it is missing.
    explicit SettingsService(std::filesystem::path settingsPath, bool createFolder = false);

    // settings.json beside the executable wherever the user may write there, as the program
    // has always kept it; otherwise (an installed program in a system folder) in the user's
    // configuration folder, when there is one.
    static std::filesystem::path ChooseSettingsPath(const std::filesystem::path& executableFolder,
                                                    bool executableFolderWritable,
                                                    const std::filesystem::path& userConfigFolder);

    SettingsService(const SettingsService&) = delete;
    SettingsService& operator=(const SettingsService&) = delete;

    // A copy of the record, taken under the lock: it stays as it was whatever changes after.
    AppSettings Current();

    // Reads the settings file (a regular file only; never waits on a FIFO); defaults when it is
    // missing or cannot be taken.
    AppSettings LoadSettings();

    // Replaces the settings file with Current; failures are ignored.
    void SaveSettings();

    // Sets Current.Language ("en" or "ja") and saves.
    void UpdateLanguage(std::string_view language);

    // Copies the window's persisted options into Current, in field order, and saves.
    void SaveFromViewModel(const ViewModelChoices& choices);

    const std::filesystem::path& SettingsPath() const { return settingsPath_; }

private:
    std::filesystem::path settingsPath_;
    bool createFolder_ = false;
    // Re-entrant: the update operations hold it across their change and the save inside them.
    std::recursive_mutex mutex_;
    AppSettings current_;
};

}  // namespace facetry
