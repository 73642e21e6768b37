// The window's conversion workflow driven through its view model, on real pictures in
// temporary folders: single files and batches, folders, unsupported and broken inputs,
// output folders and names, the sequence of status states, the previews read back from
// the written icon, and the guards that keep runs from overlapping.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/icon_shape.h"
#include "engine/ico_builder.h"
#include "engine/ico_frames.h"
#include "engine/svg_drawing.h"
#include "gui/gui_test_support.h"
#include "gui/main_window_view_model.h"
#include "resources/strings.h"
#include "settings/settings_service.h"
#include "shared/output_naming.h"

#include <cstdio>
#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace facetry {
namespace {

using Sizes = std::vector<std::uint32_t>;
using States = std::vector<std::string>;
using test::WriteTestImage;

// Ascending, because it serves both as a selection and as the expected frame order of the written
// icon.
const Sizes kAllSizes = {16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256};

// A view model that records every status it shows ("BADGE | title | detail") and every
// request to show a file in the file manager, instead of starting one.
class WorkflowViewModel : public MainWindowViewModel {
public:
    // The recorders are connected after the base constructor has finished, so nothing it signals
    // while being built ends up in the lists.
    explicit WorkflowViewModel(SettingsService& settings) : MainWindowViewModel(settings)
    {
        // The three colours notify on every state change, after the texts are set.
        QObject::connect(this, &MainWindowViewModel::StatusBrushChanged, this, [this] {
            // Adds one entry per brush signal. Progress that changes only the detail text leaves
            // no entry here, which is why a single run yields just two states.
            states.push_back((StatusBadgeText() + QStringLiteral(" | ") + StatusTitle() + QStringLiteral(" | ") +
                              StatusDetail())
                                 .toStdString());
        });
        QObject::connect(this, &MainWindowViewModel::IsProcessingChanged, this,
                         [this] { processing.push_back(IsProcessing()); });
        // Catches the progress lines that the states list does not see.
        QObject::connect(this, &MainWindowViewModel::StatusDetailChanged, this,
                         [this] { details.push_back(StatusDetail().toStdString()); });
    }

    using MainWindowViewModel::ReportFileManagerUnreachable;

    // Tests clear this list before the step they examine and then compare it whole, so an extra or
    // repeated state fails as well as a wrong one.
    States states;
    States details;
    // One full run appends true and then false; a refused or empty run appends nothing.
    std::vector<bool> processing;
    // Paths that would have been handed to the file manager, in order of request.
    QStringList shown;

protected:
    void ShowOutputInFileManager(const QString& path) override { shown.append(path); }
};

// The assertion inside returns from this helper only, so the calling test carries on after a
// failure here.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    // Creates missing parent folders, so a path such as "empty/readme.txt" works without
    // preparation.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The frame widths of an icon file, in file order.
Sizes IcoFrameSizes(const QString& path)
{
    // Reads the icon back from disk, so the tests judge the written file and not what the view
    // model believes it wrote.
    Sizes sizes;
    for (const RgbaBuffer& frame : ReadIcoFrames(path.toStdString())) {
        sizes.push_back(static_cast<std::uint32_t>(frame.Width));
    }
    return sizes;
}

// Sizes in the order they are displayed, so comparing the result checks the sorting as well as the
// choice.
Sizes PreviewSizes(const MainWindowViewModel& viewModel)
{
    Sizes sizes;
    for (int i = 0; i < viewModel.PreviewItems()->Count(); ++i) {
        sizes.push_back(viewModel.PreviewItem(i)->Size());
    }
    return sizes;
}

// Must match the text put together by the StatusBrushChanged handler, separators included, since
// the tests compare whole strings.
std::string Converting(const std::string& title, const std::string& detail)
{
    return "CONVERTING | " + title + " | " + detail;
}

// The state of a single success and also of a batch in which at least one file was converted.
std::string Complete(const std::string& title, const std::string& detail)
{
    return "COMPLETE | " + title + " | " + detail;
}

// Used for warnings, such as unusable input or a batch without success. A single picture that
// fails shows the badge ERROR instead, and the tests spell that one out.
std::string Attention(const std::string& title, const std::string& detail)
{
    return "ATTENTION | " + title + " | " + detail;
}

// Gives each test a fresh view model with sizes 16 and 32 selected and an empty state list. Paths
// are relative to the temporary folder.
class WorkflowTest : public test::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        viewModel_ = std::make_unique<WorkflowViewModel>(*settings_);
        // Many expectations rest on this pair, such as "Rendering 2 perceptual tiers" and the
        // frame list {16, 32}. A test that needs other sizes selects them itself.
        test::SelectExactly(*viewModel_, {16, 32});
        // Drops whatever the selection above may have signalled, so a test can compare the list
        // from its first entry.
        viewModel_->states.clear();
    }

    // Starts a run and waits, without blocking the event loop, until it is over.
    void Run(const QStringList& paths)
    {
        // Drives the public entry point, so the sorting into single file, batch or folder is
        // tested along with the conversion.
        QFuture<void> run = viewModel_->ProcessFilesAsync(paths);
        // Keeps the event loop turning for up to 120 seconds. A plain wait on the future would
        // block the thread that the window's updates arrive on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.isFinished(); }, 120000));
        // Delivers events still queued after the future finished, so the caller sees the final
        // state of the view model.
        test::ProcessEvents();
        EXPECT_FALSE(viewModel_->IsProcessing());
    }

    // True for folders as well as files, which the check for "art/icons" relies on.
    bool Exists(const QString& relative) const { return QFileInfo::exists(Path(relative)); }

    // Owned by pointer so that a test can destroy the view model in the middle of a run.
    std::unique_ptr<WorkflowViewModel> viewModel_;
};

// --- single files -------------------------------------------------------------------------

