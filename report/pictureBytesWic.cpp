// JPEG and PNG through the Windows Imaging Component: the Windows build's OpenCV has no codec of
// its own for either.
#include <objbase.h>
// after objbase.h, which brings windows.h
#include <wincodec.h>

#include <vector>

#include "report/pictureBytes.h"

namespace {

// Releases a COM object when it goes out of scope.
template <typename T>
struct Held {
    T* object = nullptr;
    ~Held() {
        if (object != nullptr) object->Release();
    }
    T** put() { return &object; }
    T* operator->() const { return object; }
};

// The apartment this thread needs for the encoder, left as it was found.
struct Apartment {
    bool entered = false;
    Apartment() { entered = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)); }
    ~Apartment() {
        if (entered) ::CoUninitialize();
    }
};

// The WIC pixel format of an 8-bit picture of `channels`; null for any other.
const WICPixelFormatGUID* pixelFormat(int channels) {
    switch (channels) {
        case 1:
            return &GUID_WICPixelFormat8bppGray;
        case 3:
            return &GUID_WICPixelFormat24bppBGR;
        case 4:
            return &GUID_WICPixelFormat32bppBGRA;
        default:
            return nullptr;
    }
}

// `picture` in `container` (JPEG, PNG); `quality` (1 to 100) where the encoder takes one.
std::string encode(const cv::Mat& picture, const GUID& container, int quality) {
    Held<IWICImagingFactory> factory;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(factory.put()))))
        return {};
    Held<IStream> stream;
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.put()))) return {};
    Held<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(container, nullptr, encoder.put())) ||
        FAILED(encoder->Initialize(stream.object, WICBitmapEncoderNoCache)))
        return {};
    Held<IWICBitmapFrameEncode> frame;
    Held<IPropertyBag2> options;
    if (FAILED(encoder->CreateNewFrame(frame.put(), options.put()))) return {};
    PROPBAG2 option{};
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = static_cast<float>(quality) / 100.0f;
    options->Write(1, &option, &value);  // the encoder's default quality where it takes none
    const WICPixelFormatGUID wanted = *pixelFormat(picture.channels());
    WICPixelFormatGUID format = wanted;
    const cv::Mat rows = picture.isContinuous() ? picture : picture.clone();
    if (FAILED(frame->Initialize(options.object)) ||
        FAILED(frame->SetSize(static_cast<UINT>(rows.cols), static_cast<UINT>(rows.rows))) ||
        FAILED(frame->SetPixelFormat(&format)) || format != wanted ||
        FAILED(frame->WritePixels(static_cast<UINT>(rows.rows), static_cast<UINT>(rows.step),
                                  static_cast<UINT>(rows.step * rows.rows),
                                  const_cast<BYTE*>(rows.data))) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return {};
    HGLOBAL memory = nullptr;
    if (FAILED(::GetHGlobalFromStream(stream.object, &memory))) return {};
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return {};
    const void* bytes = ::GlobalLock(memory);
    if (bytes == nullptr) return {};
    std::string encoded(static_cast<const char*>(bytes),
                        static_cast<std::size_t>(stat.cbSize.QuadPart));
    ::GlobalUnlock(memory);
    return encoded;
}

}  // namespace

std::string jpegBytes(const cv::Mat& picture, int quality) {
    if (picture.depth() != CV_8U || (picture.channels() != 1 && picture.channels() != 3)) return {};
    const Apartment apartment;
    return encode(picture, GUID_ContainerFormatJpeg, quality);
}

std::string pngBytes(const cv::Mat& picture) {
    if (picture.empty() || picture.depth() != CV_8U || pixelFormat(picture.channels()) == nullptr)
        return {};
    const Apartment apartment;
    return encode(picture, GUID_ContainerFormatPng, 100);
}
