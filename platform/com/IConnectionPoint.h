#pragma once
// Connection points: how an object with events lets sinks connect
// (Advise, answering a cookie) and go again (Unadvise with the cookie), the
// list of what is connected, and the container through which the points of
// an object are found by their event interface.

#include "platform/com/Unknown.h"

namespace quillon {

class IConnectionPointContainer;
class IEnumConnections;

// One connection: the sink (its reference is the receiver's to release) and
// its cookie.
struct CONNECTDATA {
    IUnknown* pUnk = nullptr;
    std::uint32_t dwCookie = 0;
};

class IConnectionPoint : public IUnknown {
  public:
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // Connects sink; *cookie names the connection, never 0.
    virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
    // The connections of this moment; later changes do not show in it.
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

  protected:
    ~IConnectionPoint() = default;
};

// Walks a list of connections.
class IEnumConnections : public IUnknown {
  public:
    // Up to count connections into out; *fetched (may be null when count is
    // 1) := how many. S_OK when all count came, else S_FALSE.
    virtual HRESULT Next(std::uint32_t count, CONNECTDATA* out, std::uint32_t* fetched) = 0;
    virtual HRESULT Skip(std::uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    // A second walker over the same list, at the same place.
    virtual HRESULT Clone(IEnumConnections** copy) = 0;

  protected:
    ~IEnumConnections() = default;
};

class IConnectionPointContainer : public IUnknown {
  public:
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

  protected:
    ~IConnectionPointContainer() = default;
};

}  // namespace quillon
