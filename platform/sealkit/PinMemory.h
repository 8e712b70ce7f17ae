#pragma once
// The PIN that the key engine keeps for the user between seal dialogs, and
// its mark ("a PIN was entered"). It lives in the process's memory only: the
// PIN never reaches a file through the engine.

#include <mutex>
#include <string>

namespace quillon {

class PinMemory {
  public:
    // The one memory of the process, shared by every engine.
    static PinMemory& processWide();

    void save(const std::string& pin);
    std::string load() const;
    // 1 when the mark was set now, 0 when it was set already.
    int setMark();
    bool hasMark() const;
    // 1 when a mark was cleared, 0 when there was none. The PIN itself stays
    // until it is replaced or forget() is called.
    int clearMark();
    void forget();

  private:
    mutable std::mutex lock_;
    std::string pin_;
    bool mark_ = false;
};

}  // namespace quillon