TEST_F(WorkflowTest, SingleFileConvertsOnAWorkerAndShowsItsPreviews)
{
    WriteTestImage(Path("photo.png"));
    QFuture<void> run = viewModel_->ProcessFilesAsync({Path("photo.png")});

    // The conversion runs elsewhere: the window shows Converting and has no preview yet.
    EXPECT_FALSE(run.isFinished());
    // Set before ProcessFilesAsync returns, since no event has been processed yet at this point.
    EXPECT_TRUE(viewModel_->IsProcessing());
    EXPECT_FALSE(viewModel_->HasPreview());
    EXPECT_EQ(viewModel_->StatusIconGeometry(), kProcessingIcon.Path);

    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isFinished(); }, 120000));
    // Exactly two states: the progress in between changes the detail text without a brush signal
    // and so adds no entry.
    EXPECT_EQ(viewModel_->states, (States{Converting("Synthesizing Facetry ICO...",
                                                     "Rendering 2 perceptual tiers from photo.png"),
                                          Complete("Conversion Complete", "photo.ico")}));
    EXPECT_EQ(viewModel_->processing, (std::vector<bool>{true, false}));
    EXPECT_EQ(IcoFrameSizes(Path("photo.ico")), (Sizes{16, 32}));
    EXPECT_EQ(viewModel_->LastOutputPath(), Path("photo.ico"));
    EXPECT_TRUE(viewModel_->CanOpenOutputFolder());
    EXPECT_TRUE(viewModel_->HasPreview());
    EXPECT_FALSE(viewModel_->HasNoPreview());
    // Asserted before the loop, which indexes the first two previews.
    ASSERT_EQ(PreviewSizes(*viewModel_), (Sizes{16, 32}));
    for (int i = 0; i < 2; ++i) {
        const IconPreviewItem* preview = viewModel_->PreviewItem(i);
        EXPECT_EQ(preview->Image().size(), QSize(preview->Size(), preview->Size()));
    }
}

// A drawing converts like a picture: every default size, the same previews; one that reaches
// outside itself fails with the window's words for it and the engine's reason beside them.
TEST_F(WorkflowTest, DrawingsConvertToEveryDefaultSizeAndHostileOnesAreRefused)
{
    // Has to come before the first drawing is converted. The path of the renderer program is
    // supplied by the build as a macro.
    UseDrawingRendererProgram(FACETRY_TEST_SVG_RENDERER);
    test::SelectExactly(*viewModel_, kAllSizes);
    viewModel_->states.clear();
    // Has a viewBox but no width or height, so the drawing names no pixel size of its own.
    WriteBytes(Path("logo.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                                 "<circle cx=\"5\" cy=\"5\" r=\"4\" fill=\"#0ea5e9\"/></svg>");
    // Well-formed, but its use element points to another document, which is the only reason for it
    // to be refused.
    WriteBytes(Path("remote.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                                   "<use href=\"https://example.com/a.svg#a\"/></svg>");

    Run({Path("logo.svg")});
    EXPECT_EQ(viewModel_->states.back(), Complete("Conversion Complete", "logo.ico"));
    EXPECT_EQ(IcoFrameSizes(Path("logo.ico")), kAllSizes);
    // Five previews out of eleven frames: 40 is passed over in favour of 48.
    EXPECT_EQ(PreviewSizes(*viewModel_), (Sizes{16, 20, 24, 32, 48}));

    Run({Path("remote.svg")});
    EXPECT_EQ(viewModel_->states.back(),
              "ERROR | Conversion Failed | remote.svg is not a picture that can be converted. Use a PNG, JPEG, BMP or "
              "WebP image.");
    // Only the beginning is pinned, so the engine may add further detail after the reference it
    // names.
    EXPECT_TRUE(viewModel_->StatusDetailToolTip().startsWith(
        QStringLiteral("The drawing refers to something outside itself (\"https://example.com/a.svg#a\")")))
        << viewModel_->StatusDetailToolTip().toStdString();
    EXPECT_FALSE(Exists("remote.ico"));
}

// One line of a single picture's progress: which part of the conversion it tells (in the
// order they come) and its number (a percentage, or frames done).
struct ProgressLine {
    // The order of the enumerators matters: the test compares them with >= to prove that a run
    // does not fall back to an earlier part. Unknown is ruled out before that comparison.
    enum Part { Start, Reading, Preparing, RenderingStart, Rendering, Result, Unknown } part = Unknown;
    // Stays 0 for the lines that carry no number: the start, the start of rendering and the
    // result.
    int number = 0;
};

// Tries the wordings one after another and returns the first that fits. A line that fits none, and
// is not the icon's name either, comes back as Unknown and fails the test.
ProgressLine ReadProgressLine(const std::string& detail, int sizes, const char* file, const char* icon)
{
    char expected[128];
    int number = 0;
    std::snprintf(expected, sizeof expected, "Rendering %d perceptual tiers from %s", sizes, file);
    // Must be tried before the frame count pattern further down. There sscanf would read the 4 of
    // "Rendering 4 perceptual tiers" and report one conversion although the following words
    // differ, so the start line would pass for a count.
    if (detail == expected) {
        return {ProgressLine::Start, 0};
    }
    // Formatted twice: snprintf inserts the file name and turns %%d%%%% into %d%%, which sscanf
    // then reads. "Reading photo.png… 40%" gives the number 40.
    std::snprintf(expected, sizeof expected, "Reading %s\u2026 %%d%%%%", file);
    if (std::sscanf(detail.c_str(), expected, &number) == 1) {
        return {ProgressLine::Reading, number};
    }
    std::snprintf(expected, sizeof expected, "Preparing %s\u2026 %%d%%%%", file);
    if (std::sscanf(detail.c_str(), expected, &number) == 1) {
        return {ProgressLine::Preparing, number};
    }
    // Here the total is filled in and only the finished count stays open, so with four sizes
    // "Rendering 3 of 4 sizes from photo.png…" gives 3.
    std::snprintf(expected, sizeof expected, "Rendering %%d of %d sizes from %s\u2026", sizes, file);
    if (std::sscanf(detail.c_str(), expected, &number) == 1) {
        return {ProgressLine::Rendering, number};
    }
    return {detail == icon ? ProgressLine::Result : ProgressLine::Unknown, 0};
}

TEST_F(WorkflowTest, SinglePictureTellsItsReadingThenCountsItsFramesWhileABatchKeepsItsPosition)
{
    // Four sizes, so the frame counter has to end at 4.
    test::SelectExactly(*viewModel_, {16, 24, 32, 48});
    // Tall enough for its rows to come in many steps.
    WriteTestImage(Path("photo.png"), 600);
    viewModel_->details.clear();
    Run({Path("photo.png")});

    // The run's own line; the picture read, in rising percentages up to the whole of it; the
    // pixels prepared, likewise; the run's own line again as the frames begin; frames done
    // out of four, rising to four; then the result. No line stands for two.
    std::vector<ProgressLine> lines;
    for (const std::string& detail : viewModel_->details) {
        lines.push_back(ReadProgressLine(detail, 4, "photo.png", "photo.ico"));
        ASSERT_NE(lines.back().part, ProgressLine::Unknown) << detail;
        // The start line appears twice with the same text. Every later one is relabelled, because
        // otherwise the sequence would seem to drop from Preparing back to Start.
        if (lines.size() > 1 && lines.back().part == ProgressLine::Start) {
            lines.back().part = ProgressLine::RenderingStart;
        }
    }
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines.front().part, ProgressLine::Start);
    EXPECT_EQ(lines.back().part, ProgressLine::Result);
    std::map<ProgressLine::Part, std::vector<int>> numbers;
    // Begins with the second line, since each line is compared with the one before it.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_GE(lines[i].part, lines[i - 1].part) << viewModel_->details[i];
        if (lines[i].part == lines[i - 1].part) {
            // Strictly rising within a part, so a repeated percentage fails. It also rejects a
            // second RenderingStart or Result in a row, as both carry the number 0.
            EXPECT_GT(lines[i].number, lines[i - 1].number) << viewModel_->details[i];
        }
        numbers[lines[i].part].push_back(lines[i].number);
    }
    EXPECT_GE(numbers[ProgressLine::Reading].size(), 3U) << "the reading is told in several steps";
    EXPECT_EQ(numbers[ProgressLine::Reading].back(), 100);
    EXPECT_EQ(numbers[ProgressLine::Preparing].back(), 100);
    // Proves that the start line came back exactly once between preparing and rendering.
    EXPECT_EQ(numbers[ProgressLine::RenderingStart].size(), 1U);
    EXPECT_EQ(numbers[ProgressLine::Rendering].back(), 4);

    WriteTestImage(Path("batch/a.png"));
    WriteTestImage(Path("batch/b.png"));
    viewModel_->details.clear();
    Run({Path("batch/a.png"), Path("batch/b.png")});
    // Three lines in all: a batch shows one name per file and the closing summary, with no
    // percentages or frame counts in between.
    EXPECT_EQ(viewModel_->details, (States{"a.png", "b.png", "Successfully generated 2 ICO files."}));
}

