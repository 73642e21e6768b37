// The English and Japanese text tables and the choice of language.
#include "resources/strings.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/console_output.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/ui_language.h"
#include "settings/settings_service.h"

namespace facetry {

namespace {

// One row of the text table. The views point at string literals, which live as long as the
// program, so rows own no memory and the table can be a compile-time constant. A new text needs a
// key and a row at the matching position; the static_asserts below stop the build otherwise.
struct TextEntry {
    StringKey key;
    // The key's name as text, matched exactly by TextByName and listed by KeyNames.
    std::string_view name;
    // Also the fallback for a row whose Japanese text is empty, so a row cannot do without it.
    std::string_view english;
    std::string_view japanese;  // empty: the English text serves
};

// clang-format off
constexpr TextEntry kTexts[] = {
    {StringKey::CliConvertingHeaderFormat, "CliConvertingHeaderFormat", "Converting {0} image(s) using sizes: [{1}px]...\n",
     "{0} 個の画像をサイズ [{1}px] で変換中...\n"},
    {StringKey::CliErrorInvalidJobs, "CliErrorInvalidJobs", "Error: Invalid number of jobs. Use a whole number (0 = one per processor).",
     "エラー: ジョブ数が無効です。整数を指定してください (0 = プロセッサごとに 1 つ)。"},
    {StringKey::CliErrorInvalidShapeFormat, "CliErrorInvalidShapeFormat", "Error: Invalid shape '{0}'. Supported shapes: square, rounded, circle.",
     "エラー: 無効な形状 '{0}' です。指定可能な形状: square, rounded, circle"},
    {StringKey::CliErrorInvalidSizes, "CliErrorInvalidSizes", "Error: Invalid sizes specification. Use comma-separated numbers (e.g., 16,32,48,256).",
     "エラー: サイズ指定が無効です。カンマ区切りの数値を指定してください (例: 16,32,48,256)。"},
    {StringKey::CliErrorMissingJobs, "CliErrorMissingJobs", "Error: Missing argument for -j/--jobs option.",
     "エラー: -j/--jobs オプションの引数が指定されていません。"},
    {StringKey::CliErrorMissingOutput, "CliErrorMissingOutput", "Error: Missing argument for -o/--output option.",
     "エラー: -o/--output オプションの引数が指定されていません。"},
    {StringKey::CliErrorMissingShape, "CliErrorMissingShape", "Error: Missing argument for --shape option. Use 'square', 'rounded', or 'circle'.",
     "エラー: --shape オプションの引数が指定されていません。'square'、'rounded'、または 'circle' を指定してください。"},
    {StringKey::CliErrorMissingSizes, "CliErrorMissingSizes", "Error: Missing argument for -s/--sizes option.",
     "エラー: -s/--sizes オプションの引数が指定されていません。"},
    {StringKey::CliErrorNoInputs, "CliErrorNoInputs", "Error: No input files or directories specified.",
     "エラー: 入力ファイルまたはフォルダーが指定されていません。"},
    {StringKey::CliErrorNoValidImages, "CliErrorNoValidImages", "Error: No valid image files found to convert.",
     "エラー: 変換対象となる有効な画像ファイルが見つかりませんでした。"},
    {StringKey::CliFinishedSummaryFormat, "CliFinishedSummaryFormat", "\nConversion finished: {0} succeeded, {1} failed.",
     "\n変換完了: 成功 {0} 件, 失敗 {1} 件。"},
    {StringKey::CliShapeCircle, "CliShapeCircle", " [Shape: Circle]",
     " [形状: 円形]"},
    {StringKey::CliShapeRounded, "CliShapeRounded", " [Shape: Rounded]",
     " [形状: 角丸]"},
    {StringKey::CliWarningNotFoundFormat, "CliWarningNotFoundFormat", "Warning: Input path not found: {0}",
     "警告: 入力パスが見つかりません: {0}"},
    {StringKey::CliWarningSkippingFormat, "CliWarningSkippingFormat", "Warning: Skipping unsupported file: {0}",
     "警告: 非対応ファイルをスキップします: {0}"},
    {StringKey::CliHelpText, "CliHelpText",
        "Facetry ICO - Ultra-sharp Windows Icon Synthesizer\n"
        "\n"
        "Usage:\n"
        "  FacetryICO.exe <input-path(s)...> [options]\n"
        "\n"
        "Arguments:\n"
        "  <input-path(s)>          One or more image files or folders to convert.\n"
        "\n"
        "Options:\n"
        "  -o, --output <path>      Output folder or .ico file path (if single file).\n"
        "      --subfolder          Save output to an 'icons/' subfolder next to source.\n"
        "  -c, --shape <shape>      Shape mask: 'square' (default), 'rounded', 'circle'.\n"
        "  -s, --sizes <sizes>      Comma-separated icon sizes. (Default: 16,20,24,32,40,48,64,72,96,128,256)\n"
        "  -j, --jobs <N>           Convert up to N pictures at once, at most 64. (Default: 0 = one per processor;\n"
        "                           large pictures wait while the memory is taken)\n"
        "  -h, --help               Show help information.\n"
        "  -v, --version            Show version information.\n"
        "  --                       Every argument after it is an input path, even one beginning with '-'.\n"
        "\n"
        "Supported Formats:\n"
        "  .png, .jpg, .jpeg, .bmp, .webp, .svg, .svgz (batch conversion & recursive folders supported)\n"
        "\n"
        "Examples:\n"
        "  FacetryICO.exe \"app_icon.png\"\n"
        "  FacetryICO.exe \"photo.jpg\" --shape rounded\n"
        "  FacetryICO.exe \"avatar.png\" --shape circle\n"
        "  FacetryICO.exe \"D:\\Assets\\Images\" -o \"D:\\Assets\\Icons\" --shape rounded\n"
        "  FacetryICO.exe \"D:\\Assets\\Images\" --subfolder\n"
        "  FacetryICO.exe \"icon.png\" -s 16,32,48,256\n",
        "Facetry ICO - 超高画質 Windows アイコン生成ツール\n"
        "\n"
        "使用方法:\n"
        "  FacetryICO.exe <入力パス...> [オプション]\n"
        "\n"
        "引数:\n"
        "  <入力パス...>            変換する1つ以上の画像ファイルまたはフォルダー。\n"
        "\n"
        "オプション:\n"
        "  -o, --output <path>      出力先フォルダー、または単一ファイルの場合は .ico のパス。\n"
        "      --subfolder          元画像と同じ階層の 'icons/' サブフォルダーに出力。\n"
        "  -c, --shape <shape>      形状マスク: 'square' (デフォルト: 正方形), 'rounded' (角丸), 'circle' (円形)。\n"
        "  -s, --sizes <sizes>      カンマ区切りのアイコンサイズ一覧。(デフォルト: 16,20,24,32,40,48,64,72,96,128,256)\n"
        "  -j, --jobs <N>           同時に変換する画像の最大数 (最大 64)。(デフォルト: 0 = プロセッサごとに 1 つ。\n"
        "                           大きな画像はメモリが空くまで待ちます)\n"
        "  -h, --help               ヘルプ情報を表示。\n"
        "  -v, --version            バージョン情報を表示。\n"
        "  --                       以降の引数はすべて入力パスとして扱う ('-' で始まる名前も)。\n"
        "\n"
        "対応フォーマット:\n"
        "  .png, .jpg, .jpeg, .bmp, .webp, .svg, .svgz (一括変換およびフォルダーの再帰探索に対応)\n"
        "\n"
        "使用例:\n"
        "  FacetryICO.exe \"app_icon.png\"\n"
        "  FacetryICO.exe \"photo.jpg\" --shape rounded\n"
        "  FacetryICO.exe \"avatar.png\" --shape circle\n"
        "  FacetryICO.exe \"D:\\Assets\\Images\" -o \"D:\\Assets\\Icons\" --shape rounded\n"
        "  FacetryICO.exe \"D:\\Assets\\Images\" --subfolder\n"
        "  FacetryICO.exe \"icon.png\" -s 16,32,48,256\n"},
    {StringKey::AppSubtitle, "AppSubtitle", "Ultra-sharp Windows icon synthesizer",
     "超高画質 Windows アイコン生成ツール"},
    {StringKey::BatchCompleteDetailMixedFormat, "BatchCompleteDetailMixedFormat", "{0} succeeded, {1} skipped.",
     "{0} 件成功、{1} 件スキップ"},
    {StringKey::BatchCompleteDetailSuccessFormat, "BatchCompleteDetailSuccessFormat", "Successfully generated {0} ICO files.",
     "{0} 個の ICO ファイルを生成しました。"},
    {StringKey::BatchCompleteTitle, "BatchCompleteTitle", "Batch Conversion Complete",
     "一括変換が完了しました"},
    {StringKey::BatchFailedDetailFormat, "BatchFailedDetailFormat", "None of the {0} files could be converted.",
     "指定された {0} 個のファイルを変換できませんでした。"},
    {StringKey::BatchFailedTitle, "BatchFailedTitle", "Batch Failed",
     "一括変換に失敗しました"},
    {StringKey::BatchProcessingTitleFormat, "BatchProcessingTitleFormat", "Processing batch ({0}/{1})...",
     "一括処理中 ({0}/{1})..."},
    {StringKey::ConversionCompleteTitle, "ConversionCompleteTitle", "Conversion Complete",
     "変換が完了しました"},
    {StringKey::ConversionFailedTitle, "ConversionFailedTitle", "Conversion Failed",
     "変換に失敗しました"},
    {StringKey::DropAnotherPrompt, "DropAnotherPrompt", "Drop another image or click to convert more",
     "別の画像をドロップするか、クリックして変換"},
    {StringKey::DropZoneHint, "DropZoneHint", "PNG, JPEG, BMP, WebP, SVG  ·  Batch & Folders enabled",
     "PNG, JPEG, BMP, WebP, SVG  ·  一括＆フォルダー対応"},
    {StringKey::FailureAccessDeniedFormat, "FailureAccessDeniedFormat", "Access was denied while converting {0}. Check that the picture can be read and the output folder can be written.",
     "{0} の変換中にアクセスが拒否されました。画像を読み取れるか、出力先フォルダーに書き込めるかを確認してください。"},
    {StringKey::FailureDamagedFormat, "FailureDamagedFormat", "{0} is damaged or incomplete, so it could not be read.",
     "{0} は破損しているか不完全なため、読み込めませんでした。"},
    {StringKey::FailureDiskFullFormat, "FailureDiskFullFormat", "There is not enough space on the disk to save the icon of {0}.",
     "{0} のアイコンを保存するためのディスクの空き容量が足りません。"},
    {StringKey::FailureNotAPictureFormat, "FailureNotAPictureFormat", "{0} is not a picture that can be converted. Use a PNG, JPEG, BMP or WebP image.",
     "{0} は変換できる画像ではありません。PNG、JPEG、BMP、WebP の画像を使用してください。"},
    {StringKey::FailureNotFoundFormat, "FailureNotFoundFormat", "{0} could not be found. It may have been moved or deleted.",
     "{0} が見つかりません。移動または削除された可能性があります。"},
    {StringKey::FailureOtherFormat, "FailureOtherFormat", "{0} could not be converted.",
     "{0} を変換できませんでした。"},
    {StringKey::FailureTooLargeFormat, "FailureTooLargeFormat", "{0} is too large to convert. Try a smaller copy of the picture.",
     "{0} は大きすぎるため変換できません。縮小した画像でお試しください。"},
    {StringKey::FileManagerUnavailableDetailFormat, "FileManagerUnavailableDetailFormat", "No file manager could be opened. The icon is in {0}.",
     "ファイルマネージャーを開けませんでした。アイコンの保存先: {0}"},
    {StringKey::FileManagerUnavailableTitle, "FileManagerUnavailableTitle", "No File Manager",
     "ファイルマネージャーを開けません"},
    {StringKey::FilePickerTitle, "FilePickerTitle", "Select Image(s) to Convert",
     "変換する画像を選択"},
    {StringKey::FileTypeBmp, "FileTypeBmp", "Bitmap Images (*.bmp)",
     "ビットマップ画像 (*.bmp)"},
    {StringKey::FileTypeFolder, "FileTypeFolder", "Folder",
     "フォルダー"},
    {StringKey::FileTypeIco, "FileTypeIco", "ICO Icons (*.ico)",
     "ICO アイコン (*.ico)"},
    {StringKey::FileTypeJpeg, "FileTypeJpeg", "JPEG Images (*.jpg, *.jpeg)",
     "JPEG 画像 (*.jpg, *.jpeg)"},
    {StringKey::FileTypePng, "FileTypePng", "PNG Images (*.png)",
     "PNG 画像 (*.png)"},
    {StringKey::FileTypeSupportedImages, "FileTypeSupportedImages", "Supported Images (*.png, *.jpg, *.jpeg, *.bmp, *.webp, *.svg, *.svgz)",
     "対応画像形式 (*.png, *.jpg, *.jpeg, *.bmp, *.webp, *.svg, *.svgz)"},
    {StringKey::FileTypeSvg, "FileTypeSvg", "SVG Drawings (*.svg, *.svgz)",
     "SVG 画像 (*.svg, *.svgz)"},
    {StringKey::FileTypeWebp, "FileTypeWebp", "WebP Images (*.webp)",
     "WebP 画像 (*.webp)"},
    {StringKey::IncludedSizesHeader, "IncludedSizesHeader", "INCLUDED SIZES",
     "出力サイズ"},
    {StringKey::InvalidFileFormatDetail, "InvalidFileFormatDetail", "Supported formats are .png, .jpg, .jpeg, .bmp, .webp, .svg, and .svgz.",
     "対応している形式は .png、.jpg、.jpeg、.bmp、.webp、.svg、.svgz です。"},
    {StringKey::InvalidFileFormatTitle, "InvalidFileFormatTitle", "Invalid File Format",
     "非対応のファイル形式"},
    {StringKey::LanguageToggleTooltip, "LanguageToggleTooltip", "言語切り替え / Switch Language [F2]",
     "言語切り替え / Switch Language [F2]"},
    {StringKey::NoFilesFoundDetail, "NoFilesFoundDetail", "Could not extract valid file paths from the dropped item.",
     "ドロップされたアイテムから有効なファイルパスを取得できませんでした。"},
    {StringKey::NoFilesFoundTitle, "NoFilesFoundTitle", "No Files Found",
     "ファイルが見つかりません"},
    {StringKey::NoSizesSelectedDetail, "NoSizesSelectedDetail", "Select at least one output size from the panel below.",
     "下のパネルから出力サイズを1つ以上選択してください。"},
    {StringKey::NoSizesSelectedTitle, "NoSizesSelectedTitle", "No Sizes Selected",
     "サイズが未選択です"},
    {StringKey::NoSupportedImagesDetail, "NoSupportedImagesDetail", "No supported images (.png, .jpg, .jpeg, .bmp, .webp, .svg, .svgz) were found in the dropped folder.",
     "ドロップされたフォルダー内に対象の画像ファイル\n(.png, .jpg, .jpeg, .bmp, .webp, .svg, .svgz) が見つかりませんでした。"},
    {StringKey::NoSupportedImagesTitle, "NoSupportedImagesTitle", "No Supported Images",
     "対応画像が見つかりません"},
    {StringKey::OutputCustomFolderTooltip, "OutputCustomFolderTooltip", "Select custom output folder",
     "カスタム出力先フォルダーを選択"},
    {StringKey::OutputIconsSubfolder, "OutputIconsSubfolder", "icons/",
     "icons/"},
    {StringKey::OutputIconsSubfolderTooltip, "OutputIconsSubfolderTooltip", "Automatically save to an 'icons/' subfolder",
     "「icons」サブフォルダーに自動保存"},
    {StringKey::OutputMissingDetailFormat, "OutputMissingDetailFormat", "{0} is no longer in {1}.",
     "{0} は {1} にありません。"},
    {StringKey::OutputMissingTitle, "OutputMissingTitle", "Icon Not Found",
     "アイコンが見つかりません"},
    {StringKey::OutputResetTooltip, "OutputResetTooltip", "Reset to source folder",
     "元画像のフォルダーにリセット"},
    {StringKey::OutputSameFolder, "OutputSameFolder", "Same Folder",
     "元のフォルダー"},
    {StringKey::OutputSameFolderTooltip, "OutputSameFolderTooltip", "Save .ico files next to source images",
     "元画像と同じフォルダーに保存"},
    {StringKey::OutputToHeader, "OutputToHeader", "OUTPUT TO",
     "出力先"},
    {StringKey::Paste, "Paste", "Paste",
     "貼り付け"},
    {StringKey::PreparingProgressFormat, "PreparingProgressFormat", "Preparing {1}… {0}%",
     "{1} を準備中… {0}%"},
    {StringKey::PresetAll, "PresetAll", "All (11)",
     "全選択 (11)"},
    {StringKey::PresetCompact, "PresetCompact", "Compact (4)",
     "最小限 (4)"},
    {StringKey::PresetCompactTooltip, "PresetCompactTooltip", "16, 32, 48, 256px",
     "16, 32, 48, 256px"},
    {StringKey::PresetStandard, "PresetStandard", "Standard (6)",
     "標準 (6)"},
    {StringKey::PresetStandardTooltip, "PresetStandardTooltip", "16, 20, 24, 32, 48, 256px",
     "16, 20, 24, 32, 48, 256px"},
    {StringKey::ReadingProgressFormat, "ReadingProgressFormat", "Reading {1}… {0}%",
     "{1} を読み込み中… {0}%"},
    {StringKey::ReadyDetail, "ReadyDetail", "Or click anywhere in this zone to browse files",
     "またはこのエリアをクリックしてファイルを選択"},
    {StringKey::ReadyTitle, "ReadyTitle", "Drop Images or Folders Here",
     "画像またはフォルダーをドロップ"},
    {StringKey::RenderingProgressFormat, "RenderingProgressFormat", "Rendering {0} of {1} sizes from {2}…",
     "{2} から {1} サイズ中 {0} 個を生成中…"},
    {StringKey::SavePastedIconTitle, "SavePastedIconTitle", "Save Pasted Picture as Icon",
     "貼り付けた画像をアイコンとして保存"},
    {StringKey::SelectFolderDialogTitle, "SelectFolderDialogTitle", "Select Output Folder for ICO Files",
     "ICO ファイルの出力先フォルダーを選択"},
    {StringKey::SelectFolderPrompt, "SelectFolderPrompt", "Select Folder...",
     "フォルダーを選択..."},
    {StringKey::ShapeCircle, "ShapeCircle", "Circle",
     "円形"},
    {StringKey::ShapeCircleTooltip, "ShapeCircleTooltip", "Circular avatar/icon clipping",
     "円形アバタークリッピング"},
    {StringKey::ShapeHeader, "ShapeHeader", "SHAPE",
     "形状"},
    {StringKey::ShapeRounded, "ShapeRounded", "Rounded",
     "角丸"},
    {StringKey::ShapeRoundedTooltip, "ShapeRoundedTooltip", "Modern rounded corners clipping",
     "モダンな角丸クリッピング"},
    {StringKey::ShapeSquare, "ShapeSquare", "Square",
     "正方形"},
    {StringKey::ShapeSquareTooltip, "ShapeSquareTooltip", "Standard square icon (no clipping)",
     "標準の正方形アイコン（クリッピングなし）"},
    {StringKey::ShowInExplorer, "ShowInExplorer", "Show in Explorer",
     "フォルダーを開く"},
    {StringKey::ShowInFolder, "ShowInFolder", "Show in Folder",
     "フォルダーで表示"},
    {StringKey::StatusAttention, "StatusAttention", "ATTENTION",
     "注意"},
    {StringKey::StatusComplete, "StatusComplete", "COMPLETE",
     "完了"},
    {StringKey::StatusConverting, "StatusConverting", "CONVERTING",
     "変換中"},
    {StringKey::StatusError, "StatusError", "ERROR",
     "エラー"},
    {StringKey::StatusReady, "StatusReady", "READY",
     "待機中"},
    {StringKey::SynthesizingDetailFormat, "SynthesizingDetailFormat", "Rendering {0} perceptual tiers from {1}",
     "{1} から {0} 段階の解像度を生成中"},
    {StringKey::SynthesizingTitle, "SynthesizingTitle", "Synthesizing Facetry ICO...",
     "超高画質 ICO を生成中..."},
    {StringKey::WindowTitleText, "WindowTitleText", "Facetry ICO",
     "Facetry ICO"},
};
// clang-format on

static_assert(std::size(kTexts) == kStringKeyCount, "one table row per key");

// Checks that row i holds the key whose value is i. Text reaches a row by using the key as an
// index, without a search, so two swapped rows would show the wrong text for both keys. Being
// constexpr, the check runs in the static_assert after it and turns such a slip into a build
// error.
constexpr bool RowsFollowKeyOrder()
{
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        if (static_cast<std::size_t>(kTexts[i].key) != i) {
            return false;
        }
    }
    return true;
}
// Row count and row order together mean that each key value from 0 to kStringKeyCount - 1 has
// exactly one row.
static_assert(RowsFollowKeyOrder(), "table rows in key order");

// The language in force, shared by all texts: true for Japanese, false for English. It is atomic
// so that one thread can look up a text while another switches the language; a text already
// returned keeps the language it was read in.
std::atomic<bool> gIsJapanese{false};
// Guards the startup choice, which runs to completion at most once.
std::once_flag gLanguageChosen;

// Puts a language code into effect, for the startup choice and for SetLanguage alike. Only "ja",
// in upper or lower case, selects Japanese: "JA" does, while "ja-JP", "fr" and an empty code all
// give English.
void ApplyLanguage(std::string_view code, bool persist)
{
    const bool japanese = EqualsIgnoreAsciiCase(code, "ja");
    // Stored before the settings are touched, so the switch holds whatever becomes of the saving.
    gIsJapanese.store(japanese);
    if (persist) {
        try {
            // Passes on one of two fixed codes rather than the caller's text: "JA" is handed over
            // as "ja", and "fr" as "en".
            SettingsService::Instance().UpdateLanguage(japanese ? "ja" : "en");
        } catch (...) {
            // The switch stays in effect for this run even when it cannot be stored.
        }
    }
}

// Tells an unset variable (none) from one set to nothing (an empty string), and copies the value
// so that the result does not depend on later changes to the environment.
std::optional<std::string> ReadEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Makes the startup choice on first need. With several threads, one makes it while the others wait
// in call_once, and later calls return at once. If the choice throws, call_once leaves the flag
// unset and the next caller tries again. Nothing run inside the lambda may ask for a text or for
// the current language, since call_once must not be entered again from within itself.
void EnsureLanguageChosen()
{
    std::call_once(gLanguageChosen, [] {
        LanguageChoiceInputs inputs;
        inputs.EnvironmentValue = ReadEnvironment("FACETRY_LANG");
        // The sources are passed as functions, not values, so the settings and the system are
        // asked only if no earlier source has decided.
        inputs.SavedLanguage = [] { return SettingsService::Instance().Current().Language; };
        inputs.UserUiLanguage = [] { return UserUiLanguage(); };
        inputs.InstalledUiLanguage = [] { return InstalledUiLanguage(); };
        // Not persisted: a language taken from the environment or the system would otherwise be
        // saved and outrank the system's language at the next start.
        ApplyLanguage(Strings::ChooseStartupLanguage(inputs), false);
    });
}

// Plain decimal digits without grouping, the same in both languages: 1500 gives "1500".
std::string Number(int value)
{
    return std::to_string(value);
}

}  // namespace

