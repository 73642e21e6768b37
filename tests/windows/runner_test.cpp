// The real command-line runner on Windows, driven through the probe program: console
// detection, UTF-8 redirection, wide-character arguments and paths, the Japanese texts,
// hidden entries, case-blind identity and settings.json beside the executable.
#include <gtest/gtest.h>

#include "resources/strings.h"
#include "settings/app_settings.h"
#include "settings/settings_json.h"
#include "windows_test_support.h"

namespace facetry::wintest {
namespace {

// The program ends its lines with CR LF even in files and pipes, so expected text is built the
// same way and compared byte for byte.
std::string Line(std::string_view text)
{
    return std::string(text) + "\r\n";
}

// The texts the probe prints, in the given language.
struct Texts {
    std::string NotFoundMissing;
    std::string Header;
    std::string Summary;
};

// The language is state shared by the whole test process, so all three texts are built and stored
// as strings before it goes back to English. The sizes go in as ready text, spelled as the program
// prints them, such as "16, 32". A caller that needs only the warning can pass any counts, since
// they affect just the header and the summary.
Texts TextsIn(const char* language, int images, std::string_view sizes, int succeeded, int failed)
{
    Strings::SetLanguage(language, false);
    Texts texts{Strings::FormatText(Strings::CliWarningNotFoundFormat(), {"missing.png"}),
                Strings::CliConvertingHeader(images, sizes), Strings::CliFinishedSummary(succeeded, failed)};
    Strings::SetLanguage("en", false);
    return texts;
}

// Two pictures with non-ASCII names and one missing input, converted with two sizes.
struct TwoPictures {
    TempFolder folder;
    TwoPictures()
    {
        WriteBytes(folder / "写真.png", "picture one");
        WriteBytes(folder / "Ümlaut.jpg", "picture two");
    }
    // Only prepares the run; the caller may still change it before RunProbe. The sizes are given
    // as 32,16 on purpose, because the header and the icon are expected to list them in rising
    // order. The paths point into this object's folder, so it must outlive the run.
    ProbeRun Run(Stream output, Stream error) const
    {
        ProbeRun run;
        run.Arguments = {"写真.png", "Ümlaut.jpg", "missing.png", "-s", "32,16"};
        run.WorkingFolder = folder.Path();
        run.Output = output;
        run.Error = error;
        run.OutputFile = folder / "out.txt";
        run.ErrorFile = folder / "err.txt";
        return run;
    }
    // Covers the output stream alone: the warning about missing.png belongs to the error stream
    // and each test adds it where it expects it. The [OK] lines follow the order of the arguments.
    std::string ExpectedOutput(const Texts& texts) const
    {
        return Line("Facetry ICO CLI") + Line(texts.Header) + Line("[OK] 写真.png -> 写真.ico") +
               Line("[OK] Ümlaut.jpg -> Ümlaut.ico") + Line(texts.Summary);
    }
};

// Each case runs the same conversion with another pair of streams, and both files start with a
// line of their own to show that redirection adds to a file instead of overwriting it.
TEST(WindowsRunner, RedirectedStreamsGetUtf8LinesAfterWhatTheFileHolds)
{
    struct Case {
        const char* name;
        Stream output;
        Stream error;
    };
    const Case cases[] = {
        {"one file for both", Stream::File, Stream::SameAsOutput},
        {"one pipe for both", Stream::Pipe, Stream::SameAsOutput},
        {"two files", Stream::File, Stream::File},
        {"two pipes", Stream::Pipe, Stream::Pipe},
    };
    const Texts texts = TextsIn("en", 2, "16, 32", 2, 0);
    for (const Case& c : cases) {
        // A new folder for each case, so the icons checked at the end come from this run and not
        // from the one before.
        const TwoPictures pictures;
        ProbeRun run = pictures.Run(c.output, c.error);
        // The probe's handle starts at offset 0 of the existing file, so this line survives only
        // if the program moves to the end before it writes. Both files are filled in every case,
        // but the text is expected back only where a stream is a File.
        WriteBytes(run.OutputFile, "earlier\r\n");
        WriteBytes(run.ErrorFile, "earlier\r\n");
        RunProbe(run);
        // A missing input beside inputs that convert is only a warning, so the exit code stays 0.
        EXPECT_EQ(run.ExitCode, 0) << c.name;

        const std::string warning = Line(texts.NotFoundMissing);
        const std::string output = pictures.ExpectedOutput(texts);
        std::string gotOutput = c.output == Stream::File ? ReadBytes(run.OutputFile) : run.OutputPipeBytes;
        if (c.error == Stream::SameAsOutput) {
            // One writer for both streams: the warning comes first, in order with the rest.
            EXPECT_EQ(gotOutput, (c.output == Stream::File ? "earlier\r\n" : "") + warning + output) << c.name;
        } else {
            // With separate streams the order between them can't be seen, so each is compared on
            // its own: the warning in one, everything else in the other.
            const std::string gotError = c.error == Stream::File ? ReadBytes(run.ErrorFile) : run.ErrorPipeBytes;
            EXPECT_EQ(gotOutput, (c.output == Stream::File ? "earlier\r\n" : "") + output) << c.name;
            EXPECT_EQ(gotError, (c.error == Stream::File ? "earlier\r\n" : "") + warning) << c.name;
        }
        const std::string icon = ReadBytes(pictures.folder / "写真.ico");
        EXPECT_NE(icon.find("source=写真.png\nbytes=picture one\nsizes=16,32\nshape=0\n"), std::string::npos) << c.name;
        EXPECT_NE(ReadBytes(pictures.folder / "Ümlaut.ico").find("source=Ümlaut.jpg"), std::string::npos) << c.name;
    }
}

TEST(WindowsRunner, OutputToTheNulDeviceIsDroppedWhileErrorsArrive)
{
    const TwoPictures pictures;
    ProbeRun run = pictures.Run(Stream::Nul, Stream::Pipe);
    RunProbe(run);
    EXPECT_EQ(run.ExitCode, 0);
    // The whole error pipe must be the one warning, so nothing meant for the dropped output may
    // turn up here.
    EXPECT_EQ(run.ErrorPipeBytes, Line(TextsIn("en", 2, "16, 32", 2, 0).NotFoundMissing));
    EXPECT_TRUE(std::filesystem::is_regular_file(pictures.folder / "写真.ico"));
}

// Without handles there is no text to compare, so the exit code and an icon on disk are the only
// evidence.
TEST(WindowsRunner, NoStreamsAtAllStillConvertsAndSetsTheExitCode)
{
    const TwoPictures pictures;
    ProbeRun run = pictures.Run(Stream::None, Stream::None);
    RunProbe(run);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(pictures.folder / "Ümlaut.ico"));
}

TEST(WindowsRunner, JapaneseTextsReachARedirectedStreamAsUtf8)
{
    const TwoPictures pictures;
    ProbeRun run = pictures.Run(Stream::Pipe, Stream::Pipe);
    // Reaches the probe as FACETRY_LANG in its environment; the language of the test process is
    // not touched.
    run.Language = "ja";
    RunProbe(run);
    const Texts texts = TextsIn("ja", 2, "16, 32", 2, 0);
    // Only the header, summary and warning are translated; the banner and the [OK] lines are
    // expected unchanged.
    EXPECT_EQ(run.OutputPipeBytes, pictures.ExpectedOutput(texts));
    EXPECT_EQ(run.ErrorPipeBytes, Line(texts.NotFoundMissing));
}

// One good and one broken picture: the good one must still convert, while the single failure turns
// the exit code to 1. Errors get their own pipe so that the failure line can be compared exactly.
TEST(WindowsRunner, AFailedPictureGetsItsLineAndTheExitCode)
{
    TempFolder folder;
    WriteBytes(folder / "good.png", "x");
    WriteBytes(folder / "broken.png", "x");
    ProbeRun run;
    run.Arguments = {"good.png", "broken.png"};
    run.WorkingFolder = folder.Path();
    run.Error = Stream::Pipe;
    RunProbe(run);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.ErrorPipeBytes, Line("[FAILED] broken.png: The stand-in converter does not take broken pictures."));
    EXPECT_NE(run.OutputPipeBytes.find(Line("[OK] good.png -> good.ico")), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "broken.ico"));
}

