// Writes a handwritten signature with the seal key, places it on a document
// from the document server, sends the signature's seal data to the server,
// and loads that seal data into a fresh copy of the document: what a page
// does that keeps its documents unchanged on the server and their seals
// beside them.
//
//   quillon-host [--offscreen] handwriting.js SERVER RECORD KEY
//
// SERVER is the address of the server's exchange, RECORD the document's
// record on it and KEY the folder of the seal key. The pen window is
// answered with two strokes drawn as a pen would draw them; the signature
// is placed by a click in the middle of the page canvas. The seal lists of
// the signed document and of the fresh copy are printed; the run fails
// when they differ or a step failed.

if (args.length < 3) {
    throw new Error("usage: handwriting.js SERVER RECORD KEY");
}
const [server, record, key] = args;
control.SignatureFileName = key;
control.WebUrl = server;
control.RecordID = record;
print("opened:", control.WebOpen());

// The pen window takes the strokes and OK; the signature then waits for a
// click on the page.
dialogs.onNext(function (pen) {
    print("pen window:", pen.name());
    pen.stroke("pad", [[30, 80], [60, 40], [90, 90], [120, 35], [150, 85], [180, 45]], true);
    pen.stroke("pad", [[40, 110], [200, 105]]);
    pen.click("btnOk");
});
control.ShowSignDlg(3);
wait(300);
print("clicked:", dialogs.click("ViewCanvas", 300, 300));
print("seals:", control.SignatureCount());
const signed = control.SignatureItem(-1);

print("seal data saved:", control.SaveSignData());
// Nothing was placed since: nothing is sent.
print("saved again:", control.SaveSignData());

// A fresh copy of the record's document, without the signature, gets it
// back from the server.
print("reopened:", control.WebOpen());
print("seals in the copy:", control.SignatureCount());
print("seal data loaded:", control.LoadSignData());
print("seals:", control.SignatureCount());
const loaded = control.SignatureItem(-1);
print(signed);
print(loaded);

if (control.SignatureCount() !== 1 || signed !== loaded) {
    throw new Error("the copy's seals are not the signed document's");
}
