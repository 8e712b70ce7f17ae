#pragma once
// One entry of the render queue: a page that a view asked for, at that view's
// zoom and rotation at the time it asked.

#include <atomic>

namespace quillon {

class DisplayModel;

struct RenderRequest {
    DisplayModel* view = nullptr;  // not owned
    int page = 0;                  // from 1
    double zoom = 0;               // the view's real zoom, percent
    int rotation = 0;              // normalised to 0..359
    // Set under the queue lock by the user-interface thread, read without it
    // by the renderer's abort check on the worker: hence atomic.
    std::atomic<int> abort{0};

    RenderRequest() = default;
    RenderRequest(const RenderRequest& o) { *this = o; }
    RenderRequest& operator=(const RenderRequest& o) {
        view = o.view;
        page = o.page;
        zoom = o.zoom;
        rotation = o.rotation;
        abort.store(o.abort.load());
        return *this;
    }
};

}  // namespace quillon
