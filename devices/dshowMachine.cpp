// The Windows machine, and a DirectShow camera's identity: its device path.
#include <windows.h>

#include "devices/cameraIdentity.h"
#include "devices/machineIdentity.h"

// Starts from empty strings and fills each field as its call answers, so one failed lookup leaves
// that field empty without stopping the rest; model is not set here.
MachineIdentity machineIdentity() {
    MachineIdentity machine;
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Goes in as the buffer's size and comes back as the name's length without its closing zero.
    DWORD size = sizeof name;
    if (::GetComputerNameA(name, &size)) machine.hostName.assign(name, size);
    machine.osName = "Windows";
    // GetVersionEx answers what the program's manifest claims; ntdll tells the real version.
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto getVersion = ntdll ? reinterpret_cast<GetVersion>(reinterpret_cast<void*>(
                                        ::GetProcAddress(ntdll, "RtlGetVersion")))
                                  : nullptr;
    OSVERSIONINFOW version{};
    // The call reads this size to know the structure's layout, so it must be set first.
    version.dwOSVersionInfoSize = sizeof version;
    // Zero is the success status; 10, 0 and 19045 then give "10.0.19045".
    if (getVersion != nullptr && getVersion(&version) == 0) {
        machine.osVersion = std::to_string(version.dwMajorVersion) + "." +
                            std::to_string(version.dwMinorVersion) + "." +
                            std::to_string(version.dwBuildNumber);
        machine.kernel = machine.osVersion;
    }
    SYSTEM_INFO system{};
    ::GetNativeSystemInfo(&system);
    // The native call makes a 32-bit build on x64 Windows report x86_64, not x86.
    switch (system.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_AMD64:
            machine.architecture = "x86_64";
            break;
        case PROCESSOR_ARCHITECTURE_ARM64:
            machine.architecture = "aarch64";
            break;
        case PROCESSOR_ARCHITECTURE_INTEL:
            machine.architecture = "x86";
            break;
        default:
            break;
    }
    return machine;
}

DeviceIdentity deviceIdentityUnder(const std::filesystem::path&, int deviceIndex) {
    return deviceIdentity(deviceIndex);
}

DeviceIdentity deviceIdentity(int deviceIndex) {
    DeviceIdentity identity;
    identity.devicePath = cameraIdentity(deviceIndex);
    // Set even when no device has this index; the empty devicePath then makes knowsDevice false.
    identity.captures = true;
    return identity;
}
