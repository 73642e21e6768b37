// Finds the folder opener the way freedesktop.org desktops choose one: their mimeapps.list
// associations, then the desktop entries that open folders. Only small text files are
// read (mimeapps.list files and .desktop entries, each up to 1 MiB); nothing is run here.
#include "platform/folder_opener.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace facetry {
namespace {

constexpr std::string_view kFolderType = "inode/directory";
constexpr std::uintmax_t kLargestListOrEntry = 1u << 20;

// A key file: its groups, each a map of key to raw value. Localised keys ("Name[ja]") are
// kept under their full names and so never read in place of the plain ones.
using KeyFile = std::map<std::string, std::map<std::string, std::string>>;

std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::optional<KeyFile> ReadKeyFile(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kLargestListOrEntry ||
        ec) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    KeyFile file;
    std::string group;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = Trimmed(line);
        if (text.empty() || text.front() == '#') {
            continue;
        }
        if (text.front() == '[' && text.back() == ']') {
            group = text.substr(1, text.size() - 2);
            file[group];
            continue;
        }
        const auto equals = text.find('=');
        if (equals == std::string::npos || group.empty()) {
            continue;
        }
        // The first of two equal keys counts.
        file[group].emplace(Trimmed(std::string_view(text).substr(0, equals)),
                            Trimmed(std::string_view(text).substr(equals + 1)));
    }
    return file;
}

std::string Value(const KeyFile& file, const std::string& group, const std::string& key)
{
    const auto found = file.find(group);
    if (found == file.end()) {
        return {};
    }
    const auto value = found->second.find(key);
    return value == found->second.end() ? std::string() : value->second;
}

// A string value with its escapes undone: \s, \n, \t, \r and \\.
std::string Unescaped(std::string_view value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's': text += ' '; break;
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case '\\': text += '\\'; break;
        default:
            text += '\\';
            text += next;
        }
    }
    return text;
}

// A list value ("a;b;c;"), its items with their escaped semicolons kept whole.
std::vector<std::string> Items(std::string_view value)
{
    std::vector<std::string> items;
    std::string item;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ';') {
            item += ';';
            ++i;
        } else if (value[i] == ';') {
            if (!item.empty()) {
                items.push_back(Trimmed(item));
            }
            item.clear();
        } else {
            item += value[i];
        }
    }
    if (!Trimmed(item).empty()) {
        items.push_back(Trimmed(item));
    }
    return items;
}

bool Contains(const std::vector<std::string>& items, std::string_view wanted)
{
    return std::find(items.begin(), items.end(), wanted) != items.end();
}

bool IsTrue(const std::string& value)
{
    return value == "true";
}

std::vector<std::filesystem::path> PathList(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    const std::string text = value != nullptr && *value != '\0' ? value : fallback;
    std::vector<std::filesystem::path> paths;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(':', start), text.size());
        const std::filesystem::path path = text.substr(start, end - start);
        if (path.is_absolute()) {  // desktops ignore relative entries
            paths.push_back(path);
        }
        start = end + 1;
    }
    return paths;
}

std::optional<std::filesystem::path> HomeBased(const char* variable, const char* underHome)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0' && std::filesystem::path(value).is_absolute()) {
        return std::filesystem::path(value);
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(home) / underHome;
}

