// The interactive form: fields and widgets read from the document (kinds,
// names, values, options, button states), found by name, set through their
// widgets; loading writes nothing; field trees that loop or run deep.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/FormFieldButton.h"
#include "document/FormFieldChoice.h"
#include "document/FormFieldText.h"
#include "document/FormWidget.h"
#include "document/FormWidgetButton.h"
#include "document/Page.h"
#include "support/EditedDoc.h"
#include "support/FormFixtures.h"

namespace quillon {
namespace {

using test::FormObjects;

// Keeps only the low byte of each UTF-16 unit, which is enough for the ASCII names and values
// these tests compare.
std::string narrowText(const GWideString& w) {
    std::string out;
    for (int i = 0; i < w.getLength(); ++i) out += static_cast<char>(w.getCString()[i]);
    return out;
}

std::string valueOf(FormField* field) {
    GWideString w;
    return field->getValueText(&w) ? narrowText(w) : "<none>";
}

std::string nameOf(FormField* field) {
    GWideString w;
    return field->getFullName(&w) ? narrowText(w) : "<none>";
}

// The string lives until the end of the full expression that calls wide(), so a pointer taken with
// get() holds only for that call.
std::unique_ptr<GWideString> wide(const std::u16string& text) {
    auto w = std::make_unique<GWideString>();
    w->append(text.data(), static_cast<int>(text.size()));
    return w;
}

// Matches full dotted names only: "Addr.Street" is found but "Street" is not.
FormField* byName(Form* form, const std::u16string& name) {
    return form->findFieldByFullName(wide(name).get());
}

TEST(FormTest, FieldsReadWithKindsNamesValuesAndWidgets) {
    auto d = test::openEdited(test::formPdf());
    Form* form = d->catalog()->getForm();
    ASSERT_NE(form, nullptr);
    // Six root fields come from the fixture; Street is a child, not a root.
    ASSERT_EQ(form->getNumFields(), 6);
    struct Case {
        int root;
        const char* name;
        int kind;
        const char* value;
        int widgets;
    };
    // Each row gives the root index, full name, kind, value text and widget count.
    const Case cases[] = {
        {0, "Name", FormField::kindText, "Hello", 1},
        {1, "Agree", FormField::kindButton, "Off", 1},
        {2, "Color", FormField::kindButton, "Red", 2},
        {3, "Size", FormField::kindChoice, "m", 1},
        // Only a default value: shown, not written.
        {4, "Note", FormField::kindText, "Default", 1},
        {5, "Addr", FormField::kindOther, "<none>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormField* field = form->getField(c.root);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(nameOf(field), c.name);
        EXPECT_EQ(field->getType(), c.kind);
        EXPECT_EQ(valueOf(field), c.value);
        EXPECT_EQ(field->getNumWidgets(), c.widgets);
    }
    // Addr has no kind or widgets of its own; its child carries the text value and the dotted
    // name.
    FormField* addr = form->getField(5);
    ASSERT_EQ(addr->getNumChildren(), 1);
    EXPECT_EQ(nameOf(addr->getChild(0)), "Addr.Street");
    EXPECT_EQ(valueOf(addr->getChild(0)), "Main");
    // Indices past either end give null rather than failing.
    EXPECT_EQ(form->getField(6), nullptr);
    EXPECT_EQ(form->getField(-1), nullptr);

    double x1, y1, x2, y2;
    form->getField(0)->getWidget(0)->getRect(&x1, &y1, &x2, &y2);
    // The rectangle comes back as x1, y1, x2, y2, in the order the widget's Rect gives them.
    EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({20, 240, 200, 260}));
}

TEST(FormTest, AWidgetForgetsItsAnnotationOnceThatIsRemoved) {
    auto d = test::openEdited(test::formPdf());
    Form* form = d->catalog()->getForm();
    // Both widgets are taken before the removal, so each pointer is still used after it.
    FormWidget* name = byName(form, u"Name")->getWidget(0);
    FormWidget* size = byName(form, u"Size")->getWidget(0);
    Annot* annot = name->getAnnot();
    ASSERT_NE(annot, nullptr);
    ASSERT_NE(size->getAnnot(), nullptr);
    Annots* annots = d->catalog()->getPage(1)->getAnnots();
    ASSERT_TRUE(annots->removeAnnot(annot));
    // The annotation is gone: no pointer to it is handed out again (the
    // sanitizer build sees a use after free if one is).
    EXPECT_EQ(name->getAnnot(), nullptr);
    // Without an annotation the widget is on no page, which is reported as 0.
    EXPECT_EQ(name->getPageNum(), 0);
    // Another widget still finds its own.
    ASSERT_NE(size->getAnnot(), nullptr);
    EXPECT_EQ(size->getAnnot()->getPageNum(), 1);
    // Back on the page, the widget finds the new annotation.
    Annot* back = annots->addAnnot(d->catalog()->getPage(1)->getXRef()->fetch(FormObjects::name));
    ASSERT_NE(back, nullptr);
    // The widget answers with the new annotation, so its lookup follows the page's current list.
    EXPECT_EQ(name->getAnnot(), back);
}

TEST(FormTest, ButtonsKnowTheirTypeOnStateAndState) {
    auto d = test::openEdited(test::formPdf());
    Form* form = d->catalog()->getForm();
    // Field 1 is a check box and field 2 a radio group with two widgets; the casts rely on that.
    auto* agree = static_cast<FormFieldButton*>(form->getField(1));
    auto* color = static_cast<FormFieldButton*>(form->getField(2));
    EXPECT_EQ(agree->getButtonType(), FormFieldButton::checkBox);
    EXPECT_EQ(color->getButtonType(), FormFieldButton::radioButton);
    struct Case {
        FormFieldButton* field;
        int widget;
        const char* onStr;
        bool state;
    };
    const Case cases[] = {
        {agree, 0, "Yes", false}, {color, 0, "Red", true}, {color, 1, "Blue", false}};
    for (const Case& c : cases) {
        auto* w = static_cast<FormWidgetButton*>(c.field->getWidget(c.widget));
        ASSERT_NE(w->getOnStr(), nullptr);
        EXPECT_STREQ(w->getOnStr()->getCString(), c.onStr);
        EXPECT_EQ(w->getState(), c.state) << c.onStr;
        GWideString text;
        EXPECT_TRUE(w->getValueText(&text));
        // A button widget's value text is its state as "true" or "false", not its on-state name.
        EXPECT_EQ(narrowText(text), c.state ? "true" : "false");
    }
    // Widget 0 is Red, the field's value.
    EXPECT_EQ(color->getActiveWidget(), 0);
}

TEST(FormTest, ChoiceOptionsHaveExportValuesAndTextsAndTheValueSelects) {
    auto d = test::openEdited(test::formPdf());
    auto* size = static_cast<FormFieldChoice*>(d->catalog()->getForm()->getField(3));
    // Three options exist, so index 3 below is past the end and gives null.
    ASSERT_EQ(size->getNumOptions(), 3);
    const char* const exports[] = {"S", "m", "L"};
    const std::u16string texts[] = {u"S", u"Medium", u"L"};
    for (int i = 0; i < 3; ++i) {
        const FormFieldChoice::Option* o = size->getOption(i);
        EXPECT_STREQ(o->exportValue->getCString(), exports[i]);
        GWideString t;
        o->text->toWide(&t);
        EXPECT_EQ(std::u16string(t.getCString(), static_cast<size_t>(t.getLength())), texts[i]);
        // Every option text is reported as Unicode, even a plain "S".
        EXPECT_TRUE(o->text->isUnicode());
        // Only option 1 is selected, because its export value "m" matches the field's value.
        EXPECT_EQ(o->selected, i == 1);
    }
    EXPECT_EQ(size->getOption(3), nullptr);
}

TEST(FormTest, LoadingAndSavingAnUntouchedFormWritesNothing) {
    auto d = test::openEdited(test::formPdf());
    // Opening and building the form leave the modification count at zero.
    EXPECT_EQ(d->doc->getXRef()->getModCount(), 0);
    // The default value and the computed button states stay in memory.
    Object* note = d->catalog()->getForm()->getField(4)->getDict();
    // The Note field has no V entry: the "Default" value read earlier comes from its default, not
    // from a written value.
    EXPECT_TRUE(note->dictGet("V")->isNull());
    const std::filesystem::path out = d->save("same.pdf");
    const std::string saved = test::readFile(out);
    // The saved file must begin with the original bytes unchanged.
    EXPECT_EQ(saved.compare(0, d->original.size(), d->original), 0);
    std::vector<test::ObjectHeader> headers = test::findObjectHeaders(saved);
    // Every object header lies inside the original bytes, so nothing was appended by the save.
    for (const test::ObjectHeader& h : headers)
        EXPECT_LT(h.offset, d->original.size()) << "object " << h.num << " was written";
}

TEST(FormTest, FieldsAreFoundByMappingNameThenAlternativeNameThenPartialName) {
    // The two extra fields are added to the form's field list as objects 18 and 20.
    auto d = test::openEdited(test::formPdf(
        false,
        {"<< /FT /Tx /T (Text1) /TU (Nice) /TM (Mapped) /Subtype /Widget /Rect [0 0 1 1] >>",
         "<< /FT /Tx /T (Plain) /TU (Alias) /Subtype /Widget /Rect [0 0 1 1] >>"},
        " 18 0 R 20 0 R"));
    Form* form = d->catalog()->getForm();
    struct Case {
        std::u16string name;
        const char* found;  // partial name of the field found, or null
    };
    // Each field's TM, TU and T are tried in turn; the first field in tree
    // order that answers to the name wins.
    const Case cases[] = {
        {u"Name", "Name"},   {u"Mapped", "Text1"}, {u"Nice", "Text1"},    {u"Text1", "Text1"},
        {u"Alias", "Plain"}, {u"Plain", "Plain"},  {u"Street", "Street"}, {u"Nope", nullptr},
    };
    for (const Case& c : cases) {
        FormField* f = form->findFieldByName(wide(c.name).get());
        if (!c.found) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        // Each match is identified by the field's partial name T, whichever name answered.
        EXPECT_STREQ(f->getDict()->dictGet("T")->getString()->getCString(), c.found);
    }
    // Here the lookup goes by full name only, unlike findFieldByName, which also found Street by
    // its partial name.
    EXPECT_EQ(byName(form, u"Addr.Street"), form->getField(5)->getChild(0));
    EXPECT_EQ(byName(form, u"Street"), nullptr);
}

TEST(FormTest, CheckBoxAndRadioStatesAreSetThroughTheirWidgets) {
    auto d = test::openEdited(test::formPdf());
    Form* form = d->catalog()->getForm();
    auto* agree = static_cast<FormWidgetButton*>(form->getField(1)->getWidget(0));
    struct Case {
        std::u16string text;
        bool on;
    };
    const Case cases[] = {
        {u"yes", true}, {u"FALSE", false}, {u"anything", true}, {u"False", false}};
    for (const Case& c : cases) {
        EXPECT_TRUE(agree->setValueText(wide(c.text).get()));
        EXPECT_EQ(agree->getState(), c.on);
        // The widget's AS and the field's V both become the on-state name or Off.
        EXPECT_STREQ(agree->getDict()->dictGet("AS")->getName(), c.on ? "Yes" : "Off");
        EXPECT_STREQ(agree->getDict()->dictGet("V")->getName(), c.on ? "Yes" : "Off");
    }
    auto* color = static_cast<FormFieldButton*>(form->getField(2));
    auto* blue = static_cast<FormWidgetButton*>(color->getWidget(1));
    // Turning Blue on turns its sibling Red off and sets the field's V to Blue.
    EXPECT_TRUE(blue->setValueText(wide(u"true").get()));
    EXPECT_TRUE(blue->getState());
    EXPECT_FALSE(static_cast<FormWidgetButton*>(color->getWidget(0))->getState());
    EXPECT_STREQ(color->getDict()->dictGet("V")->getName(), "Blue");
    EXPECT_STREQ(color->getWidget(0)->getDict()->dictGet("AS")->getName(), "Off");
    EXPECT_STREQ(blue->getDict()->dictGet("AS")->getName(), "Blue");
}

TEST(FormTest, ReadOnlyRadioRefusesButReadOnlyTextTakesAValue) {
    auto d = test::openEdited(
        test::formPdf(false,
                      {"<< /FT /Btn /Ff 49153 /T (Locked) /V /A /Kids [20 0 R] >>",
                       "<< /Type /Annot /Subtype /Widget /Parent 18 0 R /Rect [0 0 9 9] /AS /A "
                       "/AP << /N << /A 15 0 R /Off 19 0 R >> >> >>",
                       "<< /FT /Tx /Ff 1 /T (Fixed) /Subtype /Widget /Rect [0 0 9 9] /V (old) >>"},
                      " 18 0 R 21 0 R"));
    Form* form = d->catalog()->getForm();
    auto* locked = static_cast<FormFieldButton*>(byName(form, u"Locked"));
    ASSERT_NE(locked, nullptr);
    // Both the field and its widget refuse the change, and V stays A.
    EXPECT_FALSE(locked->setState(0, false, true));
    EXPECT_FALSE(
        static_cast<FormWidgetButton*>(locked->getWidget(0))->setState(false, false, true));
    EXPECT_STREQ(locked->getDict()->dictGet("V")->getName(), "A");
    FormField* fixed = byName(form, u"Fixed");
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->isReadOnly());
    // A read-only text field still takes a value set through its widget.
    EXPECT_TRUE(fixed->getWidget(0)->setValueText(wide(u"new").get()));
    EXPECT_EQ(valueOf(fixed), "new");
}

TEST(FormTest, HostileFieldTreesLoadBounded) {
    // 18 lists itself and 20 as kids; 20's Parent is itself and its kids
    // lead back to 18; 21 starts a chain of 300 nested fields.
    std::vector<std::string> more = {
        "<< /T (Loop) /Kids [18 0 R 20 0 R 1 0 R 9999 0 R (text)] >>",
        "<< /T (Kid) /FT /Tx /Parent 20 0 R /Kids [18 0 R 20 0 R] >>",
    };
    const int deep = 300;
    for (int i = 0; i < deep; ++i) {
        // Link i is object 21 + i, with object 22 + i as its only kid; the last link is a text
        // field with no kids.
        const int num = 21 + i;
        more.push_back(
            "<< /T (D" + std::to_string(i) + ") /Parent " + std::to_string(num - 1) + " 0 R" +
            (i + 1 < deep ? " /Kids [" + std::to_string(num + 1) + " 0 R]" : " /FT /Tx") + " >>");
    }
    // The field list repeats 18 and also holds a string and a number, which add no fields.
    auto d = test::openEdited(test::formPdf(false, more, " 18 0 R 18 0 R 21 0 R (x) 5"));
    Form* form = d->catalog()->getForm();
    // 18 once (the repeat is the same dictionary), the chain's root once.
    ASSERT_EQ(form->getNumFields(), 8);
    FormField* loop = form->getField(6);
    EXPECT_EQ(nameOf(loop), "Loop");
    // Of Loop's five kids only 20 becomes a child. The rest are Loop itself, objects that give no
    // field, and a string.
    ASSERT_EQ(loop->getNumChildren(), 1);
    // Both of Kid's kids lead back into the tree, so neither is added again.
    EXPECT_EQ(loop->getChild(0)->getNumChildren(), 0);
    int depth = 0;
    // Counts the levels that have a child, starting from the chain's root; the 300 links are cut
    // at the depth bound.
    for (FormField* f = form->getField(7); f && f->getNumChildren() > 0; f = f->getChild(0))
        ++depth;
    EXPECT_EQ(depth, Form::kMaxDepth);
    // The Parent loop of 20 ends in the bound.
    EXPECT_TRUE(Form::fieldLookup(loop->getChild(0)->getDict(), "Nothing")->isNull());
    EXPECT_EQ(Form::fieldFlags(loop->getChild(0)->getDict()), 0);
}

TEST(FormTest, NeedAppearancesIsAnsweredUntilTheAppearancesAreMade) {
    auto plain = test::openEdited(test::formPdf(false));
    EXPECT_FALSE(plain->catalog()->getForm()->getNeedAppearances());
    // Without NeedAppearances nothing is generated, and 0 appearances are reported.
    EXPECT_EQ(plain->catalog()->getForm()->generateNeededAppearances(), 0);

    // The true argument makes the fixture ask for appearances to be generated.
    auto d = test::openEdited(test::formPdf(true));
    Form* form = d->catalog()->getForm();
    // The document made them when it was opened, and opening is no edit;
    // every later ask says no.
    EXPECT_EQ(d->doc->getXRef()->getModCount(), 0);
    EXPECT_FALSE(form->getNeedAppearances());
    EXPECT_FALSE(form->getNeedAppearances());
    // Appearances made at opening leave none still needed, however often this is asked.
    EXPECT_EQ(form->generateNeededAppearances(), 0);
}

}  // namespace
}  // namespace quillon