// Picks the startup language from the inputs alone, without touching the shared state, in this
// order: environment value, saved setting, the user's display language, the installed language.
// The first two are returned as text for ApplyLanguage to judge; the last two only answer whether
// Japanese applies. With an environment value of " ja " the result is "ja" and nothing else is
// asked.
std::string Strings::ChooseStartupLanguage(const LanguageChoiceInputs& inputs)
{
    if (inputs.EnvironmentValue) {
        const std::string_view trimmed = TrimWhiteSpace(*inputs.EnvironmentValue);
        // A value of nothing but white space counts as not set, so the search goes on.
        if (!trimmed.empty()) {
            return std::string(trimmed);
        }
    }
    try {
        // An input function may be left empty, which counts as having no answer.
        if (inputs.SavedLanguage) {
            const std::optional<std::string> saved = inputs.SavedLanguage();
            // An empty saved language decides nothing either, and the system is asked next.
            if (saved && !saved->empty()) {
                return *saved;
            }
        }
    } catch (...) {
        // Settings that cannot be read: the system decides.
    }
    try {
        // Answers false both for an absent source and for one that has no name to give, so neither
        // can select Japanese.
        const auto isJapanese = [](const std::function<std::optional<std::string>()>& source) {
            if (!source) {
                return false;
            }
            const std::optional<std::string> name = source();
            return name && IsJapaneseLanguageName(*name);
        };
        // The installed language is asked only when the user's own is not Japanese, and either one
        // is enough: "en-US" with an installed "ja-JP" gives "ja".
        return isJapanese(inputs.UserUiLanguage) || isJapanese(inputs.InstalledUiLanguage) ? "ja" : "en";
    } catch (...) {
        // A system query that throws must not leave the program without a language, so English is
        // the last resort.
        return "en";
    }
}

