#pragma once
// Connection points: how an object with events lets sinks connect
// (Advise, answering a cookie) and go again (Unadvise with the cookie), and
// the container through which the points of an object are found by their
// event interface.

#include "platform/com/Unknown.h"

namespace quillon {

class IConnectionPointContainer;

class IConnectionPoint : public IUnknown {
  public:
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // Connects sink; *cookie names the connection, never 0.
    virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

  protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
  public:
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

  protected:
    ~IConnectionPointContainer() = default;
};

}  // namespace quillon
