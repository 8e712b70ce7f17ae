/*
 * Converts values between the script engine and dispatch variants, in both directions. toVariant
 * clears its output first, so a refused value leaves it empty. fromVariant reads through a
 * by-reference variant before choosing by kind. On a refused kind it leaves *out untouched.
 */
#include "tools/quillon-host/VariantValue.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace quillon::host {

bool toVariant(const QJSValue& value, VARIANT* out) {
    // Clearing first is what makes undefined and null come out as VT_EMPTY with no further step.
    VariantClear(out);
    if (value.isUndefined() || value.isNull()) return true;
    if (value.isBool()) {
        VariantSetBool(out, value.toBool());
        return true;
    }
    if (value.isString()) {
        const QString text = value.toString();
        VariantSetText(out, std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                static_cast<size_t>(text.size())));
        return true;
    }
    if (value.isNumber()) {
        const double number = value.toNumber();
        // -0 stays a double: as a long it would lose its sign.
        if (std::trunc(number) == number && number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max() &&
            !(number == 0 && std::signbit(number))) {
            VariantSetInt(out, static_cast<std::int32_t>(number));
        } else {
            out->vt = VT_R8;
            out->dblVal = number;
        }
        return true;
    }
    return false;
}

bool fromVariant(const VARIANT& value, QJSValue* out) {
    // A null result means there is no variant to read, and the call fails.
    const VARIANT* v = VariantTarget(const_cast<VARIANT*>(&value));
    if (!v) return false;
    switch (v->vt) {
        case VT_EMPTY:
            *out = QJSValue(QJSValue::UndefinedValue);
            return true;
        case VT_NULL:
            *out = QJSValue(QJSValue::NullValue);
            return true;
        case VT_I2:
            *out = QJSValue(v->iVal);
            return true;
        case VT_I4:
            *out = QJSValue(v->lVal);
            return true;
        case VT_R4:
            *out = QJSValue(static_cast<double>(v->fltVal));
            return true;
        case VT_R8:
            *out = QJSValue(v->dblVal);
            return true;
        case VT_BOOL:
            *out = QJSValue(v->boolVal != VARIANT_FALSE);
            return true;
        case VT_BSTR: {
            const std::u16string_view text = VariantText(v);
            *out = QJSValue(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
            return true;
        }
        default:
            // *out is left as it was for every kind not listed.
            return false;
    }
}

}  // namespace quillon::host
