#pragma once
// A printer's surface: documents made of pages, with the printable area
// (width and height of the device context) placed at a physical offset on
// the paper. The window hands one over its printer; tests and the tool hand
// one that prints into a PDF file.

#include <string>

#include "platform/gfx/DeviceContext.h"

namespace quillon {

class PrinterContext : public DeviceContext {
  public:
    // A new print job named name; false when it cannot be started.
    virtual bool startDoc(const std::string& name) = 0;
    virtual bool endDoc() = 0;
    // Drops what the job printed so far where the device can.
    virtual void abortDoc() = 0;
    // The print run is over: every copy and pass it started has ended. A
    // device that gathers all of them into one result (a file) makes it now;
    // false when it cannot, or when it dropped what it had. A device whose
    // jobs each went to the printer when they ended has nothing left to do.
    virtual bool endRun() { return true; }
    virtual bool startPage() = 0;
    virtual bool endPage() = 0;
    virtual int physicalOffsetX() const = 0;
    virtual int physicalOffsetY() const = 0;
};

}  // namespace quillon
