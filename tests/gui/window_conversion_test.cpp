// The real window (offscreen) feeding its view model: a drop on the drop zone and a choice
// in the file picker convert real pictures, drops are refused while a conversion runs, after
// a conversion the open-folder button shows the file while a click on the previews opens the
// file picker, and closing the window during a conversion cancels it, leaving nothing.

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>

#include <Magick++.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/image_library.h"
#include "gui/Views/main_window.h"
#include "gui/gui_test_support.h"
#include "gui/main_window_view_model.h"
#include "resources/strings.h"
#include "settings/settings_service.h"

namespace facetry {
namespace {

using test::CollectItems;
using test::VisibleItemsOfType;
using test::WriteTestImage;

// Records requests to show a file instead of starting a file manager.
class RecordingViewModel : public MainWindowViewModel {
public:
    using MainWindowViewModel::MainWindowViewModel;
    // Holds one entry per request, in the order made, so comparing the whole list shows both which
    // path was asked for and that it was asked for just once.
    QStringList shown;

protected:
    void ShowOutputInFileManager(const QString& path) override { shown.append(path); }
};

// Works out the middle in the item's own coordinates, then maps it to the scene, whose origin is
// the window's top left corner. An item 44 by 44 placed at (100, 50) gives (22, 22) and then (122,
// 72). The item must already be laid out, or the point is taken from a stale size.
QPoint CentreInWindow(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

class WindowConversionTest : public test::ShownWindowTest<RecordingViewModel> {
protected:
    // A drag of `data` entering the window over the drop zone, moving, and dropped there.
    // Returns whether the window offered a copy.
    bool DragAndDrop(QMimeData& data)
    {
        const QPoint at = CentreInWindow(window_->DropZone());
        // The events are built by hand and sent with sendEvent, which returns only after the
        // handlers have run, so each answer can be read on the next line. They only point at
        // `data`, which the caller keeps alive.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_->Window(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_->Window(), &move);
        // The drag allows copy and move, so being accepted is not enough: the window must also
        // have settled on copying. This is read from the move, before the drop is sent.
        const bool offered = move.isAccepted() && move.dropAction() == Qt::CopyAction;
        // Sent even when the move was refused, so a test can also show that an unwanted drop has
        // no effect.
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_->Window(), &drop);
        return offered;
    }

    // Returns true at once when nothing is running, so the conversion must have been started
    // before the call. The wait runs the event loop for up to two minutes, and false means that
    // time ran out. The extra round of events afterwards lets the scene catch up with the final
    // state.
    bool WaitUntilIdle()
    {
        const bool idle = QTest::qWaitFor([&] { return !viewModel_->IsProcessing(); }, 120000);
        test::ProcessEvents();
        return idle;
    }
};

TEST_F(WindowConversionTest, DroppedFileIsConvertedAndItsPreviewsAreDrawnCrisp)
{
    WriteTestImage(Path("logo.png"), 48);
    WriteTestImage(Path("other.png"), 48);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Path("logo.png"))});
    // No events are processed between this drop and the check that follows, so the drop handler
    // itself must have put the view model into its processing state.
    EXPECT_TRUE(DragAndDrop(data));

    // Converting: the window stays responsive and refuses a second drop.
    ASSERT_TRUE(viewModel_->IsProcessing());
    EXPECT_EQ(viewModel_->StatusTitle(), QStringLiteral("Synthesizing Facetry ICO..."));
    EXPECT_FALSE(window_->IsDragOver());
    QMimeData second;
    second.setUrls({QUrl::fromLocalFile(Path("other.png"))});
    EXPECT_FALSE(DragAndDrop(second));
    // A refused drag must not leave the drop zone marked as hovered either.
    EXPECT_FALSE(window_->IsDragOver());

    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(viewModel_->StatusTitle(), QStringLiteral("Conversion Complete"));
    EXPECT_EQ(viewModel_->StatusDetail(), QStringLiteral("logo.ico"));
    EXPECT_TRUE(QFileInfo::exists(Path("logo.ico")));
    // Checked after the first conversion has ended, so it also shows that the refused file was not
    // kept back and converted later.
    EXPECT_FALSE(QFileInfo::exists(Path("other.ico")));

    // The result face shows one crisp image per preview, at its own size.
    const std::vector<QQuickItem*> previews = VisibleItemsOfType(window_->Window()->contentItem(), "PreviewItemView");
    ASSERT_EQ(previews.size(), 3u);
    std::vector<int> frameSizes;
    std::vector<int> drawnSizes;
    for (QQuickItem* preview : previews) {
        std::vector<QQuickItem*> parts;
        CollectItems(preview, parts);
        QQuickItem* image = nullptr;
        for (QQuickItem* part : parts) {
            // The type is matched by its class name because QQuickImage is not part of Qt's public
            // C++ API.
            if (part->inherits("QQuickImage")) {
                image = part;
            }
        }
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return image->property("status").toInt() == 1; }, test::kPatienceMs));  // Ready
        // Smoothing would blend neighbouring pixels whenever the image is scaled.
        EXPECT_FALSE(image->smooth());
        frameSizes.push_back(image->property("sourceSize").toSize().width());
        drawnSizes.push_back(static_cast<int>(image->width()));
    }
    EXPECT_EQ(frameSizes, (std::vector<int>{16, 32, 48}));
    // The first two frames are drawn at their own width, while the 48 pixel frame is scaled down
    // to 44. The next test therefore keeps its sizes at 40 or less, where one frame pixel is one
    // window pixel.
    EXPECT_EQ(drawnSizes, (std::vector<int>{16, 32, 44}));
    const QImage frame = window_->Window()->grabWindow();
    EXPECT_FALSE(frame.isNull());
}

