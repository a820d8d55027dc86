// The DirectShow device walk against fake COM objects that count their references.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/dshowDevices.h"
#include "tests/fakeCom.h"

namespace {

// What one fake device does when asked for its name.
enum class Name { Text, NoStorage, Unreadable, NotAString };

// `text` matters only for Name::Text; the other kinds fail before it is read.
struct DeviceSpec {
    Name kind;
    std::wstring text;
};

class FakePropertyBag : public Fake<IPropertyBag> {
public:
    explicit FakePropertyBag(DeviceSpec spec) : spec_(std::move(spec)) {}

    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR property, VARIANT* value, IErrorLog*) override {
        // A property other than FriendlyName fails as well, so a walk asking for the wrong one
        // would get only fallback names.
        if (std::wstring(property) != L"FriendlyName" || spec_.kind == Name::Unreadable) {
            return E_FAIL;
        }
        // The read succeeds but yields a number, so the caller must check the variant's type
        // before using it as a string.
        if (spec_.kind == Name::NotAString) {
            value->vt = VT_I4;
            value->lVal = 7;
            return S_OK;
        }
        value->vt = VT_BSTR;
        // Allocated by length, so a null character inside the name survives. The string then
        // belongs to the caller, who must free it.
        value->bstrVal = SysAllocStringLen(spec_.text.data(), spec_.text.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }

private:
    DeviceSpec spec_;
};

// A device whose name is read through its property bag.
class NamedDevice : public FakeMoniker {
public:
    explicit NamedDevice(const DeviceSpec& spec) : bag(spec), spec_(spec) {}

    HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx*, IMoniker*, REFIID iid,
                                            void** object) override {
        *object = nullptr;
        if (spec_.kind == Name::NoStorage || !IsEqualIID(iid, IID_IPropertyBag)) return E_FAIL;
        // The reference handed out belongs to the caller; if it is not released, expectAllReleased
        // finds the count above 1.
        bag.AddRef();
        *object = static_cast<IPropertyBag*>(&bag);
        return S_OK;
    }

    FakePropertyBag bag;

private:
    DeviceSpec spec_;
};

// Hands out the devices in order; with `failAt`, that call of Next fails instead.
class FakeDevices : public Fake<IEnumMoniker> {
public:
    // The default of -1 matches no position, so Next then fails only through wrong arguments.
    FakeDevices(const std::vector<DeviceSpec>& specs, int failAt = -1) : failAt_(failAt) {
        for (const DeviceSpec& spec : specs) devices.push_back(std::make_unique<NamedDevice>(spec));
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG wanted, IMoniker** device, ULONG* fetched) override {
        ++calls;
        // Accepts only requests for one device without a count, which COM allows when exactly one
        // is wanted.
        if (wanted != 1 || fetched != nullptr) return E_INVALIDARG;
        // Checked before the position moves on, so calling again would fail again.
        if (static_cast<int>(next_) == failAt_) return E_UNEXPECTED;
        // S_FALSE is how an enumerator says it has no more; it is not an error.
        if (next_ >= devices.size()) return S_FALSE;
        *device = devices[next_++].get();
        (*device)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumMoniker**) override { return E_NOTIMPL; }

    // Every reference the walk obtained has been given back.
    void expectAllReleased() const {
        // 1 is the count each fake starts with. A higher one means a reference was kept, a lower
        // one that the walk released what it did not own, such as the enumerator passed to it.
        EXPECT_EQ(refs, 1u);
        for (std::size_t i = 0; i < devices.size(); ++i) {
            EXPECT_EQ(devices[i]->refs, 1u) << "moniker " << i;
            EXPECT_EQ(devices[i]->bag.refs, 1u) << "property bag " << i;
        }
    }

    // Held by pointer, so the addresses given out by Next stay valid however the vector grows.
    std::vector<std::unique_ptr<NamedDevice>> devices;
    int calls = 0;

private:
    std::size_t next_ = 0;
    int failAt_;
};

