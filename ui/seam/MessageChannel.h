#pragma once
// The status channel of the window: a language text by number is kept as the
// status the host reads, shown in an information box when asked to and the
// window's AlterUser allows it (or the caller forces it), and handed to the
// host's status event in every case. A language text that takes arguments is
// formatted with the checked formatter: a conversion without a fitting
// argument stays as written, and nothing is read that the caller did not pass.

#include <functional>
#include <string>
#include <vector>

#include "core/settings/WideFormat.h"

class QObject;

namespace quillon {

class MessageChannel {
  public:
    // The caption of every box of this channel.
    static constexpr int kCaptionText = 40;

    bool alterUser() const { return alterUser_; }
    void setAlterUser(bool on) { alterUser_ = on; }
    const std::u16string& status() const { return status_; }
    // The window whose seam shows the boxes (null: the process's seam).
    void setOwner(const QObject* owner) { owner_ = owner; }
    void setOnStatus(std::function<void(const std::u16string&)> handler) {
        onStatus_ = std::move(handler);
    }

    // 0 when the text was reported, 1 when the number has no text (nothing
    // then happens: no status, no box, no event).
    int ShowMessage(int textId, bool show, bool force);
    int ShowMessage(int textId, bool show, bool force, const std::vector<ResFormatArg>& args);

  private:
    int report(std::u16string text, bool show, bool force);

    const QObject* owner_ = nullptr;
    bool alterUser_ = true;
    std::u16string status_;
    std::function<void(const std::u16string&)> onStatus_;
};

}  // namespace quillon
