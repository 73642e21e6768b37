#pragma once

// Everything the window shows and everything the user can set there: the status panel,
// the size chips with their presets, shape, output location, previews, version and
// language badge. The window is handed this view model when it is made and only lays these
// out and binds to them; how each status looks comes from the table in status_look.h.
//
// The conversion workflow (ProcessFilesAsync and what it calls) is part of this class but
// lives in main_window_view_model_workflow.cpp.

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "engine/conversion_progress.h"
#include "engine/icon_destination.h"
#include "engine/icon_shape.h"
#include "gui/command.h"
#include "gui/icon_preview_item.h"
#include "gui/icon_size_option.h"
#include "gui/notify_property.h"
#include "gui/object_list_model.h"
#include "gui/status_look.h"
#include "settings/output_folder_mode.h"

class QTemporaryDir;

namespace facetry {

class SettingsService;
struct ViewModelChoices;

class MainWindowViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window is given its view model")

    // Window texts, fixed for the life of the instance.
    FACETRY_CONSTANT_PROPERTY(QString, WindowTitle)
    FACETRY_CONSTANT_PROPERTY(QString, DropZoneHintText)
    FACETRY_CONSTANT_PROPERTY(QString, AppVersion)
    // The open-folder button's text: the explorer's name on Windows, a plain word elsewhere.
    FACETRY_CONSTANT_PROPERTY(QString, ShowOutputText)
    Q_PROPERTY(QString CurrentLanguageBadgeText READ CurrentLanguageBadgeText CONSTANT)

    // Status panel, written only through SetVisualState.
    FACETRY_STORED_PROPERTY(QString, StatusBadgeText)
    FACETRY_STORED_PROPERTY(QString, StatusTitle)
    FACETRY_STORED_PROPERTY(QString, StatusDetail)
    FACETRY_STORED_PROPERTY(QColor, StatusBrush)
    FACETRY_STORED_PROPERTY(QColor, StatusOrbBackground)
    FACETRY_STORED_PROPERTY(QColor, StatusOrbBorder)
    FACETRY_STORED_PROPERTY(QString, StatusIconGeometry)
    FACETRY_STORED_PROPERTY(QRectF, StatusIconBounds)
    // The failure's own text behind an error in the window's words; empty in every other state.
    FACETRY_STORED_PROPERTY(QString, StatusDetailToolTip)
    // The detail as the result face shows it: a written icon with its folder's name.
    FACETRY_STORED_PROPERTY(QString, ResultDetail)

    // Sizes.
    Q_PROPERTY(facetry::ObjectListModel* SizeOptions READ SizeOptions CONSTANT)
    FACETRY_PROPERTY(QString, SelectedCountText)
    FACETRY_PROPERTY(bool, IsAllSelected)
    FACETRY_PROPERTY(bool, IsStandardSelected)
    FACETRY_PROPERTY(bool, IsCompactSelected)

    // Shape and output location.
    Q_PROPERTY(facetry::IconShape SelectedShape READ SelectedShape NOTIFY SelectedShapeChanged)
    FACETRY_PROPERTY(bool, IsSquareShape)
    FACETRY_PROPERTY(bool, IsRoundedShape)
    FACETRY_PROPERTY(bool, IsCircleShape)
    Q_PROPERTY(facetry::OutputFolderMode OutputMode READ OutputMode NOTIFY OutputModeChanged)
    FACETRY_PROPERTY(bool, IsSameFolderMode)
    FACETRY_PROPERTY(bool, IsIconsSubfolderMode)
    FACETRY_PROPERTY(bool, IsCustomFolderMode)
    // A string, or undefined in QML when no folder is set.
    Q_PROPERTY(QVariant CustomOutputDirectory READ CustomOutputDirectoryValue NOTIFY CustomOutputDirectoryChanged)
    FACETRY_PROPERTY(QString, CustomFolderDisplayName)
    // The custom-folder pill's tooltip: what it does, and the chosen folder's full path.
    FACETRY_PROPERTY(QString, CustomFolderToolTip)
    FACETRY_PROPERTY(bool, HasCustomFolder)

    // Results.
    Q_PROPERTY(facetry::ObjectListModel* PreviewItems READ PreviewItems CONSTANT)
    FACETRY_PROPERTY(bool, HasPreview)
    FACETRY_PROPERTY(bool, HasNoPreview)
    Q_PROPERTY(QVariant LastOutputPath READ LastOutputPathValue NOTIFY LastOutputPathChanged)
    FACETRY_PROPERTY(bool, CanOpenOutputFolder)
    Q_PROPERTY(bool IsProcessing READ IsProcessing NOTIFY IsProcessingChanged)

