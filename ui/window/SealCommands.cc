// The seal commands: placing seals, postils, handwriting, barcode, straddle
// and raycode seals, checking and deleting them, and the certificate
// commands. Each shows as the seal object's option of its name says. The
// placing commands stay checked while their seal waits for its click. The
// postil and handwriting commands need the handwriting component.

#include <QAction>

#include "ui/actions/ActionRules.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

// Seal modes of choosing a seal.
constexpr int kModeKeySeal = 0;
constexpr int kModeBarcode = 1;
constexpr int kModeRaycode = 6;

template <void (TfrmMain::*Run)()>
void run(TfrmMain& w, QAction&) {
    (w.*Run)();
}

}  // namespace

void TfrmMain::registerSealCommands(CommandRegistry<TfrmMain>& registry) {
    static constexpr CommandRow<TfrmMain> kRows[] = {
        {{.id = CommandId::Signature,
          .key = u"电子签章",
          .caption = 52,
          .hint = 53,
          .check = Check::kOff,
          .enable = ActionRules::sealKey,
          .option = "BtnSignature"},
         [](TfrmMain& w, QAction& a) { w.chooseSealAndArm(a, kModeKeySeal, 0); }},
        {{.id = CommandId::SignPostil,
          .key = u"全文批注",
          .caption = 160,
          .hint = 160,
          .enable = ActionRules::postil,
          .option = "BtnPostil"},
         run<&TfrmMain::actSignPostilExecute>},
        {{.id = CommandId::SignWrite,
          .key = u"手写签名",
          .caption = 114,
          .hint = 115,
          .check = Check::kOff,
          .enable = ActionRules::handwriting,
          .option = "BtnHandwrite"},
         [](TfrmMain& w, QAction& a) { w.actSignWriteExecute(a); }},
        {{.id = CommandId::SignBarcode,
          .key = u"二维条码",
          .caption = 116,
          .hint = 117,
          .check = Check::kOff,
          .enable = ActionRules::barcode,
          .option = "BtnBarCode"},
         [](TfrmMain& w, QAction& a) { w.chooseSealAndArm(a, kModeBarcode, 0); }},
        {{.id = CommandId::SignRaycode,
          .key = u"光码防伪",
          .caption = 311,
          .hint = 311,
          .check = Check::kOff,
          .enable = ActionRules::raycode,
          .option = "BtnRaycode"},
         [](TfrmMain& w, QAction& a) { w.chooseSealAndArm(a, kModeRaycode, 0); }},
        {{.id = CommandId::SignStraddle,
          .key = u"盖骑缝章",
          .caption = 457,
          .hint = 457,
          .check = Check::kOff,
          .enable = ActionRules::straddle,
          .option = "BtnStraddle"},
         [](TfrmMain& w, QAction& a) { w.chooseSealAndArm(a, kModeKeySeal, 1); }},
        {{.id = CommandId::SignParam,
          .key = u"签章参数",
          .caption = 118,
          .hint = 119,
          .enable = ActionRules::sealKey,
          .option = "BtnParamSet"},
         run<&TfrmMain::actSignParamExecute>},
        {{.id = CommandId::SignLook,
          .key = u"批量验证",
          .caption = 96,
          .hint = 97,
          .enable = ActionRules::open,
          .option = "BtnGroupVerify"},
         run<&TfrmMain::actSignLookExecute>},
        // Managing seals and certificates needs no document.
        {{.id = CommandId::SignCheck,
          .key = u"验证文档",
          .caption = 122,
          .hint = 123,
          .enable = ActionRules::always,
          .option = "MenuDocVerify"},
         run<&TfrmMain::actSignCheckExecute>},
        {{.id = CommandId::SignDelete,
          .key = u"撤销签章",
          .caption = 124,
          .hint = 125,
          .enable = ActionRules::always,
          .option = "MenuDeleteSign"},
         run<&TfrmMain::actSignDeleteExecute>},
        {{.id = CommandId::SignDoff,
          .key = u"签章脱密",
          .caption = 144,
          .hint = 145,
          .enable = ActionRules::always,
          .option = "MenuDoffSign"},
         run<&TfrmMain::actSignDoffExecute>},
        {{.id = CommandId::SignCert,
          .key = u"数字签名",
          .caption = 146,
          .hint = 147,
          .enable = ActionRules::always,
          .option = "MenuDigitalSign"},
         run<&TfrmMain::actSignCertExecute>},
        {{.id = CommandId::CertCheck,
          .key = u"签名认证",
          .caption = 148,
          .hint = 149,
          .enable = ActionRules::always,
          .option = "MenuDigitalVerify"},
         run<&TfrmMain::actCertCheckExecute>},
        {{.id = CommandId::CertView,
          .key = u"查看证书",
          .caption = 150,
          .hint = 151,
          .enable = ActionRules::always,
          .option = "MenuLookCertificate"},
         run<&TfrmMain::actCertViewExecute>},
        {{.id = CommandId::DelPostil, .key = u"actDelPostil", .caption = 50, .hint = 50},
         run<&TfrmMain::actDelPostilExecute>},
        // Out of sight from the start.
        {{.id = CommandId::PadControl, .key = u"液晶签名", .caption = 468, .shown = false}},
        // Handwriting without the key, as the host's HandWriter: a picture
        // placed by a click, or a postil written over the page shown.
        {{.id = CommandId::N26, .caption = 114, .hint = 115, .shown = false},
         [](TfrmMain& w, QAction&) { w.HandWriter(0); }},
        {{.id = CommandId::N29, .caption = 160, .hint = 160, .shown = false},
         [](TfrmMain& w, QAction&) { w.HandWriter(1); }},
        // Runs nothing.
        {{.id = CommandId::SignsGroup, .key = u"塔威签名", .caption = 162}},
    };
    registry.add(kRows);
}

}  // namespace quillon
