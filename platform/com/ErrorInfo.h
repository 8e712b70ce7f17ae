#pragma once
// Error objects: the words behind a failed call. A failing object leaves one
// for its thread (SetErrorInfo) with a description, its source and the
// interface that failed; the caller takes it (GetErrorInfo) when the object
// says, through ISupportErrorInfo, that it leaves them for that interface.
//
// The thread's error object lives in this library; a module that carries
// its own copy of the library (a loaded control) keeps its own, so a caller
// across modules reads the failure from the EXCEPINFO of Invoke instead.

#include <string_view>

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

namespace quillon {

class IErrorInfo : public IUnknown {
  public:
    // The interface that failed.
    virtual HRESULT GetGUID(GUID* iid) = 0;
    // Who failed (a ProgID), and what happened; new texts for the caller.
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;

  protected:
    ~IErrorInfo() = default;
};

class ISupportErrorInfo : public IUnknown {
  public:
    // S_OK when a failure of that interface leaves an error object, else
    // S_FALSE.
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;

  protected:
    ~ISupportErrorInfo() = default;
};

extern const IID IID_IErrorInfo;
extern const IID IID_ISupportErrorInfo;

// *info := a new error object holding the three (the caller's reference).
HRESULT CreateErrorInfo(REFIID iid, std::u16string_view source, std::u16string_view description,
                        IErrorInfo** info);
// Makes info the thread's error object (a reference of its own), replacing
// the one before; null only clears it.
HRESULT SetErrorInfo(IErrorInfo* info);
// Takes the thread's error object: *info := it and S_OK, leaving the thread
// without one; null and S_FALSE when there is none.
HRESULT GetErrorInfo(IErrorInfo** info);

}  // namespace quillon