    // Commands, made by the constructor.
    FACETRY_CONSTANT_PROPERTY(facetry::Command*, SelectAllSizesCommand)
    FACETRY_CONSTANT_PROPERTY(facetry::Command*, SelectStandardSizesCommand)
    FACETRY_CONSTANT_PROPERTY(facetry::Command*, SelectCompactSizesCommand)
    FACETRY_CONSTANT_PROPERTY(facetry::Command*, SetSquareShapeCommand)
    FACETRY_CONSTANT_PROPERTY(facetry::Command*, SetRoundedShapeCommand)
    FACETRY_CONSTANT_PROPERTY(facetry::Command*, SetCircleShapeCommand)
    FACETRY_CONSTANT_PROPERTY(facetry::Command*, SetSameFolderModeCommand)
    FACETRY_CONSTANT_PROPERTY(facetry::Command*, SetIconsSubfolderModeCommand)
    FACETRY_CONSTANT_PROPERTY(facetry::AsyncCommand*, SelectCustomFolderCommand)
    FACETRY_CONSTANT_PROPERTY(facetry::Command*, ClearCustomFolderCommand)
    FACETRY_CONSTANT_PROPERTY(facetry::Command*, OpenOutputFolderCommand)
    FACETRY_CONSTANT_PROPERTY(facetry::Command*, ToggleLanguageCommand)

public:
    // The preset selections (the chips are kStandardIconSizes).
    static constexpr std::array<std::uint32_t, 6> StandardSizes = {16, 20, 24, 32, 48, 256};
    static constexpr std::array<std::uint32_t, 4> CompactSizes = {16, 32, 48, 256};
    // Which sizes the previews prefer, in order of preference (48 before 40).
    static constexpr std::array<std::uint32_t, 11> PreviewSizeOrder = {16, 20, 24, 32, 48, 40, 64, 72, 96, 128, 256};

    // Hooks the window fills in; each may stay empty.
    // Shows the folder picker; the future's result is the chosen local path, or an empty
    // string (or no result) when the user cancelled.
    std::function<QFuture<QString>()> RequestFolderPickAsync;
    // Switches the interface language and rebuilds the window.
    std::function<void()> RequestLanguageToggle;
    // Asks where the icon of a pasted picture goes, suggesting `suggestedPath`; the future's
    // result is the chosen file's local path, or an empty string (or no result) when the user
    // cancelled.
    std::function<QFuture<QString>(const QString& suggestedPath)> RequestIconSavePathAsync;

    // Reads the current choices of the process's settings store.
    explicit MainWindowViewModel(QObject* parent = nullptr);
    // Reads from and saves to `settings` (tests use a store on a file of their own).
    explicit MainWindowViewModel(SettingsService& settings, QObject* parent = nullptr);
    ~MainWindowViewModel() override;

    SettingsService& Settings() const { return settings_; }

    QString CurrentLanguageBadgeText() const;

    ObjectListModel* SizeOptions() const { return sizeOptions_; }
    IconSizeOption* SizeOption(int index) const { return sizeOptions_->At<IconSizeOption>(index); }
    std::vector<std::uint32_t> SelectedSizes() const;

    IconShape SelectedShape() const { return selectedShape_; }
    void SetSelectedShape(IconShape value);
    OutputFolderMode OutputMode() const { return outputMode_; }
    void SetOutputMode(OutputFolderMode value);
    const std::optional<QString>& CustomOutputDirectory() const { return customOutputDirectory_; }
    void SetCustomOutputDirectory(std::optional<QString> value);

    ObjectListModel* PreviewItems() const { return previewItems_; }
    IconPreviewItem* PreviewItem(int index) const { return previewItems_->At<IconPreviewItem>(index); }
    const std::optional<QString>& LastOutputPath() const { return lastOutputPath_; }
    void SetLastOutputPath(std::optional<QString> value);
    bool IsProcessing() const { return isProcessing_; }
    // Raises IsProcessing, then HasPreview and HasNoPreview, when the value changes.
    void SetIsProcessing(bool value);

    // Shows `title` and `detail` in the look of `kind` (badge text, colours and icon).
    void SetVisualState(StatusKind kind, const QString& title, const QString& detail);
    void ResetToReadyState();
    void SetWarningState(const QString& title, const QString& detail);

    // Takes over an ICO written earlier (after the window was rebuilt): loads its
    // previews and shows it as a completed conversion; stays in Ready without a file.
    void RestoreCompletedState(const QString& path);

    // Releases the previews and cancels a conversion in progress: the picture being converted
    // gets no icon and leaves no file behind, and a batch starts no further picture. Later
    // calls do nothing.
    void Dispose();
    bool IsDisposed() const { return disposed_; }