// A PNG signature and a header chunk claiming `side` × `side` pixels, nothing else.
QByteArray PngHeaderClaiming(quint32 side)
{
    // The length is passed explicitly because the literal contains zero bytes, at which a plain C
    // string would end.
    QByteArray bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    for (int i = 0; i < 2; ++i) {
        // PNG stores numbers with the highest byte first: 40000 is 0x9C40 and becomes 00 00 9C 40.
        // The outer loop writes the same value for width and height.
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.append(static_cast<char>((side >> shift) & 0xFF));
        }
    }
    bytes.append(QByteArray("\x08\x06\x00\x00\x00\x00\x00\x00\x00", 9));
    return bytes;
}

// Converts without the window and returns the engine's own error text. An empty result means that
// nothing was thrown, which the caller treats as a failure.
std::string EngineMessage(const QString& input, const QString& output)
{
    try {
        IcoBuilder::ConvertImageToIco(input.toStdString(), output.toStdString(), Sizes{16}, IconShape::Square);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

TEST_F(WorkflowTest, FailedPictureIsToldInTheWindowsWordsWithTheEngineTextBehindIt)
{
    QByteArray noise(600, '\0');
    for (int i = 0; i < noise.size(); ++i) {
        // Gives the same bytes on each run: 13 for i = 0, then 7932 % 251 = 151 for i = 1. The
        // largest product, 599 * 7919, fits an int.
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    }
    WriteBytes(Path("noise.png"), noise);
    // Starts with the PNG signature, so it is recognised as a picture and reported as damaged,
    // unlike the noise above.
    WriteBytes(Path("broken.png"), QByteArray("\x89PNG\r\n\x1a\n this is not a picture"));
    // Claims 40000 pixels a side without any pixel data, so the size has to be rejected from the
    // header alone.
    WriteBytes(Path("huge.png"), PngHeaderClaiming(40000));
    struct Case {
        const char* file;
        std::string detail;
    };
    const Case cases[] = {
        {"noise.png", "noise.png is not a picture that can be converted. Use a PNG, JPEG, BMP or WebP image."},
        {"broken.png", "broken.png is damaged or incomplete, so it could not be read."},
        {"huge.png", "huge.png is too large to convert. Try a smaller copy of the picture."},
        {"gone.png", "gone.png could not be found. It may have been moved or deleted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Fetched from a direct conversion of the same input, so the tooltip check does not have
        // to hard-code library messages.
        const std::string engineMessage = EngineMessage(Path(c.file), Path("direct.ico"));
        ASSERT_FALSE(engineMessage.empty());
        viewModel_->states.clear();
        Run({Path(c.file)});
        EXPECT_EQ(viewModel_->states.back(), "ERROR | Conversion Failed | " + c.detail);
        EXPECT_EQ(viewModel_->StatusDetailToolTip().toStdString(), engineMessage);
        EXPECT_EQ(viewModel_->StatusIconGeometry(), kWarningIcon.Path);
        // Nothing has succeeded in this test so far, so there is no earlier output that could
        // still be remembered.
        EXPECT_FALSE(viewModel_->LastOutputPath().has_value());
        EXPECT_FALSE(viewModel_->HasPreview());
    }
    // Neither the window's runs nor the direct calls to the engine may leave an icon behind after
    // a failure.
    EXPECT_EQ(QDir(folder_.path()).entryList({QStringLiteral("*.ico")}, QDir::Files), QStringList());

    // The next state has no failure behind it: a result's tooltip is where it went.
    WriteTestImage(Path("photo.png"));
    Run({Path("photo.png")});
    EXPECT_EQ(viewModel_->StatusDetailToolTip(), QDir::toNativeSeparators(Path("photo.ico")));
    // A plain warning has neither an error nor an output, so the path from the successful run must
    // disappear from the tooltip.
    viewModel_->SetWarningState(QStringLiteral("t"), QStringLiteral("d"));
    EXPECT_EQ(viewModel_->StatusDetailToolTip(), QString());
}

TEST_F(WorkflowTest, EveryKindOfFailureHasItsSentenceInBothLanguages)
{
    struct Case {
        // An exception_ptr lets ConversionError, OutputFolderError and a plain runtime_error share
        // one table.
        std::exception_ptr failure;
        const char* english;
        const char* japanese;
    };
    // The errno values are paired with the generic category, the one in which such codes have
    // their POSIX meaning.
    const auto fsError = [](int code) {
        return std::make_exception_ptr(
            OutputFolderError("Could not create the folder '/out'.", std::error_code(code, std::generic_category())));
    };
    const auto kind = [](FailureKind k) { return std::make_exception_ptr(ConversionError(k, "library text")); };
    // Folder errors join the matching kinds: EACCES reads like AccessDenied and ENOSPC like
    // DiskFull. ENOTDIR has no sentence of its own and gets the general one, as does an exception
    // of a foreign type.
    const Case cases[] = {
        {kind(FailureKind::NotAPicture), "a.png is not a picture that can be converted. Use a PNG, JPEG, BMP or WebP image.",
         "a.png は変換できる画像ではありません。PNG、JPEG、BMP、WebP の画像を使用してください。"},
        {kind(FailureKind::Damaged), "a.png is damaged or incomplete, so it could not be read.",
         "a.png は破損しているか不完全なため、読み込めませんでした。"},
        {kind(FailureKind::TooLarge), "a.png is too large to convert. Try a smaller copy of the picture.",
         "a.png は大きすぎるため変換できません。縮小した画像でお試しください。"},
        {kind(FailureKind::AccessDenied),
         "Access was denied while converting a.png. Check that the picture can be read and the output folder can be written.",
         "a.png の変換中にアクセスが拒否されました。画像を読み取れるか、出力先フォルダーに書き込めるかを確認してください。"},
        {fsError(EACCES),
         "Access was denied while converting a.png. Check that the picture can be read and the output folder can be written.",
         "a.png の変換中にアクセスが拒否されました。画像を読み取れるか、出力先フォルダーに書き込めるかを確認してください。"},
        {kind(FailureKind::DiskFull), "There is not enough space on the disk to save the icon of a.png.",
         "a.png のアイコンを保存するためのディスクの空き容量が足りません。"},
        {fsError(ENOSPC), "There is not enough space on the disk to save the icon of a.png.",
         "a.png のアイコンを保存するためのディスクの空き容量が足りません。"},
        {kind(FailureKind::NotFound), "a.png could not be found. It may have been moved or deleted.",
         "a.png が見つかりません。移動または削除された可能性があります。"},
        {kind(FailureKind::Other), "a.png could not be converted.", "a.png を変換できませんでした。"},
        {std::make_exception_ptr(std::runtime_error("library text")), "a.png could not be converted.",
         "a.png を変換できませんでした。"},
        {fsError(ENOTDIR), "a.png could not be converted.", "a.png を変換できませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        const auto english = MainWindowViewModel::DescribeFailure(c.failure, QStringLiteral("a.png"));
        EXPECT_EQ(english.Detail.toStdString(), c.english);
        Strings::SetLanguage("ja", false);
        const auto japanese = MainWindowViewModel::DescribeFailure(c.failure, QStringLiteral("a.png"));
        // Back to English before the check, so the next row, and any test after this one, starts
        // in the language it expects.
        Strings::SetLanguage("en", false);
        EXPECT_EQ(japanese.Detail.toStdString(), c.japanese);
    }
    // The sentences above never contain "library text"; the exception's own message must survive
    // separately in Original.
    EXPECT_EQ(MainWindowViewModel::DescribeFailure(kind(FailureKind::Damaged), QStringLiteral("a.png")).Original,
              QStringLiteral("library text"));
}

TEST_F(WorkflowTest, InputsThatStopBeforeAnyConversionShowTheirWarning)
{
    WriteBytes(Path("notes.txt"), "hello");
    WriteBytes(Path("more.txt"), "hello");
    WriteBytes(Path("empty/readme.txt"), "hello");
    struct Case {
        QStringList paths;
        std::string state;
    };
    // The warning depends on the shape of the input: one unsupported file names the formats, two
    // of them count as a failed batch, and a folder without pictures is reported as such even with
    // a loose text file beside it.
    const std::vector<Case> cases = {
        {{Path("notes.txt")},
         Attention("Invalid File Format", "Supported formats are .png, .jpg, .jpeg, .bmp, .webp, .svg, and .svgz.")},
        {{Path("notes.txt"), Path("more.txt")}, Attention("Batch Failed", "None of the 2 files could be converted.")},
        {{Path("empty"), Path("notes.txt")},
         Attention("No Supported Images",
                   "No supported images (.png, .jpg, .jpeg, .bmp, .webp, .svg, .svgz) were found in the dropped folder.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.join(u',').toStdString());
        viewModel_->states.clear();
        Run(c.paths);
        // A single entry, so no Converting state was shown before the warning.
        EXPECT_EQ(viewModel_->states, States{c.state});
    }
    // Nothing at all: blank entries, or an empty list, change nothing.
    viewModel_->states.clear();
    Run({});
    Run({QString(), QStringLiteral("  ")});
    EXPECT_EQ(viewModel_->states, States{});
    EXPECT_EQ(QDir(folder_.path()).entryList({QStringLiteral("*.ico")}, QDir::Files), QStringList());
}

TEST_F(WorkflowTest, NoSizeSelectedWarnsAndCreatesNoOutputFolder)
{
    WriteTestImage(Path("art/a.png"));
    WriteTestImage(Path("art/b.png"));
    test::SelectExactly(*viewModel_, {});
    // With this mode a run that got as far as preparing its output would leave an "icons" folder,
    // which makes the check below meaningful.
    viewModel_->SetIconsSubfolderModeCommand()->Execute();
    const std::string warning = Attention("No Sizes Selected", "Select at least one output size from the panel below.");
    // The single file, the batch and the folder must each stop at the same warning.
    for (const QStringList& paths : {QStringList{Path("art/a.png")}, QStringList{Path("art/a.png"), Path("art/b.png")},
                                     QStringList{Path("art")}}) {
        viewModel_->states.clear();
        Run(paths);
        EXPECT_EQ(viewModel_->states, States{warning});
    }
    EXPECT_FALSE(Exists("art/icons"));
    // Remains empty across all three inputs: the view model never announced that it was
    // processing.
    EXPECT_EQ(viewModel_->processing, std::vector<bool>{});
}

// --- batches and folders ----------------------------------------------------------------

TEST_F(WorkflowTest, BatchSkipsUnsupportedAndBrokenFilesAndShowsTheLastSuccess)
{
    WriteTestImage(Path("a.png"));
    WriteBytes(Path("notes.txt"), "hello");
    WriteBytes(Path("broken.png"), "not a picture");
    // The text file takes position 2 of 3, so the counter jumps from 1/3 to 3/3, and it is
    // included in the two skipped files.
    Run({Path("a.png"), Path("notes.txt"), Path("broken.png")});

    // notes.txt is counted but never shown; the broken file fails quietly.
    EXPECT_EQ(viewModel_->states, (States{Converting("Processing batch (1/3)...", "a.png"),
                                          Converting("Processing batch (3/3)...", "broken.png"),
                                          Complete("Batch Conversion Complete", "1 succeeded, 2 skipped.")}));
    // The last file that succeeded, not the last file of the batch, which was the broken one.
    EXPECT_EQ(viewModel_->LastOutputPath(), Path("a.ico"));
    EXPECT_EQ(PreviewSizes(*viewModel_), (Sizes{16, 32}));
    EXPECT_TRUE(viewModel_->HasPreview());

    // Ends in the ShowOutputInFileManager override, so the path is recorded and no program starts.
    viewModel_->OpenOutputFolder();
    EXPECT_EQ(viewModel_->shown, QStringList{Path("a.ico")});
}

TEST_F(WorkflowTest, SameBaseNameInOneFolderGetsNumberedNames)
{
    WriteTestImage(Path("photo.png"));
    WriteTestImage(Path("photo.jpg"));
    // Both inputs map to photo.ico. The first takes the name and the second moves on to "photo
    // (1).ico".
    Run({Path("photo.png"), Path("photo.jpg")});
    EXPECT_EQ(viewModel_->states, (States{Converting("Processing batch (1/2)...", "photo.png"),
                                          Converting("Processing batch (2/2)...", "photo.jpg"),
                                          Complete("Batch Conversion Complete", "Successfully generated 2 ICO files.")}));
    EXPECT_TRUE(Exists("photo.ico"));
    EXPECT_TRUE(Exists("photo (1).ico"));
    EXPECT_EQ(viewModel_->LastOutputPath(), Path("photo (1).ico"));

    // A later single run never overwrites: the next free name.
    Run({Path("photo.png")});
    EXPECT_EQ(viewModel_->LastOutputPath(), Path("photo (2).ico"));
}

TEST_F(WorkflowTest, NamesAreShownWithTheirControlCharactersEscaped)
{
    // The name holds a line break and an escape character. The hex escape ends at the dot, because
    // a dot is not a hex digit.
    WriteTestImage(Path("a\nb\x1b.png"));
    Run({Path("a\nb\x1b.png")});
    EXPECT_EQ(viewModel_->states, (States{Converting("Synthesizing Facetry ICO...",
                                                     "Rendering 2 perceptual tiers from a\\nb\\x1b.png"),
                                          Complete("Conversion Complete", "a\\nb\\x1b.ico")}));
    // What is shown is escaped; the file itself keeps its name.
    EXPECT_EQ(viewModel_->LastOutputPath(), Path("a\nb\x1b.ico"));
    // Looks for the raw name, which proves that the escaping was not applied to the path.
    EXPECT_TRUE(Exists("a\nb\x1b.ico"));
}

TEST_F(WorkflowTest, FoldersExpandToTheirSupportedImagesOnceEach)
{
    WriteTestImage(Path("drop/a.png"));
    WriteTestImage(Path("drop/deep/er/b.bmp"));
    WriteTestImage(Path("drop/.hidden/c.png"));
    WriteBytes(Path("drop/notes.txt"), "hello");
    WriteBytes(Path("loose.txt"), "hello");
    // The folder, a file inside it again under another spelling, and a text file beside it.
    Run({Path("drop"), Path("drop/deep/../a.png"), Path("loose.txt"), Path("missing")});

    // Two Converting states and the summary. The loose text file and the nonexistent path are not
    // counted as skipped here, unlike a text file in a batch of plain files.
    ASSERT_EQ(viewModel_->states.size(), 3u);
    EXPECT_EQ(viewModel_->states.back(), Complete("Batch Conversion Complete", "Successfully generated 2 ICO files."));
    EXPECT_TRUE(Exists("drop/a.ico"));
    EXPECT_TRUE(Exists("drop/deep/er/b.ico"));
    EXPECT_FALSE(Exists("drop/.hidden/c.ico"));
    // A second conversion of a.png under its other spelling would have produced this numbered
    // name.
    EXPECT_FALSE(Exists("drop/a (1).ico"));
}

TEST_F(WorkflowTest, FolderWithOnePictureIsABatchOfOne)
{
    WriteTestImage(Path("one/a.png"));
    // The folder decides the kind of run, not the number of pictures: the texts are those of a
    // batch although only one file is converted.
    Run({Path("one")});
    EXPECT_EQ(viewModel_->states, (States{Converting("Processing batch (1/1)...", "a.png"),
                                          Complete("Batch Conversion Complete", "Successfully generated 1 ICO files.")}));
}

TEST_F(WorkflowTest, TheSameFileTwiceIsASingleRun)
{
    WriteTestImage(Path("a.png"));
    // The three spellings name one file. After duplicates are removed a single path is left, so
    // the run shows the wording for single files instead of "Processing batch".
    Run({Path("a.png"), Path("./a.png"), folder_.path() + QStringLiteral("//a.png")});
    EXPECT_EQ(viewModel_->states.front(),
              Converting("Synthesizing Facetry ICO...", "Rendering 2 perceptual tiers from a.png"));
    EXPECT_EQ(viewModel_->states.size(), 2u);
    EXPECT_FALSE(Exists("a (1).ico"));
}

TEST_F(WorkflowTest, BatchWithoutSuccessWarnsAndKeepsTheEarlierResult)
{
    WriteTestImage(Path("good.png"));
    Run({Path("good.png")});
    ASSERT_EQ(viewModel_->LastOutputPath(), Path("good.ico"));

    WriteBytes(Path("bad1.png"), "x");
    WriteBytes(Path("bad2.jpg"), "y");
    viewModel_->states.clear();
    // All three have a supported extension, so each one is shown with its position before it
    // fails.
    Run({Path("bad1.png"), Path("bad2.jpg"), Path("gone.png")});
    EXPECT_EQ(viewModel_->states, (States{Converting("Processing batch (1/3)...", "bad1.png"),
                                          Converting("Processing batch (2/3)...", "bad2.jpg"),
                                          Converting("Processing batch (3/3)...", "gone.png"),
                                          Attention("Batch Failed", "None of the 3 files could be converted.")}));
    // The earlier icon stays reachable, while its previews are gone because the new run cleared
    // them.
    EXPECT_EQ(viewModel_->LastOutputPath(), Path("good.ico"));
    EXPECT_FALSE(viewModel_->HasPreview());
}

// --- output location ------------------------------------------------------------------------

TEST_F(WorkflowTest, OutputModesPlaceEachIcon)
{
    struct Case {
        const char* name;
        OutputFolderMode mode;
        // Distinguishes three cases: no value, an empty string for a custom mode without a folder,
        // and a path relative to the temporary folder.
        std::optional<QString> custom;
        // In input order, so the last entry is also the expected LastOutputPath.
        std::vector<const char*> expected;
    };
    const std::vector<Case> cases = {
        {"same folder", OutputFolderMode::SameFolder, std::nullopt, {"art/a.ico", "art/old/b.ico"}},
        {"icons subfolder", OutputFolderMode::IconsSubfolder, std::nullopt, {"art/icons/a.ico", "art/old/icons/b.ico"}},
        {"custom folder", OutputFolderMode::CustomFolder, QStringLiteral("out/made/here"),
         {"out/made/here/a.ico", "out/made/here/b.ico"}},
        {"custom mode without a folder", OutputFolderMode::CustomFolder, QString(), {"art/a.ico", "art/old/b.ico"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Icons left by the previous row would push the new ones to numbered names such as "a
        // (1).ico", so both trees are rebuilt.
        QDir(Path("art")).removeRecursively();
        QDir(Path("out")).removeRecursively();
        WriteTestImage(Path("art/a.png"));
        WriteTestImage(Path("art/old/b.png"));
        // An empty value is passed on as it is, not joined to the temporary folder, so the mode
        // really has no folder to use.
        viewModel_->SetCustomOutputDirectory(c.custom ? std::optional<QString>(c.custom->isEmpty() ? QString()
                                                                                                  : Path(*c.custom))
                                                      : std::nullopt);
        viewModel_->SetOutputMode(c.mode);
        Run({Path("art/a.png"), Path("art/old/b.png")});
        for (const char* expected : c.expected) {
            EXPECT_TRUE(Exists(QString::fromLatin1(expected))) << expected;
        }
        EXPECT_EQ(viewModel_->LastOutputPath(), Path(QString::fromLatin1(c.expected.back())));
    }
}

TEST_F(WorkflowTest, OutputFolderThatCannotBeMadeFailsThatFileOnly)
{
    WriteTestImage(Path("a.png"));
    // A regular file occupies the name, so "blocked/icons" cannot be created beneath it.
    WriteBytes(Path("blocked"), "a file where the folder should go");
    viewModel_->SetCustomOutputDirectory(Path("blocked/icons"));
    viewModel_->SetOutputMode(OutputFolderMode::CustomFolder);

    Run({Path("a.png")});
    ASSERT_EQ(viewModel_->states.size(), 2u);
    EXPECT_EQ(viewModel_->StatusBadgeText(), QStringLiteral("ERROR"));
    // ENOTDIR and its like have only the general sentence, so the blocked path can be learned from
    // the tooltip alone.
    EXPECT_EQ(viewModel_->StatusDetail(), QStringLiteral("a.png could not be converted."));
    EXPECT_TRUE(viewModel_->StatusDetailToolTip().contains(QStringLiteral("blocked")))
        << viewModel_->StatusDetailToolTip().toStdString();

    viewModel_->states.clear();
    // The second path adds an unsupported input, which turns the run into a batch. The folder
    // failure is then merely counted, without an ERROR state.
    Run({Path("a.png"), Path("a.png.txt")});
    EXPECT_EQ(viewModel_->states.back(), Attention("Batch Failed", "None of the 2 files could be converted."));
}

TEST_F(WorkflowTest, OptionsChangedDuringABatchApplyFromTheNextFileButSizesDoNot)
{
    WriteTestImage(Path("a.png"));
    WriteTestImage(Path("b.png"));
    // The options are changed right after this call, before any event is processed, so the batch
    // cannot yet have moved on to b.png.
    QFuture<void> run = viewModel_->ProcessFilesAsync({Path("a.png"), Path("b.png")});
    ASSERT_TRUE(viewModel_->IsProcessing());
    // a.png has its output folder already; b.png will take the new one.
    viewModel_->SetIconsSubfolderModeCommand()->Execute();
    test::SelectExactly(*viewModel_, {48});
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isFinished(); }, 120000));
    EXPECT_EQ(IcoFrameSizes(Path("a.ico")), (Sizes{16, 32}));
    // Both rules in one file: the folder is the new one, while the sizes are still 16 and 32 and
    // not the 48 selected during the run.
    EXPECT_EQ(IcoFrameSizes(Path("icons/b.ico")), (Sizes{16, 32}));
}

// --- previews -------------------------------------------------------------------------------

TEST_F(WorkflowTest, PreviewsAreTheFirstFivePreferredSizesAscending)
{
    WriteTestImage(Path("src.png"), 64);
    struct Case {
        Sizes selected;
        Sizes previews;
    };
    // Row one passes over 40 because five preferred sizes are present. In the last row 40 and the
    // larger sizes fill the places, and 256 is left out as the sixth.
    const std::vector<Case> cases = {
        {kAllSizes, {16, 20, 24, 32, 48}},
        {{16, 32, 48, 256}, {16, 32, 48, 256}},
        {{256}, {256}},
        {{40, 64, 72, 96, 128, 256}, {40, 64, 72, 96, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.selected));
        test::SelectExactly(*viewModel_, c.selected);
        Run({Path("src.png")});
        ASSERT_EQ(viewModel_->StatusBadgeText(), QStringLiteral("COMPLETE"));
        // The path is asked for again in each row, because the same source is converted repeatedly
        // and later icons get numbered names.
        EXPECT_EQ(IcoFrameSizes(*viewModel_->LastOutputPath()), c.selected);
        EXPECT_EQ(PreviewSizes(*viewModel_), c.previews);
        for (int i = 0; i < viewModel_->PreviewItems()->Count(); ++i) {
            const IconPreviewItem* preview = viewModel_->PreviewItem(i);
            EXPECT_EQ(preview->Image().width(), static_cast<int>(preview->Size()));
            EXPECT_FALSE(preview->Image().isNull());
        }
    }
}

TEST_F(WorkflowTest, RestoredIconChoosesAmongTheSizesItHolds)
{
    WriteTestImage(Path("src.png"), 64);
    // Written by the engine directly, so the restored view model finds an icon it has no record
    // of.
    IcoBuilder::ConvertImageToIco(Path("src.png").toStdString(), Path("all.ico").toStdString(), kAllSizes,
                                  IconShape::Rounded);
    WorkflowViewModel restored(*settings_);
    restored.RestoreCompletedState(Path("all.ico"));
    // Taken from the eleven frames in the file.
    EXPECT_EQ(PreviewSizes(restored), (Sizes{16, 20, 24, 32, 48}));
    EXPECT_EQ(restored.StatusTitle(), QStringLiteral("Conversion Complete"));
    EXPECT_EQ(restored.StatusDetail(), QStringLiteral("all.ico"));
    EXPECT_EQ(restored.LastOutputPath(), Path("all.ico"));

    // A file that is no icon: the window stays in Ready.
    WriteBytes(Path("fake.ico"), "no icon here");
    WorkflowViewModel notAnIcon(*settings_);
    notAnIcon.RestoreCompletedState(Path("fake.ico"));
    // An unreadable icon is no error at start-up: no state is shown and no preview is made.
    EXPECT_EQ(notAnIcon.StatusBadgeText(), QStringLiteral("READY"));
    EXPECT_EQ(notAnIcon.PreviewItems()->Count(), 0);
}

TEST_F(WorkflowTest, NextRunClearsThePreviousPreviews)
{
    WriteTestImage(Path("a.png"));
    Run({Path("a.png")});
    ASSERT_EQ(viewModel_->PreviewItems()->Count(), 2);
    // A QPointer turns null when its object is deleted, so the test can look at the old preview
    // without touching freed memory.
    QPointer<IconPreviewItem> old = viewModel_->PreviewItem(0);

    WriteBytes(Path("broken.png"), "x");
    QFuture<void> run = viewModel_->ProcessFilesAsync({Path("broken.png")});
    // Already empty when the call returns, before the new run has produced any result.
    EXPECT_EQ(viewModel_->PreviewItems()->Count(), 0);
    // Either outcome is accepted: the item has been deleted, or it still exists but has been
    // disposed of.
    EXPECT_TRUE(!old || old->IsDisposed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isFinished(); }, 120000));
    EXPECT_EQ(viewModel_->StatusBadgeText(), QStringLiteral("ERROR"));
    EXPECT_EQ(viewModel_->PreviewItems()->Count(), 0);
    // The earlier icon is still the one the folder button shows.
    EXPECT_EQ(viewModel_->LastOutputPath(), Path("a.ico"));
}

// --- guards and the file manager ---------------------------------------------------------------

TEST_F(WorkflowTest, SecondRunWhileConvertingReturnsAtOnceAndChangesNothing)
{
    WriteTestImage(Path("a.png"));
    WriteTestImage(Path("b.png"));
    QFuture<void> first = viewModel_->ProcessFilesAsync({Path("a.png")});
    ASSERT_TRUE(viewModel_->IsProcessing());
    // A copy, so that any state added by the refused calls shows up as a difference.
    const States before = viewModel_->states;

    // All three entry points must refuse on their own, since each can be called directly and not
    // just through ProcessFilesAsync.
    for (QFuture<void> second : {viewModel_->ProcessFilesAsync({Path("b.png")}),
                                 viewModel_->ProcessFileAsync(Path("b.png")),
                                 viewModel_->ProcessBatchFilesAsync({Path("b.png"), Path("a.png")})}) {
        // Finished without the event loop having run, so a caller waiting on a refused run is not
        // held up.
        EXPECT_TRUE(second.isFinished());
    }
    EXPECT_EQ(viewModel_->states, before);

    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isFinished(); }, 120000));
    EXPECT_TRUE(Exists("a.ico"));
    EXPECT_FALSE(Exists("b.ico"));
    EXPECT_FALSE(Exists("a (1).ico"));
    // Just one pair: the refused calls neither raised the flag again nor lowered it while the
    // first run was busy.
    EXPECT_EQ(viewModel_->processing, (std::vector<bool>{true, false}));
}