TEST_F(WindowConversionTest, EveryPreviewUpToItsLargestShownSizeIsItsFrameExactly)
{
    test::SelectExactly(*viewModel_, {16, 20, 24, 32, 40});
    WriteTestImage(Path("logo.png"), 37);  // odd: every frame has blended columns and rows
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Path("logo.png"))});
    EXPECT_TRUE(DragAndDrop(data));
    ASSERT_TRUE(WaitUntilIdle());
    // The 40 pixel frame is larger than the 37 pixel picture and is still expected, which makes
    // five.
    ASSERT_EQ(viewModel_->PreviewItems()->Count(), 5);

    const std::vector<QQuickItem*> previews = VisibleItemsOfType(window_->Window()->contentItem(), "PreviewItemView");
    ASSERT_EQ(previews.size(), 5u);
    std::vector<QQuickItem*> images;
    for (QQuickItem* preview : previews) {
        std::vector<QQuickItem*> parts;
        CollectItems(preview, parts);
        for (QQuickItem* part : parts) {
            if (part->inherits("QQuickImage")) {
                images.push_back(part);
                // Every image has to be loaded before the single grab below, or its place in the
                // shot would not hold the frame yet.
                ASSERT_TRUE(QTest::qWaitFor([&] { return part->property("status").toInt() == 1; }, test::kPatienceMs));
            }
        }
    }
    ASSERT_EQ(images.size(), 5u);
    // QImage equality also compares formats, so the shot and each frame are converted to the same
    // one.
    const QImage shot = window_->Window()->grabWindow().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 5; ++i) {
        const QImage frame = viewModel_->PreviewItem(i)->Image().convertToFormat(QImage::Format_RGB32);
        const QPointF corner = images[i]->mapToScene(QPointF(0, 0));
        SCOPED_TRACE(frame.width());
        // The corner must lie on a whole pixel. At 10.5, say, the frame would be spread over
        // neighbouring pixels, and rounding the corner for the copy would hide the reason for the
        // mismatch.
        EXPECT_EQ(corner, QPointF(std::round(corner.x()), std::round(corner.y())));
        EXPECT_EQ(shot.copy(QRect(corner.toPoint(), frame.size())), frame);
    }
}

