#include "ui/panes/SignatureTree.h"

#include <vector>

#include "core/pdf/XRef.h"
#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"

namespace quillon {

namespace {

QTreeWidgetItem* lineUnder(QTreeWidgetItem* parent, const std::u16string& text) {
    auto* node = new QTreeWidgetItem(parent);
    node->setText(0, QString::fromStdU16String(text));
    return node;
}

// Why the pane does not show the signature as holding.
const char* whyNot(const SignatureFieldState& state) {
    const FieldSignatureVerdict verdict = SignatureFieldCheck::verdict(state);
    if (verdict != FieldSignatureVerdict::kValid) return SignatureFieldCheck::verdictText(verdict);
    return "not valid: a kind of signature this pane does not check";
}

}  // namespace

int SignatureTree::fill(QTreeWidget* tree, PDFDoc* doc) {
    tree->clear();
    tree->setIndentation(kIndent);
    if (!doc || !doc->getXRef()) return 1;
    const int revisions = doc->getXRef()->getNumRevisions();
    for (const SignatureFieldState& state : SignatureFieldCheck::checkDocument(doc)) {
        auto* root = new QTreeWidgetItem();
        root->setText(0, QString::fromStdU16String(state.signer.displayName.value_or(u"")));
        tree->addTopLevelItem(root);
        const bool shownValid = holds(state);
        QTreeWidgetItem* verdict =
            lineUnder(root, ResGetText(shownValid ? kTextValid : kTextInvalid));
        if (!shownValid) verdict->setToolTip(0, QString::fromLatin1(whyNot(state)));
        lineUnder(root, signerLine(state));
        lineUnder(root, timeLine(state));
        lineUnder(root, revisionLine(state.revision, revisions));
    }
    return 1;
}

bool SignatureTree::holds(const SignatureFieldState& state) {
    // Only the two forms this pane knows count; the checker's other forms
    // are shown as not holding.
    const bool known =
        state.subFilter == "adbe.pkcs7.detached" || state.subFilter == "adbe.pkcs7.sha1";
    return known && SignatureFieldCheck::verdict(state) == FieldSignatureVerdict::kValid;
}

std::u16string SignatureTree::signerLine(const SignatureFieldState& state) {
    return ResFormatText(kTextSigner, {state.signer.signerName.value_or(u"")});
}

std::u16string SignatureTree::timeLine(const SignatureFieldState& state) {
    if (!state.signingTime) return ResGetText(kTextTimeUnknown);
    // The time as the signature dictionary gives it; its zone is not kept
    // with the date, so none is claimed.
    const DateRec& d = *state.signingTime;
    return ResFormatText(kTextTime, {d.year, d.month, d.day, d.hour, d.minute, d.second});
}

std::u16string SignatureTree::revisionLine(int revision, int revisions) {
    return ResFormatText(kTextRevision, {revision, revisions});
}

}  // namespace quillon