TEST_F(WorkflowTest, OpenOutputFolderShowsOnlyAFileThatStillExists)
{
    // Must record nothing; the comparison after the first successful run would reveal an extra
    // entry.
    viewModel_->OpenOutputFolder();  // nothing written yet
    WriteTestImage(Path("a.png"));
    Run({Path("a.png")});
    viewModel_->OpenOutputFolderCommand()->Execute();
    EXPECT_EQ(viewModel_->shown, QStringList{Path("a.ico")});

    // No file manager answers: the status says where the icon is and the previews stay.
    viewModel_->ReportFileManagerUnreachable(Path("a.ico"));
    EXPECT_EQ(viewModel_->states.back(),
              Attention("No File Manager", "No file manager could be opened. The icon is in " +
                                               QDir::toNativeSeparators(folder_.path()).toStdString() + "."));
    EXPECT_TRUE(viewModel_->HasPreview());

    // The icon is gone: nothing is started, the status says so.
    ASSERT_TRUE(QFile::remove(Path("a.ico")));
    // The remembered path alone is not enough: the answer follows the file on disk and changes as
    // soon as it is removed.
    EXPECT_FALSE(viewModel_->CanOpenOutputFolder());
    viewModel_->OpenOutputFolderCommand()->Execute();
    // Still the single entry from before, so the command did not ask for the vanished file to be
    // shown.
    EXPECT_EQ(viewModel_->shown, QStringList{Path("a.ico")});
    EXPECT_EQ(viewModel_->states.back(),
              Attention("Icon Not Found",
                        "a.ico is no longer in " + QDir::toNativeSeparators(folder_.path()).toStdString() + "."));
}

