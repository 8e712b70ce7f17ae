#pragma once
// Changing the options and the current record of a seal object as a test
// needs them: the object hands out copies, and takes them back whole.

#include "seals/TSignature.h"

namespace quillon::test {

// edit(TSignature::Options&) changes the object's options.
template <typename Edit>
void editOptions(TSignature& seal, Edit edit) {
    TSignature::Options options = seal.options();
    edit(options);
    seal.SetOptions(options);
}

// edit(SealInfo&) changes the object's current record.
template <typename Edit>
void editRecord(TSignature& seal, Edit edit) {
    SealInfo record = seal.record();
    edit(record);
    seal.SetRecord(record);
}

}  // namespace quillon::test
