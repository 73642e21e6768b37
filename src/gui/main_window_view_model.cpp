/*
 * Holds the window's choices, previews and status, and passes changes on to QML and the settings.
 * The constructor restores the saved choices straight into the fields, makes the commands and
 * shows the ready state; after that `constructed_` lets the setters save. Commands lead to
 * setters, which notify for the value and for the properties computed from it, then save the
 * choices together. Changes of the size chips meet in OnSizeSelectionChanged. Dispose cancels a
 * conversion and releases the previews; the destructor calls it too.
 */
#include "gui/main_window_view_model.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <utility>

#include "engine/icon_sizes.h"
#include "gui/showable.h"
#include "platform/folder_display_name.h"
#include "resources/app_version.h"
#include "resources/strings.h"
#include "settings/settings_service.h"

namespace facetry {
namespace {

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

template <std::size_t N>
bool Contains(const std::array<std::uint32_t, N>& sizes, std::uint32_t size)
{
    return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
}

// The output pill names a folder by its last component (platform/folder_display_name.h).
QString FolderLabel(const QString& path)
{
    return Text(FolderDisplayName(path.toStdString()));
}

// Clears a flag when the scope ends, also when it is left by an error.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    // Sets false rather than the former value, so two guards on the same flag must not be nested:
    // the inner one would clear it too early.
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace

MainWindowViewModel::MainWindowViewModel(QObject* parent) : MainWindowViewModel(SettingsService::Instance(), parent) {}

MainWindowViewModel::MainWindowViewModel(SettingsService& settings, QObject* parent)
    : QObject(parent), settings_(settings)
{
    m_WindowTitle = Text(Strings::WindowTitleText());
    m_DropZoneHintText = Text(Strings::DropZoneHint());
    m_ShowOutputText = Text(QSysInfo::productType() == QLatin1String("windows") ? Strings::ShowInExplorer()
                                                                               : Strings::ShowInFolder());

    previewItems_ = new ObjectListModel(this);
    m_AppVersion = Text(GetAppVersionString());

    // The saved choices are stored directly: no notifications and no saving while the view
    // model is being built.
    const AppSettings saved = settings_.Current();

    sizeOptions_ = new ObjectListModel(this);
    // Chips are made for the standard sizes alone. A saved size outside that list gets no chip and
    // is therefore missing from the choices built for the next save.
    for (const std::uint32_t size : kStandardIconSizes) {
        const bool selected =
            std::find(saved.SelectedSizes.begin(), saved.SelectedSizes.end(), size) != saved.SelectedSizes.end();
        sizeOptions_->Append(new IconSizeOption(size, selected, [this] { OnSizeSelectionChanged(); }));
    }

    // A saved folder counts only while it still exists.
    if (saved.CustomOutputDirectory) {
        const QString folder = Text(*saved.CustomOutputDirectory);
        // A folder that fails this test leaves the field unset. Nothing is written to the settings
        // at this point, since saving is still off.
        if (!folder.trimmed().isEmpty() && QFileInfo(folder).isDir()) {
            customOutputDirectory_ = folder;
        }
    }

    // A custom-folder mode without a folder falls back to the source's folder.
    outputMode_ = saved.OutputMode;
    // Has to follow the folder check above: if the saved folder was deleted since the last run,
    // the field is unset by now and CustomFolder becomes SameFolder.
    if (outputMode_ == OutputFolderMode::CustomFolder && !customOutputDirectory_) {
        outputMode_ = OutputFolderMode::SameFolder;
    }

    // The shape is taken over even when it is no known member.
    selectedShape_ = saved.SelectedShape;

    CreateCommands();
    ResetToReadyState();
    constructed_ = true;
}

MainWindowViewModel::~MainWindowViewModel()
{
    Dispose();
}

void MainWindowViewModel::CreateCommands()
{
    // The lambdas hold a bare `this`. The commands are made as children of the view model, so it
    // deletes them along with itself.
    m_SelectAllSizesCommand = new Command([this] { ApplySizeSelection([](std::uint32_t) { return true; }); }, this);
    m_SelectStandardSizesCommand = new Command(
        [this] { ApplySizeSelection([](std::uint32_t size) { return Contains(StandardSizes, size); }); }, this);
    m_SelectCompactSizesCommand = new Command(
        [this] { ApplySizeSelection([](std::uint32_t size) { return Contains(CompactSizes, size); }); }, this);
    m_SetSquareShapeCommand = new Command([this] { HandleSetSquareShape(); }, this);
    m_SetRoundedShapeCommand = new Command([this] { HandleSetRoundedShape(); }, this);
    m_SetCircleShapeCommand = new Command([this] { HandleSetCircleShape(); }, this);
    m_SetSameFolderModeCommand = new Command([this] { SetOutputMode(OutputFolderMode::SameFolder); }, this);
    m_SetIconsSubfolderModeCommand = new Command([this] { HandleSetIconsSubfolderMode(); }, this);
    // Asynchronous, so that a second start is refused while the folder picker is still open.
    m_SelectCustomFolderCommand = new AsyncCommand([this] { return HandleSelectCustomFolderAsync(); }, this);
    m_ClearCustomFolderCommand = new Command([this] { HandleClearCustomFolder(); }, this);
    m_OpenOutputFolderCommand = new Command([this] { OpenOutputFolder(); }, this);
    m_ToggleLanguageCommand = new Command(
        [this] {
            // Does nothing while processing is under way or when no handler has been set.
            if (!isProcessing_ && RequestLanguageToggle) {
                RequestLanguageToggle();
            }
        },
        this);
}

// --- window texts ---------------------------------------------------------------

QString MainWindowViewModel::CurrentLanguageBadgeText() const
{
    return Strings::IsJapanese() ? QStringLiteral("JA") : QStringLiteral("EN");
}

// --- sizes ------------------------------------------------------------------------

std::vector<std::uint32_t> MainWindowViewModel::SelectedSizes() const
{
    // The result follows the order of the chips, not the order in which they were selected.
    std::vector<std::uint32_t> sizes;
    for (int i = 0; i < sizeOptions_->Count(); ++i) {
        if (SizeOption(i)->IsSelected()) {
            sizes.push_back(SizeOption(i)->Size());
        }
    }
    return sizes;
}

QString MainWindowViewModel::SelectedCountText() const
{
    // With three of ten chips selected this reads "3 / 10".
    return QStringLiteral("%1 / %2").arg(SelectedSizes().size()).arg(sizeOptions_->Count());
}

bool MainWindowViewModel::IsAllSelected() const
{
    return static_cast<int>(SelectedSizes().size()) == sizeOptions_->Count();
}

bool MainWindowViewModel::IsStandardSelected() const
{
    // Asks for an exact match: a standard size left out gives false, and so does a selected size
    // that is not a standard one.
    for (int i = 0; i < sizeOptions_->Count(); ++i) {
        if (SizeOption(i)->IsSelected() != Contains(StandardSizes, SizeOption(i)->Size())) {
            return false;
        }
    }
    return true;
}

bool MainWindowViewModel::IsCompactSelected() const
{
    // The same exact match against CompactSizes, so one extra chip is enough for false.
    for (int i = 0; i < sizeOptions_->Count(); ++i) {
        if (SizeOption(i)->IsSelected() != Contains(CompactSizes, SizeOption(i)->Size())) {
            return false;
        }
    }
    return true;
}

void MainWindowViewModel::ApplySizeSelection(const std::function<bool(std::uint32_t)>& predicate)
{
    // Switching three chips would run their callback three times. The guard makes those calls
    // return early, and one call after the block notifies and saves once. That call has to stay
    // outside the block, because inside it the flag is still set and the call would be dropped.
    // The chips still send their own IsSelectedChanged.
    bool changed = false;
    {
        FlagGuard suppress(suppressSizeNotifications_);
        for (int i = 0; i < sizeOptions_->Count(); ++i) {
            IconSizeOption* option = SizeOption(i);
            const bool wanted = predicate(option->Size());
            // Chips that already match are left alone; if that holds for the whole list, there is
            // no notification and no save.
            if (option->IsSelected() != wanted) {
                option->SetIsSelected(wanted);
                changed = true;
            }
        }
    }
    if (changed) {
        OnSizeSelectionChanged();
    }
}

void MainWindowViewModel::OnSizeSelectionChanged()
{
    if (suppressSizeNotifications_) {
        return;
    }
    // These properties are computed from the chips when read, so there is nothing to store here,
    // but QML has to be told to read them again.
    emit SelectedCountTextChanged();
    emit IsAllSelectedChanged();
    emit IsStandardSelectedChanged();
    emit IsCompactSelectedChanged();
    SaveIfConstructed();
}

// --- shape and output location -------------------------------------------------------

void MainWindowViewModel::SetSelectedShape(IconShape value)
{
    if (SetAndNotify(this, selectedShape_, value, &MainWindowViewModel::SelectedShapeChanged)) {
        // One flag turns false and another true. Signalling the three of them saves working out
        // which two changed.
        emit IsSquareShapeChanged();
        emit IsRoundedShapeChanged();
        emit IsCircleShapeChanged();
        SaveIfConstructed();
    }
}

bool MainWindowViewModel::IsSquareShape() const
{
    // A saved shape that is no known member is kept as it is, and then none of the three shape
    // flags is true.
    return selectedShape_ == IconShape::Square;
}

bool MainWindowViewModel::IsRoundedShape() const
{
    return selectedShape_ == IconShape::Rounded;
}

bool MainWindowViewModel::IsCircleShape() const
{
    return selectedShape_ == IconShape::Circle;
}

void MainWindowViewModel::HandleSetSquareShape()
{
    SetSelectedShape(IconShape::Square);
}

void MainWindowViewModel::HandleSetRoundedShape()
{
    SetSelectedShape(IconShape::Rounded);
}

void MainWindowViewModel::HandleSetCircleShape()
{
    SetSelectedShape(IconShape::Circle);
}

// Does not check that a folder is set for CustomFolder. Callers that choose this mode have to set
// the folder first, as ApplyPickedFolder does.
void MainWindowViewModel::SetOutputMode(OutputFolderMode value)
{
    if (SetAndNotify(this, outputMode_, value, &MainWindowViewModel::OutputModeChanged)) {
        emit IsSameFolderModeChanged();
        emit IsIconsSubfolderModeChanged();
        emit IsCustomFolderModeChanged();
        SaveIfConstructed();
    }
}

bool MainWindowViewModel::IsSameFolderMode() const
{
    return outputMode_ == OutputFolderMode::SameFolder;
}

bool MainWindowViewModel::IsIconsSubfolderMode() const
{
    return outputMode_ == OutputFolderMode::IconsSubfolder;
}

bool MainWindowViewModel::IsCustomFolderMode() const
{
    return outputMode_ == OutputFolderMode::CustomFolder;
}

void MainWindowViewModel::HandleSetIconsSubfolderMode()
{
    SetOutputMode(OutputFolderMode::IconsSubfolder);
}

void MainWindowViewModel::SetCustomOutputDirectory(std::optional<QString> value)
{
    if (SetAndNotify(this, customOutputDirectory_, std::move(value),
                     &MainWindowViewModel::CustomOutputDirectoryChanged)) {
        emit CustomFolderDisplayNameChanged();
        emit CustomFolderToolTipChanged();
        emit HasCustomFolderChanged();
        SaveIfConstructed();
    }
}

QVariant MainWindowViewModel::CustomOutputDirectoryValue() const
{
    // An unset folder reaches QML as undefined, not as an empty string.
    return customOutputDirectory_ ? QVariant(*customOutputDirectory_) : QVariant();
}

QString MainWindowViewModel::CustomFolderDisplayName() const
{
    if (HasCustomFolder()) {
        return FolderLabel(*customOutputDirectory_);
    }
    return Text(Strings::SelectFolderPrompt());
}

bool MainWindowViewModel::HasCustomFolder() const
{
    return customOutputDirectory_ && !customOutputDirectory_->isEmpty();
}

QFuture<void> MainWindowViewModel::HandleSelectCustomFolderAsync()
{
    // Without a picker the future is already finished, so the command ends its run inside Execute
    // and can be used again at once.
    if (!RequestFolderPickAsync) {
        return QtFuture::makeReadyFuture();
    }
    // The picker's future may finish without a result (a closed window cancels it): that
    // is a cancel too.
    return RequestFolderPickAsync().then(this, [this](QFuture<QString> picked) {
        // The count is checked first because a future that finished empty has no result to read.
        // An empty path passes this test and is stopped in ApplyPickedFolder.
        if (picked.resultCount() > 0) {
            ApplyPickedFolder(picked.result());
        }
    });
}

void MainWindowViewModel::ApplyPickedFolder(const QString& path)
{
    if (path.isEmpty()) {
        return;
    }
    // The folder goes first. Each setter saves by itself, so the first save holds the new folder
    // with the old mode and the second adds CustomFolder; the other order could save that mode
    // without a folder.
    SetCustomOutputDirectory(path);
    SetOutputMode(OutputFolderMode::CustomFolder);
}

void MainWindowViewModel::HandleClearCustomFolder()
{
    // Between these two calls the mode may still be CustomFolder with no folder. If that pair is
    // what was saved, the constructor reads it as SameFolder.
    SetCustomOutputDirectory(std::nullopt);
    SetOutputMode(OutputFolderMode::SameFolder);
}

// --- results ---------------------------------------------------------------------

bool MainWindowViewModel::HasPreview() const
{
    // Depends on the list and on the processing flag, which is why both ClearPreviews and
    // SetIsProcessing raise the preview signals.
    return !previewItems_->IsEmpty() && !isProcessing_;
}

bool MainWindowViewModel::HasNoPreview() const
{
    return !HasPreview();
}

void MainWindowViewModel::RaisePreviewFlags()
{
    emit HasPreviewChanged();
    emit HasNoPreviewChanged();
}

void MainWindowViewModel::SetLastOutputPath(std::optional<QString> value)
{
    if (SetAndNotify(this, lastOutputPath_, std::move(value), &MainWindowViewModel::LastOutputPathChanged)) {
        emit CanOpenOutputFolderChanged();
    }
}

QVariant MainWindowViewModel::LastOutputPathValue() const
{
    return lastOutputPath_ ? QVariant(*lastOutputPath_) : QVariant();
}

bool MainWindowViewModel::CanOpenOutputFolder() const
{
    // Looks at the disk each time it is read, so the answer turns false once the file is gone,
    // although the path stays set.
    return lastOutputPath_ && !lastOutputPath_->isEmpty() && QFileInfo(*lastOutputPath_).isFile();
}

void MainWindowViewModel::SetIsProcessing(bool value)
{
    if (SetAndNotify(this, isProcessing_, value, &MainWindowViewModel::IsProcessingChanged)) {
        RaisePreviewFlags();
    }
}

void MainWindowViewModel::AppendPreview(IconPreviewItem* item)
{
    // Raises no preview signals by itself, unlike ClearPreviews.
    previewItems_->Append(item);
}

void MainWindowViewModel::ClearPreviews()
{
    for (QObject* object : previewItems_->TakeAll()) {
        // The cast is unchecked, so the list must hold nothing but IconPreviewItem objects.
        auto* item = static_cast<IconPreviewItem*>(object);
        item->Dispose();
        // The bitmap is released at once, but the object lives until control is back in the event
        // loop, so QML delegates still bound to it in this turn do not meet a deleted object.
        item->deleteLater();
    }
    RaisePreviewFlags();
}

// --- status ----------------------------------------------------------------------

void MainWindowViewModel::SetVisualState(StatusKind kind, const QString& title, const QString& detail)
{
    const StatusLook& look = LookOf(kind);
    SetAndNotify(this, m_StatusBadgeText, Text(look.BadgeText()), &MainWindowViewModel::StatusBadgeTextChanged);
    SetAndNotify(this, m_StatusTitle, title, &MainWindowViewModel::StatusTitleChanged);
    SetAndNotify(this, m_StatusDetail, detail, &MainWindowViewModel::StatusDetailChanged);
    // A new brush is never the old one: the three colours always notify.
    m_StatusBrush = QColor::fromRgb(look.Accent);
    emit StatusBrushChanged();
    m_StatusOrbBackground = QColor::fromRgb(look.OrbFill);
    emit StatusOrbBackgroundChanged();
    m_StatusOrbBorder = QColor::fromRgb(look.OrbBorder);
    emit StatusOrbBorderChanged();
    SetAndNotify(this, m_StatusIconGeometry, look.Icon->Path.toString(),
                 &MainWindowViewModel::StatusIconGeometryChanged);
    SetAndNotify(this, m_StatusIconBounds, look.Icon->Bounds, &MainWindowViewModel::StatusIconBoundsChanged);
    // This and the next line replace what ShowResultLocation wrote, so a new status does not keep
    // the path of an older result. ShowResultLocation therefore has to be called after this
    // method.
    SetAndNotify(this, m_StatusDetailToolTip, QString(), &MainWindowViewModel::StatusDetailToolTipChanged);
    SetAndNotify(this, m_ResultDetail, detail, &MainWindowViewModel::ResultDetailChanged);
}

QString MainWindowViewModel::CustomFolderToolTip() const
{
    const QString what = Text(Strings::OutputCustomFolderTooltip());
    if (!customOutputDirectory_ || customOutputDirectory_->isEmpty()) {
        return what;
    }
    // The second line gives the whole path, since the display name shows just its last component.
    return what + QLatin1Char('\n') + Showable(QDir::toNativeSeparators(*customOutputDirectory_));
}

void MainWindowViewModel::ShowResultLocation(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).fileName();
    // For /home/pics/cat.ico this gives pics/cat.ico. A file directly in the root has no folder
    // name, so /cat.ico is shown as cat.ico.
    const QString shown = folder.isEmpty() ? file.fileName() : folder + QDir::separator() + file.fileName();
    SetAndNotify(this, m_ResultDetail, Showable(shown), &MainWindowViewModel::ResultDetailChanged);
    SetAndNotify(this, m_StatusDetailToolTip, Showable(QDir::toNativeSeparators(file.absoluteFilePath())),
                 &MainWindowViewModel::StatusDetailToolTipChanged);
}

void MainWindowViewModel::ResetToReadyState()
{
    SetVisualState(StatusKind::Ready, Text(Strings::ReadyTitle()), Text(Strings::ReadyDetail()));
}

void MainWindowViewModel::SetWarningState(const QString& title, const QString& detail)
{
    // Earlier previews go before the warning appears, while the last output path is kept.
    ClearPreviews();
    SetVisualState(StatusKind::Attention, title, detail);
}

void MainWindowViewModel::RestoreCompletedState(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return;
    }
    // Set before the file is read, so the path stays even when the previews fail below.
    SetLastOutputPath(path);
    try {
        UpdatePreviews(path, std::nullopt);
    } catch (...) {
        // A file that can no longer be read as an icon: the rebuilt window stays in Ready.
        ClearPreviews();
        return;
    }
    // If reading gave no previews without throwing, the status is left as it was.
    if (!previewItems_->IsEmpty()) {
        SetVisualState(StatusKind::Complete, Text(Strings::ConversionCompleteTitle()), Showable(QFileInfo(path).fileName()));
        ShowResultLocation(path);
    }
}

// --- lifetime and persistence -------------------------------------------------------

void MainWindowViewModel::Dispose()
{
    if (disposed_) {
        return;
    }
    // Set before the work starts, so a call that comes back in during the cleanup returns at once.
    disposed_ = true;
    CancelConversion();
    ClearPreviews();
}

void MainWindowViewModel::SaveIfConstructed()
{
    if (constructed_) {
        SaveChoices();
    }
}

ViewModelChoices MainWindowViewModel::BuildChoices() const
{
    // A save carries the full set of choices, not just the one that changed.
    ViewModelChoices choices;
    choices.SelectedSizes = SelectedSizes();
    choices.SelectedShape = selectedShape_;
    choices.OutputMode = outputMode_;
    if (customOutputDirectory_) {
        // The folder is passed on whatever the mode is, so switching to the source's folder does
        // not forget it; HandleClearCustomFolder does.
        choices.CustomOutputDirectory = customOutputDirectory_->toStdString();
    }
    return choices;
}

void MainWindowViewModel::SaveChoices()
{
    settings_.SaveFromViewModel(BuildChoices());
}

}  // namespace facetry