TEST_F(WorkflowTest, TheResultNamesItsFolderAndTheCustomFolderPillItsPath)
{
    WriteTestImage(Path("art/a.png"));
    WriteTestImage(Path("art/b.png"));
    // The detail text uses the platform's own separator, so the expected strings are built with
    // it.
    const QString sep = QDir::separator();
    struct Case {
        OutputFolderMode mode;
        QStringList inputs;
        // Folder and file name for a single result, but the plain summary for a batch, whose
        // tooltip names the last icon.
        QString resultDetail;
        QString toolTip;
    };
    const Case cases[] = {
        {OutputFolderMode::SameFolder, {Path("art/a.png")}, "art" + sep + "a.ico", Path("art/a.ico")},
        {OutputFolderMode::IconsSubfolder, {Path("art/a.png")}, "icons" + sep + "a.ico", Path("art/icons/a.ico")},
        {OutputFolderMode::CustomFolder, {Path("art/a.png")}, "mine" + sep + "a.ico", Path("mine/a.ico")},
        {OutputFolderMode::CustomFolder,
         {Path("art/a.png"), Path("art/b.png")},
         "Successfully generated 2 ICO files.",
         Path("mine/b.ico")},
    };
    // Set once for all rows; the output mode alone decides whether it is used.
    viewModel_->SetCustomOutputDirectory(Path("mine"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resultDetail.toStdString());
        viewModel_->SetOutputMode(c.mode);
        // Removes the earlier rows' output, so each icon gets its plain name and not a numbered
        // one.
        QDir(Path("mine")).removeRecursively();
        QDir(Path("art/icons")).removeRecursively();
        QFile::remove(Path("art/a.ico"));
        Run(c.inputs);
        EXPECT_EQ(viewModel_->ResultDetail(), c.resultDetail);
        EXPECT_EQ(viewModel_->StatusDetailToolTip(), QDir::toNativeSeparators(c.toolTip));
    }
    EXPECT_EQ(viewModel_->StatusDetail(), QStringLiteral("Successfully generated 2 ICO files."));

    EXPECT_EQ(viewModel_->CustomFolderToolTip(),
              QStringLiteral("Select custom output folder\n") + QDir::toNativeSeparators(Path("mine")));
    // Without a folder the tooltip has to shrink back to its first line, leaving no trace of the
    // old path.
    viewModel_->ClearCustomFolderCommand()->Execute();
    EXPECT_EQ(viewModel_->CustomFolderToolTip(), QStringLiteral("Select custom output folder"));
    EXPECT_EQ(viewModel_->ShowOutputText(), QStringLiteral("Show in Folder"));
}