TEST(WindowsRunner, ArgumentsKeepSpacesAndEveryScript)
{
    TempFolder folder;
    const std::string names[] = {"my 写真 (1).png", "Ümlaut & Co.jpg", "ελληνικά\\..\\κ.bmp", "😀.webp"};
    for (const std::string& name : names) {
        // The name with a parent step is not created as spelled. It resolves to κ.bmp directly in
        // the folder, which is written below, and the Greek folder is made so that the step has
        // something to leave.
        if (name.find("\\..\\") == std::string::npos) {
            WriteBytes(folder / name, "x");
        }
    }
    std::filesystem::create_directories(folder / "ελληνικά");
    WriteBytes(folder / "κ.bmp", "x");
    ProbeRun run;
    run.Arguments.assign(std::begin(names), std::end(names));
    run.WorkingFolder = folder.Path();
    RunProbe(run);
    EXPECT_EQ(run.ExitCode, 0) << run.OutputPipeBytes;
    // The left side shows only the file name, while the right side keeps the folder part as typed:
    // ελληνικά\..\κ.bmp gives "κ.bmp -> ελληνικά\..\κ.ico".
    for (const char* line : {"[OK] my 写真 (1).png -> my 写真 (1).ico", "[OK] Ümlaut & Co.jpg -> Ümlaut & Co.ico",
                             "[OK] κ.bmp -> ελληνικά\\..\\κ.ico", "[OK] 😀.webp -> 😀.ico"}) {
        EXPECT_NE(run.OutputPipeBytes.find(Line(line)), std::string::npos) << line << "\n" << run.OutputPipeBytes;
    }
}

