// The object model: reference counting, containers, storing rules, copying
// between documents and the edit-tracking table.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/ObjectText.h"
#include "support/RecordingViewer.h"

namespace quillon {
namespace {

Object* name(const char* n) {
    // The returned object carries one reference, which dictSet or arrayInsert take over, as the
    // counts in RemovedAndReplacedMembersLoseParentAndReference show.
    return Object::makeName(nullptr, n);
}
Object* integer(int v) {
    return Object::makeInt(nullptr, v);
}

TEST(ObjectTest, StaticsAreSharedAndSurviveDispose) {
    Object* d = Object::makeDict(nullptr);
    Retained<Object> hold(d);
    // A missing key answers with the shared static null, the same object setNull(nullptr) returns.
    Object* missing = d->dictGet("Nope");
    EXPECT_TRUE(missing->isNull());
    EXPECT_EQ(missing, Object::setNull(nullptr));
    for (int i = 0; i < 3; ++i) {
        // dispose rewrites the local copy of the pointer to a none object and leaves the static
        // itself untouched.
        Object* slot = missing;
        Object::dispose(&slot);
        EXPECT_TRUE(slot->isNone());
    }
    EXPECT_TRUE(Object::isStatic(missing));
    // Statics keep a count of 1: incRef and decRef both answer 1 and change nothing.
    EXPECT_EQ(missing->getRefCount(), 1);
    EXPECT_EQ(missing->incRef(), 1);
    EXPECT_EQ(missing->decRef(), 1);
    EXPECT_TRUE(missing->isNull());
}

// A counted type whose count and deletion are kept outside it, so that the
// test reads them without touching an object a handle may have deleted.
struct Tally {
    int refs = 0;
    bool gone = false;
};
struct Counted {
    // Count and deletion live in the Tally, so the test reads them safely after the object is
    // deleted.
    explicit Counted(Tally* t) : tally(t) {}
    ~Counted() { tally->gone = true; }
    int incRef() { return ++tally->refs; }
    int decRef() { return --tally->refs; }
    Tally* tally;
};

TEST(ObjectTest, RetainedTakesOverAndDropsReferences) {
    Tally tally;
    auto* c = new Counted(&tally);
    c->incRef();  // a reference some raw field holds
    {
        // adopt takes over the existing reference without adding one; copying the handle on the
        // next line adds one.
        Retained<Counted> taken = Retained<Counted>::adopt(c);
        EXPECT_EQ(tally.refs, 1);  // taken over, not added
        Retained<Counted> second(taken);
        EXPECT_EQ(tally.refs, 2);
        second.reset();
        EXPECT_EQ(tally.refs, 1);
        EXPECT_FALSE(tally.gone);
    }
    EXPECT_TRUE(tally.gone);  // the last reference went with the handle

    // The shared statics answer 1 and outlive every handle.
    Retained<Object>::adopt(Object::setNull(nullptr)).reset();
    EXPECT_TRUE(Object::setNull(nullptr)->isNull());

    // out() gives makeInt a place to write the new object; after reset the slot holds a none
    // object.
    ObjSlot slot;
    Object::makeInt(slot.out(), 5);
    slot.reset();
    EXPECT_TRUE(slot->isNone());
}

TEST(ObjectTest, RemovedAndReplacedMembersLoseParentAndReference) {
    ObjSlot a, d;
    Object::makeArray(a.out());
    Object::makeDict(d.out());
    Object* inArray = a->arrayInsert(integer(1));
    Object* inDict = d->dictSet("K", integer(2));
    Object* replaced = d->dictSet("R", integer(3));
    // Each member is also held by a handle, so before removal its count is 2: one for the
    // container and one for the handle.
    Retained<Object> holdArray(inArray), holdDict(inDict), holdReplaced(replaced);
    for (Object* o : {inArray, inDict, replaced}) EXPECT_EQ(o->getRefCount(), 2);
    EXPECT_EQ(inArray->getParent(), a.get());

    EXPECT_TRUE(a->arrayRemoveAt(0));
    EXPECT_TRUE(d->dictRemove("K"));
    EXPECT_TRUE(d->replaceMember(replaced, name("New")));
    for (Object* o : {inArray, inDict, replaced}) {
        EXPECT_EQ(o->getRefCount(), 1);  // only our handle holds it now
        EXPECT_EQ(o->getParent(), nullptr);
    }
    // K is gone and R now holds the new name.
    EXPECT_EQ(objectToText(d.get()), "<</R/New>>");
}

TEST(ObjectTest, KindNamesAndNeutralAnswers) {
    const char* names[] = {"boolean",    "integer", "real", "string", "name",  "null", "array",
                           "dictionary", "stream",  "ref",  "cmd",    "error", "eof",  "none"};
    // Indexes names by t, so the order of names follows the ObjType enumeration starting at
    // objBool.
    for (int t = objBool; t <= objNone; ++t)
        EXPECT_STREQ(Object::typeName(static_cast<ObjType>(t)), names[t]);
    ObjSlot i;
    Object::makeInt(i.out(), 7);
    // An integer answers 7.0 as a number. Accessors for other kinds give neutral answers: false,
    // 0, the static null, nullptr or -1.
    EXPECT_EQ(i->getNum(), 7.0);
    EXPECT_FALSE(i->getBool());
    EXPECT_EQ(i->arrayLength(), 0);
    EXPECT_TRUE(i->arrayGetNF(0)->isNull());
    Object* one = integer(1);
    // A refused insertion does not take the reference, so the test disposes of one itself.
    EXPECT_EQ(i->arrayInsert(one), nullptr);  // not an array: refused, still ours
    Object::dispose(&one);
    EXPECT_EQ(i->dictSet("A", nullptr), nullptr);
    EXPECT_EQ(i->getStream(), nullptr);
    EXPECT_EQ(i->streamGetChar(), -1);
    EXPECT_TRUE(i->streamGetDict()->isNull());
    EXPECT_EQ(i->arrayIndexOf(i.get()), -1);
}

TEST(ObjectTest, DictSetKeepsPositionAndReleasesOldValue) {
    ObjSlot d;
    Object::makeDict(d.out());
    d->dictSet("A", integer(1));
    Object* b = d->dictSet("B", integer(2));
    d->dictSet("C", integer(3));
    Retained<Object> keepB(b);
    EXPECT_EQ(b->getRefCount(), 2);
    // Replacing B keeps its position 1 and releases the old value: its count falls to the handle's
    // 1 and it loses its parent.
    d->dictSet("B", name("X"));
    EXPECT_EQ(b->getRefCount(), 1);  // only our handle holds it now
    EXPECT_EQ(b->getParent(), nullptr);
    ASSERT_EQ(d->dictLength(), 3);
    EXPECT_STREQ(d->dictGetKey(1), "B");
    EXPECT_TRUE(d->dictGetVal(1)->isNameNamed("X"));
    EXPECT_TRUE(d->dictRemove("A"));
    // Removing a key that is already gone answers false.
    EXPECT_FALSE(d->dictRemove("A"));
    EXPECT_EQ(objectToText(d.get()), "<</B/X/C 3>>");
}

TEST(ObjectTest, ArrayInsertPositionsAndRemove) {
    ObjSlot a;
    Object::makeArray(a.out());
    a->arrayInsert(integer(1));
    // The array goes [1], then [1 3] (position 5 is past the end, so appended), then [0 1 3] and
    // [0 1 2 3].
    a->arrayInsert(integer(3), 5);  // beyond the end: appended
    a->arrayInsert(integer(0), 0);
    Object* two = a->arrayInsert(integer(2), 2);
    EXPECT_EQ(objectToText(a.get()), "[0 1 2 3]");
    EXPECT_EQ(a->arrayIndexOf(two), 2);
    EXPECT_TRUE(a->arrayRemove(two));
    // After the removal the length is 3, so index 3 is out of range.
    EXPECT_FALSE(a->arrayRemoveAt(3));
    EXPECT_EQ(objectToText(a.get()), "[0 1 3]");
}

// Containers of every size through growth, insertion in front and in the
// middle, replacement and removal, against a plain list of what they must
// hold: keys short and long (held in place up to 15 bytes, on the heap past
// that), empty, and sharing their first letters.
TEST(ObjectTest, ContainersKeepOrderKeysAndMembersAtEverySize) {
    // The keys include an empty key, lengths 15 and 16 on either side of the in-place limit, and
    // keys sharing their first letters.
    const std::string keys[] = {"Type",
                                "T",
                                "",
                                "Typ",
                                std::string(15, 'k'),
                                "Ty",
                                "X",
                                "Q",
                                "MediaBoxes",
                                std::string(16, 'k'),
                                "K2",
                                "Z",
                                "A",
                                std::string(40, 'L')};
    // The first 14 indices use the keys as they stand; later ones append the index to stay unique.
    // For example, i = 14 gives "Type14".
    const auto keyFor = [&](int i) {
        const std::string& k = keys[i % std::size(keys)];
        return i < static_cast<int>(std::size(keys)) ? k : k + std::to_string(i);
    };
    for (const int size : {0, 1, 2, 3, 4, 5, 8, 9, 17, 100}) {
        for (const bool isDict : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (isDict ? " dictionary" : " array"));
            ObjSlot c;
            if (isDict)
                Object::makeDict(c.out());
            else
                Object::makeArray(c.out());
            std::vector<std::pair<std::string, int>> want;
            // For every position, checks the value and its parent; for dictionaries it also checks
            // the key and the lookup by that key.
            const auto check = [&] {
                ASSERT_EQ(isDict ? c->dictLength() : c->arrayLength(),
                          static_cast<int>(want.size()));
                for (int i = 0; i < static_cast<int>(want.size()); ++i) {
                    Object* v = isDict ? c->dictGetValNF(i) : c->arrayGetNF(i);
                    EXPECT_EQ(v->getInt(), want[i].second) << i;
                    EXPECT_EQ(v->getParent(), c.get());
                    if (!isDict) continue;
                    EXPECT_EQ(c->dictGetKey(i), want[i].first) << i;
                    EXPECT_EQ(c->dictGetNF(want[i].first.c_str()), v) << i;
                }
            };
            // Half at the end, a quarter in front, a quarter in the middle.
            for (int i = 0; i < size; ++i) {
                // i % 4 == 1 inserts at the front, i % 4 == 3 in the middle, and anything else
                // appends (-1). For the first four this gives [0], [1 0], [1 0 2], [1 3 0 2].
                const int at = i % 4 == 1 ? 0 : i % 4 == 3 ? static_cast<int>(want.size()) / 2 : -1;
                const auto pos = at < 0 ? want.end() : want.begin() + at;
                if (isDict) {
                    // The front and middle placement applies only to arrays; a new dictionary key
                    // always goes at the end.
                    want.emplace_back(keyFor(i), i);  // a dictionary appends new keys
                    c->dictSet(want.back().first.c_str(), integer(i));
                } else {
                    want.emplace(pos, "", i);
                    c->arrayInsert(integer(i), at);
                }
            }
            check();
            // Replacing in place, then removing first, last and middle members.
            for (int i = 0; i < static_cast<int>(want.size()); i += 3) {
                // Every third member gets 1000 added, replaced in place through dictSet for
                // dictionaries and replaceMember for arrays.
                want[i].second += 1000;
                if (isDict) {
                    c->dictSet(want[i].first.c_str(), integer(want[i].second));
                } else {
                    c->replaceMember(c->arrayGetNF(i), integer(want[i].second));
                }
            }
            check();
            // Removes the first, last, a third and two thirds of the way, with positions
            // recomputed after each removal. The loop stops early once the list is empty, which
            // covers sizes 0 and 1.
            for (const int pick : {0, -1, 1, 2}) {
                if (want.empty()) break;
                const int i = pick < 0 ? static_cast<int>(want.size()) - 1
                                       : pick * static_cast<int>(want.size()) / 3;
                EXPECT_TRUE(isDict ? c->dictRemove(want[i].first.c_str()) : c->arrayRemoveAt(i));
                want.erase(want.begin() + i);
            }
            check();
            if (isDict) {
                EXPECT_FALSE(c->dictRemove("absent"));
            }
            // For an absent key, both kinds answer with the static null.
            EXPECT_TRUE(c->dictGetNF("absent")->isNull());

            // Turned into the other kind, the container lets every member go
            // exactly once.
            std::vector<Retained<Object>> held;
            // Each handle adds one reference, so a count of 1 after the conversion shows the
            // container released exactly its own.
            for (int i = 0; i < static_cast<int>(want.size()); ++i)
                held.emplace_back(isDict ? c->dictGetValNF(i) : c->arrayGetNF(i));
            if (isDict)
                c->initArray();
            else
                c->initDict();
            EXPECT_EQ(c->dictLength() + c->arrayLength(), 0);
            for (const Retained<Object>& v : held) {
                EXPECT_EQ(v->getRefCount(), 1);
                EXPECT_EQ(v->getParent(), nullptr);
            }
        }
    }
}

TEST(ObjectTest, IndirectValuesAreStoredAsReferences) {
    XRef doc;
    // true makes the dictionary an indirect object with a number in doc's table, and the table
    // entry holds its only reference.
    Object* page = Object::makeDict(nullptr, true, &doc);
    ASSERT_GT(page->getObjNum(), 0);
    EXPECT_EQ(page->getRefCount(), 1);  // held by its entry
    ObjSlot kids;
    Object::makeArray(kids.out(), false, &doc);
    // Storing an indirect object puts a reference with its number into the array, not the object
    // itself.
    Object* stored = kids->arrayInsert(page);
    ASSERT_TRUE(stored->isRef());
    EXPECT_EQ(stored->getRefNum(), page->getObjNum());
    // arrayGet resolves the reference, arrayGetNF returns it unresolved, and arrayIndexOf finds
    // the object through it.
    EXPECT_EQ(kids->arrayGet(0), page);
    EXPECT_TRUE(kids->arrayGetNF(0)->isRef());
    EXPECT_EQ(kids->arrayIndexOf(page), 0);
    EXPECT_EQ(doc.fetch(page->getObjNum()), page);
    // Storing the reference adds no count to the entry.
    EXPECT_EQ(doc.findEntry(page->getObjNum())->refCount, 1);
}

TEST(ObjectTest, StoringAnotherDocumentsObjectCopiesIt) {
    XRef a, b;
    Object* pagesA = Object::makeDict(nullptr, true, &a);
    pagesA->dictSet("Type", name("Pages"));
    Object* page = Object::makeDict(nullptr, true, &a);
    page->dictSet("Type", name("Page"));
    page->dictSet("Parent", pagesA);
    page->dictSet("Rotate", integer(90));
    Object* annot = Object::makeDict(nullptr, true, &a);
    annot->dictSet("Type", name("Annot"));
    annot->dictSet("P", page);
    Object* annots = Object::makeArray(nullptr, false, &a);
    annots->arrayInsert(annot);
    page->dictSet("Annots", annots);

    Object* pagesB = Object::makeDict(nullptr, true, &b);
    pagesB->dictSet("Type", name("Pages"));
    // The page belongs to a, so storing it in b's dictionary stores a reference to a new copy of
    // the page in b.
    Object* stored = pagesB->dictSet("Kid", page);
    ASSERT_TRUE(stored->isRef());
    // fetch resolves the reference within b's table.
    Object* copy = stored->fetch(&b);
    ASSERT_TRUE(copy->isDict());
    EXPECT_NE(copy, page);
    EXPECT_EQ(copy->getXRef(), &b);
    EXPECT_TRUE(copy->dictGet("Rotate")->isInt());
    // The Parent of the copied page is its new container.
    EXPECT_EQ(copy->dictGet("Parent"), pagesB);
    // The annotation came along as a new object of b, without its P.
    Object* annotCopy = copy->dictGet("Annots")->arrayGet(0);
    ASSERT_TRUE(annotCopy->isDict());
    EXPECT_EQ(annotCopy->getXRef(), &b);
    EXPECT_TRUE(annotCopy->dictGet("Type")->isNameNamed("Annot"));
    // The P entry pointed back to the page, and in the copy it reads as null.
    EXPECT_TRUE(annotCopy->dictGetNF("P")->isNull());
    // The originals are untouched.
    EXPECT_EQ(page->dictGet("Parent"), pagesA);
    EXPECT_EQ(annot->dictGet("P"), page);
}

TEST(ObjectTest, DictGetCreateAddsNoneToTurnIntoContainer) {
    XRef doc;
    Object* d = Object::makeDict(nullptr, true, &doc);
    // With create set, a missing key gets a fresh, non-static none member that can be turned into
    // a container in place.
    Object* fresh = d->dictGet("Res", nullptr, true);
    ASSERT_TRUE(fresh->isNone());
    EXPECT_FALSE(Object::isStatic(fresh));
    fresh->initDict();
    fresh->dictSet("K", integer(1));
    // The member turned into a dictionary in place prints inside its parent.
    EXPECT_EQ(objectToText(d), "<</Res<</K 1>>>>");
}

TEST(ObjectTest, StreamObjectsShareDictionaryParentage) {
    // Covered with real streams in StreamTest; here the kind answers only.
    ObjSlot s;
    Object::makeStream(s.out(), nullptr);
    EXPECT_TRUE(s->isStream());
    // Made with no dictionary, the stream answers with the static null for its dictionary.
    EXPECT_TRUE(s->streamGetDict()->isNull());
}

// ---- The edit-tracking table --------------------------------------------------

struct Doc {
    // Records the calls the table makes to its viewer, such as RefreshActions.
    test::RecordingViewer viewer;
    XRef xref{&viewer};
    Object* page = nullptr;
    Object* res = nullptr;   // direct dictionary inside the page
    Object* arr = nullptr;   // direct array inside res
    // Created in the document but stored nowhere; the destructor disposes of it.
    Object* free = nullptr;  // owned by the document, never stored
    Doc() {
        page = Object::makeDict(nullptr, true, &xref);
        page->dictSet("Type", name("Page"));
        page->dictSet("Flag", Object::makeBool(nullptr, true, false, &xref));
        page->dictSet("Nul", Object::setNull(nullptr));
        res = page->dictSet("Res", Object::makeDict(nullptr, false, &xref));
        res->dictSet("Old", integer(1));
        res->dictSet("Sub", Object::makeDict(nullptr, false, &xref));
        arr = res->dictSet("Arr", Object::makeArray(nullptr, false, &xref));
        arr->arrayInsert(integer(1));
        free = Object::makeDict(nullptr, false, &xref);
        // Building the page counts as edits, so the page's mark, the edit count and the recorded
        // calls are cleared and each row starts from zero.
        xref.findEntry(page->getObjNum())->modified = 0;
        xref.resetModCount();
        viewer.calls.clear();
    }
    ~Doc() { Object::dispose(&free); }
    // Edits to direct objects nested anywhere in the page set the mark on the page's table entry.
    int mark() { return xref.findEntry(page->getObjNum())->modified; }
};

TEST(ObjectTest, EditTrackingTable) {
    struct Row {
        const char* what;
        std::function<void(Doc&)> edit;
        int mark;
        int count;
    };
    // Edits that change nothing do not count: a missing key, an index out of range, replacing a
    // value with itself, and a value that is not a member. The same holds for initInt on a
    // boolean, for dictGet with create and the initDict on its none, and for edits to an object
    // stored nowhere. Two edits leave the mark at 1 while the count reaches 2.
    const Row rows[] = {
        {"dictSet on the page", [](Doc& d) { d.page->dictSet("Rotate", integer(90)); }, 1, 1},
        {"dictSet nested", [](Doc& d) { d.res->dictSet("New", integer(2)); }, 1, 1},
        {"dictSet replacing nested", [](Doc& d) { d.res->dictSet("Old", integer(2)); }, 1, 1},
        {"dictRemove nested", [](Doc& d) { d.res->dictRemove("Old"); }, 1, 1},
        {"dictRemove of a missing key", [](Doc& d) { d.res->dictRemove("Gone"); }, 0, 0},
        {"arrayInsert nested", [](Doc& d) { d.arr->arrayInsert(integer(5)); }, 1, 1},
        {"arrayRemoveAt nested", [](Doc& d) { d.arr->arrayRemoveAt(0); }, 1, 1},
        {"arrayRemoveAt out of range", [](Doc& d) { d.arr->arrayRemoveAt(9); }, 0, 0},
        {"replaceMember",
         [](Doc& d) { d.page->replaceMember(d.page->dictGet("Flag"), integer(3)); }, 1, 1},
        {"replaceMember with itself",
         [](Doc& d) {
             Object* f = d.page->dictGet("Flag");
             // f comes from the page itself, so it is a member being replaced by itself.
             d.page->replaceMember(f, f);
         },
         0, 0},
        {"replaceMember of an absent value",
         [](Doc& d) { d.page->replaceMember(d.free, integer(3)); }, 0, 0},
        {"initInt on a boolean", [](Doc& d) { d.page->dictGet("Flag")->initInt(4); }, 0, 0},
        {"initArray on a dictionary", [](Doc& d) { d.res->dictGet("Sub")->initArray(); }, 1, 1},
        {"initRef on an integer", [](Doc& d) { d.res->dictGet("Old")->initRef(1, 0, &d.xref); }, 1,
         1},
        {"initDict on the none from dictGet create",
         [](Doc& d) { d.res->dictGet("Made", nullptr, true)->initDict(); }, 0, 0},
        {"dictSet into that new dictionary",
         [](Doc& d) {
             d.res->dictGet("Made", nullptr, true)->initDict();
             d.res->dictGet("Made")->dictSet("K", integer(1));
         },
         1, 1},
        {"edit of a free object", [](Doc& d) { d.free->dictSet("K", integer(1)); }, 0, 0},
        {"two edits",
         [](Doc& d) {
             d.res->dictSet("A", integer(1));
             d.arr->arrayInsert(integer(1));
         },
         1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Doc d;
        row.edit(d);
        EXPECT_EQ(d.mark(), row.mark);
        EXPECT_EQ(d.xref.getModCount(), row.count);
        // The viewer hears of the first edit only.
        EXPECT_EQ(d.viewer.callsOf("RefreshActions").size(), row.count > 0 ? 1u : 0u);
        if (row.count > 0) {
            // The first edit reports 1 when the count leaves zero.
            EXPECT_EQ(d.viewer.callsOf("RefreshActions")[0], "RefreshActions 1");
        }
        d.xref.resetModCount();
        EXPECT_EQ(d.xref.getModCount(), 0);
        if (row.count > 0) {
            // Resetting the count reports 0 to the viewer as the last call.
            EXPECT_EQ(d.viewer.calls.back(), "RefreshActions 0");
        }
    }
}

}  // namespace
}  // namespace quillon
