// The seal list the host reads: every seal of the document (or one) with
// its record's fields, as XML.

#include <string>

#include "core/crypto/Base64.h"
#include "core/pdf/Object.h"
#include "core/pdf/TPDFViewer.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "platform/sealkit/SealListXmlWriter.h"
#include "seals/TSignature.h"

namespace quillon {

namespace {

// Record texts are in the system code page.
std::string utf8(const std::string& ansi) {
    return WideToUtf8(AnsiToWide(ansi));
}

const char* yesNo(bool value) {
    return value ? "True" : "False";
}

}  // namespace

std::string TSignature::SealListXml(PDFDoc* document, int index,
                                    const std::function<bool(int)>& holds) {
    // With no document the text is only the declaration, without any items.
    if (!document) return SealListXmlWriter::kDeclaration;
    SealListXmlWriter xml("Ravazuzad_OVI");
    // The loop walks FSealList, so it is refreshed before anything is read from it.
    RefreshSealList(document, false);
    const std::string app = "Quillon " + WideToUtf8(ResGetVersionText(0));
    for (size_t i = 0; i < FSealList.size(); ++i) {
        // An index of -1 lists every seal; any other index lists only that position, and one past
        // the list lists nothing.
        if (index != -1 && static_cast<size_t>(index) != i) continue;
        Annot* annotation = SealListAnnot(document, i);
        // Seals without an annotation or a readable record are skipped, so item names keep their
        // list position and may show gaps, such as Item-0 then Item-2.
        if (!annotation || !ReadSealInfo(document, annotation, true)) continue;
        // FSealInfo holds only the record just read; the next seal's read overwrites it.
        const SealInfo& r = FSealInfo;
        xml.BeginItem("Item-" + std::to_string(i));
        xml.AddText("SignatureName", utf8(r.KeyName));
        xml.AddText("SignatureApp", app);
        xml.AddText("SignatureUnit", utf8(r.CompName));
        xml.AddText("SignatureUser", utf8(r.UserName));
        xml.AddText("SignatureKeySN", utf8(r.KeySerial));
        xml.AddText("SignatureSN", utf8(r.SealSerial));
        xml.AddText("SignatureDate", utf8(r.CreateTime));
        xml.AddText("SignatureType", std::to_string(r.typeSign));
        xml.AddText("SignatureLocked", "False");
        xml.AddText("SignatureCert", yesNo(r.bCertSign != 0));
        if (r.bCertSign) {
            ObjSlot cert;
            SealOf(annotation)->getDict()->dictGet("certContext", cert.out());
            const std::string bytes = SealObjectBytes(cert.get());
            // An empty certificate context leaves the field out rather than writing it empty.
            if (!bytes.empty()) xml.AddText("SignatureCertContext", EncodeBase64(bytes));
        }
        xml.AddText("SignatureProtect", yesNo(r.bProtectDoc != 0));
        // Only a seal with an index, a record version above 2 and document protection can report
        // True; a version-2 record reports False whatever holds says.
        const bool checked = r.sealIndex != -1 && r.proVersion > 2 && r.bProtectDoc != 0;
        const int object = SealOf(annotation)->getDict()->getObjNum();
        xml.AddText("SignatureResult",
                    yesNo(checked && (holds ? holds(object) : r.bEffect != 0)));
    }
    if (FViewer) FViewer->RequestRepaint(false);
    return xml.Text();
}

}  // namespace quillon
