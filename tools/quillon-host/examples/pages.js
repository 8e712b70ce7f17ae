// Edits the pages of a document from the document server as a page hosting
// the control does: appends the pages of another PDF file, deletes the
// last page, puts a watermark, a line of text and a picture on the pages,
// hides a page from view and shows it again, fills a form field, turns the
// picture into an accessory document of its own, moves the view around and
// puts it back, and saves both to the server.
//
//   quillon-host [--offscreen] pages.js SERVER RECORD OTHER.pdf PICTURE.jpg [FIELD VALUE]
//
// SERVER is the address of the server's exchange, RECORD the document's
// record on it, OTHER.pdf a local PDF file whose pages are appended and
// PICTURE.jpg a JPEG file that is both stamped on page 1 and made into the
// accessory document. FIELD and VALUE, when given, name a form field of the
// document and the value it takes. The run fails when an edit or a save is
// refused.

if (args.length < 4) {
    throw new Error("usage: pages.js SERVER RECORD OTHER.pdf PICTURE.jpg [FIELD VALUE]");
}
const [server, record, other, picture, field, value] = args;

function expect(what, result, wanted) {
    print(what + ":", result);
    if (result !== wanted) throw new Error(what + " answered " + result + ", not " + wanted);
}

control.WebUrl = server;
control.RecordID = record;
control.FileName = record + ".pdf";
expect("opened", control.WebOpen(), 1);
const before = control.PageCount;
print("pages:", before);

// Every page of the other file, after the last page.
const imported = control.ImportPages(other, 1, 0, before + 1);
print("imported:", imported);
if (imported < 1) throw new Error("no page of " + other + " was imported");
expect("deleted", control.DeletePages(control.PageCount, control.PageCount), 1);
print("pages now:", control.PageCount);

// WateMark answers a yes/no value.
expect("watermark", control.WateMark(1, control.PageCount, "Quillon", 40, 36, 0, false), true);
expect("text", control.InsertText(1, 72.9, 72.2, "Approved by the host", 14), 1);
expect("picture", control.InsertImage(1, 300, 500, 120, 90, picture), 1);

// A page the reader may not see shows a text instead; then it is back.
expect("page 1 hidden", control.EnablePages("1", 0, "Not for you"), 1);
wait(200);
expect("page 1 shown", control.EnablePages("1", 1, ""), 1);

if (field) {
    expect("field set", control.ImportFieldValue(field, value), 1);
    expect("field reads", control.ExportFieldValue(field), value);
}

// The view: zoom, page, display mode and rotation, kept as a text and put
// back after they changed.
control.Zoom = 150;
control.CurPage = control.PageCount;
control.DisplayMode = 2;
control.Rotate = 90;
const view = control.GetCoordinate();
print("view:", control.Zoom, control.CurPage, control.DisplayMode, control.Rotate);
control.Zoom = 100;
control.CurPage = 1;
control.DisplayMode = 1;
control.Rotate = 0;
expect("view restored", control.SetCoordinate(view), 1);
print("view again:", control.Zoom, control.CurPage, control.DisplayMode, control.Rotate);

expect("saved", control.WebSave(), 1);

expect("accessory page", control.ImportImagePage(picture, 100, 0), 1);
expect("accessory saved", control.WebSaveAccessory(), 1);
