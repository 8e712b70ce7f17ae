#include "ui/dialogs/ToolkitLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"

namespace quillon {

namespace {

struct LocaleName {
    const char16_t* language;  // the language table's name
    const char* locale;
};
constexpr LocaleName kLocales[] = {
    {u"简体中文", "zh_CN"},
    {u"繁體中文", "zh_TW"},
    {u"English", "en"},
};

// The translator installed for the application, and the language it holds.
// Owned by the application; the pointer clears when it goes.
QPointer<QTranslator> g_translator;
QString g_locale;

}  // namespace

QString toolkitLocaleOf(std::u16string_view languageName) {
    for (const LocaleName& l : kLocales)
        if (languageName == l.language) return QString::fromLatin1(l.locale);
    return QStringLiteral("en");
}

QString currentToolkitLocale() {
    std::vector<std::u16string> names;
    const int current = ResGetLanguages(names);
    if (current < 0 || current >= static_cast<int>(names.size())) return QStringLiteral("en");
    return toolkitLocaleOf(names[static_cast<size_t>(current)]);
}

bool useToolkitLanguage() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    const QString locale = currentToolkitLocale();
    if (g_translator && g_locale == locale) return true;
    if (g_translator) {
        QCoreApplication::removeTranslator(g_translator);
        delete g_translator.data();
    }
    g_locale = locale;
    // The toolkit's texts are written in English.
    if (locale == QLatin1String("en")) return true;
    auto translator = std::make_unique<QTranslator>(app);
    if (!translator->load(QStringLiteral("qtbase_") + locale,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    g_translator = translator.release();
    return true;
}

}  // namespace quillon
