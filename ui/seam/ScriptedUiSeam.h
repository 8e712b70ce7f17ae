#pragma once
// A seam that answers from a script instead of asking a person: each kind of
// question takes the next answer queued for it, and a question with no answer
// left is answered as cancelled. Every question is recorded, so a test can
// say which boxes were shown and with what.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/seam/UiSeam.h"

namespace quillon {

class ScriptedUiSeam final : public UiSeam {
  public:
    enum class Kind { MessageBox, OpenFile, SaveFile, Password };
    struct Question {
        Kind kind = Kind::MessageBox;
        std::u16string caption;
        std::u16string text;  // the message, the filter or the prompt
        int buttons = 0;
        int icon = 0;
    };

    void queueMessageBoxAnswer(int answer) { boxAnswers_.push_back(answer); }
    // A file name, or nullopt for a dialog that the person cancels.
    void queueFileAnswer(std::optional<std::u16string> path) { fileAnswers_.push_back(path); }
    // A typed password, or nullopt for a box that the person cancels.
    void queuePasswordAnswer(std::optional<std::string> password) {
        passwordAnswers_.push_back(password);
    }

    const std::vector<Question>& questions() const { return questions_; }
    // The questions of one kind, in the order asked.
    std::vector<Question> questionsOf(Kind kind) const;
    void clear();

    int messageBox(std::u16string_view text, std::u16string_view caption, int buttons,
                   int icon) override;
    bool openFileName(std::u16string_view caption, std::u16string_view filter,
                      std::u16string* path) override;
    bool saveFileName(std::u16string_view caption, std::u16string_view filter,
                      std::u16string_view suggested, std::u16string* path) override;
    bool passwordBox(std::u16string_view caption, std::u16string_view prompt,
                     std::string* password) override;

  private:
    bool nextFile(std::u16string* path);

    std::vector<Question> questions_;
    std::deque<int> boxAnswers_;
    std::deque<std::optional<std::u16string>> fileAnswers_;
    std::deque<std::optional<std::string>> passwordAnswers_;
};

}  // namespace quillon
