#pragma once
// A view that lays out, scrolls and keeps its cache but draws nothing: for
// hosts without a window (the tool, the tests, the benchmarks), whose
// WindowInfo makes its views with LayoutOnlyView::factory().

#include <memory>

#include "document/DisplayModel.h"
#include "document/WindowInfo.h"

namespace quillon {

class LayoutOnlyView final : public DisplayModel {
  public:
    using DisplayModel::DisplayModel;

    static WindowInfo::ViewFactory factory() {
        return [](PdfEngine* engine, int mode, int startPage, WindowInfo* win) {
            return std::make_unique<LayoutOnlyView>(engine, mode, startPage, win);
        };
    }

    void runLinkAction(const PageLink&) override {}
    int getTextInRect(int, double, double, double, double, GString*) override { return 0; }
    void runLink(const PageLinks*, int) override {}
    void cvtUserToScreen(int, double*, double*) override {}
    // No page is under any point of a view that shows nothing.
    void cvtScreenToUser(int* page, double*, double*) override {
        if (page) *page = 0;
    }
    void rebuildLinks() override {}
};

}  // namespace quillon
