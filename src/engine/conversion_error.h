#pragma once

// The errors a conversion raises. A failure carries its kind beside the readable message, so
// that the window can put it in its own words while the command line prints the message as it
// is; a size list the engine refuses raises one of the two argument errors.

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/file_error.h"

namespace facetry {

enum class FailureKind {
    Other,         // none of the kinds below
    NotAPicture,   // not a supported picture (by its content), or not a regular file
    Damaged,       // a supported format that could not be decoded: damaged or incomplete
    TooLarge,      // over the size, file-size, time or memory limits for one picture
    AccessDenied,  // the system refused to read the picture or to write the icon
    DiskFull,      // no space left for the icon
    NotFound,      // the picture (or a folder on the way to the icon) is not there
};

class ConversionError : public std::runtime_error {
public:
    ConversionError(FailureKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    FailureKind Kind() const noexcept { return kind_; }

private:
    FailureKind kind_;
};

// Raised for a size outside 1..256; what() is the full text including the parameter note.
class ArgumentOutOfRangeError : public std::out_of_range {
public:
    ArgumentOutOfRangeError(const std::string& message, const std::string& paramName)
        : std::out_of_range(message + " (Parameter '" + paramName + "')"), message_(message), paramName_(paramName)
    {
    }
    const std::string& Message() const { return message_; }
    const std::string& ParamName() const { return paramName_; }

private:
    std::string message_;
    std::string paramName_;
};

// Raised for an empty size list and for failed pixel exports.
class InvalidOperationError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Raised by a conversion that its caller asked to stop before the icon was named: nothing of
// it is left behind, neither the icon nor a temporary file.
class ConversionCancelled : public std::runtime_error {
public:
    ConversionCancelled() : std::runtime_error("The conversion was cancelled.") {}
};

// The kind of a failed file operation, from its system error number.
inline FailureKind FileFailureKind(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FailureKind::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return FailureKind::AccessDenied;
    case ENOSPC:
#ifdef EDQUOT  // not in MinGW's C library: Windows reports a full quota as a full disk
    case EDQUOT:
#endif
        return FailureKind::DiskFull;
    case EFBIG:
        return FailureKind::TooLarge;
    default:
        return FailureKind::Other;
    }
}

// A failed file operation on `path`, with FileErrorMessage's text. A missing part of the path
// of an icon being written is not a missing picture: it stays of no particular kind. A folder
// read as a picture is not a picture.
inline ConversionError FileError(int error, const std::filesystem::path& path, bool reading)
{
    FailureKind kind = FileFailureKind(error);
    if (reading && error == EISDIR) {
        kind = FailureKind::NotAPicture;
    }
    if (!reading && kind == FailureKind::NotFound) {
        kind = FailureKind::Other;
    }
    return ConversionError(kind, FileErrorMessage(error, path, reading));
}

}  // namespace facetry
