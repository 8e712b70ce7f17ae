#pragma once
// Values between a host script and the control's dispatch calls. Only the
// kinds the control's members and events carry travel: whole numbers,
// floating-point numbers, booleans, texts and nothing.

#include <QJSValue>

#include "platform/com/Variant.h"

namespace quillon::host {

// *out := the variant of a script value: a whole number that fits in 32
// bits as VT_I4, any other number as VT_R8, a boolean as VT_BOOL, a text
// as VT_BSTR, undefined and null as VT_EMPTY. False, leaving *out empty,
// for anything else (objects, arrays, functions).
bool toVariant(const QJSValue& value, VARIANT* out);

// *out := the script value of a variant (or of the variant a by-reference
// one points at): VT_I2, VT_I4, VT_R4 and VT_R8 as numbers, VT_BOOL as a
// boolean, VT_BSTR as a text, VT_EMPTY as undefined, VT_NULL as null. False
// for any other kind.
bool fromVariant(const VARIANT& value, QJSValue* out);

}  // namespace quillon::host
