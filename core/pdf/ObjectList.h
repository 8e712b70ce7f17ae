#pragma once
// The members of an array or dictionary, held in one block of memory: a
// small header, the values, and for a dictionary the keys after them. A
// document holds hundreds of thousands of members; one block per container,
// instead of a heap entry per member, makes them cheap to build, hold and free.
//
// An empty container has no block at all: the list is a null pointer, and
// the static functions below take one. A block may move when a member is
// inserted, so a key or value address read from it is good only until the
// list changes; the values themselves are separate objects and never move.

#include <cstddef>
#include <cstdint>

namespace quillon {

class Object;

class ObjectList {
  public:
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    static int size(const ObjectList* list) { return list ? static_cast<int>(list->size_) : 0; }
    // The value of member index (0 <= index < size).
    Object* value(int index) const { return values()[index]; }
    // The key of member index (0 <= index < size); null in an array.
    const char* key(int index) const;
    // The first member with this key, or -1.
    static int find(const ObjectList* list, const char* key);

    // Inserts a member before index, or appends when index is negative or
    // past the end; the list takes one reference on value. A list first made
    // with a key keeps a key for every member (a missing one is empty); one
    // made without keeps none. *slot may move.
    static void insert(ObjectList** slot, int index, const char* key, Object* value);
    // A list with room for exactly count members (count > 0) and none yet,
    // keyed or not: for a container read whole, whose size is known before
    // its list is made. Filled with append.
    static ObjectList* make(size_t count, bool keyed);
    // Appends a member to a list that has room left (see make); the list
    // takes one reference on value. key is ignored by a list without keys.
    void append(const char* key, Object* value);
    // Puts value in member index (taking one reference on it) and hands back
    // the old value together with the reference the list held on it.
    Object* exchange(int index, Object* value);
    // Takes member index out; then its value loses its parent and the
    // list's reference, once the list is whole again.
    void remove(int index);
    // Drops every member in order (each value loses its parent and the
    // list's reference) and frees the block.
    static void destroy(ObjectList* list);

  private:
    // Made only inside a block of ours (see grow).
    ObjectList() = default;
    struct Key;
    Object** values() { return reinterpret_cast<Object**>(this + 1); }
    Object* const* values() const { return reinterpret_cast<Object* const*>(this + 1); }
    Key* keys();
    const Key* keys() const;
    static ObjectList* grow(ObjectList* list, bool keyed);
    // The block moved to (or first made with) room for capacity members.
    static ObjectList* reallocate(ObjectList* list, uint32_t capacity, bool keyed);
    static size_t bytesFor(uint32_t capacity, bool keyed);

    uint32_t size_;
    uint32_t capacity_ : 31;
    uint32_t keyed_ : 1;
};

}  // namespace quillon
