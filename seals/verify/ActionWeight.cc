/*
 * Decides whether a sealed document's actions can change what its pages show. altersPages walks an
 * action and everything its Next entries and action arrays name, using a worklist, and checks each
 * action's kind against a fixed list. JavaScript actions, and Rendition actions that carry a
 * script, have their text read by scriptText. harmlessScript then tokenizes that text and accepts
 * only calls that show messages, with literal arguments. Too many actions, an oversized script or
 * anything that cannot be read or parsed counts as altering.
 */
#include "seals/verify/ActionWeight.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"

namespace quillon {

namespace {

// A chain of Next actions longer than this is not read: it counts as
// altering.
constexpr int kMaxActions = 256;
// Scripts longer than this are not read: they count as altering.
constexpr size_t kMaxScriptBytes = 1024 * 1024;

// Kinds that move the view, open something else, play or send, but leave
// what the document's pages show as it is.
bool harmlessKind(const char* kind) {
    // Kinds missing from this list count as altering. The exceptions are JavaScript and Rendition,
    // which altersPages handles before it gets here.
    static constexpr const char* kKinds[] = {"GoTo",  "GoToR",      "GoToE", "Launch",
                                             "URI",   "Thread",     "Sound", "Movie",
                                             "Named", "SubmitForm", "Trans", "GoTo3DView"};
    for (const char* k : kKinds)
        if (std::strcmp(kind, k) == 0) return true;
    return false;
}

// The tokens of a script, as far as harmlessScript needs them.
struct Token {
    enum Kind { kName, kString, kNumber, kPunct } kind;
    std::string text;
};

// False for an unterminated block comment or string, a line break inside a string, or any
// character not covered below, such as '=', '+' or '['. A script that assigns or computes
// therefore never tokenizes. Example: app.alert("Hi") gives name app, '.', name alert, '(', string
// "Hi" and ')'.
bool tokenize(std::string_view s, std::vector<Token>* out) {
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            if (end == std::string_view::npos) return false;
            i = end + 2;
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < s.size() && s[j] != c) {
                if (s[j] == '\\') ++j;
                if (s[j] == '\n' || s[j] == '\r') return false;
                ++j;
            }
            if (j >= s.size()) return false;
            // The string token keeps its quotes; only its kind matters to harmlessScript.
            out->push_back({Token::kString, std::string(s.substr(i, j + 1 - i))});
            i = j + 1;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$') {
            size_t j = i;
            while (j < s.size() && ((s[j] >= 'a' && s[j] <= 'z') || (s[j] >= 'A' && s[j] <= 'Z') ||
                                    (s[j] >= '0' && s[j] <= '9') || s[j] == '_' || s[j] == '$'))
                ++j;
            out->push_back({Token::kName, std::string(s.substr(i, j - i))});
            i = j;
        } else if (c >= '0' && c <= '9') {
            size_t j = i;
            while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.')) ++j;
            out->push_back({Token::kNumber, std::string(s.substr(i, j - i))});
            i = j;
        } else if (std::strchr("().,;{}:-", c)) {
            out->push_back({Token::kPunct, std::string(1, c)});
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ActionWeight::harmlessScript(std::string_view script) {
    std::vector<Token> t;
    if (!tokenize(script, &t)) return false;
    static const std::unordered_set<std::string> kCalls = {
        "app.alert", "app.beep", "console.println", "console.show", "console.clear"};
    static const std::unordered_set<std::string> kWords = {"cMsg",  "cTitle", "nIcon", "nType",
                                                           "bBeep", "true",   "false"};
    // Accepts only statements of the form callee(arguments), optionally separated by semicolons.
    // An empty script, or one made only of comments, yields no tokens and passes.
    size_t i = 0;
    auto punct = [&](const char* p) {
        return i < t.size() && t[i].kind == Token::kPunct && t[i].text == p;
    };
    while (i < t.size()) {
        if (punct(";")) {
            ++i;
            continue;
        }
        // name(.name)* ( arguments ) ;?
        if (t[i].kind != Token::kName) return false;
        std::string callee = t[i++].text;
        // Joins dotted names, so app.alert becomes one callee that can be looked up in kCalls.
        while (punct(".") && i + 1 < t.size() && t[i + 1].kind == Token::kName) {
            callee += "." + t[i + 1].text;
            i += 2;
        }
        if (!kCalls.count(callee) || !punct("(")) return false;
        ++i;
        // Depth starts at the call's '(' and also counts braces, so an object literal passes.
        // Example: app.alert({cMsg: "Hi", nIcon: 1}) goes to depth 2 at '{', back to 1 at '}', and
        // to 0 at ')'.
        int depth = 1;
        while (i < t.size() && depth > 0) {
            const Token& a = t[i++];
            if (a.kind == Token::kPunct) {
                if (a.text == "(") return false;  // a call inside
                if (a.text == ")") --depth;
                if (a.text == "{") ++depth;
                if (a.text == "}") --depth;
            } else if (a.kind == Token::kName && !kWords.count(a.text)) {
                return false;
            }
        }
        // Tokens ran out before the call closed.
        if (depth != 0) return false;
    }
    return true;
}

bool ActionWeight::scriptText(Object* script, std::string* text, size_t maxBytes) {
    text->clear();
    if (script->isString() && script->getString()) {
        const GString* s = script->getString();
        if (static_cast<size_t>(s->getLength()) > maxBytes) return false;
        text->assign(s->getCString(), static_cast<size_t>(s->getLength()));
        return true;
    }
    // Anything that is neither a string nor a stream, null included, cannot be read. For a
    // JavaScript action without JS, this makes altersPages answer true.
    Stream* s = script->isStream() ? script->getStream() : nullptr;
    if (!s) return false;
    // The stream is reset before and after reading, so the next reader starts at its beginning.
    s->reset();
    char block[4096];
    int n;
    while ((n = s->readBlock(block, sizeof block)) > 0) {
        // The size is checked before appending, so reading stops at the first block that would
        // pass maxBytes.
        if (text->size() + static_cast<size_t>(n) > maxBytes) {
            s->reset();
            return false;
        }
        text->append(block, static_cast<size_t>(n));
    }
    s->reset();
    return true;
}

bool ActionWeight::altersPages(Object* action, const Resolve& resolve, bool onOpening) {
    std::vector<Object*> todo{action};
    std::unordered_set<Object*> seen;
    int count = 0;
    while (!todo.empty()) {
        Object* a = resolve(todo.back());
        todo.pop_back();
        if (a->isNull()) continue;
        // Every popped non-null entry counts, repeated ones included, so the cap bounds the total
        // work. Example: a Next chain of 300 actions answers true at the 257th.
        if (++count > kMaxActions) return true;
        // The seen set stops a Next cycle from being walked again.
        if (!seen.insert(a).second) continue;
        if (a->isArray()) {
            // An array of actions, as Next may hold, is expanded into its elements.
            for (int i = 0; i < a->arrayLength(); ++i) todo.push_back(a->arrayGetNF(i));
            continue;
        }
        if (!a->isDict()) return true;
        Object* kind = resolve(a->dictGetNF("S"));
        if (!kind->isName()) return true;
        const char* name = kind->getName();
        if (std::strcmp(name, "JavaScript") == 0 || std::strcmp(name, "Rendition") == 0) {
            Object* js = resolve(a->dictGetNF("JS"));
            // A Rendition action without JS has no script to judge and goes on to its Next.
            if (std::strcmp(name, "JavaScript") == 0 || !js->isNull()) {
                std::string text;
                if (!scriptText(js, &text, kMaxScriptBytes) || !harmlessScript(text)) return true;
            }
        } else if (onOpening && (std::strcmp(name, "GoToR") == 0 ||
                                 std::strcmp(name, "GoToE") == 0 ||
                                 std::strcmp(name, "Launch") == 0)) {
            // Run on opening, these show another document (or program) in
            // place of the sealed pages.
            return true;
        } else if (!harmlessKind(name)) {
            // SetOCGState, ResetForm, ImportData, Hide and every kind not
            // known to leave the pages alone.
            return true;
        }
        // Next is queued unresolved; it is resolved when it is popped.
        Object* next = a->dictGetNF("Next");
        if (!next->isNull()) todo.push_back(next);
    }
    return false;
}

}  // namespace quillon
