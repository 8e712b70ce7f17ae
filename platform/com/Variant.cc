#include "platform/com/Variant.h"

#include "platform/com/Dispatch.h"

namespace quillon {

void VariantInit(VARIANT* v) {
    v->vt = VT_EMPTY;
    v->dblVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    switch (v->vt) {
        case VT_BSTR:
            SysFreeString(v->bstrVal);
            break;
        case VT_UNKNOWN:
            if (v->punkVal) v->punkVal->Release();
            break;
        case VT_DISPATCH:
            if (v->pdispVal) v->pdispVal->Release();
            break;
        default:
            break;
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
    if (!dest || !source) return E_INVALIDARG;
    if (dest == source) return S_OK;
    VariantClear(dest);
    VARIANT copy = *source;
    switch (source->vt) {
        case VT_BSTR:
            copy.bstrVal = source->bstrVal ? SysAllocStringByteLen(
                                                 reinterpret_cast<const char*>(source->bstrVal),
                                                 SysStringByteLen(source->bstrVal))
                                           : nullptr;
            if (source->bstrVal && !copy.bstrVal) return E_OUTOFMEMORY;
            break;
        case VT_UNKNOWN:
            if (copy.punkVal) copy.punkVal->AddRef();
            break;
        case VT_DISPATCH:
            if (copy.pdispVal) copy.pdispVal->AddRef();
            break;
        default:
            break;
    }
    *dest = copy;
    return S_OK;
}

void VariantSetText(VARIANT* v, std::u16string_view text) {
    VariantClear(v);
    v->vt = VT_BSTR;
    v->bstrVal = SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
}

void VariantSetInt(VARIANT* v, std::int32_t value) {
    VariantClear(v);
    v->vt = VT_I4;
    v->lVal = value;
}

void VariantSetBool(VARIANT* v, bool value) {
    VariantClear(v);
    v->vt = VT_BOOL;
    v->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

VARIANT* VariantTarget(VARIANT* v) {
    if (!v) return nullptr;
    if (v->vt == (VT_BYREF | VT_VARIANT)) return v->pvarVal;
    return v;
}

std::u16string_view VariantText(const VARIANT* v) {
    if (!v) return {};
    if (v->vt == VT_BSTR) return {v->bstrVal ? v->bstrVal : u"", SysStringLen(v->bstrVal)};
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal) {
        BSTR b = *v->pbstrVal;
        return {b ? b : u"", SysStringLen(b)};
    }
    if (v->vt == (VT_BYREF | VT_VARIANT)) return VariantText(v->pvarVal);
    return {};
}

}  // namespace quillon
