// The main window's view model: start-up from the saved choices, notifications in order,
// presets, shape and output options, the custom folder commands, the status states,
// previews, disposal, and what reaches settings.json.

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/gui_test_support.h"
#include "gui/main_window_view_model.h"
#include "platform/small_file.h"
#include "resources/app_version.h"
#include "resources/strings.h"
#include "settings/settings_json.h"
#include "settings/settings_service.h"

namespace facetry {
namespace {

using test::NotificationLog;
using test::TestViewModel;
using Entries = std::vector<std::string>;

// Ascending list of the chip sizes, in the same order as the view model's options, so position 1
// is the 20 px chip. Tests compare it with SelectedSizes() directly and walk it to build expected
// notifications in list order.
const std::vector<std::uint32_t> kAllSizes = {16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256};

// Fixture that puts one settings store and one notification log behind the view models of a test.
// A typical test builds a view model, clears the log, performs one step and compares the recorded
// names with an exact list, so a missing, extra or reordered notification fails.
class ViewModelTest : public test::GuiTest {
protected:
    // Writes settings.json and reopens the store on it.
    void SaveSettings(const AppSettings& values)
    {
        // ASSERT_TRUE returns from the enclosing function, which is why this helper returns void.
        // A failed write skips the reopen and marks the test as failed, but the calling test body
        // still carries on.
        ASSERT_TRUE(ReplaceFileContents(settings_->SettingsPath(), SerializeSettingsJson(values)));
        // The file was replaced without going through the store, so the store is reopened to make
        // the next view model start from these values.
        ReopenSettings();
    }

    // Builds a view model on the fixture's store and connects it to log_. Watching begins after
    // construction, so nothing raised by the constructor is recorded. Notifications and "save"
    // entries land in the same list, which lets tests check where a save falls among them. The
    // result refers to fixture members, so it has to be destroyed before the fixture; a local in
    // the test body is.
    std::unique_ptr<TestViewModel> MakeViewModel()
    {
        auto viewModel = std::make_unique<TestViewModel>(*settings_);
        log_.WatchViewModel(viewModel.get());
        viewModel->log = &log_;
        return viewModel;
    }

