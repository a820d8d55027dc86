// The Media Foundation walk against fake devices that count their references.
#include <gtest/gtest.h>
#include <mfapi.h>
#include <mferror.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/mediaFoundationDevices.h"
#include "tests/fakeCom.h"

namespace {

// A device as MFEnumDeviceSources hands it out: string attributes by key, the rest E_NOTIMPL.
class FakeActivate : public Fake<IMFActivate> {
public:
    // Searched from the front, so if a key is listed twice its first value is the one answered. A
    // GUID has no ordering of its own, which a std::map would need.
    std::vector<std::pair<GUID, std::wstring>> strings;
    // Holds for every key at once. With S_OK the answer depends only on whether the key is in
    // strings.
    HRESULT failure = S_OK;  // what GetAllocatedString answers instead, when set

    // Follows the real call's ownership: the string comes from CoTaskMemAlloc and belongs to the
    // caller, who frees it with CoTaskMemFree. The pointer is nulled before anything can fail, so
    // a caller that frees it after an error frees nothing. The length is written only on success.
    HRESULT STDMETHODCALLTYPE GetAllocatedString(REFGUID key, LPWSTR* value,
                                                 UINT32* length) override {
        *value = nullptr;
        const auto found = std::find_if(strings.begin(), strings.end(), [&](const auto& string) {
            return IsEqualGUID(string.first, key);
        });
        // Tested before the lookup's result, so a set failure wins even when the key is present;
        // the failing device in the walk test depends on this.
        if (FAILED(failure)) return failure;
        if (found == strings.end()) return MF_E_ATTRIBUTENOTFOUND;
        // One character more than size() for the closing null, counted in bytes: "Integrated
        // Camera" has 17 characters, so with Windows' two-byte wchar_t this is 36 bytes. The
        // length reported to the caller leaves the null out and stays 17.
        const std::size_t bytes = (found->second.size() + 1) * sizeof(wchar_t);
        *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        // c_str() ends in a null, so copying all the bytes also terminates the new string.
        std::memcpy(*value, found->second.c_str(), bytes);
        *length = static_cast<UINT32>(found->second.size());
        return S_OK;
    }
    // IMFAttributes and IMFActivate otherwise.
    HRESULT STDMETHODCALLTYPE GetItem(REFGUID, PROPVARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetItemType(REFGUID, MF_ATTRIBUTE_TYPE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CompareItem(REFGUID, REFPROPVARIANT, WINBOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Compare(IMFAttributes*, MF_ATTRIBUTES_MATCH_TYPE, WINBOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetUINT32(REFGUID, UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUINT64(REFGUID, UINT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDouble(REFGUID, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetGUID(REFGUID, GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStringLength(REFGUID, UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetString(REFGUID, LPWSTR, UINT32, UINT32*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetBlobSize(REFGUID, UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBlob(REFGUID, UINT8*, UINT32, UINT32*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetAllocatedBlob(REFGUID, UINT8**, UINT32*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetUnknown(REFGUID, REFIID, LPVOID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetItem(REFGUID, REFPROPVARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteItem(REFGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteAllItems() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUINT32(REFGUID, UINT32) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUINT64(REFGUID, UINT64) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDouble(REFGUID, double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetGUID(REFGUID, REFGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetString(REFGUID, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBlob(REFGUID, const UINT8*, UINT32) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUnknown(REFGUID, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockStore() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockStore() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCount(UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetItemByIndex(UINT32, GUID*, PROPVARIANT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CopyAllItems(IMFAttributes*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateObject(REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShutdownObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DetachObject() override { return E_NOTIMPL; }
};

// Three devices take the three ways a read can end: a value, an attribute that is not there, and
// an error. The walk must list all three in the order given, and leave each fake's count where it
// was before the array took its reference.
TEST(MediaFoundationWalk, ReadsEachNameAndLinkAndReleasesEveryReference) {
    FakeActivate camera;
    camera.strings = {
        {MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, L"Integrated Camera"},
        {MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK, L"\\\\?\\usb#vid_04f2"}};
    FakeActivate nameless;  // no attributes at all
    // Has a name stored as well as a failure, so an empty name in the result shows that the error
    // was respected and not merely that nothing was found.
    FakeActivate failing;
    failing.strings = {{MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, L"never read"}};
    failing.failure = E_OUTOFMEMORY;
    // The order here fixes the positions checked below: 0 is the camera, 1 the nameless device, 2
    // the failing one.
    FakeActivate* const fakes[] = {&camera, &nameless, &failing};
    // Handed over as MFEnumDeviceSources hands them: an array of its own, a reference each.
    auto** devices = static_cast<IMFActivate**>(CoTaskMemAlloc(sizeof(IMFActivate*) * 3));
    for (int i = 0; i < 3; ++i) {
        // This reference belongs to the array entry. The fakes live on the stack, so their counts
        // serve only to be compared afterwards.
        fakes[i]->AddRef();
        devices[i] = fakes[i];
    }
    // The test neither releases the entries nor frees the array after this call, because both pass
    // to the walk along with the pointer.
    const std::vector<MediaFoundationDevice> listed = collectMediaFoundationDevices(devices, 3);

    // An ASSERT, since the lines below index the list and must not run on a shorter one.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].name, "Integrated Camera");
    EXPECT_EQ(listed[0].link, "\\\\?\\usb#vid_04f2");
    // A device with no attributes still has its entry, so the one after it keeps its position.
    EXPECT_EQ(listed[1].name, "");
    EXPECT_EQ(listed[2].name, "") << "a failing read is no name";
    for (FakeActivate* fake : fakes) EXPECT_EQ(fake->refs, 1u) << "the walk's reference released";
    // No array and a count of zero is a valid answer for a machine without cameras, and gives an
    // empty list.
    EXPECT_TRUE(collectMediaFoundationDevices(nullptr, 0).empty());
}

TEST(MediaFoundationWalk, WinesMediaFoundationListsNoCamera) {
    // COM has to be started on this thread before the listing. SUCCEEDED also accepts S_FALSE,
    // which means it was already started here and still has to be paired with a CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    const std::optional<std::vector<MediaFoundationDevice>> listed = mediaFoundationDevices();
    // Comes before the assertions, because a failed ASSERT_TRUE returns from the test at once and
    // would leave COM started.
    CoUninitialize();
    // Under wine, with no camera at all, the list is there and empty; on Windows it lists
    // what the machine has.
    ASSERT_TRUE(listed);
    // With an empty list the loop checks nothing, so the test passes with or without a camera; a
    // device that is listed must have a link.
    for (const MediaFoundationDevice& device : *listed) EXPECT_FALSE(device.link.empty());
}

}  // namespace
