#include "gui/main_window_view_model.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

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

bool IsSeparator(QChar c)
{
#ifdef _WIN32
    return c == u'\\' || c == u'/';
#else
    return c == u'/';
#endif
}

// The last component of a folder path, the way the output pill names it: trailing
// separators do not count, and a root (which has no last component) is shown whole.
QString FolderDisplayName(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && IsSeparator(path[end - 1])) {
        --end;
    }
#ifdef _WIN32
    // "D:\" keeps its separator: it is the root of the drive, not a folder named "D:".
    if (end == 2 && path.size() > 2 && path[1] == u':') {
        return path;
    }
#endif
    qsizetype start = end;
    while (start > 0 && !IsSeparator(path[start - 1])
#ifdef _WIN32
           && path[start - 1] != u':'
#endif
    ) {
        --start;
    }
    const QString name = path.mid(start, end - start);
    return name.isEmpty() ? path : name;
}

// Clears a flag when the scope ends, also when it is left by an error.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace

const QString MainWindowViewModel::ReadyIconGeometry =
    QStringLiteral("M12 2L14.8 7.8L21 9.2L16.5 13.8L17.6 20L12 17L6.4 20L7.5 13.8L3 9.2L9.2 7.8L12 2Z");
const QString MainWindowViewModel::ProcessingIconGeometry = QStringLiteral(
    "M12 2V6M12 18V22M4.93 4.93L7.76 7.76M16.24 16.24L19.07 19.07M2 12H6M18 12H22M4.93 19.07L7.76 16.24M16.24 "
    "7.76L19.07 4.93");
const QString MainWindowViewModel::CompleteIconGeometry = QStringLiteral("M20 6L9 17L4 12");
const QString MainWindowViewModel::WarningIconGeometry = QStringLiteral(
    "M12 9V13M12 17H12.01M10.29 3.86L1.82 18A2 2 0 0 0 3.54 21H20.46A2 2 0 0 0 22.18 18L13.71 3.86A2 2 0 0 0 10.29 "
    "3.86Z");

MainWindowViewModel::MainWindowViewModel(QObject* parent) : MainWindowViewModel(SettingsService::Instance(), parent) {}

