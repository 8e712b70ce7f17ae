/*
 * Answers each seam question from a queue kept for its kind and records the question first, so a
 * test can check what was asked even when no answer was queued. Message boxes take from
 * boxAnswers_, open and save dialogs share fileAnswers_ through nextFile, and password boxes take
 * from passwordAnswers_. Any empty queue answers as cancelled. clear drops both the record and
 * every unused answer, so a test can reuse one seam.
 */
#include "ui/seam/ScriptedUiSeam.h"

namespace quillon {

std::vector<ScriptedUiSeam::Question> ScriptedUiSeam::questionsOf(Kind kind) const {
    std::vector<Question> out;
    for (const Question& q : questions_)
        if (q.kind == kind) out.push_back(q);
    return out;
}

void ScriptedUiSeam::clear() {
    questions_.clear();
    boxAnswers_.clear();
    fileAnswers_.clear();
    passwordAnswers_.clear();
}

int ScriptedUiSeam::messageBox(std::u16string_view text, std::u16string_view caption, int buttons,
                               int icon) {
    questions_.push_back(
        {Kind::MessageBox, std::u16string(caption), std::u16string(text), buttons, icon});
    // Nothing queued reads as a box closed without a button, which is kAnswerCancel (2).
    if (boxAnswers_.empty()) return kAnswerCancel;
    const int answer = boxAnswers_.front();
    boxAnswers_.pop_front();
    return answer;
}

bool ScriptedUiSeam::nextFile(std::u16string* path) {
    if (fileAnswers_.empty()) return false;
    // A queued nullopt is used up like a real answer, so it cancels exactly one dialog and the
    // next dialog takes the following entry.
    const std::optional<std::u16string> answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    if (!answer) return false;
    // A null path still uses up the answer and still reports success.
    if (path) *path = *answer;
    return true;
}

bool ScriptedUiSeam::openFileName(std::u16string_view caption, std::u16string_view filter,
                                  std::u16string* path) {
    questions_.push_back({Kind::OpenFile, std::u16string(caption), std::u16string(filter)});
    return nextFile(path);
}

bool ScriptedUiSeam::saveFileName(std::u16string_view caption, std::u16string_view filter,
                                  std::u16string_view, std::u16string* path) {
    // The suggested name is not recorded; the question's text holds the filter.
    questions_.push_back({Kind::SaveFile, std::u16string(caption), std::u16string(filter)});
    return nextFile(path);
}

bool ScriptedUiSeam::passwordBox(std::u16string_view caption, std::u16string_view prompt,
                                 std::string* password) {
    questions_.push_back({Kind::Password, std::u16string(caption), std::u16string(prompt)});
    std::optional<std::string> answer;
    if (!passwordAnswers_.empty()) {
        answer = passwordAnswers_.front();
        passwordAnswers_.pop_front();
    }
    // On cancel, or with nothing queued, *password is emptied as the seam's contract requires.
    if (password) *password = answer.value_or(std::string());
    return answer.has_value();
}

}  // namespace quillon
