#pragma once
// IObjectSafety: what a scripting host asks before it lets a page drive an
// object (may untrusted callers call it, may untrusted data initialise it),
// and ObjectSafety, the options an object keeps and how it answers.
//
// The options are only reported back; whoever enables one takes the
// object's word for it.

#include "platform/com/Unknown.h"

namespace quillon {

inline constexpr std::uint32_t INTERFACESAFE_FOR_UNTRUSTED_CALLER = 1;
inline constexpr std::uint32_t INTERFACESAFE_FOR_UNTRUSTED_DATA = 2;

class IObjectSafety : public IUnknown {
  public:
    virtual HRESULT GetInterfaceSafetyOptions(REFIID iid, std::uint32_t* supported,
                                              std::uint32_t* enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(REFIID iid, std::uint32_t mask,
                                              std::uint32_t enabled) = 0;

  protected:
    ~IObjectSafety() = default;
};

extern const IID IID_IObjectSafety;

class ObjectSafety {
  public:
    // supported: the options the object can honour; none is enabled yet.
    explicit ObjectSafety(std::uint32_t supported) : supported_(supported) {}

    // For an interface the object answers: *supported and *enabled. For one
    // it does not: both 0 and its QueryInterface's failure. E_POINTER for a
    // missing out pointer.
    HRESULT get(IUnknown* object, REFIID iid, std::uint32_t* supported,
                std::uint32_t* enabled) const;
    // The options named in mask take their values from enabled, the others
    // stay. E_NOINTERFACE for an interface the object does not answer,
    // E_FAIL (and nothing changed) when mask names an option not supported.
    HRESULT set(IUnknown* object, REFIID iid, std::uint32_t mask, std::uint32_t enabled);

    std::uint32_t enabled() const { return enabled_; }

  private:
    std::uint32_t supported_;
    std::uint32_t enabled_ = 0;
};

}  // namespace quillon
