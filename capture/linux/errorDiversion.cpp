// Diverts standard error into a pipe that the trial empties after every frame.
#include "capture/errorDiversion.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace {

// Room for whatever one frame's decoding writes; a writer that fills it loses the rest rather
// than wait, for the pipe never blocks: the trial must not hang on a library's messages.
constexpr int pipeRoom = 1 << 20;

}  // namespace

void readDivertedPipe(DivertedErrors& diverted) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(diverted.pipe, buffer, sizeof buffer)) > 0) {
        diverted.pending.append(buffer, static_cast<std::size_t>(got));
    }
}

DivertedErrors divertStandardError() {
    DivertedErrors diverted;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return diverted;
    ::fcntl(ends[1], F_SETPIPE_SZ, pipeRoom);
    std::cerr.flush();
    std::fflush(stderr);
    diverted.saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (diverted.saved < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
        if (diverted.saved >= 0) ::close(diverted.saved);
        ::close(ends[0]);
        ::close(ends[1]);
        return {};
    }
    ::close(ends[1]);
    diverted.pipe = ends[0];
    return diverted;
}

std::optional<int> divertedColumns(const DivertedErrors& diverted) {
    winsize size{};
    const int fd = diverted.saved >= 0 ? diverted.saved : STDERR_FILENO;
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return size.ws_col;
}

void passThrough(const DivertedErrors& diverted, const std::string& text) {
    const int fd = diverted.saved >= 0 ? diverted.saved : STDERR_FILENO;
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + written, text.size() - written);
        if (wrote <= 0) return;
        written += static_cast<std::size_t>(wrote);
    }
}

std::string restoreStandardError(DivertedErrors& diverted) {
    if (diverted.saved < 0) return {};
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(diverted.saved, STDERR_FILENO);
    ::close(diverted.saved);
    diverted.saved = -1;
    readDivertedPipe(diverted);  // the pipe has no writer left: all there is, is there
    ::close(diverted.pipe);
    diverted.pipe = -1;
    std::string rest = std::move(diverted.pending);
    diverted.pending.clear();
    if (!rest.empty() && rest.back() != '\n') rest += '\n';
    return rest;
}
