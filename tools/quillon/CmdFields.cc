// quillon fields FILE [--password P]: the fields of the document's
// interactive form, depth first: full name, kind, value, options and the
// widgets with their page, rectangle and state. Texts from the file keep to
// their line: a carriage return, line feed and backslash are written as
// \r, \n and \\.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/FormFieldButton.h"
#include "document/FormFieldChoice.h"
#include "document/FormWidget.h"
#include "document/FormWidgetButton.h"
#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"

namespace quillon::tool {
namespace {

const char kName[] = "fields";

// Multi-line values (and names) stay on the line of their item, so that the
// listing can be read line by line: the line breaks become two-character
// escapes, and the backslash is escaped too, so that a backslash followed by
// an n in the text is told from a line break.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string utf8(const GWideString& text) {
    return escaped(WideToUtf8(std::u16string_view(text.getCString(), text.getLength())));
}

std::string utf8(const GString* text) {
    GWideString wide;
    if (text) text->toWide(&wide);
    return utf8(wide);
}

// The field's type with what its flags make of it.
std::string kindText(FormField* field) {
    const int flags = field->getFlags();
    switch (field->getType()) {
        case FormField::kindButton: {
            const int type = static_cast<FormFieldButton*>(field)->getButtonType();
            return type == FormFieldButton::radioButton  ? "Btn radio"
                   : type == FormFieldButton::pushButton ? "Btn push button"
                                                         : "Btn check box";
        }
        case FormField::kindText:
            return flags & Form::flagMultiline ? "Tx multi-line" : "Tx";
        case FormField::kindChoice:
            return flags & Form::flagCombo ? "Ch combo" : "Ch list";
        case FormField::kindSignature:
            return "Sig";
        default:
            return "-";
    }
}

void printField(FormField* field) {
    GWideString name;
    field->getFullName(&name);
    std::printf("%s\n", utf8(name).c_str());
    std::printf("  kind: %s\n", kindText(field).c_str());
    if (field->getFlags() != 0) std::printf("  flags: %d\n", field->getFlags());
    GWideString value;
    if (field->getValueText(&value)) std::printf("  value: %s\n", utf8(value).c_str());
    if (field->getType() == FormField::kindChoice) {
        auto* choice = static_cast<FormFieldChoice*>(field);
        for (int i = 0; i < choice->getNumOptions(); ++i) {
            const FormFieldChoice::Option* option = choice->getOption(i);
            std::printf("  option: %s [%s]%s\n", utf8(option->text.get()).c_str(),
                        utf8(option->exportValue.get()).c_str(),
                        option->selected ? " selected" : "");
        }
    }
    for (int i = 0; i < field->getNumWidgets(); ++i) {
        FormWidget* widget = field->getWidget(i);
        double x1, y1, x2, y2;
        widget->getRect(&x1, &y1, &x2, &y2);
        std::printf("  widget: page %d [%g %g %g %g]", widget->getPageNum(), x1, y1, x2, y2);
        if (widget->getType() == FormWidget::kindButton) {
            auto* button = static_cast<FormWidgetButton*>(widget);
            const GString* on = button->getOnStr();
            std::printf(" %s %s", on ? escaped(on->getCString()).c_str() : "-",
                        button->getState() ? "on" : "off");
        }
        std::printf("\n");
    }
    for (int i = 0; i < field->getNumChildren(); ++i) printField(field->getChild(i));
}

constexpr Option kOptions[] = {kPasswordOption};
constexpr CommandSyntax kSyntax{kName, "FILE", kOptions,
                                "the form's fields: full name, kind, value, options, widgets"};

int runFields(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    EditedInput input;
    input.takePassword(line);
    // Only read: a document that forbids changes is listed all the same.
    if (!input.open(kName, line.words()[0], EditedInput::Needs::nothing)) return 1;
    Form* form = input.doc()->getCatalog()->getForm();
    for (int i = 0; form && i < form->getNumFields(); ++i) printField(form->getField(i));
    return 0;
}

const QuillonCommand kFields(kSyntax, runFields);

}  // namespace
}  // namespace quillon::tool