// Whether `program` names a file this process may run: as it is when it holds a slash, else
// found in PATH.
bool ProgramExists(const std::string& program)
{
    if (program.empty()) {
        return false;
    }
    if (program.find('/') != std::string::npos) {
        return ::access(program.c_str(), X_OK) == 0;
    }
    for (const std::filesystem::path& folder : PathList("PATH", "/usr/local/bin:/usr/bin:/bin")) {
        if (::access((folder / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Why an entry may not open a folder: it is a browser, runs in a terminal, is hidden (deleted)
// or not an application, or its program is missing.
bool CanOpenFolders(const KeyFile& file, const DesktopApplication& application)
{
    const std::string group = "Desktop Entry";
    if (Value(file, group, "Type") != "Application" || IsTrue(Value(file, group, "Hidden")) ||
        IsTrue(Value(file, group, "Terminal"))) {
        return false;
    }
    const std::vector<std::string> categories = Items(Value(file, group, "Categories"));
    const std::vector<std::string> types = Items(Value(file, group, "MimeType"));
    if (Contains(categories, "WebBrowser") || Contains(types, "x-scheme-handler/http") ||
        Contains(types, "x-scheme-handler/https") || Contains(types, "text/html")) {
        return false;
    }
    const std::string tryExec = Unescaped(Value(file, group, "TryExec"));
    if (!tryExec.empty() && !ProgramExists(tryExec)) {
        return false;
    }
    const std::vector<std::string> arguments = FolderOpenerArguments(application, "/");
    return !arguments.empty() && ProgramExists(arguments.front());
}

// The applications folders, most important first.
std::vector<std::filesystem::path> ApplicationFolders(const DesktopDirectories& directories)
{
    std::vector<std::filesystem::path> folders;
    for (const std::filesystem::path& data : directories.data) {
        folders.push_back(data / "applications");
    }
    return folders;
}

// The entry a desktop file ID names: the first found in the applications folders, its dashes
// standing for subfolders where the plain name is not there ("kde4-dolphin.desktop" may be
// kde4/dolphin.desktop).
std::optional<std::filesystem::path> EntryOf(const DesktopDirectories& directories, const std::string& id)
{
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..") {
        return std::nullopt;
    }
    std::error_code ec;
    for (const std::filesystem::path& folder : ApplicationFolders(directories)) {
        if (std::filesystem::exists(folder / id, ec)) {
            return folder / id;
        }
        for (std::size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
            const std::filesystem::path nested = folder / id.substr(0, dash) / id.substr(dash + 1);
            if (std::filesystem::exists(nested, ec)) {
                return nested;
            }
        }
    }
    return std::nullopt;
}

// The application a desktop file ID names, when it is installed and may open folders.
std::optional<DesktopApplication> UsableApplication(const DesktopDirectories& directories, const std::string& id)
{
    const std::optional<std::filesystem::path> entry = EntryOf(directories, id);
    if (!entry) {
        return std::nullopt;
    }
    const std::optional<KeyFile> file = ReadKeyFile(*entry);
    if (!file) {
        return std::nullopt;
    }
    const std::string group = "Desktop Entry";
    DesktopApplication application{*entry, Unescaped(Value(*file, group, "Name")),
                                   Unescaped(Value(*file, group, "Icon")), Unescaped(Value(*file, group, "Exec"))};
    if (!CanOpenFolders(*file, application)) {
        return std::nullopt;
    }
    return application;
}

// The mimeapps.list files, most important first: the desktop's own before the plain one in
// each folder.
std::vector<std::filesystem::path> ListFiles(const DesktopDirectories& directories)
{
    std::vector<std::filesystem::path> folders = directories.config;
    for (const std::filesystem::path& folder : ApplicationFolders(directories)) {
        folders.push_back(folder);
    }
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& folder : folders) {
        for (const std::string& desktop : directories.desktops) {
            files.push_back(folder / (desktop + "-mimeapps.list"));
        }
        files.push_back(folder / "mimeapps.list");
    }
    return files;
}

// The entries in the applications folders that say they open folders, in the folders' order
// and by name within each; an ID found earlier hides the same ID further down.
std::vector<std::string> DeclaredFolderOpeners(const DesktopDirectories& directories)
{
    std::vector<std::string> ids;
    std::set<std::string> seen;
    for (const std::filesystem::path& folder : ApplicationFolders(directories)) {
        std::error_code ec;
        std::vector<std::filesystem::path> entries;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".desktop") {
                entries.push_back(it->path());
            }
        }
        std::sort(entries.begin(), entries.end());
        for (const std::filesystem::path& entry : entries) {
            const std::string id = entry.filename().string();
            if (!seen.insert(id).second) {
                continue;
            }
            const std::optional<KeyFile> file = ReadKeyFile(entry);
            if (file && Contains(Items(Value(*file, "Desktop Entry", "MimeType")), kFolderType)) {
                ids.push_back(id);
            }
        }
    }
    return ids;
}

std::string PercentEncoded(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
                           byte == '/';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

// Splits an Exec line into words: blanks separate them outside double quotes; inside, a
// backslash keeps the next character ("\"", "\\", "\$", "\`"). Each word records whether any
// of it was quoted: field codes are read only in unquoted words.
struct ExecWord {
    std::string text;
    bool quoted = false;
};

std::optional<std::vector<ExecWord>> ExecWords(std::string_view exec)
{
    std::vector<ExecWord> words;
    ExecWord word;
    bool inWord = false;
    bool inQuotes = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (inQuotes) {
            if (c == '\\' && i + 1 < exec.size()) {
                word.text += exec[++i];
            } else if (c == '"') {
                inQuotes = false;
            } else {
                word.text += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) {
                words.push_back(std::move(word));
                word = ExecWord();
                inWord = false;
            }
        } else if (c == '"') {
            inQuotes = true;
            inWord = true;
            word.quoted = true;
        } else {
            word.text += c;
            inWord = true;
        }
    }
    if (inQuotes) {
        return std::nullopt;
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

std::string FileUri(const std::filesystem::path& path)
{
    return "file://" + PercentEncoded(path.string());
}

DesktopDirectories DesktopDirectoriesFromEnvironment()
{
    DesktopDirectories directories;
    if (const auto config = HomeBased("XDG_CONFIG_HOME", ".config")) {
        directories.config.push_back(*config);
    }
    for (const std::filesystem::path& folder : PathList("XDG_CONFIG_DIRS", "/etc/xdg")) {
        directories.config.push_back(folder);
    }
    if (const auto data = HomeBased("XDG_DATA_HOME", ".local/share")) {
        directories.data.push_back(*data);
    }
    for (const std::filesystem::path& folder : PathList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        directories.data.push_back(folder);
    }
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string names = desktops != nullptr ? desktops : "";
    std::size_t start = 0;
    while (start < names.size()) {
        const auto end = std::min(names.find(':', start), names.size());
        std::string name = names.substr(start, end - start);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
        if (!name.empty() && name.find('/') == std::string::npos) {
            directories.desktops.push_back(name);
        }
        start = end + 1;
    }
    return directories;
}

std::optional<DesktopApplication> FindFolderOpener(const DesktopDirectories& directories)
{
    // The first default of the most important list that is installed and usable, unless a list
    // as important or more has removed it; then the lists' added associations and the entries
    // that declare folders, in the same order.
    std::set<std::string> removed;
    std::vector<std::string> added;
    for (const std::filesystem::path& list : ListFiles(directories)) {
        const std::optional<KeyFile> file = ReadKeyFile(list);
        if (!file) {
            continue;
        }
        for (const std::string& id : Items(Value(*file, "Removed Associations", std::string(kFolderType)))) {
            removed.insert(id);
        }
        for (const std::string& id : Items(Value(*file, "Default Applications", std::string(kFolderType)))) {
            if (removed.count(id) == 0) {
                if (auto application = UsableApplication(directories, id)) {
                    return application;
                }
            }
        }
        for (const std::string& id : Items(Value(*file, "Added Associations", std::string(kFolderType)))) {
            if (removed.count(id) == 0) {
                added.push_back(id);
            }
        }
    }
    for (const std::string& id : DeclaredFolderOpeners(directories)) {
        added.push_back(id);
    }
    for (const std::string& id : added) {
        if (removed.count(id) == 0) {
            if (auto application = UsableApplication(directories, id)) {
                return application;
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> FolderOpenerArguments(const DesktopApplication& application,
                                               const std::filesystem::path& folder)
{
    const std::optional<std::vector<ExecWord>> words = ExecWords(application.exec);
    if (!words) {
        return {};
    }
    std::vector<std::string> arguments;
    bool folderGiven = false;
    for (const ExecWord& word : *words) {
        if (word.quoted) {
            arguments.push_back(word.text);
            continue;
        }
        if (word.text == "%i") {
            if (!application.icon.empty()) {
                arguments.push_back("--icon");
                arguments.push_back(application.icon);
            }
            continue;
        }
        std::string argument;
        bool dropped = false;
        for (std::size_t i = 0; i < word.text.size(); ++i) {
            if (word.text[i] != '%' || i + 1 == word.text.size()) {
                argument += word.text[i];
                continue;
            }
            switch (word.text[++i]) {
            case '%': argument += '%'; break;
            case 'f':
            case 'F':
                argument += folder.string();
                folderGiven = true;
                break;
            case 'u':
            case 'U':
                argument += FileUri(folder);
                folderGiven = true;
                break;
            case 'c': argument += application.name; break;
            case 'k': argument += application.entry.string(); break;
            default:
                // Deprecated and unknown codes are removed; a word that was only one goes.
                dropped = word.text.size() == 2;
            }
        }
        if (!dropped) {
            arguments.push_back(argument);
        }
    }
    if (arguments.empty()) {
        return {};
    }
    if (!folderGiven) {
        arguments.push_back(folder.string());
    }
    return arguments;
}

}  // namespace facetry