// The accessors below end here, as does TextByName. The key itself is the row's index, with no
// bounds check, so it has to be a real StringKey value. The result is a copy in the language in
// force at the moment of the call; a caller that keeps it has to ask again after a switch.
std::string Strings::Text(StringKey key)
{
    EnsureLanguageChosen();
    const TextEntry& entry = kTexts[static_cast<std::size_t>(key)];
    if (gIsJapanese.load() && !entry.japanese.empty()) {
        return std::string(entry.japanese);
    }
    return std::string(entry.english);
}

// Searches the table row by row for the name, exact in letter case; an unknown name gives none.
// The row found supplies only the key and Text picks the language, so a lookup by name and one by
// key give the same text.
std::optional<std::string> Strings::TextByName(std::string_view keyName)
{
    for (const TextEntry& entry : kTexts) {
        if (entry.name == keyName) {
            return Text(entry.key);
        }
    }
    return std::nullopt;
}

// Lists the names in key order. The views point at literals in the table and stay valid for the
// whole run. No language is involved, so the startup choice is not made here.
std::vector<std::string_view> Strings::KeyNames()
{
    std::vector<std::string_view> names;
    names.reserve(std::size(kTexts));
    for (const TextEntry& entry : kTexts) {
        names.push_back(entry.name);
    }
    return names;
}

