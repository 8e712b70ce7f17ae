#pragma once
// The one call that makes the engine ready for documents: the library's own
// messages are silenced (we report through return values and error codes),
// the bounds on decoding and drawing are read from the settings, and the
// colour profiles the library shares are made. Documents read their streams
// without it; drawing, text and image pixels need the engine it answers.
//
// A host calls it first, before it opens any document, and hands the engine
// it answers to whatever opens documents (a WindowInfo, a PDFDoc). Any number
// of calls from any threads: the work is done once.

namespace quillon {

class RenderingEngine;

// The rendering engine of the process, ready.
RenderingEngine* startEngine();

// A host whose own toolkit uses fontconfig too (a window) says so: the
// engine's settings then leave fontconfig's configuration alone when they
// go, since finishing it under the toolkit's feet aborts the process.
void shareFontconfigWithToolkit();

}  // namespace quillon
