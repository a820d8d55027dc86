// What a back end OpenCV went past lacks on Windows: nothing the platform can tell beyond
// whether OpenCV has it at all.
#include "diagnosis/defaultBackend.h"

std::optional<MissingPiece> whatBackendLacks(const std::string&) { return std::nullopt; }

// DirectShow and Media Foundation leave no error behind to ask for.
std::optional<BackendRefusal> askWhyRefused(const std::string&, int, std::chrono::milliseconds) {
    return std::nullopt;
}
