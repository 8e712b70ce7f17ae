// quillon set-field IN OUT NAME VALUE [--full] [--password P]: sets one form
// field (by full name, else by its TM, TU or T) and saves incrementally. A
// text field takes VALUE as its text; a check box is switched off by "false"
// or "Off" and on by anything else; a radio group switches on the button
// whose on-state is VALUE ("Off" switches all off); a choice selects the
// option whose export value or text is VALUE, or takes VALUE as typed text
// when it is editable. The widgets are drawn again from the new value.

#include <strings.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/FormFieldButton.h"
#include "document/FormFieldChoice.h"
#include "document/FormFieldText.h"
#include "document/FormWidget.h"
#include "document/FormWidgetButton.h"
#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"

namespace quillon::tool {
namespace {

const char kName[] = "set-field";

bool sameAsUtf8(const GString* text, const std::string& value) {
    GWideString wide;
    if (text) text->toWide(&wide);
    return WideToUtf8(std::u16string_view(wide.getCString(), wide.getLength())) == value;
}

// 0 when set, else 1 after a message.
int setButton(FormFieldButton* field, const std::string& value, const GWideString* wide) {
    const int type = field->getButtonType();
    if (type == FormFieldButton::pushButton) {
        std::fprintf(stderr, "quillon set-field: a push button has no value\n");
        return 1;
    }
    if (field->getNumWidgets() < 1) {
        std::fprintf(stderr, "quillon set-field: the button has no widget\n");
        return 1;
    }
    const bool off =
        strcasecmp(value.c_str(), "off") == 0 || strcasecmp(value.c_str(), "false") == 0;
    FormWidget* target = field->getWidget(0);
    if (type == FormFieldButton::radioButton && !off) {
        target = nullptr;
        for (int i = 0; i < field->getNumWidgets() && !target; ++i) {
            auto* w = static_cast<FormWidgetButton*>(field->getWidget(i));
            if (w->getOnStr() && value == w->getOnStr()->getCString()) target = w;
        }
        if (!target) {
            std::fprintf(stderr, "quillon set-field: no button of the group is named %s\n",
                         value.c_str());
            return 1;
        }
    } else if (off && field->getActiveWidget() >= 0) {
        target = field->getWidget(field->getActiveWidget());
    }
    const GWideString falseText(u"false");
    if (field->isReadOnly()) {
        std::fprintf(stderr, "quillon set-field: the field is read-only\n");
        return 1;
    }
    target->setValueText(off ? &falseText : wide);
    return 0;
}

int setChoice(FormFieldChoice* field, const std::string& value, const GWideString* wide) {
    for (int i = 0; i < field->getNumOptions(); ++i) {
        const FormFieldChoice::Option* option = field->getOption(i);
        if (sameAsUtf8(option->exportValue.get(), value) || sameAsUtf8(option->text.get(), value)) {
            field->select(i);
            field->updateStoredValue();
            return 0;
        }
    }
    if (field->isEditable() && field->getNumWidgets() > 0 && !field->isReadOnly()) {
        field->getWidget(0)->setValueText(wide);
        return 0;
    }
    std::fprintf(stderr, "quillon set-field: the field has no option %s\n", value.c_str());
    return 1;
}

constexpr Option kOptions[] = {kFullOption, kPasswordOption};
constexpr CommandSyntax kSyntax{kName, "IN OUT NAME VALUE", kOptions,
                                "sets a form field, saved as an incremental update"};

int runSetField(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& words = line.words();
    const bool full = line.has("--full");
    EditedInput input;
    input.takePassword(line);
    std::u32string nameCps, valueCps;
    if (!decodeUtf8(words[2], nameCps) || !decodeUtf8(words[3], valueCps)) {
        std::fprintf(stderr, "quillon set-field: the name and value must be UTF-8 text\n");
        return 2;
    }
    auto toWide = [](const std::u32string& cps) {
        std::u16string units;
        for (char32_t cp : cps) {
            if (cp >= 0x10000) {
                units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                units.push_back(static_cast<char16_t>(cp));
            }
        }
        auto wide = std::make_unique<GWideString>();
        wide->append(units.data(), static_cast<int>(units.size()));
        return wide;
    };
    const std::unique_ptr<GWideString> name = toWide(nameCps);
    const std::unique_ptr<GWideString> value = toWide(valueCps);

    // Setting a value is filling in the form, which a document may permit
    // while it forbids every other change.
    if (!input.open(kName, words[0], EditedInput::Needs::fillingForms)) return 1;
    Form* form = input.doc()->getCatalog()->getForm();
    FormField* field = form ? form->findFieldByFullName(name.get()) : nullptr;
    if (!field && form) field = form->findFieldByName(name.get());
    if (!field) {
        std::fprintf(stderr, "quillon set-field: there is no field %s\n", words[2].c_str());
        return 1;
    }
    const int kind = field->getType();
    const bool settable = kind == FormField::kindText || kind == FormField::kindButton ||
                          kind == FormField::kindChoice;
    // Read-only holds for every kind: a text or a listed option is not
    // written into such a field any more than a button is switched.
    if (settable && field->isReadOnly()) {
        std::fprintf(stderr, "quillon set-field: the field is read-only\n");
        return 1;
    }
    int failed = 0;
    switch (kind) {
        case FormField::kindText:
            if (field->getNumWidgets() > 0)
                field->getWidget(0)->setValueText(value.get());
            else
                static_cast<FormFieldText*>(field)->setContent(
                    FormField::fromWide(value.get()).release());
            break;
        case FormField::kindButton:
            failed = setButton(static_cast<FormFieldButton*>(field), words[3], value.get());
            break;
        case FormField::kindChoice:
            failed = setChoice(static_cast<FormFieldChoice*>(field), words[3], value.get());
            break;
        default:
            std::fprintf(stderr, "quillon set-field: %s is no text, button or choice field\n",
                         words[2].c_str());
            failed = 1;
    }
    if (failed) return 1;
    return input.save(kName, words[1], full);
}

const QuillonCommand kSetField(kSyntax, runSetField);

}  // namespace
}  // namespace quillon::tool
