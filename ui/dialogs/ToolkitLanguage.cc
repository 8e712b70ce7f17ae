#include "ui/dialogs/ToolkitLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"

namespace quillon {

namespace {

// The toolkit's names of the language table's languages, in the table's
// order.
constexpr const char* kLocales[] = {"zh_CN", "zh_TW", "en"};

// The translator installed for the application, and the language it holds.
// Owned by the application; the pointer clears when it goes.
QPointer<QTranslator> g_translator;
QString g_locale;

}  // namespace

QString toolkitLocaleOf(int language) {
    if (language < 0 || language >= static_cast<int>(std::size(kLocales)))
        return QStringLiteral("en");
    return QString::fromLatin1(kLocales[language]);
}

QString currentToolkitLocale() {
    std::vector<std::u16string> names;
    const int current = ResGetLanguages(names);
    return toolkitLocaleOf(current);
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
