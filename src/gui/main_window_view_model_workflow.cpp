// The conversion workflow of MainWindowViewModel: what happens to dropped or picked paths.
//
// A run is a single file or a batch. Everything except the conversion itself happens on
// the UI thread: cleaning and expanding the paths, choosing output folders and names,
// status changes, reading the written icon back for the previews. Each conversion runs on
// the global thread pool with copies of what it needs (input, output, sizes, shape); a
// watcher brings its progress and then its outcome back to the UI thread, where the run goes
// on with the next file or ends. Conversions never overlap. A window that closes cancels the
// conversion in progress: its picture gets no icon, and nothing of it is left behind.

#include "gui/main_window_view_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QFutureWatcher>
#include <QImage>
#include <QImageWriter>
#include <QPromise>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>

#include "shared/image_files.h"
#include "shared/output_naming.h"
#include "engine/conversion_error.h"
#include "engine/ico_builder.h"
#include "engine/ico_frames.h"
#include "gui/show_in_file_manager.h"
#include "gui/showable.h"
#include "platform/memory_release.h"
#include "platform/path_identity.h"
#include "platform/path_text.h"
#include "resources/strings.h"

namespace facetry {
namespace {

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

std::filesystem::path ToPath(const QString& text)
{
    return PathFromUtf8(text.toStdString());
}

QString FromPath(const std::filesystem::path& path)
{
    return QString::fromStdString(PathToUtf8(path));
}

// The file's name as the window shows it.
QString FileName(const QString& path)
{
    return Showable(FromPath(ToPath(path).filename()));
}

bool IsSupported(const QString& path)
{
    return IsSupportedImageExtension(ToPath(path));
}

bool ExistsAsFolder(const QString& path)
{
    return facetry::IsExistingFolder(ToPath(path));
}

bool ExistsAsFile(const QString& path)
{
    return facetry::IsExistingFile(ToPath(path));
}

QString MessageOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return Showable(QString::fromUtf8(error.what()));
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

// Writes `picture` as a PNG into a new file at `path`: the file must not exist yet.
void WriteLosslessPicture(const QImage& picture, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw std::runtime_error("Could not create '" + path.toStdString() + "': " + file.errorString().toStdString());
    }
    QImageWriter writer(&file, QByteArrayLiteral("png"));
    if (!writer.write(picture) || !file.flush()) {
        throw std::runtime_error("Could not write '" + path.toStdString() + "': " +
                                 (writer.error() != QImageWriter::UnknownError ? writer.errorString() : file.errorString())
                                     .toStdString());
    }
}

// One frame as a bitmap that owns its pixels.
QImage FrameToBitmap(const RgbaBuffer& frame)
{
    const QImage view(frame.Pixels.data(), frame.Width, frame.Height, 4 * frame.Width, QImage::Format_RGBA8888);
    return view.copy();
}

}  // namespace

// What a worker hands back at the end: nothing but whether the conversion worked and, if
// not, why.
struct MainWindowViewModel::ConversionOutcome {
    bool Succeeded = false;
    QString Output;  // the name the icon was given
    std::exception_ptr Failure;
};

// How far a conversion is, as far as the window tells it: while reading and preparing, the
// stage's percentage (Done of 100); while rendering, the frames done of those in all.
struct MainWindowViewModel::ConversionMilestone {
    ConversionStage Stage = ConversionStage::Reading;
    int Done = 0;
    int Total = 0;

    bool operator==(const ConversionMilestone&) const = default;

    static ConversionMilestone Of(ConversionStage stage, std::size_t done, std::size_t total)
    {
        if (stage == ConversionStage::Rendering) {
            return {stage, static_cast<int>(done), static_cast<int>(total)};
        }
        return {stage, total == 0 ? 0 : static_cast<int>(std::min(done, total) * 100 / total), 100};
    }
};

// The state of the run in progress. Only the UI thread touches it.
struct MainWindowViewModel::ConversionRun {
    QPromise<void> Promise;
    std::stop_source Stop;  // asked when the window goes away during the run
    bool Batch = false;
    QStringList Files;
    std::vector<std::uint32_t> Sizes;  // copied once, when the run begins
    qsizetype Index = 0;               // the file being converted (batch)
    int Succeeded = 0;
    int Skipped = 0;
    QString CurrentInput;
    QString CurrentOutput;
    std::optional<QString> LastOutput;
    std::optional<QString> ChosenOutput;     // a pasted picture's icon: this file, replaced
    std::shared_ptr<QTemporaryDir> Scratch;  // the pasted picture's folder, removed with the run
};

