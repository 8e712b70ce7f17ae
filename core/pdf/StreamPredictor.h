#pragma once
// The predictors that Flate and LZW data may carry (DecodeParms
// "Predictor"): PNG rows, each after a byte naming its own row type (10 and
// up), and the TIFF predictor (2), which adds each component to the one
// before it in its row. Every other number reads the data in rows unchanged.
//
// The rows are undone as the rendering library undoes them, so that what a
// reader of ours sees is what the page shows: the parameters are taken only
// as integers and refused where the library refuses them (the data is then
// read without a predictor), a row type beyond Paeth reads as None, and a
// last row cut short is read out whole, the rest of it as the row above it
// was (a few writers cut image data short, and viewers draw the partial
// row). The one departure: TIFF components of more than 8 bits are summed at
// their full width, where the library keeps only their low byte.
//
// The predictor works on the bytes its decoder made (a RawSource), several
// rows at a time, each read where the decoder put it when it lies whole in
// one piece.

#include <cstdint>
#include <vector>

namespace quillon {

class Object;

class StreamPredictor {
  public:
    // A decoder's output before prediction, a piece at a time.
    class RawSource {
      public:
        // The next piece: its length (0 at the end) and *data where it lies,
        // valid until the next call.
        virtual int pullRaw(const unsigned char** data) = 0;

      protected:
        ~RawSource() = default;
    };

    // The parameters as a decoder reads them from its DecodeParms (may be
    // null): each only where it is an integer, else its default.
    struct Params {
        int predictor = 1;
        int columns = 1;
        int colors = 1;
        int bits = 8;
    };
    static Params readParams(Object* decodeParms);

    // Whether params predict rows at all: not for predictor 1, nor for
    // parameters the rendering library refuses (no columns, no colours,
    // more than 32 colours, no bits or more than 16, rows of more bits than
    // an int counts), whose data is read as it is.
    static bool predicts(const Params& params);

    // params must predict rows.
    explicit StreamPredictor(const Params& params);

    // Bytes of one row, and of the pixel left of its first (how far back the
    // PNG predictors look).
    int64_t rowBytes() const { return rowBytes_; }

    // Back to the first row; the row above it is all zeros.
    void reset();
    // Lets go of the rows until the next reset.
    void release();
    // The next whole rows undone, as many as fit a buffer of the predictor's
    // (at least one): their bytes in *data and their length; 0 at the end.
    int nextRows(RawSource& source, const unsigned char** data);

  private:
    // Undoes one row: raw holds `got` bytes (at least 1) of it, type its PNG
    // row type (or the predictor number for data without row types); up is
    // the row above it. The rest of a short row is up's.
    void undoRow(int type, const unsigned char* raw, int64_t got, const unsigned char* up,
                 unsigned char* row) const;
    void undoTiff(unsigned char* row) const;
    // The next raw byte; -1 at the end.
    int rawByte(RawSource& source);
    // The next row's raw bytes (fewer only at the end): where they lie whole
    // in the source's piece, else gathered into gather_.
    int64_t rawRow(RawSource& source, const unsigned char** data);

    Params params_;
    int pixelBytes_;
    int64_t rowBytes_;
    // Rows undone and handed out, and the last of them, the row above the
    // next one.
    std::vector<unsigned char> rows_;
    std::vector<unsigned char> above_;
    std::vector<unsigned char> gather_;
    // What is left of the source's current piece.
    const unsigned char* raw_ = nullptr;
    const unsigned char* rawEnd_ = nullptr;
    bool ended_ = false;
};

}  // namespace quillon
