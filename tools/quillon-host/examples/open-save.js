// Opens a document from the document server, tells how many pages it has,
// and saves it back: what a page hosting the control does around a
// document it keeps on its server.
//
//   quillon-host [--offscreen] open-save.js SERVER [RECORD [NAME]]
//
// SERVER is the address of the server's exchange (http:// or https://),
// RECORD the document's record on it ("sample" unless given) and NAME the
// document's name (RECORD.pdf unless given). The control's events show on
// standard output as they arrive; the run fails when the server refused
// the document or took nothing back.

if (args.length < 1) {
    throw new Error("usage: open-save.js SERVER [RECORD [NAME]]");
}
const record = args[1] || "sample";

control.WebUrl = args[0];
control.RecordID = record;
control.FileName = args[2] || record + ".pdf";

const opened = control.WebOpen();
print("opened:", opened);
print("pages:", control.PageCount);

// The window paints the document meanwhile.
wait(500);

const saved = control.WebSave();
print("saved:", saved);

if (opened !== 1 || saved !== 1) {
    throw new Error("the document server did not give or take the document");
}