// --- entry ----------------------------------------------------------------------------

QFuture<void> MainWindowViewModel::ProcessFilesAsync(const QStringList& paths)
{
    if (paths.isEmpty() || isProcessing_) {
        return QtFuture::makeReadyFuture();
    }

    // Blank entries out, full paths in, each path once (first occurrence wins).
    QStringList cleaned;
    std::unordered_set<std::string> seen;
    for (const QString& path : paths) {
        if (path.trimmed().isEmpty()) {
            continue;
        }
        const std::filesystem::path full = FullPath(ToPath(path));
        if (seen.insert(PathIdentityKey(full)).second) {
            cleaned.append(FromPath(full));
        }
    }
    if (cleaned.isEmpty()) {
        return QtFuture::makeReadyFuture();
    }

    const bool folderMode = std::any_of(cleaned.begin(), cleaned.end(), ExistsAsFolder);
    if (!folderMode) {
        return cleaned.size() == 1 ? ProcessFileAsync(cleaned.front()) : ProcessBatchFilesAsync(cleaned);
    }

    // Folder mode: folders contribute their supported images at any depth, files
    // themselves when supported, anything else nothing; each file is taken once.
    QStringList files;
    try {
        seen.clear();
        const auto add = [&](const std::filesystem::path& file) {
            if (seen.insert(PathIdentityKey(file)).second) {
                files.append(FromPath(file));
            }
        };
        for (const QString& entry : cleaned) {
            if (ExistsAsFolder(entry)) {
                for (const std::filesystem::path& file : EnumerateSupportedImages(ToPath(entry))) {
                    add(file);
                }
            } else if (ExistsAsFile(entry) && IsSupported(entry)) {
                add(ToPath(entry));
            }
        }
    } catch (...) {
        QPromise<void> failed;
        failed.start();
        failed.setException(std::current_exception());
        failed.finish();
        return failed.future();
    }
    if (files.isEmpty()) {
        SetWarningState(Text(Strings::NoSupportedImagesTitle()), Text(Strings::NoSupportedImagesDetail()));
        return QtFuture::makeReadyFuture();
    }
    return ProcessBatchFilesAsync(files);
}

QFuture<void> MainWindowViewModel::ProcessFileAsync(const QString& path)
{
    if (path.isEmpty() || isProcessing_) {
        return QtFuture::makeReadyFuture();
    }
    if (!IsSupported(path)) {
        SetWarningState(Text(Strings::InvalidFileFormatTitle()), Text(Strings::InvalidFileFormatDetail()));
        return QtFuture::makeReadyFuture();
    }
    std::vector<std::uint32_t> sizes = SelectedSizes();
    if (sizes.empty()) {
        SetWarningState(Text(Strings::NoSizesSelectedTitle()), Text(Strings::NoSizesSelectedDetail()));
        return QtFuture::makeReadyFuture();
    }
    return BeginRun({path}, std::move(sizes), false);
}

QFuture<void> MainWindowViewModel::ProcessBatchFilesAsync(const QStringList& paths)
{
    if (isProcessing_) {
        return QtFuture::makeReadyFuture();
    }
    std::vector<std::uint32_t> sizes = SelectedSizes();
    if (sizes.empty()) {
        SetWarningState(Text(Strings::NoSizesSelectedTitle()), Text(Strings::NoSizesSelectedDetail()));
        return QtFuture::makeReadyFuture();
    }
    return BeginRun(paths, std::move(sizes), true);
}

QFuture<void> MainWindowViewModel::ProcessPastedPictureAsync(const QImage& picture)
{
    if (picture.isNull() || isProcessing_ || !RequestIconSavePathAsync) {
        return QtFuture::makeReadyFuture();
    }
    if (SelectedSizes().empty()) {
        SetWarningState(Text(Strings::NoSizesSelectedTitle()), Text(Strings::NoSizesSelectedDetail()));
        return QtFuture::makeReadyFuture();
    }
    // The picker's future may finish without a result (a closed window cancels it): a cancel.
    return RequestIconSavePathAsync(SuggestPastedIconPath())
        .then(this,
              [this, picture](QFuture<QString> chosen) {
                  if (chosen.resultCount() == 0 || chosen.result().isEmpty() || isProcessing_ || disposed_) {
                      return QtFuture::makeReadyFuture();
                  }
                  return ConvertPastedPicture(picture, chosen.result());
              })
        .unwrap();
}

