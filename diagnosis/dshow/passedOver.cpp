// What a back end OpenCV went past lacks on Windows: nothing the platform can tell beyond
// whether OpenCV has it at all.
#include "diagnosis/defaultBackend.h"

std::optional<MissingPiece> whatBackendLacks(const std::string&) { return std::nullopt; }