TEST(WindowsRunner, FolderWalksSkipHiddenAndSystemEntries)
{
    TempFolder folder;
    // Of these five only a.png and sub\d.png should convert. c.png carries no attribute itself and
    // must be skipped because its folder is hidden.
    for (const char* name : {"art\\a.png", "art\\hidden.png", "art\\system.png", "art\\Secret\\c.png", "art\\sub\\d.png"}) {
        WriteBytes(folder / name, "x");
    }
    ASSERT_TRUE(::SetFileAttributesW((folder / "art\\hidden.png").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(::SetFileAttributesW((folder / "art\\system.png").c_str(), FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(::SetFileAttributesW((folder / "art\\Secret").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY));
    // Reads one attribute back, so a file system that drops it stops the test here instead of
    // looking like a fault in the walk.
    ASSERT_NE(::GetFileAttributesW((folder / "art\\hidden.png").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

    ProbeRun run;
    run.Arguments = {"art"};
    run.WorkingFolder = folder.Path();
    RunProbe(run);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.OutputPipeBytes.find(Line("[OK] a.png -> art\\a.ico")), std::string::npos) << run.OutputPipeBytes;
    EXPECT_NE(run.OutputPipeBytes.find(Line("[OK] d.png -> art\\sub\\d.ico")), std::string::npos) << run.OutputPipeBytes;
    for (const char* icon : {"art\\hidden.ico", "art\\system.ico", "art\\Secret\\c.ico"}) {
        EXPECT_FALSE(std::filesystem::exists(folder / icon)) << icon;
    }
    // The header must count 2 pictures, so skipped entries are left out before the count and not
    // merely passed over later. No sizes were given, hence the default list.
    EXPECT_NE(run.OutputPipeBytes.find(TextsIn("en", 2, "16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256", 0, 0).Header),
              std::string::npos);
}

TEST(WindowsRunner, NamesThatDifferOnlyInCaseAreOneFile)
{
    TempFolder folder;
    WriteBytes(folder / "a.png", "x");
    ProbeRun run;
    // The same file three times: in capitals, in small letters and through a walk of the folder.
    // The first spelling wins, so the result is named A.ico.
    run.Arguments = {"A.PNG", "a.png", "."};
    run.WorkingFolder = folder.Path();
    RunProbe(run);
    EXPECT_EQ(run.ExitCode, 0);
    const Texts texts = TextsIn("en", 1, "16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256", 1, 0);
    // Errors share this pipe, so full equality also shows that the repeats cause no warning and no
    // second conversion.
    EXPECT_EQ(run.OutputPipeBytes,
              Line("Facetry ICO CLI") + Line(texts.Header) + Line("[OK] A.PNG -> A.ico") + Line(texts.Summary));
}

TEST(WindowsRunner, SettingsBesideTheExecutableChooseTheLanguage)
{
    TempFolder folder;
    const auto programFolder = folder / "設定 Ümlaut";
    std::filesystem::create_directories(programFolder);
    // The probe is copied so that settings.json can lie beside it without affecting other tests,
    // and the folder's name checks that the program finds its own place through a non-ASCII path.
    std::filesystem::copy_file(ProbePath(), programFolder / "probe.exe");
    AppSettings settings;
    settings.Language = "ja";
    WriteBytes(programFolder / "settings.json", SerializeSettingsJson(settings));

    ProbeRun run;
    run.Executable = programFolder / "probe.exe";
    // run.Language stays unset, which removes FACETRY_LANG from the child's environment and leaves
    // the settings file to choose the language.
    run.Arguments = {"missing.png"};
    run.WorkingFolder = folder.Path();
    run.Error = Stream::Pipe;
    RunProbe(run);
    // Here the missing file is the only input, so nothing is converted and the exit code is 1,
    // unlike the runs where other pictures succeed.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.ErrorPipeBytes.find(Line(TextsIn("ja", 0, "", 0, 0).NotFoundMissing)), std::string::npos)
        << run.ErrorPipeBytes;
}

}  // namespace
}  // namespace facetry::wintest