QFuture<void> MainWindowViewModel::ConvertPastedPicture(const QImage& picture, const QString& output)
{
    std::vector<std::uint32_t> sizes = SelectedSizes();
    if (sizes.empty()) {
        SetWarningState(Text(Strings::NoSizesSelectedTitle()), Text(Strings::NoSizesSelectedDetail()));
        return QtFuture::makeReadyFuture();
    }
    // The picture goes into a folder of its own that only this user can enter, made under a
    // fresh name that no other program holds; it is named like the icon, so the status speaks
    // of logo.png while logo.ico is made.
    const QString baseName = QFileInfo(output).completeBaseName();
    const QString name = (baseName.isEmpty() ? QStringLiteral("pasted") : baseName) + QStringLiteral(".png");
    auto scratch = std::make_shared<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("facetry-paste-XXXXXX")));
    const QString input = scratch->filePath(name);
    try {
        if (!scratch->isValid()) {
            throw std::runtime_error("Could not make a temporary folder: " + scratch->errorString().toStdString());
        }
        WriteLosslessPicture(picture, input);
    } catch (...) {
        ClearPreviews();
        SetErrorState(std::current_exception(), name);
        return QtFuture::makeReadyFuture();
    }
    return BeginRun({input}, std::move(sizes), false, output, std::move(scratch));
}

QString MainWindowViewModel::SuggestPastedIconPath() const
{
    QString folder;
    if (lastOutputPath_ && !lastOutputPath_->isEmpty()) {
        folder = QFileInfo(*lastOutputPath_).absolutePath();
    }
    if (folder.isEmpty() || !ExistsAsFolder(folder)) {
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    }
    if (folder.isEmpty() || !ExistsAsFolder(folder)) {
        folder = QDir::homePath();
    }
    return FromPath(facetry::GenerateUniqueIcoPath(ToPath(QStringLiteral("pasted.png")), ToPath(folder)));
}

// --- the run --------------------------------------------------------------------------

QFuture<void> MainWindowViewModel::BeginRun(QStringList files, std::vector<std::uint32_t> sizes, bool batch,
                                            std::optional<QString> chosenOutput,
                                            std::shared_ptr<QTemporaryDir> scratch)
{
    run_ = std::make_shared<ConversionRun>();
    run_->Batch = batch;
    run_->Files = std::move(files);
    run_->Sizes = std::move(sizes);
    run_->ChosenOutput = std::move(chosenOutput);
    run_->Scratch = std::move(scratch);
    run_->Promise.start();
    QFuture<void> future = run_->Promise.future();

    SetIsProcessing(true);
    ClearPreviews();

    if (batch) {
        ContinueBatch();
        return future;
    }

    const QString input = run_->Files.front();
    SetVisualState(StatusKind::Converting, Text(Strings::SynthesizingTitle()),
                   Text(Strings::SynthesizingDetail(static_cast<int>(run_->Sizes.size()),
                                                    FileName(input).toStdString())));
    try {
        StartConversion(input, run_->ChosenOutput ? *run_->ChosenOutput
                                                  : GenerateUniqueIcoPath(input, ResolveOutputDirectory(input)));
    } catch (...) {
        SetErrorState(std::current_exception(), input);
        EndRun();
    }
    return future;
}

// Walks the batch from the current file until a conversion is started or the list ends.
void MainWindowViewModel::ContinueBatch()
{
    ConversionRun& run = *run_;
    const auto total = static_cast<int>(run.Files.size());
    while (run.Index < run.Files.size()) {
        const QString input = run.Files.at(run.Index);
        if (!IsSupported(input)) {
            ++run.Skipped;
            ++run.Index;
            continue;
        }
        SetVisualState(StatusKind::Converting,
                       Text(Strings::BatchProcessingTitle(static_cast<int>(run.Index) + 1, total)), FileName(input));
        try {
            const QString folder = ResolveOutputDirectory(input);
            StartConversion(input, GenerateUniqueIcoPath(input, folder));
            return;  // OnConversionFinished goes on
        } catch (...) {
            ++run.Skipped;
            ++run.Index;
        }
    }
    FinishBatch();
}

MainWindowViewModel::ConvertFunction MainWindowViewModel::Converter() const
{
    return &IcoBuilder::ConvertImageToIcoFile;
}

