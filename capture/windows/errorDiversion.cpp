// Diverts standard error into a pipe of the C runtime's, emptied without waiting: OpenCV's and
// its back ends' messages while a camera is read are sorted as on Linux.
#include "capture/errorDiversion.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

namespace {

// Room for whatever a read writes; a writer that would fill it waits until the pipe is emptied
// after the next frame, and nothing writes that much.
constexpr unsigned int pipeRoom = 1 << 20;

}  // namespace

void readDivertedPipe(DivertedErrors& diverted) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(diverted.pipe));
    char buffer[4096];
    DWORD waiting = 0;
    while (PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
        const unsigned int want = waiting < sizeof buffer ? waiting : sizeof buffer;
        const int got = _read(diverted.pipe, buffer, want);
        if (got <= 0) return;
        diverted.pending.append(buffer, static_cast<std::size_t>(got));
    }
}

DivertedErrors divertStandardError() {
    DivertedErrors diverted;
    int ends[2];
    if (_pipe(ends, pipeRoom, _O_BINARY | _O_NOINHERIT) != 0) return diverted;
    std::cerr.flush();
    std::fflush(stderr);
    diverted.saved = _dup(_fileno(stderr));
    if (diverted.saved < 0 || _dup2(ends[1], _fileno(stderr)) != 0) {
        if (diverted.saved >= 0) _close(diverted.saved);
        _close(ends[0]);
        _close(ends[1]);
        return {};
    }
    _close(ends[1]);
    diverted.pipe = ends[0];
    return diverted;
}

std::optional<int> divertedColumns(const DivertedErrors& diverted) {
    const int fd = diverted.saved >= 0 ? diverted.saved : _fileno(stderr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (console == INVALID_HANDLE_VALUE || GetConsoleScreenBufferInfo(console, &info) == 0) {
        return std::nullopt;
    }
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? std::optional<int>(columns) : std::nullopt;
}

void passThrough(const DivertedErrors& diverted, const std::string& text) {
    const int fd = diverted.saved >= 0 ? diverted.saved : _fileno(stderr);
    for (std::size_t written = 0; written < text.size();) {
        const int wrote =
            _write(fd, text.data() + written, static_cast<unsigned int>(text.size() - written));
        if (wrote <= 0) return;
        written += static_cast<std::size_t>(wrote);
    }
}

std::string restoreStandardError(DivertedErrors& diverted) {
    if (diverted.saved < 0) return {};
    std::cerr.flush();
    std::fflush(stderr);
    _dup2(diverted.saved, _fileno(stderr));
    _close(diverted.saved);
    diverted.saved = -1;
    readDivertedPipe(diverted);
    _close(diverted.pipe);
    diverted.pipe = -1;
    std::string rest = std::move(diverted.pending);
    diverted.pending.clear();
    if (!rest.empty() && rest.back() != '\n') rest += '\n';
    return rest;
}
