// The zoom and paging commands, on the main canvas; each needs an open
// document.

#include "document/DisplayModel.h"
#include "document/DisplayModelSplash.h"
#include "ui/actions/ActionRules.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

// Each handler below tests IsOpen() itself, so a command run while no document is open does
// nothing, whatever its enable rule showed.
void TfrmMain::registerNavigationCommands(CommandRegistry<TfrmMain>& registry) {
    static constexpr CommandRow<TfrmMain> kRows[] = {
        {{.id = CommandId::Zoom100,
          .key = u"实际大小",
          .caption = 66,
          .hint = 67,
          .radio = Radio::kZoom,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             // The first three rows share Radio::kZoom, while zoom in and zoom out carry no radio
             // group.
             if (w.IsOpen()) w.SetZoom(130);
         }},
        {{.id = CommandId::ZoomPage,
          .key = u"适应高度",
          .caption = 68,
          .hint = 69,
          .radio = Radio::kZoom,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             // A named zoom constant goes through the same SetZoom as a plain number.
             if (w.IsOpen()) w.SetZoom(DisplayModel::kZoomFitPage);
         }},
        {{.id = CommandId::ZoomWidth,
          .key = u"适应页面",
          .caption = 70,
          .hint = 71,
          .radio = Radio::kZoom,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetZoom(DisplayModel::kZoomFitWidth);
         }},
        {{.id = CommandId::ZoomIn,
          .key = u"放大比例",
          .caption = 72,
          .hint = 73,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             // Steps by 20 from the current zoom, so 100 becomes 120. Nothing here clamps the
             // result, so any bound is SetZoom's to keep.
             if (w.IsOpen()) w.SetZoom(w.GetZoom() + 20);
         }},
        {{.id = CommandId::ZoomOut,
          .key = u"缩小比例",
          .caption = 74,
          .hint = 75,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             // From 100 this asks for 80, and from 20 it asks for 0, again unchecked here.
             if (w.IsOpen()) w.SetZoom(w.GetZoom() - 20);
         }},
        {{.id = CommandId::PageFirst,
          .key = u"翻到首页",
          .caption = 84,
          .hint = 85,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             // Paging acts on the first canvas's display model only. FirstCanvas() is used
             // unchecked, so it must be non-null whenever IsOpen() holds.
             if (w.IsOpen()) w.FirstCanvas()->sdm()->goToFirstPage();
         }},
        {{.id = CommandId::PageBack,
          .key = u"翻到上页",
          .caption = 86,
          .hint = 87,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.FirstCanvas()->sdm()->goToPrevPage(0);
         }},
        {{.id = CommandId::PageNext,
          .key = u"翻到下页",
          .caption = 88,
          .hint = 89,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.FirstCanvas()->sdm()->goToNextPage(0);
         }},
        {{.id = CommandId::PageLast,
          .key = u"翻到尾页",
          .caption = 90,
          .hint = 91,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.FirstCanvas()->sdm()->goToLastPage();
         }},
    };
    registry.add(kRows);
}

}  // namespace quillon
