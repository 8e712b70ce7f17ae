/*
 * Fetches a URL through an AtomicFile: the answer streams into a duplicate of its descriptor
 * opened as a stdio stream, and only a committed file replaces path. The first failing check (no
 * answer, a non-2xx status, a failed flush or commit) fills *error, and an empty error means
 * success.
 */
#include "session/FetchToFile.h"

#include <cstdio>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"

namespace quillon {

bool FetchToFile(const HttpOptions& options, const std::string& url, const std::string& path,
                 const HttpClient::Progress& progress, std::string* error) {
    error->clear();
    AtomicFile file(path, 0600);
    const int fd = file.duplicateDescriptor();
    std::FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0) closeDescriptor(fd);
        *error = "cannot create " + path;
        return false;
    }
    const HttpResult r = HttpClient(options).getToFile(url, out, progress);
    // The stream is closed before the commit so that buffered bytes reach the file first; a failed
    // close also blocks the commit.
    const bool flushed = std::fclose(out) == 0;
    if (r.outcome != HttpResult::Outcome::Answered)
        *error = r.error;
    else if (r.status < 200 || r.status > 299)
        *error = "HTTP " + std::to_string(r.status) + " " + url;
    else if (!flushed || !file.commit())
        *error = "cannot write " + path;
    return error->empty();
}

}  // namespace quillon
