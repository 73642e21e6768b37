#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace facetry {

// Every key of the text tables. Keys whose text holds {0}/{1} placeholders end in Format.
enum class StringKey {
    CliConvertingHeaderFormat,
    CliErrorInvalidJobs,
    CliErrorInvalidShapeFormat,
    CliErrorInvalidSizes,
    CliErrorMissingJobs,
    CliErrorMissingOutput,
    CliErrorMissingShape,
    CliErrorMissingSizes,
    CliErrorNoInputs,
    CliErrorNoValidImages,
    CliFinishedSummaryFormat,
    CliShapeCircle,
    CliShapeRounded,
    CliWarningNotFoundFormat,
    CliWarningSkippingFormat,
    CliHelpText,
    AppSubtitle,
    BatchCompleteDetailMixedFormat,
    BatchCompleteDetailSuccessFormat,
    BatchCompleteTitle,
    BatchFailedDetailFormat,
    BatchFailedTitle,
    BatchProcessingTitleFormat,
    ConversionCompleteTitle,
    ConversionFailedTitle,
    DropAnotherPrompt,
    DropZoneHint,
    FailureAccessDeniedFormat,
    FailureDamagedFormat,
    FailureDiskFullFormat,
    FailureNotAPictureFormat,
    FailureNotFoundFormat,
    FailureOtherFormat,
    FailureTooLargeFormat,
    FileManagerUnavailableDetailFormat,
    FileManagerUnavailableTitle,
    FilePickerTitle,
    FileTypeBmp,
    FileTypeFolder,
    FileTypeIco,
    FileTypeJpeg,
    FileTypePng,
    FileTypeSupportedImages,
    FileTypeSvg,
    FileTypeWebp,
    IncludedSizesHeader,
    InvalidFileFormatDetail,
    InvalidFileFormatTitle,
    LanguageToggleTooltip,
    NoFilesFoundDetail,
    NoFilesFoundTitle,
    NoSizesSelectedDetail,
    NoSizesSelectedTitle,
    NoSupportedImagesDetail,
    NoSupportedImagesTitle,
    OutputCustomFolderTooltip,
    OutputIconsSubfolder,
    OutputIconsSubfolderTooltip,
    OutputMissingDetailFormat,
    OutputMissingTitle,
    OutputResetTooltip,
    OutputSameFolder,
    OutputSameFolderTooltip,
    OutputToHeader,
    Paste,
    PreparingProgressFormat,
    PresetAll,
    PresetCompact,
    PresetCompactTooltip,
    PresetStandard,
    PresetStandardTooltip,
    ReadingProgressFormat,
    ReadyDetail,
    ReadyTitle,
    RenderingProgressFormat,
    SavePastedIconTitle,
    SelectFolderDialogTitle,
    SelectFolderPrompt,
    ShapeCircle,
    ShapeCircleTooltip,
    ShapeHeader,
    ShapeRounded,
    ShapeRoundedTooltip,
    ShapeSquare,
    ShapeSquareTooltip,
    ShowInExplorer,
    ShowInFolder,
    StatusAttention,
    StatusComplete,
    StatusConverting,
    StatusError,
    StatusReady,
    SynthesizingDetailFormat,
    SynthesizingTitle,
    WindowTitleText,
};

inline constexpr std::size_t kStringKeyCount = static_cast<std::size_t>(StringKey::WindowTitleText) + 1;

// What the start-up choice of language looks at, in the order it asks. Each source may be
// missing (none) and the settings and system sources may throw; an error moves on.
struct LanguageChoiceInputs {
    std::optional<std::string> EnvironmentValue;                   // FACETRY_LANG as set, none when unset
    std::function<std::optional<std::string>()> SavedLanguage;     // settings' Language
    std::function<std::optional<std::string>()> UserUiLanguage;    // the user's display language
    std::function<std::optional<std::string>()> InstalledUiLanguage;  // the system's installed language
};

// Every user-visible text of both faces in English or Japanese. The language is chosen once
// per process, the first time any member is used: FACETRY_LANG, then the saved language, then
// the system's display language. All texts are UTF-8; "\n" inside them is a line break.
class Strings {
public:
    // Command-line texts.
    static std::string CliConvertingHeaderFormat();
    static std::string CliErrorInvalidJobs();
    static std::string CliErrorInvalidShapeFormat();
    static std::string CliErrorInvalidSizes();
    static std::string CliErrorMissingJobs();
    static std::string CliErrorMissingOutput();
    static std::string CliErrorMissingShape();
    static std::string CliErrorMissingSizes();
    static std::string CliErrorNoInputs();
    static std::string CliErrorNoValidImages();
    static std::string CliFinishedSummaryFormat();
    static std::string CliShapeCircle();
    static std::string CliShapeRounded();
    static std::string CliWarningNotFoundFormat();
    static std::string CliWarningSkippingFormat();
    static std::string CliHelpText();

