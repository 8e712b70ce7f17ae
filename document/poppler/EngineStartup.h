#pragma once
// The one call that makes the engine ready for documents: our streams get the
// PDF library's decoders stacked on them, and the library's own messages are
// silenced (we report through return values and error codes). Without it
// every compressed stream, cross-reference streams included, reads as empty.
//
// A host calls it first, before it opens any document; the engine's loads
// call it as well, so a host that forgot still gets a working engine. Any
// number of calls from any threads: the work is done once.

namespace quillon {

void startEngine();

}  // namespace quillon
