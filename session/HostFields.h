#pragma once
// What the host reads and writes on the window, in one record under the
// names of the host's properties. The window reads these where it acts on
// them; the status text and the message-box switch live with the messages
// (MessageChannel), the rights behind setters that refresh the actions.

#include <string>

namespace quillon {

struct HostFields {
    // The document's name, record and user towards the document server.
    std::u16string FileName;
    std::u16string RecordID;
    std::u16string UserName;
    // 8-bit, sent as the exchange's "FILETYPE" when not empty.
    std::string FileType;
    // Kilobytes; 0: no limit on what WebSave sends.
    int MaxFileSize = 0;
    // Not 0: every host menu item is also a host tool button.
    int EvevtTeam = 0;
    // 0 keeps the progress window away.
    int ShowSchedule = 1;
    // Read by the seal commands.
    bool EnableHandWriter = true;
    bool PrintRight = true;
    bool SaveRight = true;
};

}  // namespace quillon
