#pragma once
// What the user-interface suites share: a settings store of their own for one
// test (so language switches never reach the user's settings), the scripted
// seam installed for one test, and a way to act on the next modal dialog.

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "support/TestSupport.h"
#include "ui/seam/UiSeam.h"

namespace quillon::test {

// The language texts and settings of a fresh configuration folder, from
// construction to destruction; the data folder, where a window's seal object
// looks for its key, is a fresh one as well.
class ScopedStore {
  public:
    ScopedStore()
        : config_("XDG_CONFIG_HOME", folder_.path().string()),
          data_("XDG_DATA_HOME", (folder_ / "data").string()) {
        ResAddRef();
    }
    ~ScopedStore() { ResRelease(); }
    ScopedStore(const ScopedStore&) = delete;
    ScopedStore& operator=(const ScopedStore&) = delete;

  private:
    TempDir folder_;
    ScopedEnv config_;
    ScopedEnv data_;
};

// Installs seam for one scope and puts the earlier one back.
class ScopedSeam {
  public:
    explicit ScopedSeam(UiSeam* seam) : old_(setUiSeam(seam)) {}
    ~ScopedSeam() { setUiSeam(old_); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

  private:
    UiSeam* old_;
};

inline std::string u8(const std::u16string& text) {
    return ResWideToUtf8(text);
}

// A language text by its number, in UTF-8, as a widget shows it.
inline std::string text(int number) {
    return u8(ResGetText(number));
}

inline std::string qtext(const QString& s) {
    return s.toStdString();
}

// The object names of the widgets of a shown dialog whose text does not show
// whole: a label, button, check box or radio button narrower or lower than
// its size hint, a group box smaller than its title and contents need.
inline std::vector<std::string> clippedTexts(QWidget* dialog) {
    std::vector<std::string> out;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QSize need;
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))
            need = w->sizeHint();
        else if (qobject_cast<QGroupBox*>(w))
            need = w->minimumSizeHint();
        else
            continue;
        if (w->width() < need.width() || w->height() < need.height())
            out.push_back(w->objectName().toStdString());
    }
    return out;
}

// The three languages of the texts, by the names the store lists them.
inline const std::vector<std::u16string>& textLanguages() {
    static const std::vector<std::u16string> names = {u"简体中文", u"繁體中文", u"English"};
    return names;
}

// Runs act on the next modal dialog once it is shown.
inline void whenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(QApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

}  // namespace quillon::test
