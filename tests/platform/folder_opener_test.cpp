// The desktop's folder opener: which application the mimeapps.list files and desktop entries
// choose, that a web browser is never chosen, and how an Exec line becomes the arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder_opener.h"
#include "support/temp_folder.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::WriteTextFile;

TEST(FolderOpenerArguments, ExecLinesAreSplitAndTheFolderGoesWhereTheFieldCodeSays)
{
    const fs::path folder = "/home/ann/My Icons/100%";
    const std::string uri = "file:///home/ann/My%20Icons/100%25";
    struct Case {
        const char* exec;
        std::vector<std::string> arguments;  // empty: refused
    };
    const Case cases[] = {
        {"nautilus --new-window %U", {"nautilus", "--new-window", uri}},
        {"thunar %F", {"thunar", folder.string()}},
        {"dolphin %u", {"dolphin", uri}},
        {"fm --path=%f", {"fm", "--path=" + folder.string()}},
        // No field code: the folder goes last.
        {"pcmanfm", {"pcmanfm", folder.string()}},
        // Quoted words keep blanks and escaped characters, and no field code is read there.
        {"\"/opt/File Manager/fm\" \"say \\\"hi\\\" \\\\ \\$HOME\" \"%f\" %F",
         {"/opt/File Manager/fm", "say \"hi\" \\ $HOME", "%f", folder.string()}},
        {"fm %i %c %k %% %f", {"fm", "--icon", "folder-icon", "Files", "/apps/fm.desktop", "%", folder.string()}},
        // Deprecated codes go.
        {"fm %d %D %n %N %v %m %F", {"fm", folder.string()}},
        {"   fm\t\t%F  ", {"fm", folder.string()}},
        {"fm \"unclosed %F", {}},
        {"", {}},
        {"%F", {folder.string()}},
    };
    for (const Case& c : cases) {
        const DesktopApplication application{"/apps/fm.desktop", "Files", "folder-icon", c.exec};
        EXPECT_EQ(FolderOpenerArguments(application, folder), c.arguments) << c.exec;
    }
    EXPECT_EQ(FolderOpenerArguments({"/apps/fm.desktop", "Files", "", "fm %i %U"}, folder),
              (std::vector<std::string>{"fm", uri}));
}

TEST(FileUri, BytesOutsideTheUnreservedSetAreEscaped)
{
    EXPECT_EQ(FileUri("/tmp/a b/#1?x=%y"), "file:///tmp/a%20b/%231%3Fx%3D%25y");
    EXPECT_EQ(FileUri("/写真"), "file:///%E5%86%99%E7%9C%9F");
    EXPECT_EQ(FileUri("/a-b_c.d~e"), "file:///a-b_c.d~e");
}

// A desktop of its own: a home and a system data folder, configuration folders, and a
// program that every entry may run.
class FolderOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program_ = temp_ / "bin" / "opener";
        WriteTextFile(program_, "#!/bin/sh\nexit 0\n");
        ::chmod(program_.c_str(), 0755);
        directories_.config = {temp_ / "config-home", temp_ / "config-system"};
        directories_.data = {temp_ / "data-home", temp_ / "data-system"};
    }

    // Writes an entry named `id` in the system's applications, or in `data` when given.
    void Entry(const std::string& id, const std::string& extra, const fs::path& data = {}) const
    {
        const fs::path folder = (data.empty() ? temp_ / "data-system" : data) / "applications";
        WriteTextFile(folder / id, "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + program_.string() +
                                       " %U\n" + extra);
    }

    void List(const fs::path& file, const std::string& contents) const { WriteTextFile(file, contents); }

    std::string Found() const
    {
        const std::optional<DesktopApplication> opener = FindFolderOpener(directories_);
        return opener ? opener->entry.filename().string() : std::string("none");
    }

    TempFolder temp_;
    fs::path program_;
    DesktopDirectories directories_;
};

