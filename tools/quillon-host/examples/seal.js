// Puts a seal on a local document with the user's seal key and saves the
// sealed copy: what a page hosting the control does to seal a document.
//
//   quillon-host [--offscreen] seal.js IN.pdf OUT.pdf KEY PIN [TEXT [dialog]]
//
// KEY is the folder of the seal key, PIN its PIN, TEXT the words the seal
// goes on (the first place they stand in the document; "beta" unless
// given). The key's first seal goes there through SeriesSignature. With
// "dialog" after TEXT the seal goes through the seal dialog instead, as a
// person places one: the dialog is answered with the PIN and the seal is
// placed by a click in the middle of the page canvas. The control's events
// show on standard output as they arrive; the run fails when no seal was
// placed or the copy was not saved.

if (args.length < 4) {
    throw new Error("usage: seal.js IN.pdf OUT.pdf KEY PIN [TEXT [dialog]]");
}
const [input, output, key, pin] = args;
const text = args[4] || "beta";
const throughDialog = args[5] === "dialog";

control.SignatureFileName = key;
print("opened:", control.WebOpenLocalFile(input));
print("key seals:", control.SignatureNames());
print("keys:", control.GetKeyCount());
print("pin:", control.VerifyPin(pin));

if (throughDialog) {
    // The seal dialog takes the PIN and OK; the seal then waits for a click
    // on the page.
    dialogs.onNext(function (dialog) {
        print("dialog:", dialog.name());
        dialog.set("edtPassword", pin);
        dialog.click("btnOk");
    });
    control.ShowSignDlg(1);
    wait(200);
    print("clicked:", dialogs.click("ViewCanvas", 300, 300));
} else {
    // From page 1 to the last page (-1), the key's seal 0, mode 0: the
    // first place the text stands.
    print("placed:", control.SeriesSignature(1, -1, 0, pin, 0, text, ""));
}

const count = control.SignatureCount();
print("seals:", count);
print(control.SignatureItem(-1));
const saved = control.WebSaveLocalFile(output);
print("saved:", saved);

if (count < 1 || saved !== 1) {
    throw new Error("no seal was placed, or the sealed copy was not saved");
}