// Makes the startup choice first if it is still open, so the first call may read the environment,
// the settings and the system.
bool Strings::IsJapanese()
{
    EnsureLanguageChosen();
    return gIsJapanese.load();
}

void Strings::SetLanguage(std::string_view code, bool persist)
{
    // The startup choice has to be over before the new language is stored. Otherwise the first
    // Text call afterwards would still make that choice and overwrite the language set here.
    EnsureLanguageChosen();
    ApplyLanguage(code, persist);
}

// Goes from Japanese to "en" and from English to "ja", and persists the result. The language
// chosen at startup counts as the current one even when no text has been asked for yet.
void Strings::SwitchLanguage()
{
    SetLanguage(IsJapanese() ? "en" : "ja", true);
}

// Fills numbered placeholders: {0} takes the first argument and {1} the second, in whatever order
// the format names them, which lets a translation reorder its words. The format is scanned once
// from left to right and arguments are copied straight to the result, so a file name that itself
// contains "{1}" stays as it is. Braces have no escape form: "{{0}}" with the argument "a" gives
// "{a}".
std::string Strings::FormatText(std::string_view format, std::initializer_list<std::string_view> arguments)
{
    std::string result;
    // Leaves room for short arguments; a longer result just makes the string grow.
    result.reserve(format.size() + 32);
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] == '{') {
            const auto close = format.find('}', i + 1);
            // Asks for a closing brace with something in between; "{}" and an unclosed "{" are
            // copied as plain text.
            if (close != std::string_view::npos && close > i + 1) {
                const std::string_view digits = format.substr(i + 1, close - i - 1);
                std::size_t index = 0;
                bool numeric = true;
                // Builds the index digit by digit: "12" gives 1, then 1 * 10 + 2 = 12. A character
                // that is not a digit also enters the sum, but numeric then stays false and the
                // index goes unused.
                for (const char c : digits) {
                    numeric = numeric && c >= '0' && c <= '9';
                    index = index * 10 + static_cast<std::size_t>(c - '0');
                }
                // An index without an argument leaves the placeholder in the result: "{2}" with
                // two arguments comes out as "{2}".
                if (numeric && index < arguments.size()) {
                    result.append(*(arguments.begin() + index));
                    i = close + 1;
                    continue;
                }
            }
        }
        // Also reached for a brace that opens no placeholder. Only that one character is copied,
        // so a placeholder starting right after it is still found.
        result.push_back(format[i]);
        ++i;
    }
    return result;
}