    // --- conversion workflow (main_window_view_model_workflow.cpp) ---
    // A failed conversion of the file `fileName` in the window's own words (Detail) and the
    // failure's original text (Original).
    struct FailureText {
        QString Detail;
        QString Original;
    };
    static FailureText DescribeFailure(const std::exception_ptr& failure, const QString& fileName);
    // Converts dropped or picked paths: one file, or a batch for several files and folders.
    // The futures finish when the run is over (at once when it does not start); the
    // conversions run on worker threads meanwhile and the rest of the run on this thread.
    // A failure outside the per-file guards (expanding a folder, reading back the previews
    // after a batch) fails the future; IsProcessing is false again by then.
    QFuture<void> ProcessFilesAsync(const QStringList& paths);
    QFuture<void> ProcessFileAsync(const QString& path);
    QFuture<void> ProcessBatchFilesAsync(const QStringList& paths);
    // Converts a pasted picture: asks where its icon goes (RequestIconSavePathAsync, offering
    // SuggestPastedIconPath), writes the picture as a lossless PNG into a private temporary
    // folder and converts that like a picture file, with the chosen sizes and shape, into the
    // chosen file (replacing it: the picker has asked). The temporary folder is gone when the
    // run ends, however it ends. Without the hook, or when the user cancels, nothing happens.
    QFuture<void> ProcessPastedPictureAsync(const QImage& picture);
    // The first offer for a pasted picture's icon: pasted.ico, or the first free "pasted (n).ico",
    // in the folder of the last icon written, else the user's pictures folder, else home.
    QString SuggestPastedIconPath() const;
    // The folder the ICO of `inputPath` goes to, created when the output mode asks for one.
    QString ResolveOutputDirectory(const QString& inputPath);
    QString GenerateUniqueIcoPath(const QString& inputPath, const QString& folder) const;
    // Reads the ICO back and shows up to five previews; no size list: the file's own sizes.
    void UpdatePreviews(const QString& icoPath, const std::optional<std::vector<std::uint32_t>>& sizes);
    // Disposes every preview, empties the list, raises HasPreview and HasNoPreview.
    void ClearPreviews();
    void OpenOutputFolder();

signals:
    void SelectedShapeChanged();
    void OutputModeChanged();
    void CustomOutputDirectoryChanged();
    void LastOutputPathChanged();
    void IsProcessingChanged();

protected:
    // Hands the persisted options to the settings store. Called after every effective
    // change once construction has finished.
    virtual void SaveChoices();
    ViewModelChoices BuildChoices() const;

    // Adds a preview at the end of PreviewItems (the list takes the item).
    void AppendPreview(IconPreviewItem* item);
    void RaisePreviewFlags();

    // Shows the written file in the system's file manager without waiting for it; tests
    // replace it so that nothing is launched.
    virtual void ShowOutputInFileManager(const QString& path);

    // What a worker runs to convert one picture (IcoBuilder::ConvertImageToIcoFile). It gets
    // copies only and runs on a worker thread; tests put in one they can hold at a given step.
    using ConvertFunction = std::function<std::filesystem::path(
        const std::filesystem::path& input, const IconDestination& destination, std::span<const std::uint32_t> sizes,
        IconShape shape, const ConversionProgress& progress, std::stop_token stop)>;
    virtual ConvertFunction Converter() const;
    // No file manager could be reached for `path`: said in the status, previews kept.
    void ReportFileManagerUnreachable(const QString& path);
    // The written icon `path` as the result's detail (folder and name) and tooltip (full path).
    void ShowResultLocation(const QString& path);

    void ApplySizeSelection(const std::function<bool(std::uint32_t)>& predicate);
    void OnSizeSelectionChanged();

    void HandleSetSquareShape();
    void HandleSetRoundedShape();
    void HandleSetCircleShape();
    void HandleSetIconsSubfolderMode();
    QFuture<void> HandleSelectCustomFolderAsync();
    void HandleClearCustomFolder();

private:
    struct ConversionRun;
    struct ConversionOutcome;
    struct ConversionMilestone;

    // Workflow steps (main_window_view_model_workflow.cpp).
    // With `chosenOutput`, the single picture's icon is that file, replacing it; `scratch` is
    // removed when the run ends.
    QFuture<void> BeginRun(QStringList files, std::vector<std::uint32_t> sizes, bool batch,
                           std::optional<QString> chosenOutput = std::nullopt,
                           std::shared_ptr<QTemporaryDir> scratch = nullptr);
    QFuture<void> ConvertPastedPicture(const QImage& picture, const QString& output);
    void ContinueBatch();
    void StartConversion(const QString& input, const QString& output);
    void OnConversionFinished(const ConversionOutcome& outcome);
    void ShowConversionProgress(const ConversionMilestone& milestone);
    // Asks the conversion in progress, if any, to stop: the window is going away.
    void CancelConversion();
    void FinishSingle(const ConversionOutcome& outcome);
    void FinishBatch();
    void EndRun(std::exception_ptr failure = nullptr);
    void SetErrorState(const std::exception_ptr& failure, const QString& input);
    void BuildPreviews(const QString& icoPath, const std::optional<std::vector<std::uint32_t>>& sizes);

    void SaveIfConstructed();
    void CreateCommands();
    void ApplyPickedFolder(const QString& path);
    QVariant CustomOutputDirectoryValue() const;
    QVariant LastOutputPathValue() const;

    SettingsService& settings_;
    ObjectListModel* sizeOptions_ = nullptr;
    ObjectListModel* previewItems_ = nullptr;
    IconShape selectedShape_ = IconShape::Square;
    OutputFolderMode outputMode_ = OutputFolderMode::SameFolder;
    std::optional<QString> customOutputDirectory_;
    std::optional<QString> lastOutputPath_;
    bool isProcessing_ = false;

    // The run in progress, if any (shared so that the header needs no complete type).
    std::shared_ptr<ConversionRun> run_;

    bool constructed_ = false;
    bool suppressSizeNotifications_ = false;
    bool disposed_ = false;
};

}  // namespace facetry
