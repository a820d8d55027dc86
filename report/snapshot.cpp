// Encodes the last frame and writes it where the user asked.
#include "report/snapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "report/pictureBytes.h"

namespace fs = std::filesystem;

namespace {

// Case is ignored, so "a.JPG" is a JPEG. The cast to unsigned char is needed because tolower is
// undefined for negative values other than EOF.
bool wantsJpeg(const std::string& file) {
    std::string extension = fs::path(file).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".jpg" || extension == ".jpeg";
}

FileWritten notWritten(const std::string& file, const std::string& reason) {
    Finding finding{"snapshot.not-written"};
    finding.facts["file"] = file;
    finding.facts["error"] = reason;
    return {false, finding};
}

}  // namespace

// The error_code overloads keep a failed lookup from throwing; it then counts as "not a folder".
std::optional<std::string> snapshotPathProblem(const std::string& file) {
    const fs::path path(file);
    std::error_code error;
    if (fs::is_directory(path, error)) return "'" + file + "' is a folder";
    const fs::path folder = path.parent_path();
    // A bare file name has an empty parent, meaning the current folder, and passes.
    if (!folder.empty() && !fs::is_directory(folder, error)) {
        return "the folder of the snapshot, '" + folder.string() + "', does not exist";
    }
    return std::nullopt;
}

FileWritten writeSnapshot(const std::string& file, const cv::Mat& frame) {
    if (frame.empty()) return notWritten(file, "no frame was read");
    const bool jpeg = wantsJpeg(file);
    // By the platform's encoder: the Windows build's OpenCV has none for either format.
    const std::string image = jpeg ? jpegBytes(frame, 95) : pngBytes(frame);
    // Checked before the file is opened, since opening with "wb" empties a file already there.
    if (image.empty()) return notWritten(file, "the frame could not be encoded");
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return notWritten(file, std::strerror(errno));
    const bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
    // Kept now because fclose may change errno.
    const int writeError = errno;
    // fclose comes first in the condition so that it runs even after a short write. It flushes
    // what is still buffered, so a full disk may show only here.
    if (std::fclose(out) != 0 || !written) {
        return notWritten(file, std::strerror(written ? errno : writeError));
    }
    Finding finding{"snapshot.written"};
    finding.facts["file"] = file;
    finding.facts["format"] = jpeg ? "JPEG" : "PNG";
    finding.facts["size"] = sizeFacts(frame.size());
    return {true, finding};
}