// The number strings made inside the braces are temporaries seen through string_view. They live
// until the end of the full expression, by which time FormatText has built its own string; moving
// such a list into a variable would leave it pointing at dead strings. The same holds for the
// formatting methods that follow. 3 and "16,32" give "Converting 3 image(s) using sizes:
// [16,32px]..." and a line break.
std::string Strings::CliConvertingHeader(int imageCount, std::string_view sizesText)
{
    return FormatText(CliConvertingHeaderFormat(), {Number(imageCount), sizesText});
}

// 5 and 1 give "Conversion finished: 5 succeeded, 1 failed." with a line break in front.
std::string Strings::CliFinishedSummary(int succeeded, int failed)
{
    return FormatText(CliFinishedSummaryFormat(), {Number(succeeded), Number(failed)});
}

// The position is shown as passed, without adding 1, so it has to count from 1 to read well: 2 and
// 7 give "Processing batch (2/7)...".
std::string Strings::BatchProcessingTitle(int position, int total)
{
    return FormatText(BatchProcessingTitleFormat(), {Number(position), Number(total)});
}

// Mentions skipped files only when there are some: 4 and 1 give "4 succeeded, 1 skipped.", while 4
// and 0 give "Successfully generated 4 ICO files."
std::string Strings::BatchCompleteDetail(int succeeded, int skipped)
{
    if (skipped > 0) {
        return FormatText(BatchCompleteDetailMixedFormat(), {Number(succeeded), Number(skipped)});
    }
    return FormatText(BatchCompleteDetailSuccessFormat(), {Number(succeeded)});
}

