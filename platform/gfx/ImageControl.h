#pragma once
// Where a picture is shown: an image control of a dialog (its header band, a
// check result). The user interface implements it over its widgets; tests
// record what they are handed. Loaders (the settings store's embedded
// pictures) fill a Picture and hand it over.

namespace quillon {

class Picture;

class ImageControl {
  public:
    virtual ~ImageControl() = default;
    // Shows picture from now on in place of what was shown; the control keeps
    // its own copy.
    virtual void setPicture(const Picture& picture) = 0;

  protected:
    ImageControl() = default;
    ImageControl(const ImageControl&) = default;
    ImageControl& operator=(const ImageControl&) = default;
};

}  // namespace quillon