TEST_F(WindowConversionTest, DroppedTextNamingAFolderRunsABatch)
{
    WriteTestImage(Path("set/a.png"), 48);
    WriteTestImage(Path("set/b.jpg"), 48);
    QMimeData data;
    // The path is wrapped in quotes and followed by a line break, so both must be stripped before
    // the folder can be found. It holds one PNG and one JPEG, hence the two icons reported below.
    data.setText(QStringLiteral("\"%1\"\r\n").arg(Path("set")));
    EXPECT_TRUE(DragAndDrop(data));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(viewModel_->StatusTitle(), QStringLiteral("Batch Conversion Complete"));
    EXPECT_EQ(viewModel_->StatusDetail(), QStringLiteral("Successfully generated 2 ICO files."));
}

TEST_F(WindowConversionTest, PickedFilesThatExistAreConverted)
{
    WriteTestImage(Path("picked.png"), 48);
    window_->OnDropZonePointerPressed(Qt::LeftButton);
    ASSERT_TRUE(window_->IsFilePickerOpen());
    window_->OnDropZonePointerPressed(Qt::LeftButton);  // a second click opens nothing more
    // The handler is called directly with a missing local file, an existing one and a web address,
    // in that order, so the usable file is neither first nor last.
    window_->OnFilesPicked({QUrl::fromLocalFile(Path("gone.png")), QUrl::fromLocalFile(Path("picked.png")),
                            QUrl(QStringLiteral("https://example.invalid/remote.png"))});
    EXPECT_FALSE(window_->IsFilePickerOpen());
    ASSERT_TRUE(WaitUntilIdle());
    // Only the existing file was left: a single conversion, not a batch.
    EXPECT_EQ(viewModel_->StatusTitle(), QStringLiteral("Conversion Complete"));
    EXPECT_EQ(viewModel_->LastOutputPath(), Path("picked.ico"));
    EXPECT_FALSE(QFileInfo::exists(Path("gone.ico")));
}

TEST_F(WindowConversionTest, OpenFolderButtonShowsTheFileWhileThePreviewsOpenThePicker)
{
    WriteTestImage(Path("logo.png"), 48);
    viewModel_->ProcessFilesAsync({Path("logo.png")});
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(viewModel_->HasPreview());

    const std::vector<QQuickItem*> buttons = VisibleItemsOfType(window_->Window()->contentItem(), "ActionPill");
    // Exactly one must be visible, since the click below goes to the first one found.
    ASSERT_EQ(buttons.size(), 1u);
    QTest::mouseClick(window_->Window(), Qt::LeftButton, Qt::NoModifier, CentreInWindow(buttons.front()));
    test::ProcessEvents();
    // The list holds the icon's path rather than the picture's, and holds it once.
    EXPECT_EQ(viewModel_->shown, QStringList{Path("logo.ico")});
    EXPECT_FALSE(window_->IsFilePickerOpen());

    const std::vector<QQuickItem*> previews = VisibleItemsOfType(window_->Window()->contentItem(), "PreviewItemView");
    ASSERT_FALSE(previews.empty());
    QTest::mouseClick(window_->Window(), Qt::LeftButton, Qt::NoModifier, CentreInWindow(previews.front()));
    QFileDialog* picker = test::WaitForOpenPicker(*window_);
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(window_->IsFilePickerOpen());
    EXPECT_EQ(picker->windowTitle(), QString::fromStdString(Strings::FilePickerTitle()));
    picker->reject();
    EXPECT_FALSE(window_->IsFilePickerOpen());
    // Dismissing the picker leaves the earlier result on show.
    EXPECT_EQ(viewModel_->StatusTitle(), QStringLiteral("Conversion Complete"));
}

// --- closing during a conversion ----------------------------------------------------------

// Holds a conversion's worker at the first report of one stage until the test opens it, and
// notes whether the conversion then ended as cancelled.
struct Gate {
    explicit Gate(ConversionStage at) : Stage(at) {}

    // Runs on the conversion's worker. Waiting releases the lock, so the test can still call
    // WasReached, and the condition copes with spurious wake-ups. If the gate is already open, the
    // call returns without blocking.
    void Pass()
    {
        std::unique_lock hold(Lock);
        Reached = true;
        Opened.wait(hold, [&] { return IsOpen; });
    }
    void Open()
    {
        {
            // Setting the flag under the lock keeps the worker from missing the wake-up between
            // testing the flag and going to sleep. The lock is released before notifying, so the
            // woken worker need not wait for it.
            const std::lock_guard hold(Lock);
            IsOpen = true;
        }
        Opened.notify_all();
    }
    bool WasReached()
    {
        const std::lock_guard hold(Lock);
        return Reached;
    }

