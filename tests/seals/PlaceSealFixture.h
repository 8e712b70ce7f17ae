#pragma once
// What the placing suites share: small documents, the bytes of a stream and
// of a seal's record, and a fixture with a real seal key of two seals in its
// own settings, data and runtime folders.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/SealKeyFixture.h"
#include "seals/StreamBytes.h"
#include "seals/TSignature.h"
#include "support/RecordingViewer.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon::test {

inline constexpr const char* kPin = kSealPin;

// One page of 300 x 300 points with `pageExtra` in its dictionary and
// `rootExtra` in the catalog.
inline std::string onePagePdf(const std::string& pageExtra = {},
                              const std::string& rootExtra = {}) {
    return makePdf({"<< /Type /Catalog /Pages 2 0 R " + rootExtra + " >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R " +
                        pageExtra + " >>",
                    "<< /Length 0 >>\nstream\n\nendstream"});
}

// The record the seal annotation holds, as its BaseInfo text (empty when
// there is none).
inline std::string recordText(Object* annotDict) {
    ObjSlot info, base;
    annotDict->dictGet("Info", info.out());
    if (!info->isDict()) return {};
    info->dictGet("BaseInfo", base.out());
    return streamBytes(base.get());
}

inline std::string deflate(const std::string& bytes) {
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    out.resize(size);
    return out;
}

class PlaceSealTest : public SealKeyTest {
  protected:
    // Every fingerprint of the document, version 10's page list included.
    std::vector<std::string> fingerprints(PDFDoc* doc) {
        std::vector<std::string> all;
        for (int v : TSignature::kFingerprintVersions)
            all.push_back(seals_->Fingerprint(doc, v, {}, nullptr));
        for (const auto& e : seals_->PageDigestList(doc)) all.push_back(e.name + "=" + e.digest);
        return all;
    }
};

}  // namespace quillon::test