void MainWindowViewModel::StartConversion(const QString& input, const QString& output)
{
    // A worker's messages, in order: its milestones while it converts, then its outcome.
    using WorkerMessage = std::variant<ConversionMilestone, ConversionOutcome>;
    run_->CurrentInput = input;
    run_->CurrentOutput = output;
    // The worker gets copies only; it never touches the view model. It hands each new
    // milestone, then its outcome, to its promise, and the watcher brings them to this thread.
    // A milestone goes out only when the window would show something new (a percentage, a
    // frame), so a picture of thousands of rows sends at most a few hundred.
    QFuture<WorkerMessage> conversion = QtConcurrent::run(
        [convert = Converter(), inputPath = ToPath(input), outputPath = ToPath(output), sizes = run_->Sizes,
         shape = selectedShape_, replace = run_->ChosenOutput.has_value(),
         stop = run_->Stop.get_token()](QPromise<WorkerMessage>& promise) {
            std::optional<ConversionMilestone> told;
            const ConversionProgress progress = [&](ConversionStage stage, std::size_t done, std::size_t total) {
                const ConversionMilestone milestone = ConversionMilestone::Of(stage, done, total);
                if (milestone != told) {
                    told = milestone;
                    promise.addResult(WorkerMessage(milestone));
                }
            };
            ConversionOutcome outcome;
            try {
                // The name is claimed when the icon is done; should another program or window
                // have taken it meanwhile, the next free one in the same folder is taken. A name
                // the user chose for a pasted picture is replaced: the save picker has asked.
                const IconDestination destination =
                    replace ? IconDestination::Replacing(outputPath)
                            : IconDestination::NewFile(outputPath, [inputPath, folder = outputPath.parent_path()] {
                                  return facetry::GenerateUniqueIcoPath(inputPath, folder);
                              });
                outcome.Output = FromPath(convert(inputPath, destination, sizes, shape, progress, stop));
                outcome.Succeeded = true;
            } catch (...) {
                outcome.Failure = std::current_exception();
            }
            promise.addResult(WorkerMessage(outcome));
        });
    // The watcher belongs to this view model: if the view model goes away first, the
    // outcome is simply dropped (and the run's future is cancelled with it).
    auto* watcher = new QFutureWatcher<WorkerMessage>(this);
    connect(watcher, &QFutureWatcherBase::resultReadyAt, this, [this, watcher](int index) {
        const WorkerMessage message = watcher->resultAt(index);
        if (const auto* milestone = std::get_if<ConversionMilestone>(&message)) {
            ShowConversionProgress(*milestone);
        }
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QFuture<WorkerMessage> future = watcher->future();
        ConversionOutcome outcome;
        if (future.resultCount() > 0) {
            const WorkerMessage last = future.resultAt(future.resultCount() - 1);
            if (const auto* given = std::get_if<ConversionOutcome>(&last)) {
                outcome = *given;
            }
        }
        if (!outcome.Succeeded && !outcome.Failure) {
            outcome.Failure = std::make_exception_ptr(std::runtime_error("The conversion ended without a result."));
        }
        OnConversionFinished(outcome);
    });
    watcher->setFuture(conversion);
}

// A single picture tells how far its reading and preparing are, then how many of its sizes
// are made; a batch keeps its (i/n) title and the file's name.
void MainWindowViewModel::ShowConversionProgress(const ConversionMilestone& milestone)
{
    if (!run_ || run_->Batch || disposed_) {
        return;
    }
    const std::string name = FileName(run_->CurrentInput).toStdString();
    std::string detail;
    switch (milestone.Stage) {
    case ConversionStage::Reading:
        detail = Strings::ReadingProgress(milestone.Done, name);
        break;
    case ConversionStage::Preparing:
        detail = Strings::PreparingProgress(milestone.Done, name);
        break;
    case ConversionStage::Rendering:
        // Before its first frame is done, the run's own line says what is now under way.
        detail = milestone.Done == 0 ? Strings::SynthesizingDetail(static_cast<int>(run_->Sizes.size()), name)
                                     : Strings::RenderingProgress(milestone.Done, milestone.Total, name);
        break;
    }
    SetAndNotify(this, m_StatusDetail, Text(detail), &MainWindowViewModel::StatusDetailChanged);
}

