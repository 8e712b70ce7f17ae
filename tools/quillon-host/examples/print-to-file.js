// Prints a local document into a PDF file through the control's own
// dialogs, answering each as a person would: what a page hosting the
// control does to keep a printout of a document on a machine without a
// printer.
//
//   quillon-host [--offscreen] print-to-file.js IN.pdf OUT.pdf [COPIES [duplex]]
//
// The print dialog (frmPrinter) gets the copies (1 unless given) and, with
// "duplex", manual duplex; its printer must be the file entry, "Print to
// File (PDF)", which a machine offers only when it has no printer (on one
// with printers the dialog is cancelled and the run fails, so that nothing
// goes to paper). The file is then named in the window's Save As dialog
// (SaveFileDialog); replacing an existing file and turning the sheets over
// between the passes of a manual duplex are asked in message boxes, each
// answered yes or OK and printed. One function answers every dialog by its
// object name and waits for the next one, since how many show depends on
// the copies and whether the file is there. OUT.pdf then holds every page
// of every copy and pass.

if (args.length < 2) {
    throw new Error("usage: print-to-file.js IN.pdf OUT.pdf [COPIES [duplex]]");
}
const [input, output] = args;
const copies = args[2] || "1";
const duplex = args[3] === "duplex";
// The control's texts, and the toolkit's name of the file entry, in English.
control.Language = "EN";
const fileEntry = "Print to File (PDF)";

const shown = [];
function answer(dialog) {
    // Waits for the dialog after this one before this one is answered: an
    // answer may open the next at once.
    dialogs.onNext(answer);
    const name = dialog.name();
    shown.push(name);
    if (name === "frmPrinter") {
        const printer = dialog.text("cbbPrint");
        if (printer !== fileEntry) {
            print("printer:", printer, "is not the file entry; cancelled");
            dialog.click("btnNo");
            return;
        }
        dialog.set("udnCopies", copies);
        dialog.check("chkDoubleFace", duplex);
        dialog.click("btnOK");
    } else if (name === "SaveFileDialog") {
        dialog.set("fileNameEdit", output);
        dialog.click("btnOk");
    } else if (name === "MessageBox") {
        print("asked:", dialog.text("lblMessage").replace(/\n/g, " "));
        dialog.click(dialog.state("btnYes").found ? "btnYes" : "btnOk");
    } else {
        dialog.close();
    }
}

print("opened:", control.WebOpenLocalFile(input), "pages:", control.PageCount);
dialogs.onNext(answer);
// Every page (0 to 0), the copies left to the dialog (0), the dialog shown.
const printed = control.WebPrint(0, "", 0, 0, true);
print("dialogs:", shown.join(", "));
print("printed:", printed);
if (printed !== 1) {
    throw new Error("the document was not printed into " + output);
}
