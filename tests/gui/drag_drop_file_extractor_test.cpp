/*
 * Tests that turn drag data into a list of paths that exist on disk. A test builds a temporary
 * tree of real entries, puts their paths into a QMimeData, a QVariant or a string, and compares
 * the paths found, in order, with those it expects. Real files are needed because candidates that
 * name nothing on disk are expected to be dropped. Some tests go through ExtractFilePaths, others
 * call the inner steps and collect their results in a FoundPaths, which keeps one entry per file.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "gui/drag_drop_file_extractor.h"
#include "gui/dropfiles_parser.h"

namespace facetry {
namespace {

// Qt's MIME spelling for native Windows clipboard formats. Setting data under these names lets the
// tests imitate such a drop on any platform.
const QString kHDropFormat = QStringLiteral("application/x-qt-windows-mime;value=\"CF_HDROP\"");
const QString kFileNameWFormat = QStringLiteral("application/x-qt-windows-mime;value=\"FileNameW\"");
const QString kFileNameAFormat = QStringLiteral("application/x-qt-windows-mime;value=\"FileName\"");

// Has characters outside ASCII as well as a space, so a wrong choice of text encoding yields a
// path that does not exist.
const QString kJapaneseName = QStringLiteral("\u65E5\u672C photo.png");

// A folder of real entries for the candidates to name.
class DropTree {
public:
    DropTree()
    {
        // The last two names belong together: one has a tab in the name itself, the other gets a
        // tab put in front of it only in the text of a case.
        for (const QString& name : {QStringLiteral("photo.png"), QStringLiteral("b.png"), QStringLiteral("my logo.png"),
                                    kJapaneseName, QStringLiteral("\tspelled.png"), QStringLiteral("tabbed.png")}) {
            QFile file(dir_.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
            file.write("x");
        }
        EXPECT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Folder")));
    }

    // The entry's path in the platform's own form.
    QString Path(const QString& name) const { return QDir::toNativeSeparators(dir_.path() + u'/' + name); }
    // The name is joined on without being normalised, so a spelling such as "Folder/../photo.png"
    // reaches the extractor as written.
    QUrl Url(const QString& name) const { return QUrl::fromLocalFile(dir_.path() + u'/' + name); }
    QString Root() const { return QDir::toNativeSeparators(dir_.path()); }

    QStringList Paths(const QStringList& names) const
    {
        QStringList paths;
        for (const QString& name : names)
            paths.append(Path(name));
        return paths;
    }

private:
    // Removes the folder and its contents when the tree is destroyed, so paths taken from a tree
    // are good only while it lives.
    QTemporaryDir dir_;
};

// Lists as standard strings, so that a failing comparison prints readable paths.
std::vector<std::string> Std(const QStringList& list)
{
    std::vector<std::string> result;
    for (const QString& entry : list)
        result.push_back(entry.toStdString());
    return result;
}

// Encodes without a byte order mark and without a terminator; callers append the zero bytes they
// need. A NUL inside the text is encoded like any other character.
QByteArray Utf16Le(const QString& text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return encoder.encode(text);
}

// Builds a Windows DROPFILES block: a header, then the names, each ended by a NUL, then one more
// NUL that ends the list. For the single name "a" the part after the header is 61 00 00 00 00 00
// when wide and 61 00 00 when not.
QByteArray DropFilesBlock(const QStringList& names, bool wide)
{
    QByteArray block(static_cast<qsizetype>(kDropFilesHeaderSize), '\0');
    // The first header field is the little-endian offset of the names. Only its low byte is
    // written, which is enough while the header is shorter than 256 bytes.
    block[0] = static_cast<char>(kDropFilesHeaderSize);
    // The flag at offset 16 says whether the names are UTF-16 or in the local 8-bit encoding.
    block[16] = wide ? 1 : 0;
    for (const QString& name : names)
        block += wide ? Utf16Le(name + QChar(u'\0')) : name.toLocal8Bit() + QByteArray(1, '\0');
    block += wide ? QByteArray(2, '\0') : QByteArray(1, '\0');
    return block;
}

// The tree's folder is known only at run time, so a case holds a function that fills in the data
// and bare entry names that are turned into full paths when the case runs.
struct MimeCase {
    const char* name;
    std::function<void(QMimeData&, const DropTree&)> fill;
    QStringList expected;  // entry names in the tree, in the order expected
};

TEST(DragDropFileExtractor, FindsThePathsOfEachKindOfDragData)
{
    const std::vector<MimeCase> cases{
        {"file list, order kept",
         [](QMimeData& m, const DropTree& t) { m.setUrls({t.Url("b.png"), t.Url("photo.png"), t.Url("Folder")}); },
         {"b.png", "photo.png", "Folder"}},
        {"file list without missing files and non-file URLs",
         [](QMimeData& m, const DropTree& t) {
             // The web address ends in the name of an entry that exists, so it must be rejected
             // for not being a local file, not for a missing name.
             m.setUrls({t.Url("missing.png"), QUrl("https://example.com/photo.png"), t.Url("photo.png")});
         },
         {"photo.png"}},
        {"file list with one file twice, in two spellings",
         [](QMimeData& m, const DropTree& t) {
             // Three URLs name the same file. The first spelling is the one expected back, and the
             // later two add nothing.
             m.setUrls({t.Url("photo.png"), t.Url("Folder/../photo.png"), t.Url("./photo.png"), t.Url("b.png")});
         },
         {"photo.png", "b.png"}},
        {"file list wins over text",
         [](QMimeData& m, const DropTree& t) {
             m.setUrls({t.Url("photo.png")});
             m.setText(t.Path("b.png"));
         },
         {"photo.png"}},
        {"text when the file list names nothing",
         [](QMimeData& m, const DropTree& t) {
             // A URL list blocks the text only if it yields at least one existing entry; here it
             // yields none.
             m.setUrls({t.Url("missing.png")});
             m.setText(t.Path("b.png"));
         },
         {"b.png"}},
        {"text lines with quotes, CR LF, blanks and a missing file",
         [](QMimeData& m, const DropTree& t) {
             // The quoted names lose their blanks and quotes, the empty line and the missing file
             // add nothing, and the last line repeats the first, which leaves three entries.
             m.setText("  \"" + t.Path("photo.png") + "\"\r\n'" + t.Path("b.png") + "'\n\n" + t.Path("missing.png") +
                       "\r\n" + t.Path("Folder") + "\r\n" + t.Path("photo.png") + "\r\n");
         },
         {"photo.png", "b.png", "Folder"}},
        {"file URIs with an escaped space and an upper-case scheme",
         [](QMimeData& m, const DropTree& t) {
             // Full encoding writes the space as %20, so the path exists only after the URI has
             // been decoded.
             const QString logo = t.Url("my logo.png").toString(QUrl::FullyEncoded);
             const QString b = t.Url("b.png").toString(QUrl::FullyEncoded).replace("file://", "FILE://");
             m.setText(logo + "\r\n" + b);
         },
         {"my logo.png", "b.png"}},
        {"tabs are not trimmed",
         [](QMimeData& m, const DropTree& t) {
             // In the first line the tab stays part of the path, which then names nothing. In the
             // second the tab belongs to the real name, and trimming it would lose the file.
             m.setText(t.Path("tabbed.png").prepend(u'\t') + "\n" + t.Root() + QStringLiteral("/\tspelled.png"));
         },
         {"\tspelled.png"}},
        {"UTF-16LE bytes with NUL terminators in a format of its own",
         [](QMimeData& m, const DropTree& t) {
             // The format name says nothing about the encoding, so it has to be told from the
             // bytes. The four zero bytes are two UTF-16 terminators.
             m.setData("application/x-custom-path", Utf16Le(t.Path(kJapaneseName)) + QByteArray(4, '\0'));
         },
         {kJapaneseName}},
        {"UTF-8 bytes with a NUL terminator in a format of its own",
         [](QMimeData& m, const DropTree& t) {
             m.setData("application/x-custom-path", t.Path(kJapaneseName).toUtf8() + QByteArray(1, '\0'));
         },
         {kJapaneseName}},
        {"every offered format is read, in order, without repeats",
         [](QMimeData& m, const DropTree& t) {
             // A hit in one of these formats does not end the search. The order follows the
             // setData calls, and the b.png in the third format is a repeat of the first.
             m.setData("text/plain", t.Path("b.png").toUtf8());
             m.setData("application/x-one", t.Path("photo.png").toUtf8());
             m.setData("application/x-two", Utf16Le(t.Path("b.png") + "\r\n" + t.Path("Folder")));
         },
         {"b.png", "photo.png", "Folder"}},
        {"wide drop-file block, ahead of the text",
         [](QMimeData& m, const DropTree& t) {
             m.setData(kHDropFormat, DropFilesBlock(t.Paths({"b.png", "missing.png", kJapaneseName}), true));
             m.setText(t.Path("photo.png"));
         },
         {"b.png", kJapaneseName}},
        {"ANSI drop-file block",
         [](QMimeData& m, const DropTree& t) {
             m.setData(kHDropFormat, DropFilesBlock(t.Paths({"photo.png", "b.png"}), false));
         },
         {"photo.png", "b.png"}},
        {"single-name formats after the block",
         [](QMimeData& m, const DropTree& t) {
             // The formats are set in the reverse of the expected order, so the result shows a
             // fixed one: block, then FileNameW, then FileName. The block gives photo.png and
             // Folder, FileNameW repeats photo.png, and FileName adds b.png.
             m.setData(kFileNameAFormat, t.Path("b.png").toLocal8Bit() + QByteArray(1, '\0'));
             m.setData(kFileNameWFormat, Utf16Le(t.Path("photo.png")) + QByteArray(2, '\0'));
             m.setData(kHDropFormat, DropFilesBlock(t.Paths({"photo.png", "Folder"}), true));
         },
         {"photo.png", "Folder", "b.png"}},
        {"garbled drop-file block falls through to the text",
         [](QMimeData& m, const DropTree& t) {
             // Four bytes are fewer than the header needs, and read as an offset they point far
             // past the end of the block.
             m.setData(kHDropFormat, QByteArray("\xff\xff\xff\x7f", 4));
             m.setText(t.Path("b.png"));
         },
         {"b.png"}},
        {"nothing that exists",
         [](QMimeData& m, const DropTree& t) {
             m.setUrls({t.Url("missing.png")});
             m.setText(t.Path("missing.png") + "\nnot a path at all");
             // The length is passed because the data starts with a zero byte; without it the array
             // would be empty.
             m.setData("application/octet-stream", QByteArray("\x00\x01\xfe\xff\xd8\x00", 6));
         },
         {}},
        {"no data at all", [](QMimeData&, const DropTree&) {}, {}},
    };

    for (const auto& c : cases) {
        // Each case gets its own tree and data, so no format or file carries over from the case
        // before.
        const DropTree tree;
        QMimeData data;
        c.fill(data, tree);
        EXPECT_EQ(Std(DragDropFileExtractor::ExtractFilePaths(&data)), Std(tree.Paths(c.expected))) << c.name;
    }
}

TEST(DragDropFileExtractor, TellsFilesApartByCaseOnlyWhereTheFileSystemDoes)
{
    const DropTree tree;
    QFile upper(tree.Path("PHOTO.PNG"));
    ASSERT_TRUE(upper.open(QIODevice::WriteOnly));  // on Windows this opens photo.png itself
    upper.close();
    QMimeData data;
    // The third line repeats the first exactly, so it must add nothing on either kind of file
    // system.
    data.setText(tree.Path("photo.png") + "\n" + tree.Path("PHOTO.PNG") + "\n" + tree.Path("photo.png"));
    // A file system that ignores case opened photo.png itself above: then the folder holds one
    // file of that name and the two spellings name it.
    const bool oneFile =
        QDir(tree.Root()).entryList({QStringLiteral("photo.png"), QStringLiteral("PHOTO.PNG")}, QDir::Files).size() == 1;
    const QStringList expected =
        oneFile ? QStringList{tree.Path("photo.png")} : QStringList{tree.Path("photo.png"), tree.Path("PHOTO.PNG")};
    EXPECT_EQ(Std(DragDropFileExtractor::ExtractFilePaths(&data)), Std(expected));
}

TEST(DragDropFileExtractor, CleanPathTrimsItsOwnSetAndChecksExistence)
{
    const DropTree tree;
    const QString photo = tree.Path("photo.png");
    const QString logo = tree.Path("my logo.png");
    const QString uriLogo = tree.Url("my logo.png").toString(QUrl::FullyEncoded);
    struct Case {
        QString input;
        // No value means the input is rejected, either because nothing is left after trimming or
        // because no such entry exists.
        std::optional<QString> expected;
    };
    // The long input wraps the path in NULs, quotes, blanks and a line end, all of which are
    // stripped. A tab or " x" at either end stays and makes the path name nothing. Accepted paths
    // come back in the spelling given, apart from file URIs, which are turned into native paths.
    const std::vector<Case> cases{
        {QString(), std::nullopt},
        {QString(""), std::nullopt},
        {QString(" \r\n "), std::nullopt},
        {QString("\t"), std::nullopt},
        {photo, photo},
        {QString(QChar(u'\0')) + "\"' " + photo + " '\"\r\n" + QChar(u'\0') + QChar(u'\0'), photo},
        {"\t" + photo, std::nullopt},
        {photo + "\t", std::nullopt},
        {photo + " x", std::nullopt},
        {tree.Path("missing.png"), std::nullopt},
        {tree.Path("Folder"), tree.Path("Folder")},
        {uriLogo, logo},
        {"\"" + uriLogo + "\"", logo},
        {QString(uriLogo).replace("file://", "FiLe://"), logo},
        {"file://" + QDir::fromNativeSeparators(logo), logo},  // unescaped space
        {tree.Url("missing.png").toString(), std::nullopt},
        // Spelled as given, not normalised.
        {tree.Root() + QDir::separator() + "." + QDir::separator() + "photo.png",
         tree.Root() + QDir::separator() + "." + QDir::separator() + "photo.png"},
        {tree.Root() + QDir::separator() + QDir::separator() + "photo.png",
         tree.Root() + QDir::separator() + QDir::separator() + "photo.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragDropFileExtractor::CleanPath(c.input), c.expected) << c.input.toStdString();
}

TEST(DragDropFileExtractor, UnpacksValuesAndSequencesInOrder)
{
    const DropTree tree;
    FoundPaths list;
    // The empty value, the number, the boolean and the web address yield nothing. The byte arrays
    // hold UTF-8 and UTF-16. The photo.png in the string list and the b.png in the nested list are
    // repeats, so five entries remain.
    const QVariantList values{
        QVariant(),
        QVariant(42),
        QVariant(tree.Path("b.png")),
        QVariant(tree.Url("photo.png")),
        QVariant(QUrl("https://example.com/my%20logo.png")),
        QVariant(tree.Path(kJapaneseName).toUtf8()),
        QVariant(QStringList{tree.Path("photo.png"), tree.Path("Folder")}),
        QVariant::fromValue(QList<QUrl>{tree.Url("my logo.png")}),
        QVariant(QVariantList{QVariant(Utf16Le(tree.Path("b.png"))), QVariant(true)}),
    };
    // The list is wrapped in a single QVariant, so the outermost value is itself a sequence to
    // unpack.
    DragDropFileExtractor::UnpackAndAdd(QVariant(values), list);
    EXPECT_EQ(Std(list.List()), Std(tree.Paths({"b.png", "photo.png", kJapaneseName, "Folder", "my logo.png"})));
}

TEST(DragDropFileExtractor, StringsAreSplitAtEveryLineBreak)
{
    const DropTree tree;
    FoundPaths list;
    list.Add(tree.Path("b.png"));  // already there: not added again
    // A lone CR, a lone LF and either pairing of them separate lines, and the empty lines in
    // between add nothing. Since b.png was added beforehand, it stays first although the text
    // names it second.
    DragDropFileExtractor::ExtractPathsFromString(
        "\r\r\n" + tree.Path("photo.png") + "\r" + tree.Path("b.png") + "\n\r" + tree.Path("Folder"), list);
    EXPECT_EQ(Std(list.List()), Std(tree.Paths({"b.png", "photo.png", "Folder"})));

    FoundPaths untouched;
    DragDropFileExtractor::ExtractPathsFromString(QString(), untouched);
    // The tab is not trimmed, but a name made of it alone matches no entry.
    DragDropFileExtractor::ExtractPathsFromString(" \t\r\n", untouched);
    EXPECT_TRUE(untouched.IsEmpty());
}

// Relative names are completed against the working folder of the moment the search began.
TEST(DragDropFileExtractor, RelativeAndFullSpellingsOfOneFileAreOneEntry)
{
    const DropTree tree;
    const QString before = QDir::currentPath();
    // This changes the working folder of the whole process, so the old one is remembered first and
    // put back below.
    ASSERT_TRUE(QDir::setCurrent(tree.Root()));
    FoundPaths list;
    // The first four lines name one file and become one entry, kept as "photo.png", the relative
    // spelling seen first, not as the full path.
    DragDropFileExtractor::ExtractPathsFromString(
        QStringLiteral("photo.png\n./photo.png\nFolder/../photo.png\n") + tree.Path("photo.png") + "\nb.png", list);
    // Restored before the check and before the tree goes, so that the folder being removed is no
    // longer the current one.
    QDir::setCurrent(before);
    EXPECT_EQ(Std(list.List()), (std::vector<std::string>{"photo.png", "b.png"}));
}

TEST(DragDropFileExtractor, FindsTheWindowsDropFileFormatsOnlyWhenOffered)
{
    const DropTree tree;
    QMimeData plain;
    plain.setText(tree.Path("photo.png"));
    // Ordinary text is not enough to give a value, and neither is a null pointer.
    EXPECT_FALSE(DragDropFileExtractor::FindComDataObject(&plain).has_value());
    EXPECT_FALSE(DragDropFileExtractor::FindComDataObject(nullptr).has_value());

    QMimeData offered;
    const QByteArray block = DropFilesBlock(tree.Paths({"photo.png"}), true);
    offered.setData(kHDropFormat, block);
    offered.setData(kFileNameWFormat, Utf16Le(tree.Path("b.png")));
    const auto native = DragDropFileExtractor::FindComDataObject(&offered);
    ASSERT_TRUE(native.has_value());
    EXPECT_EQ(native->HDrop, block);
    EXPECT_EQ(native->FileNameW, Utf16Le(tree.Path("b.png")));
    // A format that was not offered leaves its field empty, while the others hold the bytes
    // exactly as set.
    EXPECT_TRUE(native->FileNameA.isEmpty());

    FoundPaths list;
    DragDropFileExtractor::ExtractPathsFromCom(*native, list);
    EXPECT_EQ(Std(list.List()), Std(tree.Paths({"photo.png", "b.png"})));
}

// Drop events and windows need a GUI application; one is made on first need.
QGuiApplication* GuiApplication()
{
    // Qt allows one application object per process, so an existing one is reused.
    if (QCoreApplication::instance() == nullptr) {
        // A platform chosen by whoever runs the tests is kept; otherwise "offscreen" lets them run
        // without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The application keeps references to argc and argv, so these must live as long as it
        // does, hence static.
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        static QApplication application(argc, argv);
    }
    // Null if the existing application is a plain QCoreApplication, in which case the caller skips
    // its test.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

TEST(DragDropFileExtractor, AcceptsTheDropEventAndNullArguments)
{
    if (GuiApplication() == nullptr)
        GTEST_SKIP() << "needs a GUI application";
    const DropTree tree;
    QMimeData data;
    data.setUrls({tree.Url("photo.png")});
    // The event only points to the data and does not own it, so the data is declared first and
    // outlives it.
    const QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(Std(DragDropFileExtractor::ExtractFilePaths(&event)), Std(tree.Paths({"photo.png"})));

    const QDropEvent empty(QPointF(10, 10), Qt::CopyAction, nullptr, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(DragDropFileExtractor::ExtractFilePaths(&empty).isEmpty());
    // The casts choose the overload, since a bare nullptr would fit both.
    EXPECT_TRUE(DragDropFileExtractor::ExtractFilePaths(static_cast<const QDropEvent*>(nullptr)).isEmpty());
    EXPECT_TRUE(DragDropFileExtractor::ExtractFilePaths(static_cast<const QMimeData*>(nullptr)).isEmpty());
}

}  // namespace
}  // namespace facetry