    // Window texts.
    static std::string AppSubtitle();
    static std::string BatchCompleteDetailMixedFormat();
    static std::string BatchCompleteDetailSuccessFormat();
    static std::string BatchCompleteTitle();
    static std::string BatchFailedDetailFormat();
    static std::string BatchFailedTitle();
    static std::string BatchProcessingTitleFormat();
    static std::string ConversionCompleteTitle();
    static std::string ConversionFailedTitle();
    static std::string DropAnotherPrompt();
    static std::string DropZoneHint();
    static std::string FailureAccessDeniedFormat();
    static std::string FailureDamagedFormat();
    static std::string FailureDiskFullFormat();
    static std::string FailureNotAPictureFormat();
    static std::string FailureNotFoundFormat();
    static std::string FailureOtherFormat();
    static std::string FailureTooLargeFormat();
    static std::string FileManagerUnavailableDetailFormat();
    static std::string FileManagerUnavailableTitle();
    static std::string FilePickerTitle();
    static std::string FileTypeBmp();
    static std::string FileTypeFolder();
    static std::string FileTypeIco();
    static std::string FileTypeJpeg();
    static std::string FileTypePng();
    static std::string FileTypeSupportedImages();
    static std::string FileTypeSvg();
    static std::string FileTypeWebp();
    static std::string IncludedSizesHeader();
    static std::string InvalidFileFormatDetail();
    static std::string InvalidFileFormatTitle();
    static std::string LanguageToggleTooltip();
    static std::string NoFilesFoundDetail();
    static std::string NoFilesFoundTitle();
    static std::string NoSizesSelectedDetail();
    static std::string NoSizesSelectedTitle();
    static std::string NoSupportedImagesDetail();
    static std::string NoSupportedImagesTitle();
    static std::string OutputCustomFolderTooltip();
    static std::string OutputIconsSubfolder();
    static std::string OutputIconsSubfolderTooltip();
    static std::string OutputMissingDetailFormat();
    static std::string OutputMissingTitle();
    static std::string OutputResetTooltip();
    static std::string OutputSameFolder();
    static std::string OutputSameFolderTooltip();
    static std::string OutputToHeader();
    static std::string Paste();
    static std::string PreparingProgressFormat();
    static std::string PresetAll();
    static std::string PresetCompact();
    static std::string PresetCompactTooltip();
    static std::string PresetStandard();
    static std::string PresetStandardTooltip();
    static std::string ReadingProgressFormat();
    static std::string ReadyDetail();
    static std::string ReadyTitle();
    static std::string RenderingProgressFormat();
    static std::string SavePastedIconTitle();
    static std::string SelectFolderDialogTitle();
    static std::string SelectFolderPrompt();
    static std::string ShapeCircle();
    static std::string ShapeCircleTooltip();
    static std::string ShapeHeader();
    static std::string ShapeRounded();
    static std::string ShapeRoundedTooltip();
    static std::string ShapeSquare();
    static std::string ShapeSquareTooltip();
    static std::string ShowInExplorer();
    static std::string ShowInFolder();
    static std::string StatusAttention();
    static std::string StatusComplete();
    static std::string StatusConverting();
    static std::string StatusError();
    static std::string StatusReady();
    static std::string SynthesizingDetailFormat();
    static std::string SynthesizingTitle();
    static std::string WindowTitleText();

    // The text of a key in the current language (English when the Japanese table lacks it).
    static std::string Text(StringKey key);
    // The text of a key given by its name ("ReadyTitle"); none for an unknown name.
    static std::optional<std::string> TextByName(std::string_view keyName);
    // Every key name, in table order.
    static std::vector<std::string_view> KeyNames();

    static bool IsJapanese();
    // Japanese exactly when `code` is "ja" in any letter case, English for anything else.
    // With `persist` the choice is stored as "ja" or "en" in the settings (errors ignored).
    static void SetLanguage(std::string_view code, bool persist);
    // Selects the other language and stores the choice.
    static void SwitchLanguage();

    // Formatting helpers; integers come out as plain decimal digits.
    static std::string CliConvertingHeader(int imageCount, std::string_view sizesText);
    static std::string CliFinishedSummary(int succeeded, int failed);
    static std::string BatchProcessingTitle(int position, int total);
    static std::string BatchCompleteDetail(int succeeded, int skipped);
    static std::string BatchFailedDetail(int fileCount);
    static std::string SynthesizingDetail(int sizeCount, std::string_view fileName);
    // {0} = frames done, {1} = frames in all, {2} = the source's file name.
    static std::string RenderingProgress(int done, int total, std::string_view fileName);
    // {0} = how much of the stage is done, in percent; {1} = the source's file name.
    static std::string ReadingProgress(int percent, std::string_view fileName);
    static std::string PreparingProgress(int percent, std::string_view fileName);

    // Fills {0}, {1}, ... of a Format text with the given arguments.
    static std::string FormatText(std::string_view format, std::initializer_list<std::string_view> arguments);

    // Writes the help text and one more line break to the output sink.
    static void PrintCliHelp();

    // The start-up choice as a code for SetLanguage: the trimmed FACETRY_LANG when it is not
    // blank, else the saved language as stored when it is not empty, else "ja" when the
    // user's or else the installed display language is Japanese, else "en".
    static std::string ChooseStartupLanguage(const LanguageChoiceInputs& inputs);
};

}  // namespace facetry
