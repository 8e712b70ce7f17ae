// Opens a local document through the control's Open dialog, typing its
// password into the password box when the document asks for one, and saves
// it through the Save As dialog, agreeing to replace a file already there:
// what a host does when it answers the control's own dialogs itself.
//
//   quillon-host [--offscreen] local-files.js INPUT OUTPUT [PASSWORD]
//
// The dialogs are the real ones, worked by the object names of their
// widgets: the file dialogs OpenFileDialog and SaveFileDialog (fileNameEdit,
// btnOk, btnCancel), the password box frmInputBox (edtValue, btnOk,
// btnCancel) and message boxes, MessageBox (lblMessage, btnOk, btnCancel,
// btnYes, btnNo). A modal dialog runs its own event loop, so each answer is
// given before the call that opens the dialog. The run fails when the
// document did not open or was not saved.

if (args.length < 2) {
    throw new Error("usage: local-files.js INPUT OUTPUT [PASSWORD]");
}
const [input, output, password] = args;

// Answers whatever the control shows next: a file dialog gets the name, the
// password box the password, a question its Yes.
function answer(fileName) {
    return function (d) {
        const kind = d.name();
        if (kind === "OpenFileDialog" || kind === "SaveFileDialog") {
            print("file dialog:", kind);
            d.set("fileNameEdit", fileName);
            d.click("btnOk");
            // Saving over a file asks first; an open of a document with a
            // password asks for it.
            if (kind === "SaveFileDialog" || password) dialogs.onNext(answer(fileName));
        } else if (kind === "frmInputBox") {
            print("password box:", d.text("lbl1"));
            d.set("edtValue", password || "");
            d.click("btnOk");
        } else if (kind === "MessageBox") {
            print("question:", d.text("lblMessage").replace(/\n/g, " "));
            d.click(d.state("btnYes").found ? "btnYes" : "btnOk");
        } else {
            d.close();
        }
    };
}

dialogs.onNext(answer(input));
const opened = control.WebOpenLocal();
print("opened:", opened, "pages:", control.PageCount);

dialogs.onNext(answer(output));
const saved = control.WebSaveLocal();
print("saved:", saved);

if (opened !== 1 || saved !== 1) {
    throw new Error("the document was not opened and saved");
}
