#pragma once
// The rendering engine over the PDF library: what document/RenderingEngine.h
// asks for, made from the bridge's pieces (the bridged document of a
// catalog, its rasteriser, the pages' text layouts and links, the image
// reader, the watermark, the gray rewrite and the field appearances).

namespace quillon {

class RenderingEngine;

// The one instance of the process; it holds nothing of its own. Hosts get
// it through startEngine (EngineStartup.h), which readies the library first.
RenderingEngine* popplerEngine();

}  // namespace quillon
