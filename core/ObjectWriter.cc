/*
 * Serializes an Object tree into the engine's text syntax and appends it to a std::string.
 * writeObjectText checks the arguments, and the recursive write picks a writer by value kind,
 * descending into arrays, dictionaries and stream dictionaries. The layout index (0, 1 or 2)
 * selects a row of the two spacing tables and also decides how reals lose their trailing zeros and
 * whether dictionary entries are split by CRLF. Every writer only appends, so text from earlier
 * calls on the same string stays in front.
 */
#include "core/ObjectWriter.h"

#include <cstdio>
#include <cstring>

#include "core/GString.h"
#include "core/Object.h"
#include "core/Stream.h"

namespace quillon {

namespace {
// Per layout and value kind 0..9 (bool int real string name null array dict
// stream ref): a blank before the element, and the separator state after it.
constexpr unsigned char kBlankBefore[3][10] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 1, 0, 0, 0, 1}};
// Both tables are indexed by the ObjType value itself, so a kind may only be looked up after
// written() has confirmed it falls in the ten columns.
constexpr unsigned char kStateAfter[3][10] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 1, 1, 0, 0, 0, 1}};

// Nesting deeper than any parsed object can reach ends the writing, so a
// value that somehow contains itself cannot run the stack out.
constexpr int kMaxDepth = 1000;

// Relies on the kinds from objBool to objRef being contiguous in the enum; anything outside them,
// such as objCmd, is skipped inside arrays and dictionaries rather than indexing past the tables.
bool written(ObjType t) {
    return t >= objBool && t <= objRef;
}

// Bytes are read as unsigned so that values of 128 and above index specialChars without going
// negative.
void writeName(const char* name, std::string& out) {
    out += '/';
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        // A flagged byte is written as '#' and two uppercase hex digits, so byte value 35 becomes
        // "#23"; unflagged bytes pass through unchanged.
        if (specialChars[*p] != 0) {
            char b[4];
            std::snprintf(b, sizeof b, "#%02X", *p);
            out += b;
        } else {
            out += static_cast<char>(*p);
        }
    }
}

// Fixed ten-decimal output followed by trimming, for example 2.5 gives "2.5000000000" and then
// "2.5".
void writeReal(double v, int layout, std::string& out) {
    char b[100];
    const int n = std::snprintf(b, sizeof b, "%.10f", v);
    if (n < 0 || n >= static_cast<int>(sizeof b)) {
        // Very large magnitudes need more than 100 characters in %f form, so the shorter %g form
        // is used untrimmed.
        std::snprintf(b, sizeof b, "%g", v);
        out += b;
        return;
    }
    int len = n;
    if (std::strchr(b, '.')) {
        while (len > 0 && b[len - 1] == '0') --len;
        // For 3.0 the trim leaves "3."; layout 0 drops the point to give "3", while the other
        // layouts write one zero back to give "3.0". The write cannot overflow because len is
        // below n at that point.
        if (len > 0 && b[len - 1] == '.') {
            if (layout == 0)
                --len;
            else
                b[len++] = '0';
        }
    }
    out.append(b, static_cast<size_t>(len));
}

// A null string is written as an empty hex string.
void writeString(const GString* s, std::string& out) {
    if (!s) {
        out += "<>";
        return;
    }
    const int n = s->getLength();
    const char* p = s->getCString();
    // Hex strings give two uppercase digits per byte, so bytes 0x0A 0xFF are written as <0AFF>.
    if (s->getHexFlag() != 0) {
        out += '<';
        char b[3];
        for (int i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(p[i]));
            out += b;
        }
        out += '>';
        return;
    }
    // Parentheses and backslash are escaped so the literal keeps its bounds, for example a(b
    // becomes (a\(b).
    out += '(';
    for (int i = 0; i < n; ++i) {
        switch (p[i]) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '(':
                out += "\\(";
                break;
            case ')':
                out += "\\)";
                break;
            case '\\':
                out += "\\\\";
                break;
            // Any other byte, including NUL and bytes above 127, is copied as it is.
            default:
                out += p[i];
                break;
        }
    }
    out += ')';
}

