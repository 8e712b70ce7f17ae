#pragma once
// What the user-interface suites share: a settings store of their own for one
// test (so language switches never reach the user's settings), the scripted
// seam installed for one test, and a way to act on the next modal dialog.

#include <QApplication>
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