// Every test that walks goes through here, so references are checked on the failing paths too.
DeviceList walk(FakeDevices& devices) {
    DeviceList names;
    collectDeviceNames(&devices, &names);
    devices.expectAllReleased();
    return names;
}

DeviceSpec named(const std::wstring& text) { return {Name::Text, text}; }

TEST(DirectShowWalk, OneDeviceAtPositionZero) {
    FakeDevices devices({named(L"Integrated Camera")});
    EXPECT_EQ(walk(devices), DeviceList{"Integrated Camera"});
}

TEST(DirectShowWalk, NoDevices) {
    FakeDevices devices({});
    EXPECT_TRUE(walk(devices).empty());
    // The first call already answers S_FALSE, and the walk must not ask again.
    EXPECT_EQ(devices.calls, 1);
}

TEST(DirectShowWalk, UnreadableNamesTakeTheFallbackAtTheirOwnPosition) {
    FakeDevices devices({named(L"First"),
                         {Name::NoStorage, L""},
                         {Name::Unreadable, L""},
                         {Name::NotAString, L""},
                         named(L"Fifth")});
    // The number in a fallback name is the position counted from 0, so the second device is
    // "Device 1"; skipping a device would shift those after it.
    EXPECT_EQ(walk(devices), (DeviceList{"First", "Device 1", "Device 2", "Device 3", "Fifth"}));
}

TEST(DirectShowWalk, NamesStayAsTheDevicesGiveThem) {
    FakeDevices devices({named(L""), named(L"Same Camera"), named(L"Same Camera"),
                         named(std::wstring(L"A\0B", 3))});
    // An empty name is a name and gets no fallback, and doubles are kept. The length of 3 is given
    // because the string would otherwise end at the null character.
    EXPECT_EQ(walk(devices),
              (DeviceList{"", "Same Camera", "Same Camera", std::string("A\0B", 3)}));
}

TEST(DirectShowWalk, AFailingNextKeepsWhatCameBefore) {
    // Positions 0 to 2 succeed and the fourth call fails, which ends the walk with three names.
    FakeDevices devices({named(L"One"), named(L"Two"), named(L"Three"), named(L"Four")}, 3);
    EXPECT_EQ(walk(devices), (DeviceList{"One", "Two", "Three"}));
    EXPECT_EQ(devices.calls, 4);
}

TEST(DirectShowWalk, ANameOutsideTheCodePageIsKeptWithSubstitutes) {
    FakeDevices devices({named(L"Kamera \u4e2d\u6587"), named(L"Next")});
    const DeviceList names = walk(devices);
    ASSERT_EQ(names.size(), 2u);
    // What replaces the two characters depends on the machine's code page, so only the readable
    // start and the presence of something after it are checked.
    EXPECT_EQ(names[0].rfind("Kamera ", 0), 0u) << names[0];
    EXPECT_GT(names[0].size(), std::string("Kamera ").size());
    EXPECT_EQ(names[1], "Next");
}

TEST(WideToNarrow, ConvertsByLength) {
    EXPECT_EQ(wideToNarrow(L"Camera", 3), "Cam");
    EXPECT_EQ(wideToNarrow(L"", 0), "");
    // By COM convention a null BSTR is an empty string, so it must not be read through.
    EXPECT_EQ(bstrToString(nullptr), "");
}

bool runningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and that of Windows does not.
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(ListVideoDevices, FindsNoCameraUnderWine) {
    if (!runningUnderWine()) GTEST_SKIP() << "a real machine may have cameras";
    EXPECT_TRUE(listVideoDevices().empty());
}

TEST(ListVideoDevices, LeavesTheCallersThreadWithoutCom) {
    listVideoDevices();
    // Had discovery entered an apartment on this thread, this would answer S_FALSE
    // or RPC_E_CHANGED_MODE.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // Balances the successful CoInitializeEx above, so that later tests on this thread also start
    // without COM.
    CoUninitialize();
}

}  // namespace