MainWindowViewModel::MainWindowViewModel(SettingsService& settings, QObject* parent)
    : ViewModelBase(parent), settings_(settings)
{
    m_WindowTitle = Text(Strings::WindowTitleText());
    m_DropZoneHintText = Text(Strings::DropZoneHint());

    // 1. Empty previews and the version text.
    previewItems_ = new ObjectListModel(this);
    m_AppVersion = GetAppVersionString();

    // 2. The saved choices. Steps 3 to 6 store them directly: no notifications, no saving.
    const AppSettings saved = settings_.Current();

    // 3. One chip per supported size, selected when the saved list holds it.
    sizeOptions_ = new ObjectListModel(this);
    for (const std::uint32_t size : kSupportedSizes) {
        const bool selected =
            std::find(saved.SelectedSizes.begin(), saved.SelectedSizes.end(), size) != saved.SelectedSizes.end();
        sizeOptions_->Append(new IconSizeOption(size, selected, [this] { OnSizeSelectionChanged(); }));
    }

    // 4. The custom folder only when it is set and still exists.
    if (saved.CustomOutputDirectory) {
        const QString folder = Text(*saved.CustomOutputDirectory);
        if (!folder.trimmed().isEmpty() && QFileInfo(folder).isDir()) {
            customOutputDirectory_ = folder;
        }
    }

    // 5. A custom-folder mode without a folder falls back to the source's folder.
    outputMode_ = saved.OutputMode;
    if (outputMode_ == OutputFolderMode::CustomFolder && !customOutputDirectory_) {
        outputMode_ = OutputFolderMode::SameFolder;
    }

    // 6. The shape, taken over even when it is no known member.
    selectedShape_ = saved.SelectedShape;

    // 7 to 9.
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
    selectAllSizesCommand_ = new Command([this] { ApplySizeSelection([](std::uint32_t) { return true; }); }, this);
    selectStandardSizesCommand_ = new Command(
        [this] { ApplySizeSelection([](std::uint32_t size) { return Contains(StandardSizes, size); }); }, this);
    selectCompactSizesCommand_ = new Command(
        [this] { ApplySizeSelection([](std::uint32_t size) { return Contains(CompactSizes, size); }); }, this);
    setSquareShapeCommand_ = new Command([this] { HandleSetSquareShape(); }, this);
    setRoundedShapeCommand_ = new Command([this] { HandleSetRoundedShape(); }, this);
    setCircleShapeCommand_ = new Command([this] { HandleSetCircleShape(); }, this);
    setSameFolderModeCommand_ = new Command([this] { SetOutputMode(OutputFolderMode::SameFolder); }, this);
    setIconsSubfolderModeCommand_ = new Command([this] { HandleSetIconsSubfolderMode(); }, this);
    selectCustomFolderCommand_ = new AsyncCommand([this] { return HandleSelectCustomFolderAsync(); }, this);
    clearCustomFolderCommand_ = new Command([this] { HandleClearCustomFolder(); }, this);
    openOutputFolderCommand_ = new Command([this] { OpenOutputFolder(); }, this);
    toggleLanguageCommand_ = new Command(
        [this] {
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
    return QStringLiteral("%1 / %2").arg(SelectedSizes().size()).arg(sizeOptions_->Count());
}

bool MainWindowViewModel::IsAllSelected() const
{
    return static_cast<int>(SelectedSizes().size()) == sizeOptions_->Count();
}

bool MainWindowViewModel::IsStandardSelected() const
{
    for (int i = 0; i < sizeOptions_->Count(); ++i) {
        if (SizeOption(i)->IsSelected() != Contains(StandardSizes, SizeOption(i)->Size())) {
            return false;
        }
    }
    return true;
}

bool MainWindowViewModel::IsCompactSelected() const
{
    for (int i = 0; i < sizeOptions_->Count(); ++i) {
        if (SizeOption(i)->IsSelected() != Contains(CompactSizes, SizeOption(i)->Size())) {
            return false;
        }
    }
    return true;
}

void MainWindowViewModel::ApplySizeSelection(const std::function<bool(std::uint32_t)>& predicate)
{
    bool changed = false;
    {
        FlagGuard suppress(suppressSizeNotifications_);
        for (int i = 0; i < sizeOptions_->Count(); ++i) {
            IconSizeOption* option = SizeOption(i);
            const bool wanted = predicate(option->Size());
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
        emit IsSquareShapeChanged();
        emit IsRoundedShapeChanged();
        emit IsCircleShapeChanged();
        SaveIfConstructed();
    }
}

bool MainWindowViewModel::IsSquareShape() const
{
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
        emit HasCustomFolderChanged();
        SaveIfConstructed();
    }
}

QVariant MainWindowViewModel::CustomOutputDirectoryValue() const
{
    return customOutputDirectory_ ? QVariant(*customOutputDirectory_) : QVariant();
}

QString MainWindowViewModel::CustomFolderDisplayName() const
{
    if (HasCustomFolder()) {
        return FolderDisplayName(*customOutputDirectory_);
    }
    return Text(Strings::SelectFolderPrompt());
}

bool MainWindowViewModel::HasCustomFolder() const
{
    return customOutputDirectory_ && !customOutputDirectory_->isEmpty();
}

QFuture<void> MainWindowViewModel::HandleSelectCustomFolderAsync()
{
    if (!RequestFolderPickAsync) {
        return QtFuture::makeReadyFuture();
    }
    // The picker's future may finish without a result (a closed window cancels it): that
    // is a cancel too.
    return RequestFolderPickAsync().then(this, [this](QFuture<QString> picked) {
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
    SetCustomOutputDirectory(path);
    SetOutputMode(OutputFolderMode::CustomFolder);
}

void MainWindowViewModel::HandleClearCustomFolder()
{
    if (customOutputDirectory_) {
        customOutputDirectory_.reset();
        emit CustomOutputDirectoryChanged();
        emit CustomFolderDisplayNameChanged();
        emit HasCustomFolderChanged();
        SaveIfConstructed();
    }
    SetOutputMode(OutputFolderMode::SameFolder);
}

// --- results ---------------------------------------------------------------------

bool MainWindowViewModel::HasPreview() const
{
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
    previewItems_->Append(item);
}

void MainWindowViewModel::ClearPreviews()
{
    for (QObject* object : previewItems_->TakeAll()) {
        auto* item = static_cast<IconPreviewItem*>(object);
        item->Dispose();
        item->deleteLater();
    }
    RaisePreviewFlags();
}

// --- status ----------------------------------------------------------------------

void MainWindowViewModel::SetVisualState(const QString& badge, const QString& title, const QString& detail,
                                         const char* accent, const char* orbFill, const char* orbBorder,
                                         const QString& icon)
{
    SetAndNotify(this, m_StatusBadgeText, badge, &MainWindowViewModel::StatusBadgeTextChanged);
    SetAndNotify(this, m_StatusTitle, title, &MainWindowViewModel::StatusTitleChanged);
    SetAndNotify(this, m_StatusDetail, detail, &MainWindowViewModel::StatusDetailChanged);
    // A new brush is never the old one: the three colours always notify.
    m_StatusBrush = QColor(QLatin1StringView(accent));
    emit StatusBrushChanged();
    m_StatusOrbBackground = QColor(QLatin1StringView(orbFill));
    emit StatusOrbBackgroundChanged();
    m_StatusOrbBorder = QColor(QLatin1StringView(orbBorder));
    emit StatusOrbBorderChanged();
    SetAndNotify(this, m_StatusIconGeometry, icon, &MainWindowViewModel::StatusIconGeometryChanged);
}

void MainWindowViewModel::ResetToReadyState()
{
    SetVisualState(Text(Strings::StatusReady()), Text(Strings::ReadyTitle()), Text(Strings::ReadyDetail()), "#60A5FA",
                   "#162038", "#253B6E", ReadyIconGeometry);
}

void MainWindowViewModel::SetWarningState(const QString& title, const QString& detail)
{
    ClearPreviews();
    SetVisualState(Text(Strings::StatusAttention()), title, detail, "#F59E0B", "#2A1F0D", "#5C4013",
                   WarningIconGeometry);
}

void MainWindowViewModel::RestoreCompletedState(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return;
    }
    SetLastOutputPath(path);
    try {
        UpdatePreviews(path, std::nullopt);
    } catch (...) {
        // A file that can no longer be read as an icon: the rebuilt window stays in Ready.
        ClearPreviews();
        return;
    }
    if (!previewItems_->IsEmpty()) {
        SetVisualState(Text(Strings::StatusComplete()), Text(Strings::ConversionCompleteTitle()),
                       QFileInfo(path).fileName(), "#34D399", "#0D2821", "#115E49", CompleteIconGeometry);
    }
}

// --- lifetime and persistence -------------------------------------------------------

void MainWindowViewModel::Dispose()
{
    if (disposed_) {
        return;
    }
    disposed_ = true;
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
    ViewModelChoices choices;
    choices.SelectedSizes = SelectedSizes();
    choices.SelectedShape = selectedShape_;
    choices.OutputMode = outputMode_;
    if (customOutputDirectory_) {
        choices.CustomOutputDirectory = customOutputDirectory_->toStdString();
    }
    return choices;
}

void MainWindowViewModel::SaveChoices()
{
    settings_.SaveFromViewModel(BuildChoices());
}

// --- version -----------------------------------------------------------------------

QString MainWindowViewModel::GetAppVersionString()
{
    return Text(facetry::GetAppVersionString());
}

QString MainWindowViewModel::FormatFourPartVersion(const facetry::AppVersion& version)
{
    return Text(facetry::FormatFourPartVersion(version));
}

}  // namespace facetry