// The wording says that no file succeeded, so the count is that of the whole batch: 3 gives "None
// of the 3 files could be converted."
std::string Strings::BatchFailedDetail(int fileCount)
{
    return FormatText(BatchFailedDetailFormat(), {Number(fileCount)});
}

// Arguments follow the placeholder numbers, not the order of the words: 6 and "a.png" give
// "Rendering 6 perceptual tiers from a.png", while the Japanese text begins with the file name.
std::string Strings::SynthesizingDetail(int sizeCount, std::string_view fileName)
{
    return FormatText(SynthesizingDetailFormat(), {Number(sizeCount), fileName});
}

// 3, 11 and "a.png" give "Rendering 3 of 11 sizes from a.png…". The Japanese text uses the same
// argument list in reverse, {2}, {1}, {0}.
std::string Strings::RenderingProgress(int done, int total, std::string_view fileName)
{
    return FormatText(RenderingProgressFormat(), {Number(done), Number(total), fileName});
}

// The percentage is {0} although the name is written first: 40 and "a.png" give "Reading a.png…
// 40%". The percent sign belongs to the text, and the number is written without being limited to 0
// to 100.
std::string Strings::ReadingProgress(int percent, std::string_view fileName)
{
    return FormatText(ReadingProgressFormat(), {Number(percent), fileName});
}

// Takes its arguments in the same order as ReadingProgress: 40 and "a.png" give "Preparing a.png…
// 40%".
std::string Strings::PreparingProgress(int percent, std::string_view fileName)
{
    return FormatText(PreparingProgressFormat(), {Number(percent), fileName});
}

// The help is one string of many lines that ends with its own line break. Options, sizes and
// formats are written out in both languages, so a change to one of them has to be made twice.
void Strings::PrintCliHelp()
{
    WriteOutputLine(CliHelpText());
}

