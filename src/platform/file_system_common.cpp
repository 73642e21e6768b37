/*
 * Walks a folder tree with a queue instead of recursion: files go to the callback as they are met,
 * while subfolders wait at the back. The collecting function runs the same walk with a callback
 * that fills a vector.
 */
#include "platform/file_system.h"

#include <deque>
#include <system_error>

#include "platform/hidden_entry.h"

namespace facetry {

void ForEachFileRecursive(const std::filesystem::path& folder,
                          const std::function<void(const std::filesystem::path&)>& visit)
{
    namespace fs = std::filesystem;
    std::deque<fs::path> pending{folder};
    while (!pending.empty()) {
        const fs::path current = std::move(pending.front());
        pending.pop_front();

        std::error_code ec;
        fs::directory_iterator it(current, fs::directory_options::skip_permission_denied, ec);
        // A failed open or increment sets ec and ends this listing, leaving the queued folders to
        // be walked.
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            const fs::directory_entry& entry = *it;
            if (IsHiddenEntry(entry.path())) {
                continue;
            }
            // Kept apart from ec so that one entry whose type cannot be read does not end the
            // listing.
            std::error_code kindError;
            // Tested first because the directory check follows links, and a link to a parent
            // folder would then be queued without end.
            if (entry.is_symlink(kindError)) {
                if (entry.is_regular_file(kindError)) {
                    visit(entry.path());
                }
                continue;
            }
            if (entry.is_directory(kindError)) {
                pending.push_back(entry.path());
            } else if (entry.is_regular_file(kindError)) {
                visit(entry.path());
            }
        }
    }
}

std::vector<std::filesystem::path> EnumerateFilesRecursive(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    ForEachFileRecursive(folder, [&files](const std::filesystem::path& file) { files.push_back(file); });
    return files;
}

}  // namespace facetry