void MainWindowViewModel::CancelConversion()
{
    if (run_) {
        run_->Stop.request_stop();
    }
}

void MainWindowViewModel::OnConversionFinished(const ConversionOutcome& outcome)
{
    if (!run_) {
        return;
    }
    ReleaseRetainedMemory();  // the window idles between conversions: give the pages back
    if (disposed_) {
        // The window has closed meanwhile: nothing is shown any more.
        EndRun();
        return;
    }
    if (!run_->Batch) {
        FinishSingle(outcome);
        return;
    }
    if (outcome.Succeeded) {
        ++run_->Succeeded;
        run_->LastOutput = outcome.Output;
    } else {
        ++run_->Skipped;
    }
    ++run_->Index;
    ContinueBatch();
}

void MainWindowViewModel::FinishSingle(const ConversionOutcome& outcome)
{
    if (!outcome.Succeeded) {
        SetErrorState(outcome.Failure, run_->CurrentInput);
        EndRun();
        return;
    }
    const QString output = outcome.Output;
    try {
        SetLastOutputPath(output);
        UpdatePreviews(output, run_->Sizes);
        SetVisualState(StatusKind::Complete, Text(Strings::ConversionCompleteTitle()), FileName(output));
        ShowResultLocation(output);
    } catch (...) {
        SetErrorState(std::current_exception(), run_->CurrentInput);
    }
    EndRun();
}

void MainWindowViewModel::FinishBatch()
{
    ConversionRun& run = *run_;
    if (run.Succeeded == 0 || !run.LastOutput) {
        SetWarningState(Text(Strings::BatchFailedTitle()),
                        Text(Strings::BatchFailedDetail(static_cast<int>(run.Files.size()))));
        EndRun();
        return;
    }
    try {
        SetLastOutputPath(*run.LastOutput);
        UpdatePreviews(*run.LastOutput, run.Sizes);
        SetVisualState(StatusKind::Complete, Text(Strings::BatchCompleteTitle()),
                       Text(Strings::BatchCompleteDetail(run.Succeeded, run.Skipped)));
        SetAndNotify(this, m_StatusDetailToolTip, Showable(QDir::toNativeSeparators(*run.LastOutput)),
                     &MainWindowViewModel::StatusDetailToolTipChanged);
    } catch (...) {
        // Not a per-file failure: it ends the run and reaches the caller.
        EndRun(std::current_exception());
        return;
    }
    EndRun();
}

// Ends the run whatever happened: IsProcessing goes back to false, then the run's future
// finishes (failed when `failure` is set).
void MainWindowViewModel::EndRun(std::exception_ptr failure)
{
    const std::shared_ptr<ConversionRun> run = std::move(run_);
    SetIsProcessing(false);
    if (!run) {
        return;
    }
    if (failure) {
        run->Promise.setException(failure);
    }
    run->Promise.finish();
}

void MainWindowViewModel::SetErrorState(const std::exception_ptr& failure, const QString& input)
{
    const FailureText text = DescribeFailure(failure, FileName(input));
    SetVisualState(StatusKind::Error, Text(Strings::ConversionFailedTitle()), text.Detail);
    SetAndNotify(this, m_StatusDetailToolTip, text.Original, &MainWindowViewModel::StatusDetailToolTipChanged);
}

// The engine says what kind of failure it was; the file system's own errors (making the
// output folder) say it by their error code, where a missing part of the path is about the
// folder, not the picture. Anything else is told in general words.
MainWindowViewModel::FailureText MainWindowViewModel::DescribeFailure(const std::exception_ptr& failure,
                                                                      const QString& fileName)
{
    FailureKind kind = FailureKind::Other;
    try {
        std::rethrow_exception(failure);
    } catch (const ConversionError& error) {
        kind = error.Kind();
    } catch (const OutputFolderError& error) {
        kind = FileFailureKind(error.Code().value());
        if (kind == FailureKind::NotFound) {
            kind = FailureKind::Other;
        }
    } catch (...) {
    }
    std::string format;
    switch (kind) {
    case FailureKind::NotAPicture: format = Strings::FailureNotAPictureFormat(); break;
    case FailureKind::Damaged: format = Strings::FailureDamagedFormat(); break;
    case FailureKind::TooLarge: format = Strings::FailureTooLargeFormat(); break;
    case FailureKind::AccessDenied: format = Strings::FailureAccessDeniedFormat(); break;
    case FailureKind::DiskFull: format = Strings::FailureDiskFullFormat(); break;
    case FailureKind::NotFound: format = Strings::FailureNotFoundFormat(); break;
    case FailureKind::Other: format = Strings::FailureOtherFormat(); break;
    }
    return {Text(Strings::FormatText(format, {fileName.toStdString()})), MessageOf(failure)};
}

