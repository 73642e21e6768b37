#pragma once

// A file written whole before it has its name. Its bytes go to a new file beside the target:
// one without a name where the system offers that (Linux's O_TMPFILE), otherwise one under a
// fresh temporary name (TemporaryPathBeside) that is created exclusively, never over anything.
// The bytes are pushed to the disk, and only then is the file given its name: over the target
// in one step, or only under a name that nothing has yet. Until then the target is untouched;
// a file that got no name is removed when the object goes, whatever failed. (The folder's own
// record of the new name is left to the system's next flush: SyncFolderToDisk where a name
// must outlast a power cut at once.)

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>

namespace facetry {

class AtomicFile {
public:
    // Opens the new file that is to become `target` (see OpenError).
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // 0 when the new file is open; otherwise the errno value of the failed creation
    // (ECANCELED once AbandonAtomicFiles was called).
    int OpenError() const { return openError_; }

    // Writes all of `bytes` and pushes them through to the disk; 0 or an errno value.
    int Write(std::span<const std::uint8_t> bytes);

    // Gives the written file the target's name, replacing whatever has it in one step (a link
    // is replaced itself, nothing is written through it); a regular file replaced passes its
    // permission bits on. `named`, when given, is told in the same step, so that once
    // AbandonAtomicFiles has returned every file named has been told. 0 or an errno value.
    int NameReplacing(const std::function<void()>& named = {});

    // Gives the written file the name `name` only when nothing has that name: EEXIST when it is
    // taken, and the file can be offered another name. Otherwise as NameReplacing.
    int NameWithoutReplacing(const std::filesystem::path& name, const std::function<void()>& named = {});

private:
    int CreateTemporary(const std::function<bool(const std::filesystem::path&)>& create);
    int CloseFile();
    int GiveName(const std::function<bool()>& rename, const std::function<void()>& named);

    std::filesystem::path target_;
    std::FILE* file_ = nullptr;
    std::filesystem::path temporary_;  // the file's temporary name; empty while it has none
    bool named_ = false;
    int openError_ = 0;
};

// For a process about to end at once: removes the temporary file of every AtomicFile not named
// yet, and from now on no AtomicFile is created or named (ECANCELED). Files without a name
// need nothing: they vanish with the process.
void AbandonAtomicFiles();

}  // namespace facetry