    const ConversionStage Stage;
    std::mutex Lock;
    std::condition_variable Opened;
    bool Reached = false;
    bool IsOpen = false;
    // Atomic because the worker writes it without taking the lock while the test reads it from
    // another thread.
    std::atomic<bool> Cancelled{false};
};

class GatedViewModel : public RecordingViewModel {
public:
    GatedViewModel(SettingsService& settings, std::shared_ptr<Gate> gate)
        : RecordingViewModel(settings), gate_(std::move(gate))
    {
    }

protected:
    ConvertFunction Converter() const override
    {
        // The engine's function and the gate are captured by value and `this` is not, so the
        // returned function does not depend on the view model still existing when the window has
        // closed.
        return [engine = MainWindowViewModel::Converter(), gate = gate_](
                   const std::filesystem::path& input, const IconDestination& destination,
                   std::span<const std::uint32_t> sizes, IconShape shape, const ConversionProgress& progress,
                   std::stop_token stop) {
            // Belongs to one conversion. A stage may report progress many times, and only its
            // first report stops at the gate.
            bool passed = false;
            const ConversionProgress held = [&](ConversionStage stage, std::size_t done, std::size_t total) {
                // Passed on first, so the view model's own progress handling has run before the
                // worker is held.
                progress(stage, done, total);
                if (stage == gate->Stage && !passed) {
                    passed = true;
                    gate->Pass();
                }
            };
            try {
                return engine(input, destination, sizes, shape, held, stop);
            } catch (const ConversionCancelled&) {
                // Noted and thrown on, so the caller sees the same cancellation as without the
                // gate. A normal finish or another error leaves the flag false.
                gate->Cancelled = true;
                throw;
            }
        };
    }

private:
    std::shared_ptr<Gate> gate_;
};

// Closing the window while its picture is read, prepared or rendered asks nothing: the
// conversion is cancelled at its next step, the worker the process waits for at its end
// finishes, and the folder holds the picture alone, without an icon or a temporary file.
TEST(ClosingTheWindow, CancelsTheConversionInProgressAndLeavesNothing)
{
    EnsureImageLibraryInitialized();
    for (const ConversionStage stage :
         {ConversionStage::Reading, ConversionStage::Preparing, ConversionStage::Rendering}) {
        SCOPED_TRACE(static_cast<int>(stage));
        QTemporaryDir folder;
        SettingsService settings(std::filesystem::path(folder.filePath(QStringLiteral("settings.json")).toStdString()));
        QQmlEngine engine;
        auto gate = std::make_shared<Gate>(stage);
        auto* viewModel = new GatedViewModel(settings, gate);
        QPointer<MainWindow> window = test::ShowWindow(engine, *viewModel);
        ASSERT_NE(window, nullptr);
        const QString picture = folder.filePath(QStringLiteral("big.png"));
        WriteTestImage(picture, 600);

        viewModel->ProcessFilesAsync({picture});
        // The result is kept and asserted only after the gate is opened. Failing here would leave
        // the test with the worker still blocked, and the thread pool would wait for it without
        // end.
        const bool reached = QTest::qWaitFor([&] { return gate->WasReached(); }, 120000);
        // Closing comes before opening the gate, so the worker is still held at the chosen stage
        // when the cancellation is requested and cannot finish first.
        window->Close();
        gate->Open();
        ASSERT_TRUE(reached);
        // The worker must be done before the flag and the folder are looked at. This wait runs no
        // events, so the window's removal is awaited separately below.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(120000));
        EXPECT_TRUE(gate->Cancelled);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 120000)) << "the closed window goes";
        // Hidden files are listed too, so a temporary file whose name starts with a dot would be
        // noticed. The settings file shares the folder and is taken out of the list.
        QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("settings.json"));
        EXPECT_EQ(left, QStringList{QStringLiteral("big.png")});
    }
}

}  // namespace
}  // namespace facetry