    // Returns the raw bytes, so line endings and the byte order mark take part in comparisons. A
    // file that cannot be opened gives an empty array, the same as an empty file; a test that
    // cares about absence must check for the file itself.
    QByteArray SettingsFileBytes() const
    {
        QFile file(folder_.filePath(QStringLiteral("settings.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Shared by each view model made in a test and not reset by MakeViewModel(), so a test clears
    // it before the step it wants to measure.
    NotificationLog log_;
};

// --- construction ----------------------------------------------------------------------

TEST_F(ViewModelTest, StartsInReadyWithTheSavedChoicesAndWritesNothing)
{
    AppSettings saved;
    // Saved out of order on purpose: {256, 16, 48} must come back as {16, 48, 256}, because the
    // selection is reported in chip order and not in the order of the file.
    saved.SelectedSizes = {256, 16, 48};
    saved.SelectedShape = IconShape::Circle;
    saved.OutputMode = OutputFolderMode::IconsSubfolder;
    SaveSettings(saved);
    // Taken before the view model exists, so the comparison at the end would reveal a rewrite done
    // during start-up.
    const QByteArray before = SettingsFileBytes();

    const auto vm = MakeViewModel();

    EXPECT_EQ(vm->SelectedSizes(), (std::vector<std::uint32_t>{16, 48, 256}));
    EXPECT_EQ(vm->SelectedCountText(), QStringLiteral("3 / 11"));
    EXPECT_TRUE(vm->IsCircleShape());
    EXPECT_TRUE(vm->IsIconsSubfolderMode());
    EXPECT_FALSE(vm->IsProcessing());
    EXPECT_TRUE(vm->HasNoPreview());
    EXPECT_EQ(vm->StatusBadgeText(), QStringLiteral("READY"));
    EXPECT_EQ(vm->StatusTitle(), QStringLiteral("Drop Images or Folders Here"));
    EXPECT_EQ(vm->StatusDetail(), QStringLiteral("Or click anywhere in this zone to browse files"));
    EXPECT_EQ(vm->StatusBrush(), QColor(QStringLiteral("#60A5FA")));
    EXPECT_EQ(vm->StatusOrbBackground(), QColor(QStringLiteral("#162038")));
    EXPECT_EQ(vm->StatusOrbBorder(), QColor(QStringLiteral("#253B6E")));
    EXPECT_EQ(vm->StatusIconGeometry(), kReadyIcon.Path);
    EXPECT_EQ(vm->StatusIconBounds(), kReadyIcon.Bounds);
    EXPECT_EQ(vm->WindowTitle(), QStringLiteral("Facetry ICO"));
    EXPECT_EQ(vm->DropZoneHintText(), QStringLiteral("PNG, JPEG, BMP, WebP, SVG  ·  Batch & Folders enabled"));
    EXPECT_EQ(vm->CurrentLanguageBadgeText(), QStringLiteral("EN"));
    EXPECT_EQ(vm->AppVersion(), QString::fromStdString(GetAppVersionString()));
    // The two checks complement each other: the counter shows a save that happened to write
    // identical bytes, and the byte comparison shows a change to the file that was not counted.
    EXPECT_EQ(vm->saves, 0);
    EXPECT_EQ(SettingsFileBytes(), before);
}

TEST_F(ViewModelTest, DefaultsSelectEverySizeWithoutCreatingTheSettingsFile)
{
    const auto vm = MakeViewModel();
    EXPECT_EQ(vm->SelectedSizes(), kAllSizes);
    EXPECT_TRUE(vm->IsAllSelected());
    EXPECT_TRUE(vm->IsSquareShape());
    EXPECT_TRUE(vm->IsSameFolderMode());
    EXPECT_FALSE(vm->CustomOutputDirectory().has_value());
    // No settings were saved in this test, so the defaults come from memory, and merely starting
    // must not create the file.
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

TEST_F(ViewModelTest, CustomFolderIsTakenOnlyWhenItStillExists)
{
    const QString existing = folder_.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(existing));
    // The first two fields go into settings.json; the last two are what the view model must report
    // after start-up.
    struct Case {
        std::optional<std::string> saved;
        OutputFolderMode savedMode;
        std::optional<QString> folder;
        OutputFolderMode mode;
    };
    // CustomFolder mode survives only with a folder that is still on disk; a missing, blank or
    // absent folder turns it into SameFolder. The other modes do not depend on the folder:
    // IconsSubfolder stays without one, and an existing folder is remembered even while the mode
    // is SameFolder.
    const std::vector<Case> cases = {
        {existing.toStdString(), OutputFolderMode::CustomFolder, existing, OutputFolderMode::CustomFolder},
        {folder_.filePath(QStringLiteral("gone")).toStdString(), OutputFolderMode::CustomFolder, std::nullopt,
         OutputFolderMode::SameFolder},
        {"   ", OutputFolderMode::CustomFolder, std::nullopt, OutputFolderMode::SameFolder},
        {std::nullopt, OutputFolderMode::CustomFolder, std::nullopt, OutputFolderMode::SameFolder},
        {std::nullopt, OutputFolderMode::IconsSubfolder, std::nullopt, OutputFolderMode::IconsSubfolder},
        {existing.toStdString(), OutputFolderMode::SameFolder, existing, OutputFolderMode::SameFolder},
    };
    for (const Case& c : cases) {
        AppSettings saved;
        saved.CustomOutputDirectory = c.saved;
        saved.OutputMode = c.savedMode;
        SaveSettings(saved);
        // Created inside the loop so that it is gone before the next pass reopens the store it was
        // built on.
        const auto vm = MakeViewModel();
        EXPECT_EQ(vm->CustomOutputDirectory(), c.folder) << c.saved.value_or("(none)");
        EXPECT_EQ(vm->OutputMode(), c.mode) << c.saved.value_or("(none)");
        // The fallback to SameFolder stays in memory; start-up does not write the corrected choice
        // back.
        EXPECT_EQ(vm->saves, 0);
    }
}

TEST_F(ViewModelTest, UnknownShapeAndModeAreKeptAndHandedBack)
{
    AppSettings saved;
    // Neither 7 nor 9 matches a shape or mode flag. Both values first pass through the JSON text
    // and back, so this covers the serializer and the reader as well as the view model.
    saved.SelectedShape = static_cast<IconShape>(7);
    saved.OutputMode = static_cast<OutputFolderMode>(9);
    SaveSettings(saved);
    const auto vm = MakeViewModel();
    EXPECT_FALSE(vm->IsSquareShape() || vm->IsRoundedShape() || vm->IsCircleShape());
    EXPECT_FALSE(vm->IsSameFolderMode() || vm->IsIconsSubfolderMode() || vm->IsCustomFolderMode());

    // A save carries the shape and mode along with the sizes, so changing one chip is enough to
    // force both values back into the store. Replacing an unknown value by a default at start-up
    // would lose it here.
    vm->SizeOption(0)->SetIsSelected(false);
    EXPECT_EQ(settings_->Current().SelectedShape, static_cast<IconShape>(7));
    EXPECT_EQ(settings_->Current().OutputMode, static_cast<OutputFolderMode>(9));
}

// --- sizes ----------------------------------------------------------------------------

TEST_F(ViewModelTest, ToggledChipNotifiesInOrderAndSavesOnce)
{
    const auto vm = MakeViewModel();
    vm->SizeOption(1)->SetIsSelected(false);  // 20 px
    // The chip reports first, then the values derived from the selection, and the save comes last.
    // The preset flags are raised whether or not they changed: going from 11 sizes to 10 flips
    // IsAllSelected, while the standard and compact flags were already false.
    EXPECT_EQ(log_.Entries(), (Entries{"IsSelected(20)", "SelectedCountText", "IsAllSelected", "IsStandardSelected",
                                       "IsCompactSelected", "save"}));
    EXPECT_EQ(vm->SelectedCountText(), QStringLiteral("10 / 11"));

    log_.Clear();
    vm->SizeOption(1)->SetIsSelected(false);  // the same value again
    EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(ViewModelTest, PresetsSelectTheirSizesWithOneRoundOfNotifications)
{
    // The selection is forced to "before", the command runs once, and the remaining fields
    // describe the state expected afterwards.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> before;
        // Pointer to the const getter that returns the command, so one loop can drive different
        // presets. The call goes through vm.get() because unique_ptr has no ->* operator.
        Command* (MainWindowViewModel::*command)() const;
        std::vector<std::uint32_t> after;
        bool all, standard, compact;
        const char* count;
    };
    const std::vector<Case> cases = {
        {"standard from all", kAllSizes, &MainWindowViewModel::SelectStandardSizesCommand, {16, 20, 24, 32, 48, 256},
         false, true, false, "6 / 11"},
        {"compact from all", kAllSizes, &MainWindowViewModel::SelectCompactSizesCommand, {16, 32, 48, 256}, false,
         false, true, "4 / 11"},
        {"all from compact", {16, 32, 48, 256}, &MainWindowViewModel::SelectAllSizesCommand, kAllSizes, true, false,
         false, "11 / 11"},
        {"standard from none", {}, &MainWindowViewModel::SelectStandardSizesCommand, {16, 20, 24, 32, 48, 256}, false,
         true, false, "6 / 11"},
    };
    for (const Case& c : cases) {
        const auto vm = MakeViewModel();
        // The store is shared between passes, so a new view model starts from what the previous
        // pass saved. The starting selection is therefore set explicitly.
        test::SelectExactly(*vm, c.before);
        // Preparing the selection may itself notify and save, so the log and the counter are both
        // reset to measure the command alone.
        log_.Clear();
        vm->saves = 0;

        (vm.get()->*c.command)()->Execute();

        EXPECT_EQ(vm->SelectedSizes(), c.after) << c.name;
        EXPECT_EQ(vm->IsAllSelected(), c.all) << c.name;
        EXPECT_EQ(vm->IsStandardSelected(), c.standard) << c.name;
        EXPECT_EQ(vm->IsCompactSelected(), c.compact) << c.name;
        EXPECT_EQ(vm->SelectedCountText(), QString::fromLatin1(c.count)) << c.name;
        EXPECT_EQ(vm->saves, 1) << c.name;
        // One IsSelected per changed chip, in list order, then the four flags once and the save.
        Entries expected;
        // Builds the expected list from the difference between both selections. For "standard from
        // all", the chips 40, 64, 72, 96 and 128 switch off, giving five IsSelected entries and,
        // with the five fixed ones, ten in total. Chips that keep their state must stay silent.
        for (const std::uint32_t size : kAllSizes) {
            const bool was = std::find(c.before.begin(), c.before.end(), size) != c.before.end();
            const bool is = std::find(c.after.begin(), c.after.end(), size) != c.after.end();
            if (was != is) {
                expected.push_back("IsSelected(" + std::to_string(size) + ")");
            }
        }
        expected.insert(expected.end(),
                        {"SelectedCountText", "IsAllSelected", "IsStandardSelected", "IsCompactSelected", "save"});
        EXPECT_EQ(log_.Entries(), expected) << c.name;
        log_.Clear();
    }
}

TEST_F(ViewModelTest, PresetMatchingTheSelectionDoesNothing)
{
    const auto vm = MakeViewModel();
    // The first run really changes the selection, from all sizes to the standard ones; its log and
    // save count are dropped so the repeat is measured alone.
    vm->SelectStandardSizesCommand()->Execute();
    const QByteArray written = SettingsFileBytes();
    log_.Clear();
    vm->saves = 0;

    vm->SelectStandardSizesCommand()->Execute();

    EXPECT_TRUE(log_.Entries().empty());
    EXPECT_EQ(vm->saves, 0);
    EXPECT_EQ(SettingsFileBytes(), written);
}

TEST_F(ViewModelTest, PresetFlagsFollowSingleChips)
{
    const auto vm = MakeViewModel();
    vm->SelectStandardSizesCommand()->Execute();
    // Leaves 16, 24, 32, 48 and 256. That set still contains every compact size, yet
    // IsCompactSelected must be false: a preset flag needs an exact match, not just its sizes
    // among others.
    vm->SizeOption(1)->SetIsSelected(false);  // 20 px
    EXPECT_FALSE(vm->IsStandardSelected());
    EXPECT_FALSE(vm->IsAllSelected());
    EXPECT_FALSE(vm->IsCompactSelected());
    EXPECT_EQ(vm->SelectedCountText(), QStringLiteral("5 / 11"));

    // An empty selection is allowed and must not count as a match for a preset.
    test::SelectExactly(*vm, {});
    EXPECT_EQ(vm->SelectedCountText(), QStringLiteral("0 / 11"));
    EXPECT_FALSE(vm->IsAllSelected() || vm->IsStandardSelected() || vm->IsCompactSelected());
}

TEST_F(ViewModelTest, OptionsListTheElevenSizesInOrder)
{
    const auto vm = MakeViewModel();
    // ASSERT rather than EXPECT, because the loop below indexes options up to 10 and must not run
    // on a shorter list.
    ASSERT_EQ(vm->SizeOptions()->Count(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(vm->SizeOption(i)->Size(), kAllSizes[static_cast<std::size_t>(i)]);
        EXPECT_EQ(vm->SizeOption(i)->DisplayName(), QString::number(kAllSizes[static_cast<std::size_t>(i)]) + "px");
    }
}

// --- shape and output mode -----------------------------------------------------------

TEST_F(ViewModelTest, ShapeAndModeCommandsNotifyInOrderThenSave)
{
    // The rows depend on each other, since a single view model runs through them in order. An
    // "again" row expects nothing because the row before it already set that value; reordering the
    // rows would change the expected entries.
    struct Case {
        const char* name;
        Command* (MainWindowViewModel::*command)() const;
        Entries expected;
    };
    // The value comes first, then its three flags whether or not each one changed, then a single
    // save. The output mode follows the same pattern.
    const Entries shape = {"SelectedShape", "IsSquareShape", "IsRoundedShape", "IsCircleShape", "save"};
    const Entries mode = {"OutputMode", "IsSameFolderMode", "IsIconsSubfolderMode", "IsCustomFolderMode", "save"};
    const std::vector<Case> cases = {
        {"rounded", &MainWindowViewModel::SetRoundedShapeCommand, shape},
        {"rounded again", &MainWindowViewModel::SetRoundedShapeCommand, {}},
        {"circle", &MainWindowViewModel::SetCircleShapeCommand, shape},
        {"square", &MainWindowViewModel::SetSquareShapeCommand, shape},
        {"icons subfolder", &MainWindowViewModel::SetIconsSubfolderModeCommand, mode},
        {"icons subfolder again", &MainWindowViewModel::SetIconsSubfolderModeCommand, {}},
        {"same folder", &MainWindowViewModel::SetSameFolderModeCommand, mode},
    };
    const auto vm = MakeViewModel();
    for (const Case& c : cases) {
        log_.Clear();
        (vm.get()->*c.command)()->Execute();
        EXPECT_EQ(log_.Entries(), c.expected) << c.name;
    }
    // The last rows of each group lead back to the default choices, so both values end where they
    // began.
    EXPECT_TRUE(vm->IsSameFolderMode());
    EXPECT_TRUE(vm->IsSquareShape());
}

// --- custom folder --------------------------------------------------------------------

class FolderPicker {
public:
    // Stands in for an asynchronous folder dialog. The returned future stays unfinished until
    // Complete() is called, which lets a test look at the command while the pick is pending. A new
    // call replaces the promise.
    QFuture<QString> Open()
    {
        ++opened;
        promise_.emplace();
        promise_->start();
        return promise_->future();
    }

    // Ends the pending pick and needs an earlier Open(), since promise_ is empty otherwise. With
    // nullopt the future finishes without a result, which is how a cancelled dialog looks; an
    // empty QString is delivered as a real result.
    void Complete(std::optional<QString> path)
    {
        if (path) {
            promise_->addResult(*path);
        }
        // Must come before reset(): destroying a QPromise that has not finished cancels its
        // future, which would be a different outcome from a completed pick.
        promise_->finish();
        promise_.reset();
    }

    int opened = 0;

private:
    // Holds a value only between Open() and Complete().
    std::optional<QPromise<QString>> promise_;
};

TEST_F(ViewModelTest, PickedFolderBecomesTheCustomFolderAndMode)
{
    const auto vm = MakeViewModel();
    FolderPicker picker;
    vm->RequestFolderPickAsync = [&picker] { return picker.Open(); };
    // Command state is not part of the log by default, so it is watched here to show when the
    // command is disabled and enabled again.
    log_.WatchCommand(vm->SelectCustomFolderCommand(), "SelectCustomFolderCommand");

    vm->SelectCustomFolderCommand()->Execute();
    EXPECT_FALSE(vm->SelectCustomFolderCommand()->CanExecute());
    vm->SelectCustomFolderCommand()->Execute();  // refused while the picker is open
    EXPECT_EQ(picker.opened, 1);

    const QString chosen = folder_.filePath(QStringLiteral("Icons"));
    picker.Complete(chosen);
    // The rest of the command runs from the event loop after the future finishes, so events must
    // be processed. Being executable again is the last step of the command, which makes it a sound
    // point to wait for before checking the results.
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return vm->SelectCustomFolderCommand()->CanExecute(); }));

    EXPECT_EQ(vm->CustomOutputDirectory(), chosen);
    EXPECT_TRUE(vm->IsCustomFolderMode());
    EXPECT_TRUE(vm->HasCustomFolder());
    EXPECT_EQ(vm->CustomFolderDisplayName(), QStringLiteral("Icons"));
    // The folder is stored and saved before the mode switches, so CustomFolder mode is not entered
    // without a folder. Each of the two changes makes its own save, and the CanExecute entries
    // frame the whole run.
    EXPECT_EQ(log_.Entries(),
              (Entries{"SelectCustomFolderCommand.CanExecute", "CustomOutputDirectory", "CustomFolderDisplayName",
                       "HasCustomFolder", "save", "OutputMode", "IsSameFolderMode", "IsIconsSubfolderMode",
                       "IsCustomFolderMode", "save", "SelectCustomFolderCommand.CanExecute"}));
    EXPECT_EQ(settings_->Current().CustomOutputDirectory, chosen.toStdString());
    EXPECT_EQ(settings_->Current().OutputMode, OutputFolderMode::CustomFolder);
}

TEST_F(ViewModelTest, CancelledOrEmptyPickChangesNothing)
{
    // The two outcomes differ inside the future: nullopt gives no result at all, while QString()
    // gives a result that is an empty path. Both must leave the folder and the mode alone.
    const std::vector<std::optional<QString>> outcomes = {std::nullopt, QString()};
    for (const auto& outcome : outcomes) {
        const auto vm = MakeViewModel();
        FolderPicker picker;
        vm->RequestFolderPickAsync = [&picker] { return picker.Open(); };
        vm->SelectCustomFolderCommand()->Execute();
        // Cleared while the pick is still pending, so the check below covers only what completion
        // does.
        log_.Clear();
        picker.Complete(outcome);
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return vm->SelectCustomFolderCommand()->CanExecute(); }));
        EXPECT_TRUE(log_.Entries().empty());
        EXPECT_FALSE(vm->CustomOutputDirectory().has_value());
        EXPECT_TRUE(vm->IsSameFolderMode());
    }
}

TEST_F(ViewModelTest, SelectFolderWithoutPickerDoesNothing)
{
    const auto vm = MakeViewModel();
    // With no picker hook set the command finishes at once, so it is executable again without
    // processing events.
    vm->SelectCustomFolderCommand()->Execute();
    EXPECT_TRUE(vm->SelectCustomFolderCommand()->CanExecute());
    EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(ViewModelTest, ClearCustomFolderResetsFolderThenMode)
{
    const auto vm = MakeViewModel();
    vm->SetCustomOutputDirectory(folder_.path());
    vm->SetOutputMode(OutputFolderMode::CustomFolder);
    log_.Clear();

    vm->ClearCustomFolderCommand()->Execute();

    // The folder is cleared and saved first, then the mode. Between the two saves the file holds
    // CustomFolder mode without a folder, a combination that start-up turns into SameFolder.
    EXPECT_EQ(log_.Entries(),
              (Entries{"CustomOutputDirectory", "CustomFolderDisplayName", "HasCustomFolder", "save", "OutputMode",
                       "IsSameFolderMode", "IsIconsSubfolderMode", "IsCustomFolderMode", "save"}));
    EXPECT_FALSE(vm->CustomOutputDirectory().has_value());
    EXPECT_EQ(vm->CustomFolderDisplayName(), QStringLiteral("Select Folder..."));
    EXPECT_FALSE(settings_->Current().CustomOutputDirectory.has_value());

    log_.Clear();
    vm->ClearCustomFolderCommand()->Execute();  // nothing stored, mode already SameFolder
    EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(ViewModelTest, ClearCountsAnEmptyFolderAsSet)
{
    const auto vm = MakeViewModel();
    // Stores a value that is present but empty. HasCustomFolder() treats it as no folder, yet
    // clearing it is still a change from a value to nullopt, so it notifies and saves. The mode
    // entries are absent because the mode was SameFolder already.
    vm->SetCustomOutputDirectory(QString());
    EXPECT_FALSE(vm->HasCustomFolder());
    log_.Clear();
    vm->ClearCustomFolderCommand()->Execute();
    EXPECT_EQ(log_.Entries(), (Entries{"CustomOutputDirectory", "CustomFolderDisplayName", "HasCustomFolder", "save"}));
}

TEST_F(ViewModelTest, CustomFolderDisplayNameIsTheLastComponent)
{
    // Trailing slashes are ignored, however many there are. The root has no last component and is
    // shown as itself, and both an empty and an absent folder give the prompt text.
    const std::vector<std::pair<std::optional<QString>, QString>> cases = {
        {QStringLiteral("/home/user/Icons"), QStringLiteral("Icons")},
        {QStringLiteral("/home/user/Icons/"), QStringLiteral("Icons")},
        {QStringLiteral("/home/user/Icons//"), QStringLiteral("Icons")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("relative"), QStringLiteral("relative")},
        {QString(), QStringLiteral("Select Folder...")},
        {std::nullopt, QStringLiteral("Select Folder...")},
    };
    const auto vm = MakeViewModel();
    for (const auto& [folder, name] : cases) {
        vm->SetCustomOutputDirectory(folder);
        EXPECT_EQ(vm->CustomFolderDisplayName(), name) << folder.value_or(QStringLiteral("(none)")).toStdString();
    }
}

// --- status states --------------------------------------------------------------------

TEST_F(ViewModelTest, WarningShowsItsRowAndRepeatsOnlyTheBrushes)
{
    const auto vm = MakeViewModel();
    vm->SetWarningState(QStringLiteral("No Files Found"), QStringLiteral("detail"));
    // The preview flags come first, even though there were no previews to clear. No "save"
    // appears, because the status is not a saved choice.
    EXPECT_EQ(log_.Entries(),
              (Entries{"HasPreview", "HasNoPreview", "StatusBadgeText", "StatusTitle", "StatusDetail", "StatusBrush",
                       "StatusOrbBackground", "StatusOrbBorder", "StatusIconGeometry", "StatusIconBounds"}));
    EXPECT_EQ(vm->StatusBadgeText(), QStringLiteral("ATTENTION"));
    EXPECT_EQ(vm->StatusTitle(), QStringLiteral("No Files Found"));
    EXPECT_EQ(vm->StatusDetail(), QStringLiteral("detail"));
    EXPECT_EQ(vm->StatusBrush(), QColor(QStringLiteral("#F59E0B")));
    EXPECT_EQ(vm->StatusOrbBackground(), QColor(QStringLiteral("#2A1F0D")));
    EXPECT_EQ(vm->StatusOrbBorder(), QColor(QStringLiteral("#5C4013")));
    EXPECT_EQ(vm->StatusIconGeometry(), kWarningIcon.Path);
    EXPECT_EQ(vm->StatusIconBounds(), kWarningIcon.Bounds);

    log_.Clear();
    // With identical arguments the badge, texts and icon are unchanged and stay silent, while the
    // preview flags and the three colours are raised each time.
    vm->SetWarningState(QStringLiteral("No Files Found"), QStringLiteral("detail"));
    EXPECT_EQ(log_.Entries(),
              (Entries{"HasPreview", "HasNoPreview", "StatusBrush", "StatusOrbBackground", "StatusOrbBorder"}));
}

TEST_F(ViewModelTest, WarningClearsPreviewsButKeepsTheLastOutput)
{
    const auto vm = MakeViewModel();
    vm->SetLastOutputPath(QStringLiteral("/somewhere/a.ico"));
    vm->AppendPreview(new IconPreviewItem(test::MakePreviewImage(16), 16));
    // QPointer turns null when its object is deleted, so the test can tell an item that was
    // disposed from one that was destroyed. Clearing the list disposes the item at once, but the
    // object must still exist when the call returns.
    QPointer<IconPreviewItem> preview = vm->PreviewItem(0);
    vm->SetWarningState(QStringLiteral("t"), QStringLiteral("d"));
    EXPECT_EQ(vm->PreviewItems()->Count(), 0);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->IsDisposed());
    EXPECT_EQ(vm->LastOutputPath(), QStringLiteral("/somewhere/a.ico"));
}

TEST_F(ViewModelTest, IsProcessingRaisesThePreviewFlagsAfterIt)
{
    const auto vm = MakeViewModel();
    vm->AppendPreview(new IconPreviewItem(test::MakePreviewImage(32), 32));
    EXPECT_TRUE(vm->HasPreview());

    vm->SetIsProcessing(true);
    // The log was not cleared after AppendPreview(), so this also shows that appending raises
    // nothing by itself.
    EXPECT_EQ(log_.Entries(), (Entries{"IsProcessing", "HasPreview", "HasNoPreview"}));
    // The preview is still in the list; HasPreview() is merely false while processing runs and
    // becomes true again afterwards without a new item.
    EXPECT_FALSE(vm->HasPreview());
    EXPECT_TRUE(vm->HasNoPreview());

    log_.Clear();
    vm->SetIsProcessing(true);
    EXPECT_TRUE(log_.Entries().empty());

    vm->SetIsProcessing(false);
    EXPECT_TRUE(vm->HasPreview());
}

TEST_F(ViewModelTest, LastOutputPathRaisesCanOpenOutputFolder)
{
    const auto vm = MakeViewModel();
    const QString file = folder_.filePath(QStringLiteral("a.ico"));
    vm->SetLastOutputPath(file);
    EXPECT_EQ(log_.Entries(), (Entries{"LastOutputPath", "CanOpenOutputFolder"}));
    // The disk is consulted when the property is read, not when the path is set: the answer turns
    // from false to true once the file is created, with no further notification.
    EXPECT_FALSE(vm->CanOpenOutputFolder());  // nothing there yet
    QFile created(file);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.close();
    EXPECT_TRUE(vm->CanOpenOutputFolder());
}

TEST_F(ViewModelTest, RestoreOfAMissingFileStaysReady)
{
    const auto vm = MakeViewModel();
    // Neither a path to a missing file nor an empty path may touch the status or the last output,
    // so the log stays empty after both calls.
    vm->RestoreCompletedState(folder_.filePath(QStringLiteral("missing.ico")));
    vm->RestoreCompletedState(QString());
    EXPECT_TRUE(log_.Entries().empty());
    EXPECT_FALSE(vm->LastOutputPath().has_value());
    EXPECT_EQ(vm->StatusBadgeText(), QStringLiteral("READY"));
}

// --- previews, disposal, language command ------------------------------------------------

TEST(IconPreviewItem, DisplaySizeIsCappedAt44)
{
    // The cap takes effect above 44: 44 stays 44, while 48 and 256 both become 44. Smaller sizes
    // are not enlarged, and the label keeps the real pixel size in every row.
    const std::vector<std::pair<std::uint32_t, double>> cases = {{16, 16}, {32, 32}, {44, 44}, {48, 44}, {256, 44}};
    for (const auto& [size, display] : cases) {
        IconPreviewItem item(test::MakePreviewImage(static_cast<int>(size)), size);
        EXPECT_EQ(item.DisplaySize(), display) << size;
        EXPECT_EQ(item.Label(), QString::number(size) + "px");
    }
}

TEST(IconPreviewItem, DisposeReleasesTheBitmapOnce)
{
    IconPreviewItem item(test::MakePreviewImage(16), 16);
    EXPECT_FALSE(item.Image().isNull());
    item.Dispose();
    // A second call must be harmless, leaving the item disposed with a null image.
    item.Dispose();
    EXPECT_TRUE(item.IsDisposed());
    EXPECT_TRUE(item.Image().isNull());
}

TEST_F(ViewModelTest, DisposeClearsPreviewsOnlyOnce)
{
    const auto vm = MakeViewModel();
    vm->AppendPreview(new IconPreviewItem(test::MakePreviewImage(16), 16));
    vm->AppendPreview(new IconPreviewItem(test::MakePreviewImage(48), 48));
    QPointer<IconPreviewItem> first = vm->PreviewItem(0);

    vm->Dispose();
    // Two previews are removed, but the flags are raised once for the whole list and not once per
    // item.
    EXPECT_EQ(log_.Entries(), (Entries{"HasPreview", "HasNoPreview"}));
    EXPECT_EQ(vm->PreviewItems()->Count(), 0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsDisposed());

    log_.Clear();
    // Already disposed, so the preview flags must not be raised a second time.
    vm->Dispose();
    EXPECT_TRUE(log_.Entries().empty());
    EXPECT_TRUE(vm->IsDisposed());
}

TEST_F(ViewModelTest, ToggleLanguageCommandCallsTheWindowOnlyWhenIdle)
{
    const auto vm = MakeViewModel();
    vm->ToggleLanguageCommand()->Execute();  // no hook yet: nothing
    int toggles = 0;
    vm->RequestLanguageToggle = [&toggles] { ++toggles; };
    vm->SetIsProcessing(true);
    // Refused while processing and not queued either: the count is 1 after the later call, not 2.
    vm->ToggleLanguageCommand()->Execute();
    EXPECT_EQ(toggles, 0);
    vm->SetIsProcessing(false);
    vm->ToggleLanguageCommand()->Execute();
    EXPECT_EQ(toggles, 1);
}

// --- settings.json ---------------------------------------------------------------------

TEST_F(ViewModelTest, EveryEffectiveChangeRewritesTheSettingsFileExactly)
{
    const auto vm = MakeViewModel();
    vm->SelectCompactSizesCommand()->Execute();
    vm->SetRoundedShapeCommand()->Execute();
    vm->SetIconsSubfolderModeCommand()->Execute();
    // The quotes in the path check JSON escaping. Setting a folder directly does not switch the
    // mode, so the file below still says IconsSubfolder.
    vm->SetCustomOutputDirectory(QStringLiteral("/data/out \"icons\""));

    // The format is fixed byte for byte: a UTF-8 byte order mark, CRLF line ends, two-space
    // indentation, one size per line and no line end after the closing brace.
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") +
                                "{\r\n"
                                "  \"Language\": \"\",\r\n"
                                "  \"SelectedSizes\": [\r\n"
                                "    16,\r\n"
                                "    32,\r\n"
                                "    48,\r\n"
                                "    256\r\n"
                                "  ],\r\n"
                                "  \"SelectedShape\": \"Rounded\",\r\n"
                                "  \"OutputMode\": \"IconsSubfolder\",\r\n"
                                "  \"CustomOutputDirectory\": \"/data/out \\\"icons\\\"\"\r\n"
                                "}";
    EXPECT_EQ(SettingsFileBytes(), expected);
    // One save for each of the four changes above, with none batched or repeated.
    EXPECT_EQ(vm->saves, 4);

    vm->ClearCustomFolderCommand()->Execute();
    test::SelectExactly(*vm, {});
    // An empty selection is written as [] on one line and a cleared folder as null rather than an
    // empty string. Clearing the folder also moved the mode from IconsSubfolder to SameFolder,
    // while the shape keeps its value.
    const QByteArray cleared = QByteArray("\xEF\xBB\xBF") +
                               "{\r\n"
                               "  \"Language\": \"\",\r\n"
                               "  \"SelectedSizes\": [],\r\n"
                               "  \"SelectedShape\": \"Rounded\",\r\n"
                               "  \"OutputMode\": \"SameFolder\",\r\n"
                               "  \"CustomOutputDirectory\": null\r\n"
                               "}";
    EXPECT_EQ(SettingsFileBytes(), cleared);
}

}  // namespace
}  // namespace facetry
