#pragma once
// A field's default appearance ("DA"): the operators that choose the font,
// size and colour of its text, split into tokens so the generator can put in
// the size it computed and the text position. The DA comes from the file:
// the places of the font and text-matrix operands are taken only when the
// string really has those operands, so a short or hostile DA ("Tf" alone)
// counts as having no font selection or matrix, never as reading before its
// start.

#include <string>
#include <vector>

namespace quillon {

class GString;

class DefaultAppearance {
  public:
    // da may be null or empty (no tokens).
    explicit DefaultAppearance(const GString* da);

    // The index of the font operand of the last "Tf" (two before it), -1
    // when there is none or it would lie before the start.
    int tfIndex() const { return tf_; }
    // The index of the first operand of the last "Tm" (six before it), -1
    // likewise.
    int tmIndex() const { return tm_; }
    // The font name of the Tf operand without its slash; empty when the
    // operand is no name.
    std::string fontName() const;
    // The Tf size operand; 0 without Tf or when it is no number.
    double fontSize() const;
    // Replaces the font operand (a name with its slash); nothing without Tf.
    void setFontToken(const std::string& token);
    // Replaces the size operand ("{0:.2f}"); nothing without Tf.
    void setFontSize(double size);
    // Replaces the Tm operands 4 and 5 (the text position); false without Tm.
    bool setTextPosition(const std::string& x, const std::string& y);
    // Appends the tokens, each followed by a blank.
    void appendTo(GString* out) const;
    // Places the text at (x, y): through the Tm operands when there are
    // some, else by "1 0 0 1 x y Tm" after the tokens; then appends.
    void appendAt(GString* out, const std::string& x, const std::string& y);
    void appendAt(GString* out, double x, double y);
    int size() const { return static_cast<int>(tokens_.size()); }

  private:
    std::vector<std::string> tokens_;
    int tf_ = -1;
    int tm_ = -1;
};

}  // namespace quillon