TEST_F(FolderOpenerTest, TheListsDefaultIsTakenUnlessItIsABrowser)
{
    Entry("files.desktop", "MimeType=inode/directory;\n");
    Entry("other-files.desktop", "MimeType=inode/directory;\n");
    Entry("browser.desktop", "Categories=Network;WebBrowser;\nMimeType=text/html;inode/directory;\n");
    Entry("html-viewer.desktop", "MimeType=x-scheme-handler/https;inode/directory;\n");
    EXPECT_EQ(Found(), "files.desktop");  // declared; first by name

    List(temp_ / "config-home" / "mimeapps.list", "[Default Applications]\ninode/directory=other-files.desktop\n");
    EXPECT_EQ(Found(), "other-files.desktop");

    // A browser named the default, or the only one declaring folders, is passed over.
    List(temp_ / "config-home" / "mimeapps.list",
         "[Default Applications]\ninode/directory=browser.desktop;html-viewer.desktop;\n");
    EXPECT_EQ(Found(), "files.desktop");
    fs::remove(temp_ / "data-system" / "applications" / "files.desktop");
    fs::remove(temp_ / "data-system" / "applications" / "other-files.desktop");
    EXPECT_EQ(Found(), "none");
}

TEST_F(FolderOpenerTest, TheMostImportantListWinsAndRemovedAssociationsCount)
{
    Entry("a.desktop", "MimeType=inode/directory;\n");
    Entry("b.desktop", "");
    Entry("c.desktop", "");
    List(temp_ / "data-system" / "applications" / "mimeapps.list", "[Default Applications]\ninode/directory=b.desktop\n");
    EXPECT_EQ(Found(), "b.desktop");
    List(temp_ / "config-system" / "mimeapps.list", "[Default Applications]\ninode/directory=c.desktop\n");
    EXPECT_EQ(Found(), "c.desktop");
    directories_.desktops = {"kde"};
    List(temp_ / "config-system" / "kde-mimeapps.list", "[Default Applications]\ninode/directory=b.desktop\n");
    EXPECT_EQ(Found(), "b.desktop");
    // Removed by a more important list: neither its default nor its declaration counts.
    List(temp_ / "config-home" / "mimeapps.list",
         "[Removed Associations]\ninode/directory=b.desktop;a.desktop;\n[Added Associations]\ninode/directory=c.desktop;\n");
    EXPECT_EQ(Found(), "c.desktop");
}

TEST_F(FolderOpenerTest, OnlyInstalledRunnableApplicationsOutsideATerminalAreTaken)
{
    struct Case {
        const char* name;
        std::string entry;
    };
    const Case cases[] = {
        {"missing program", "Type=Application\nExec=/nowhere/fm %U\n"},
        {"missing TryExec", "Type=Application\nTryExec=/nowhere/fm\nExec=" + program_.string() + " %U\n"},
        {"terminal", "Type=Application\nTerminal=true\nExec=" + program_.string() + " %U\n"},
        {"hidden", "Type=Application\nHidden=true\nExec=" + program_.string() + " %U\n"},
        {"a link", "Type=Link\nURL=file:///\n"},
        {"malformed", "Type=Application\nExec=\"" + program_.string() + " %U\n"},
    };
    for (const Case& c : cases) {
        WriteTextFile(temp_ / "data-system" / "applications" / "fm.desktop",
                      "[Desktop Entry]\nName=fm\nMimeType=inode/directory;\n" + c.entry);
        EXPECT_EQ(Found(), "none") << c.name;
    }
    // A home entry hides the system's of the same name; a hidden one deletes it.
    Entry("fm.desktop", "MimeType=inode/directory;\n");
    EXPECT_EQ(Found(), "fm.desktop");
    Entry("fm.desktop", "Hidden=true\nMimeType=inode/directory;\n", temp_ / "data-home");
    EXPECT_EQ(Found(), "none");
    // An ID's dashes may stand for subfolders.
    Entry("vendor/files.desktop", "");
    List(temp_ / "config-home" / "mimeapps.list", "[Default Applications]\ninode/directory=vendor-files.desktop\n");
    EXPECT_EQ(Found(), "files.desktop");
}

}  // namespace
}  // namespace facetry