// The accessors from here on fix a key and leave the language to Text, so the same call can give
// another text after a switch. Names ending in Format return a raw pattern whose placeholders
// still have to go through FormatText. This one takes the image count as {0} and the size list as
// {1}, and ends with a line break in both languages.
std::string Strings::CliConvertingHeaderFormat() { return Text(StringKey::CliConvertingHeaderFormat); }
std::string Strings::CliErrorInvalidJobs() { return Text(StringKey::CliErrorInvalidJobs); }
// {0} takes the rejected shape. The three shape names stay in English in the Japanese text too,
// because the help text gives them as the values to type.
std::string Strings::CliErrorInvalidShapeFormat() { return Text(StringKey::CliErrorInvalidShapeFormat); }
std::string Strings::CliErrorInvalidSizes() { return Text(StringKey::CliErrorInvalidSizes); }
std::string Strings::CliErrorMissingJobs() { return Text(StringKey::CliErrorMissingJobs); }
std::string Strings::CliErrorMissingOutput() { return Text(StringKey::CliErrorMissingOutput); }
std::string Strings::CliErrorMissingShape() { return Text(StringKey::CliErrorMissingShape); }
std::string Strings::CliErrorMissingSizes() { return Text(StringKey::CliErrorMissingSizes); }
std::string Strings::CliErrorNoInputs() { return Text(StringKey::CliErrorNoInputs); }
std::string Strings::CliErrorNoValidImages() { return Text(StringKey::CliErrorNoValidImages); }
// {0} counts successes and {1} failures. Both languages start with a line break, which sets the
// summary off from the output before it.
std::string Strings::CliFinishedSummaryFormat() { return Text(StringKey::CliFinishedSummaryFormat); }
// Starts with a blank in both languages, so it can be appended straight to another text without
// running into its last word.
std::string Strings::CliShapeCircle() { return Text(StringKey::CliShapeCircle); }
// Has the same leading blank as the circle text. The table holds no such suffix for the square
// shape, which the help text calls the default.
std::string Strings::CliShapeRounded() { return Text(StringKey::CliShapeRounded); }
// {0} takes the path that was not found; a file that exists but has an unsupported type has its
// own pattern, CliWarningSkippingFormat.
std::string Strings::CliWarningNotFoundFormat() { return Text(StringKey::CliWarningNotFoundFormat); }
std::string Strings::CliWarningSkippingFormat() { return Text(StringKey::CliWarningSkippingFormat); }
// Complete as it stands, with no placeholders. Its columns are lined up with blanks, so an edited
// line has to keep its padding.
std::string Strings::CliHelpText() { return Text(StringKey::CliHelpText); }
std::string Strings::AppSubtitle() { return Text(StringKey::AppSubtitle); }
// {0} counts successes and {1} skipped files; BatchCompleteDetail uses it when at least one was
// skipped.
std::string Strings::BatchCompleteDetailMixedFormat() { return Text(StringKey::BatchCompleteDetailMixedFormat); }
// Takes the success count alone, so with this pattern skipped files would go unmentioned.
std::string Strings::BatchCompleteDetailSuccessFormat() { return Text(StringKey::BatchCompleteDetailSuccessFormat); }
std::string Strings::BatchCompleteTitle() { return Text(StringKey::BatchCompleteTitle); }
std::string Strings::BatchFailedDetailFormat() { return Text(StringKey::BatchFailedDetailFormat); }
std::string Strings::BatchFailedTitle() { return Text(StringKey::BatchFailedTitle); }
// {0} is the position and {1} the total, joined by a slash in both languages.
std::string Strings::BatchProcessingTitleFormat() { return Text(StringKey::BatchProcessingTitleFormat); }
std::string Strings::ConversionCompleteTitle() { return Text(StringKey::ConversionCompleteTitle); }
std::string Strings::ConversionFailedTitle() { return Text(StringKey::ConversionFailedTitle); }
std::string Strings::DropAnotherPrompt() { return Text(StringKey::DropAnotherPrompt); }
std::string Strings::DropZoneHint() { return Text(StringKey::DropZoneHint); }
// The seven Failure patterns each take the picture's name as {0} and nothing else, so code can
// choose among them by cause and fill them all in the same way.
std::string Strings::FailureAccessDeniedFormat() { return Text(StringKey::FailureAccessDeniedFormat); }
std::string Strings::FailureDamagedFormat() { return Text(StringKey::FailureDamagedFormat); }
// {0} is the source picture here too, not the icon or the disk: the wording is "the icon of {0}".
std::string Strings::FailureDiskFullFormat() { return Text(StringKey::FailureDiskFullFormat); }
std::string Strings::FailureNotAPictureFormat() { return Text(StringKey::FailureNotAPictureFormat); }
std::string Strings::FailureNotFoundFormat() { return Text(StringKey::FailureNotFoundFormat); }
// Names no cause, which makes it the one to use when none of the other six fits.
std::string Strings::FailureOtherFormat() { return Text(StringKey::FailureOtherFormat); }
std::string Strings::FailureTooLargeFormat() { return Text(StringKey::FailureTooLargeFormat); }
// {0} takes the place where the icon is, so the user can still find it without a file manager.
std::string Strings::FileManagerUnavailableDetailFormat() { return Text(StringKey::FileManagerUnavailableDetailFormat); }
std::string Strings::FileManagerUnavailableTitle() { return Text(StringKey::FileManagerUnavailableTitle); }
std::string Strings::FilePickerTitle() { return Text(StringKey::FilePickerTitle); }
// The extension in brackets is wording only, as in the other file type texts; it filters nothing
// by itself, so code that does the filtering has to name the same extensions.
std::string Strings::FileTypeBmp() { return Text(StringKey::FileTypeBmp); }
std::string Strings::FileTypeFolder() { return Text(StringKey::FileTypeFolder); }
std::string Strings::FileTypeIco() { return Text(StringKey::FileTypeIco); }
std::string Strings::FileTypeJpeg() { return Text(StringKey::FileTypeJpeg); }
std::string Strings::FileTypePng() { return Text(StringKey::FileTypePng); }
// Its seven extensions are those of the PNG, JPEG, BMP, WebP and SVG texts taken together. A new
// picture format has to be added here as well as in a text of its own.
std::string Strings::FileTypeSupportedImages() { return Text(StringKey::FileTypeSupportedImages); }
std::string Strings::FileTypeSvg() { return Text(StringKey::FileTypeSvg); }
std::string Strings::FileTypeWebp() { return Text(StringKey::FileTypeWebp); }
std::string Strings::IncludedSizesHeader() { return Text(StringKey::IncludedSizesHeader); }
// Names the same seven extensions as FileTypeSupportedImages, so the two lists have to change
// together.
std::string Strings::InvalidFileFormatDetail() { return Text(StringKey::InvalidFileFormatDetail); }
std::string Strings::InvalidFileFormatTitle() { return Text(StringKey::InvalidFileFormatTitle); }
// Holds both languages in one text, the same in either setting, so a reader of either can
// recognise the switch. F2 is plain wording: a change of shortcut has to be made in both table
// columns.
std::string Strings::LanguageToggleTooltip() { return Text(StringKey::LanguageToggleTooltip); }
std::string Strings::NoFilesFoundDetail() { return Text(StringKey::NoFilesFoundDetail); }
std::string Strings::NoFilesFoundTitle() { return Text(StringKey::NoFilesFoundTitle); }
std::string Strings::NoSizesSelectedDetail() { return Text(StringKey::NoSizesSelectedDetail); }
std::string Strings::NoSizesSelectedTitle() { return Text(StringKey::NoSizesSelectedTitle); }
// Repeats the list of extensions once more. Its Japanese text contains a line break, so the place
// that shows it has to allow for at least two lines.
std::string Strings::NoSupportedImagesDetail() { return Text(StringKey::NoSupportedImagesDetail); }
std::string Strings::NoSupportedImagesTitle() { return Text(StringKey::NoSupportedImagesTitle); }
std::string Strings::OutputCustomFolderTooltip() { return Text(StringKey::OutputCustomFolderTooltip); }
// The same in both languages, since it is the name of the subfolder itself, spelled as in the help
// text.
std::string Strings::OutputIconsSubfolder() { return Text(StringKey::OutputIconsSubfolder); }
std::string Strings::OutputIconsSubfolderTooltip() { return Text(StringKey::OutputIconsSubfolderTooltip); }
// {0} takes the file's name and {1} the folder it was expected in, in that order in both
// languages.
std::string Strings::OutputMissingDetailFormat() { return Text(StringKey::OutputMissingDetailFormat); }
std::string Strings::OutputMissingTitle() { return Text(StringKey::OutputMissingTitle); }
std::string Strings::OutputResetTooltip() { return Text(StringKey::OutputResetTooltip); }
std::string Strings::OutputSameFolder() { return Text(StringKey::OutputSameFolder); }
std::string Strings::OutputSameFolderTooltip() { return Text(StringKey::OutputSameFolderTooltip); }
std::string Strings::OutputToHeader() { return Text(StringKey::OutputToHeader); }
std::string Strings::Paste() { return Text(StringKey::Paste); }
// {0} is the percentage and {1} the file name; swapped arguments would give "Preparing 40…
// a.png%".
std::string Strings::PreparingProgressFormat() { return Text(StringKey::PreparingProgressFormat); }
// The count in brackets is fixed text, as in the other two presets. The 11 matches the number of
// default sizes listed in the help text, so a change to that list has to be carried over by hand.
std::string Strings::PresetAll() { return Text(StringKey::PresetAll); }
std::string Strings::PresetCompact() { return Text(StringKey::PresetCompact); }
// Lists four sizes, to match the "(4)" written in PresetCompact.
std::string Strings::PresetCompactTooltip() { return Text(StringKey::PresetCompactTooltip); }
std::string Strings::PresetStandard() { return Text(StringKey::PresetStandard); }
// Lists six sizes for the "(6)" in PresetStandard: the compact four plus 20 and 24.
std::string Strings::PresetStandardTooltip() { return Text(StringKey::PresetStandardTooltip); }
std::string Strings::ReadingProgressFormat() { return Text(StringKey::ReadingProgressFormat); }
std::string Strings::ReadyDetail() { return Text(StringKey::ReadyDetail); }
std::string Strings::ReadyTitle() { return Text(StringKey::ReadyTitle); }
// {0} is the number done, {1} the total and {2} the file name, whichever order the language puts
// them in.
std::string Strings::RenderingProgressFormat() { return Text(StringKey::RenderingProgressFormat); }
std::string Strings::SavePastedIconTitle() { return Text(StringKey::SavePastedIconTitle); }
std::string Strings::SelectFolderDialogTitle() { return Text(StringKey::SelectFolderDialogTitle); }
std::string Strings::SelectFolderPrompt() { return Text(StringKey::SelectFolderPrompt); }
// A bare label without the blank and brackets of CliShapeCircle, so the two are not
// interchangeable.
std::string Strings::ShapeCircle() { return Text(StringKey::ShapeCircle); }
std::string Strings::ShapeCircleTooltip() { return Text(StringKey::ShapeCircleTooltip); }
std::string Strings::ShapeHeader() { return Text(StringKey::ShapeHeader); }
std::string Strings::ShapeRounded() { return Text(StringKey::ShapeRounded); }
std::string Strings::ShapeRoundedTooltip() { return Text(StringKey::ShapeRoundedTooltip); }
std::string Strings::ShapeSquare() { return Text(StringKey::ShapeSquare); }
std::string Strings::ShapeSquareTooltip() { return Text(StringKey::ShapeSquareTooltip); }
// The English text names the Windows file manager, the Japanese one only the folder; ShowInFolder
// is the wording that fits other systems as well.
std::string Strings::ShowInExplorer() { return Text(StringKey::ShowInExplorer); }
std::string Strings::ShowInFolder() { return Text(StringKey::ShowInFolder); }
// The English Status texts are upper case in the table itself; nothing here changes their case, so
// a new one has to be entered that way.
std::string Strings::StatusAttention() { return Text(StringKey::StatusAttention); }
std::string Strings::StatusComplete() { return Text(StringKey::StatusComplete); }
std::string Strings::StatusConverting() { return Text(StringKey::StatusConverting); }
std::string Strings::StatusError() { return Text(StringKey::StatusError); }
std::string Strings::StatusReady() { return Text(StringKey::StatusReady); }
// {0} takes the number of sizes and {1} the file name, which the Japanese text puts first.
std::string Strings::SynthesizingDetailFormat() { return Text(StringKey::SynthesizingDetailFormat); }
std::string Strings::SynthesizingTitle() { return Text(StringKey::SynthesizingTitle); }
// Identical in both languages, so a language switch leaves this text as it is.
std::string Strings::WindowTitleText() { return Text(StringKey::WindowTitleText); }

}  // namespace facetry
