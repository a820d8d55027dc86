// DirectShow tells nothing of a camera's USB link.
#include "diagnosis/usbLink.h"

std::optional<UsbLink> cameraUsbLink(int) { return std::nullopt; }