// The view model goes away with its window: its run's future is cancelled at once, and so is
// the conversion. The worker ends, leaving the complete icon (had it been named already) or
// nothing, and never a temporary file.
TEST_F(WorkflowTest, ViewModelDestroyedDuringARunCancelsItsFutureAndItsConversion)
{
    WriteTestImage(Path("a.png"), 600);
    QFuture<void> run = viewModel_->ProcessFilesAsync({Path("a.png")});
    // Destroyed without a single event processed since the start, so the run cannot have reported
    // its end to the view model yet.
    viewModel_.reset();
    EXPECT_TRUE(run.isFinished());
    // The worker may outlive the view model. Listing the folder before it has ended could catch a
    // temporary file that is about to be removed.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(120000));
    // Hidden files are included, so a leftover temporary file with a dot name is noticed too.
    QStringList left = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
    // Belongs to the settings and not to the conversion, and may or may not be there.
    left.removeAll(QStringLiteral("settings.json"));
    // Both endings are valid, depending on whether the icon had its final name when the
    // cancellation arrived. If it exists it must hold both frames, since a partial icon would
    // count as a failure.
    if (left.contains(QStringLiteral("a.ico"))) {
        EXPECT_EQ(IcoFrameSizes(Path("a.ico")), (Sizes{16, 32}));
        EXPECT_EQ(left, (QStringList{QStringLiteral("a.ico"), QStringLiteral("a.png")}));
    } else {
        EXPECT_EQ(left, QStringList{QStringLiteral("a.png")});
    }
}

}  // namespace
}  // namespace facetry
