#include "core/pdf/ObjectList.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/base/BlockPool.h"
#include "core/pdf/Object.h"

namespace quillon {

// A key of up to 15 bytes is held in place (nearly every key is): its last
// byte is then 0, a terminator or padding. A longer one is copied to the heap,
// its address held in the first bytes and the last byte set to 1. Plain bytes
// either way, so the block moves with memcpy.
struct ObjectList::Key {
    static constexpr size_t kInPlace = 15;
    alignas(char*) char bytes[kInPlace + 1];

    void set(const char* text) {
        if (!text) text = "";
        const size_t n = std::strlen(text);
        if (n <= kInPlace) {
            std::memcpy(bytes, text, n + 1);
            bytes[kInPlace] = 0;
            return;
        }
        char* heap = new char[n + 1];
        std::memcpy(heap, text, n + 1);
        std::memcpy(bytes, &heap, sizeof heap);
        bytes[kInPlace] = 1;
    }
    bool onHeap() const { return bytes[kInPlace] != 0; }
    const char* get() const {
        if (!onHeap()) return bytes;
        const char* heap;
        std::memcpy(&heap, bytes, sizeof heap);
        return heap;
    }
    void free() {
        if (onHeap()) delete[] get();
    }
};

static_assert(sizeof(ObjectList) == 8, "the header keeps the values 8-byte aligned");

namespace {

// Most arrays are short (a rectangle, a matrix, a page's contents), and
// most dictionaries hold a handful of keys: the first block is sized so, and
// a page or font dictionary needs at most one more.
constexpr uint32_t kFirstArrayCapacity = 4;
constexpr uint32_t kFirstDictCapacity = 2;
constexpr uint32_t kSecondDictCapacity = 8;
constexpr uint32_t kMaxCapacity = 0x7fffffff;

// Lists of up to kPooledBytes come from pools of blocks in steps of
// kClassStep bytes: a document's lists are made by the ten thousand while
// it is read, nearly all of them small. Larger ones go to malloc.
constexpr size_t kClassStep = 16;
constexpr size_t kPooledBytes = 256;
constexpr size_t kClasses = kPooledBytes / kClassStep;
struct ListBlocks;

struct SizeClass {
    void* (*allocate)();
    void (*release)(void*) noexcept;
};
template <size_t... I>
constexpr std::array<SizeClass, sizeof...(I)> makeClasses(std::index_sequence<I...>) {
    return {SizeClass{&BlockPool<(I + 1) * kClassStep, ListBlocks>::allocate,
                      &BlockPool<(I + 1) * kClassStep, ListBlocks>::release}...};
}
constexpr auto kSizeClasses = makeClasses(std::make_index_sequence<kClasses>());

// The class of a block of this many bytes; kClasses when it is not pooled.
size_t classOf(size_t bytes) {
    return kPooledStorage && bytes <= kPooledBytes ? (bytes - 1) / kClassStep : kClasses;
}

void* allocateBlock(size_t bytes) {
    const size_t c = classOf(bytes);
    void* block = c < kClasses ? kSizeClasses[c].allocate() : std::malloc(bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void releaseBlock(void* block, size_t bytes) {
    const size_t c = classOf(bytes);
    if (c < kClasses) {
        kSizeClasses[c].release(block);
    } else {
        std::free(block);
    }
}

void dropValue(Object* value) {
    if (!value) return;
    value->setParent(nullptr);
    Retained<Object>::adopt(value).reset();
}

}  // namespace

ObjectList::Key* ObjectList::keys() {
    return reinterpret_cast<Key*>(values() + capacity_);
}
const ObjectList::Key* ObjectList::keys() const {
    return reinterpret_cast<const Key*>(values() + capacity_);
}

size_t ObjectList::bytesFor(uint32_t capacity, bool keyed) {
    return sizeof(ObjectList) + capacity * (sizeof(Object*) + (keyed ? sizeof(Key) : 0));
}

const char* ObjectList::key(int index) const {
    return keyed_ ? keys()[index].get() : nullptr;
}

int ObjectList::find(const ObjectList* list, const char* key) {
    if (!list || !list->keyed_ || !key) return -1;
    const Key* k = list->keys();
    for (uint32_t i = 0; i < list->size_; ++i) {
        const char* text = k[i].get();
        if (text[0] == key[0] && std::strcmp(text, key) == 0) return static_cast<int>(i);
    }
    return -1;
}

ObjectList* ObjectList::reallocate(ObjectList* list, uint32_t capacity, bool keyed) {
    const uint32_t oldCapacity = list ? list->capacity_ : 0;
    const size_t bytes = bytesFor(capacity, keyed);
    void* block = list;
    if (!list) {
        block = allocateBlock(bytes);
    } else if (const size_t oldBytes = bytesFor(oldCapacity, list->keyed_);
               classOf(bytes) != classOf(oldBytes)) {
        // Into a block of another class.
        block = allocateBlock(bytes);
        std::memcpy(block, list, std::min(oldBytes, bytes));
        releaseBlock(list, oldBytes);
    } else if (classOf(bytes) == kClasses) {
        block = std::realloc(list, bytes);
        if (!block) throw std::bad_alloc();
    }
    // Otherwise the list stays in its pooled class, whose block has the room.
    if (!list) {
        list = new (block) ObjectList;
        list->size_ = 0;
        list->keyed_ = keyed;
    } else {
        list = static_cast<ObjectList*>(block);
    }
    list->capacity_ = capacity;
    // The keys follow the values, which now have room for more.
    if (keyed && list->size_)
        std::memmove(list->keys(), list->values() + oldCapacity, list->size_ * sizeof(Key));
    return list;
}

ObjectList* ObjectList::grow(ObjectList* list, bool keyed) {
    uint32_t capacity = keyed ? kFirstDictCapacity : kFirstArrayCapacity;
    if (list) {
        keyed = list->keyed_;
        if (list->capacity_ >= kMaxCapacity / 2) throw std::bad_alloc();
        capacity = keyed && list->capacity_ == kFirstDictCapacity ? kSecondDictCapacity
                                                                  : list->capacity_ * 2;
    }
    return reallocate(list, capacity, keyed);
}

ObjectList* ObjectList::make(size_t count, bool keyed) {
    if (count == 0 || count > kMaxCapacity) throw std::bad_alloc();
    return reallocate(nullptr, static_cast<uint32_t>(count), keyed);
}

void ObjectList::append(const char* key, Object* value) {
    const uint32_t at = size_;
    if (keyed_) keys()[at].set(key);
    values()[at] = value;
    if (value) value->incRef();
    size_ = at + 1;
}

void ObjectList::insert(ObjectList** slot, int index, const char* key, Object* value) {
    ObjectList* list = *slot;
    if (!list || list->size_ == list->capacity_) *slot = list = grow(list, key != nullptr);
    const uint32_t n = list->size_;
    const uint32_t at = index < 0 || static_cast<uint32_t>(index) > n ? n : index;
    Object** v = list->values();
    std::memmove(v + at + 1, v + at, (n - at) * sizeof *v);
    if (list->keyed_) {
        Key* k = list->keys();
        std::memmove(k + at + 1, k + at, (n - at) * sizeof *k);
        k[at].set(key);
    }
    v[at] = value;
    if (value) value->incRef();
    list->size_ = n + 1;
}

Object* ObjectList::exchange(int index, Object* value) {
    if (value) value->incRef();
    Object* old = values()[index];
    values()[index] = value;
    return old;
}

void ObjectList::remove(int index) {
    const uint32_t at = static_cast<uint32_t>(index);
    const uint32_t after = size_ - at - 1;
    Object** v = values();
    Object* old = v[at];
    std::memmove(v + at, v + at + 1, after * sizeof *v);
    if (keyed_) {
        Key* k = keys();
        k[at].free();
        std::memmove(k + at, k + at + 1, after * sizeof *k);
    }
    --size_;
    dropValue(old);
}

void ObjectList::destroy(ObjectList* list) {
    if (!list) return;
    for (uint32_t i = 0; i < list->size_; ++i) {
        dropValue(list->values()[i]);
        if (list->keyed_) list->keys()[i].free();
    }
    releaseBlock(list, bytesFor(list->capacity_, list->keyed_));
}

}  // namespace quillon
