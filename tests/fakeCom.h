// Fake COM objects for the DirectShow tests: each counts its references, and answers only
// what a test gives it; the rest of its interface says E_NOTIMPL.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <utility>
#include <vector>

// Lets a test walk from a device's moniker to a filter, its pins and their stream configuration
// without a device. The template holds the reference counting and interface lookup, and the
// derived fakes add the few calls that yield something. A test builds the chain from its far end:
// configuration, pins, enumerator, filter. These are linked by plain pointers, so each object must
// outlive those pointing at it. Interfaces are handed out with a reference added, while Release
// only counts down and deletes nothing, so refs can be compared with 1 to find a leaked or surplus
// reference.
template <typename Interface>
class Fake : public Interface {
public:
    // Clears the result first, so a refused caller holds null and not an old pointer. On success
    // the new reference belongs to the caller, who must release it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (Interface* answer = answerFor(iid)) {
            answer->AddRef();
            *object = answer;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // A plain increment, not an atomic one, so the count holds only while one thread uses the
    // object.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Never deletes, even at zero, so a fake may live on the stack or as a member. The count is
    // unsigned: one release too many after zero wraps to a huge value.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    ULONG refs = 1;  // the test's own reference

protected:
    // The hook for a derived fake that supports an interface. It returns the pointer without
    // adding a reference, since QueryInterface does that; adding one here too would count it
    // twice. By default even IUnknown is refused.
    virtual Interface* answerFor(REFIID) { return nullptr; }
};

// A device's moniker; a test overrides the binding it needs.
class FakeMoniker : public Fake<IMoniker> {
public:
    // Fails with a null result, so code that looks at the pointer instead of the return code also
    // sees the failure. An override that succeeds has to add the reference it hands out.
    HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx*, IMoniker*, REFIID, void** object) override {
        *object = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx*, IMoniker*, REFIID, void** object) override {
        *object = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ComposeWith(IMoniker*, BOOL, IMoniker**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Enum(BOOL, IEnumMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsEqual(IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Hash(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsRunning(IBindCtx*, IMoniker*, IMoniker*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Inverse(IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CommonPrefixWith(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*,
                                               IMoniker**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE IsSystemMoniker(DWORD*) override { return E_NOTIMPL; }
};

class FakePin : public Fake<IPin> {
public:
    // Takes the configuration without adding a reference. Null is allowed and makes a pin that has
    // no stream configuration to offer.
    FakePin(PIN_DIRECTION direction, IAMStreamConfig* config)
        : direction_(direction), config_(config) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // Handled here and not in answerFor, which can return only an IPin. The configuration is
        // an object of its own, so the reference goes on its count and the pin's stays as it was.
        if (config_ != nullptr && IsEqualIID(iid, IID_IAMStreamConfig)) {
            config_->AddRef();
            *object = config_;
            return S_OK;
        }
        // Other interfaces, and the stream configuration when there is none, take the common path,
        // which ends in E_NOINTERFACE unless answerFor is overridden.
        return Fake<IPin>::QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
        *direction = direction_;
        return S_OK;
    }
    // The rest of IPin plays no part in reading the capabilities.
    HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override {
        return E_NOTIMPL;
    }

private:
    PIN_DIRECTION direction_;
    // Not owned; may be null.
    IAMStreamConfig* config_;
};

// Hands out the given pins in order, once. With two pins, Next returns S_OK, S_OK and then S_FALSE
// for as long as it is called.
class FakeEnumPins : public Fake<IEnumPins> {
public:
    explicit FakeEnumPins(std::vector<FakePin*> pins) : pins_(std::move(pins)) {}

    // Ignores how many pins are asked for and does not write the fetched count: a call yields one
    // pin at most. It therefore suits callers that ask for one at a time and go by the return
    // code.
    HRESULT STDMETHODCALLTYPE Next(ULONG, IPin** pin, ULONG*) override {
        // S_FALSE is a success code in COM, so a loop has to compare with S_OK; testing with
        // SUCCEEDED would not end it. The caller's pointer is left untouched.
        if (next_ >= pins_.size()) return S_FALSE;
        // The caller releases this reference; the vector itself holds none.
        pins_[next_]->AddRef();
        *pin = pins_[next_++];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins**) override { return E_NOTIMPL; }

private:
    std::vector<FakePin*> pins_;
    // Index of the next pin to hand out. It only grows, as Reset is not implemented.
    std::size_t next_ = 0;
};

// A filter that can do no more than list its pins.
class FakeFilter : public Fake<IBaseFilter> {
public:
    explicit FakeFilter(FakeEnumPins* pins) : pins_(pins) {}

    // Gives the same enumerator each time, not a fresh one, so a second listing goes on where the
    // first stopped: after a full walk it finds no pins.
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override {
        // A null enumerator plays a filter whose pins can't be listed. That differs from an
        // enumerator with no pins, which succeeds here and ends at the first Next.
        if (pins_ == nullptr) return E_FAIL;
        pins_->AddRef();
        *pins = pins_;
        return S_OK;
    }
    // The rest of IBaseFilter plays no part in finding the capture pin.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

private:
    // Not owned; null makes EnumPins fail.
    FakeEnumPins* pins_;
};