// --- output location ------------------------------------------------------------------

QString MainWindowViewModel::ResolveOutputDirectory(const QString& inputPath)
{
    const std::filesystem::path sourceFolder = ToPath(inputPath).parent_path();
    if (outputMode_ == OutputFolderMode::CustomFolder && customOutputDirectory_ && !customOutputDirectory_->isEmpty()) {
        CreateOutputFolder(ToPath(*customOutputDirectory_));
        return *customOutputDirectory_;
    }
    if (outputMode_ == OutputFolderMode::IconsSubfolder) {
        const std::filesystem::path icons = sourceFolder / "icons";
        CreateOutputFolder(icons);
        return FromPath(icons);
    }
    return FromPath(sourceFolder);
}

QString MainWindowViewModel::GenerateUniqueIcoPath(const QString& inputPath, const QString& folder) const
{
    return FromPath(facetry::GenerateUniqueIcoPath(ToPath(inputPath), ToPath(folder)));
}

// --- previews -------------------------------------------------------------------------

void MainWindowViewModel::UpdatePreviews(const QString& icoPath,
                                         const std::optional<std::vector<std::uint32_t>>& sizes)
{
    ClearPreviews();
    try {
        BuildPreviews(icoPath, sizes);
    } catch (...) {
        ClearPreviews();  // no half-built strip
        throw;
    }
    RaisePreviewFlags();
}

void MainWindowViewModel::BuildPreviews(const QString& icoPath,
                                        const std::optional<std::vector<std::uint32_t>>& sizes)
{
    const std::vector<RgbaBuffer> frames = ReadIcoFrames(ToPath(icoPath));

    std::vector<std::uint32_t> available;
    if (sizes) {
        available = *sizes;
    } else {
        for (const RgbaBuffer& frame : frames) {
            available.push_back(static_cast<std::uint32_t>(frame.Width));
        }
    }

    // The first five preferred sizes that the list holds.
    std::set<std::uint32_t> chosen;
    for (const std::uint32_t size : PreviewSizeOrder) {
        if (chosen.size() < 5 && std::find(available.begin(), available.end(), size) != available.end()) {
            chosen.insert(size);
        }
    }

    // Frames by ascending width, equal widths in file order; one preview per chosen size.
    std::vector<std::size_t> order(frames.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return frames[a].Width < frames[b].Width; });
    for (const std::size_t index : order) {
        const auto width = static_cast<std::uint32_t>(frames[index].Width);
        if (chosen.erase(width) == 0) {
            continue;
        }
        AppendPreview(new IconPreviewItem(FrameToBitmap(frames[index]), width));
    }
}

// --- file manager ---------------------------------------------------------------------

void MainWindowViewModel::OpenOutputFolder()
{
    if (!lastOutputPath_ || lastOutputPath_->isEmpty()) {
        return;
    }
    const QString path = FromPath(FullPath(ToPath(*lastOutputPath_)));
    if (!ExistsAsFile(path)) {
        const QFileInfo file(path);
        SetWarningState(Text(Strings::OutputMissingTitle()),
                        Text(Strings::FormatText(Strings::OutputMissingDetailFormat(),
                                                 {file.fileName().toStdString(),
                                                  QDir::toNativeSeparators(file.absolutePath()).toStdString()})));
        return;
    }
    ShowOutputInFileManager(path);
}

void MainWindowViewModel::ShowOutputInFileManager(const QString& path)
{
    ShowFileInFileManager(path, [viewModel = QPointer<MainWindowViewModel>(this), path] {
        if (viewModel && !viewModel->IsDisposed()) {
            viewModel->ReportFileManagerUnreachable(path);
        }
    });
}

void MainWindowViewModel::ReportFileManagerUnreachable(const QString& path)
{
    const QString detail = Text(Strings::FormatText(
        Strings::FileManagerUnavailableDetailFormat(), {QDir::toNativeSeparators(QFileInfo(path).absolutePath()).toStdString()}));
    SetVisualState(StatusKind::Attention, Text(Strings::FileManagerUnavailableTitle()), detail);
}

}  // namespace facetry
