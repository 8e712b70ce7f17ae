// Builds a contract from business templates on a web server, as a page
// hosting the control does, and saves it to the document server: the job
// names the values of the form fields, a long business text and two
// templates, the contract itself and its terms, whose pages 3 and on are
// appended. Templates already fetched are fetched again only when their
// version changed.
//
//   quillon-host [--offscreen] templates.js SERVER RECORD TEMPLATES [VERSION]
//
// SERVER is the address of the document server's exchange, RECORD the
// record the contract is saved under, TEMPLATES the web address of the
// folder that holds contract.pdf and terms.pdf (such as those that
// tests/fixtures/make_template_fixtures.py makes), VERSION the version of
// both templates (default 1). The run fails when the build or the save is
// refused.

if (args.length < 3) {
    throw new Error("usage: templates.js SERVER RECORD TEMPLATES [VERSION]");
}
const [server, record, templates, version = "1"] = args;
const base = templates.endsWith("/") ? templates : templates + "/";

function expect(what, result, wanted) {
    print(what + ":", result);
    if (result !== wanted) throw new Error(what + " answered " + result + ", not " + wanted);
}

function escaped(text) {
    return String(text).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
}

// "§" starts a new line; "@_@" draws a dashed rule.
let text = "Terms of delivery§";
for (let i = 1; i <= 30; ++i) text += "Clause " + i + ": the goods are delivered as agreed. ";
text += "@_@Signed in two copies.";

const fields = {
    BusinessId: "HT-2026-0042",
    BusinessDate: "2026-12-16 10:00:00",
    Mobile: "13800000000",
    CustomerName: "Han Meimei",
    BusinessText: text,
    SignWidth: 90,
    SignHeight: 40,
    OptCode: "Clerk 7",
};
let job = '<?xml version="1.0" encoding="UTF-16"?>\n<Job>\n <Fields>\n';
for (const [name, value] of Object.entries(fields))
    job += '  <Field name="' + name + '" value="' + escaped(value) + '"/>\n';
job += " </Fields>\n <Templates>\n";
for (const name of ["contract", "terms"])
    job += '  <Template id="' + name + '" name="' + name + '.pdf" HASH="' + escaped(version) +
           '" URL="' + escaped(base + name + ".pdf") + '"/>\n';
job += " </Templates>\n</Job>\n";

expect("built", control.ImportTemplate(job), 1);
print("pages:", control.PageCount);

control.WebUrl = server;
control.RecordID = record;
control.FileName = record + ".pdf";
expect("saved", control.WebSave(), 1);