void write(Object* obj, std::string& out, int layout, int depth) {
    // Past the limit the value is dropped without a marker, so the output is cut short rather than
    // failing.
    if (depth > kMaxDepth) return;
    switch (obj->getType()) {
        case objBool:
            out += obj->getBool() ? "true" : "false";
            break;
        case objInt:
            out += std::to_string(obj->getInt());
            break;
        case objReal:
            writeReal(obj->getReal(), layout, out);
            break;
        case objString:
            writeString(obj->getString(), out);
            break;
        case objName:
            writeName(obj->getName(), out);
            break;
        case objNull:
            out += "null";
            break;
        case objArray: {
            out += '[';
            // state tells whether a blank may come before the next element; only layout 1 starts
            // at 1, so only there can a blank follow the opening bracket.
            int state = layout == 1 ? 1 : 0;
            for (int i = 0; i < obj->arrayLength(); ++i) {
                Object* v = obj->arrayGetNF(i);
                const ObjType t = v->getType();
                if (!written(t)) continue;
                // Whether a blank is written depends on both the current kind's column and the
                // state left by the previous element.
                if (kBlankBefore[layout][t] && state) out += ' ';
                write(v, out, layout, depth + 1);
                state = kStateAfter[layout][t];
            }
            out += ']';
            break;
        }
        case objDict: {
            out += "<<";
            int count = 0;
            for (int i = 0; i < obj->dictLength(); ++i) {
                const char* key = obj->dictGetKey(i);
                Object* v = obj->dictGetValNF(i);
                const ObjType t = v->getType();
                if (!key || !written(t)) continue;
                writeName(key, out);
                if (kBlankBefore[layout][t]) out += ' ';
                write(v, out, layout, depth + 1);
                // count is checked before it is incremented, so with three entries a CRLF follows
                // the second and third values but not the first.
                if (layout == 0 && count > 0) out += "\r\n";
                ++count;
            }
            out += ">>";
            break;
        }
        case objStream: {
            Stream* s = obj->getStream();
            Object* dict = obj->streamGetDict();
            // The stream dictionary counts as one nesting level deeper, like an array element.
            if (dict->isDict()) write(dict, out, layout, depth + 1);
            out += "stream\r\n";
            if (s) {
                // The undecoded data is written, so filtered streams keep their encoded bytes; the
                // copy is read from its start after reset.
                Stream* raw = s->getUndecodedStream()->copy(nullptr);
                if (raw) {
                    raw->incRef();
                    raw->reset();
                    char b[256];
                    int n;
                    while ((n = raw->readBlock(b, sizeof b)) > 0)
                        out.append(b, static_cast<size_t>(n));
                    // The copy is owned here through its reference count and is deleted once the
                    // count falls below one.
                    if (raw->decRef() < 1) delete raw;
                }
            }
            out += "\r\nendstream";
            break;
        }
        case objRef: {
            out += std::to_string(obj->getRefNum());
            out += ' ';
            out += std::to_string(obj->getRefGen());
            out += " R";
            break;
        }
        // Commands are written as raw text only at the top level or as a stream's own object,
        // because written() excludes them from containers.
        case objCmd:
            out += obj->getCmd();
            break;
        default:
            break;
    }
}
}  // namespace

void writeObjectText(Object* obj, std::string& out, int layout) {
    if (!obj) return;
    // Any layout outside 0..2 falls back to 2, so the spacing tables are never indexed out of
    // range.
    if (layout < 0 || layout > 2) layout = 2;
    write(obj, out, layout, 0);
}

// Returns a fresh string, so unlike writeObjectText nothing from earlier output is carried in.
std::string objectToText(Object* obj, int layout) {
    std::string out;
    writeObjectText(obj, out, layout);
    return out;
}

}  // namespace quillon
