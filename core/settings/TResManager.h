#pragma once
// The process-wide store of the texts the control shows and the settings it
// keeps. Texts come from the embedded language table in three languages; the
// status and error codes of the whole system are numbers of these texts.
// Settings come from the settings file in the per-user configuration folder
// (or from the embedded template while that file does not exist) and are
// written back when the last reference is released. A second, "public"
// settings file beside it is read and written only when it already exists.
//
// Everyone else goes through the Res* free functions, which answer a default
// while no store exists.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Mutex.h"
#include "core/settings/WideFormat.h"

namespace quillon {

class ImageControl;

// The number of the text that stands for the last user message.
inline constexpr int kUserMessageNumber = 1123000;

class TResManager {
  public:
    // `moduleInstance` is kept for the module's own bookkeeping; resources are
    // compiled in, so it is not needed to find them.
    explicit TResManager(void* moduleInstance = nullptr);
    ~TResManager();
    TResManager(const TResManager&) = delete;
    TResManager& operator=(const TResManager&) = delete;

    std::u16string GetText(int number) const;
    // The text in the language of the user's setting, even where a program
    // chose another for its messages (UseLanguage): for texts written into
    // documents, which follow the settings.
    std::u16string GetSettingsText(int number) const;
    // The text in the table's language at that position (as GetLanguages
    // lists them), for a component told its language apart from the
    // settings; the current language's text for a position not listed.
    std::u16string GetTextIn(int language, int number) const;

    std::u16string GetSetting(std::u16string_view leaf, std::u16string_view def) const;
    std::u16string GetSettingList(std::u16string_view leaf, std::u16string_view def) const;
    bool GetSettingBool(std::u16string_view leaf, bool def) const;
    int GetSettingInt(std::u16string_view leaf, int def) const;
    bool SetSetting(std::u16string_view leaf, std::u16string_view text);
    bool SetSettingBool(std::u16string_view leaf, bool value);
    bool SetSettingInt(std::u16string_view leaf, int value);
    std::u16string GetSettingAttr(std::u16string_view leaf, std::u16string_view attribute,
                                  std::u16string_view def) const;
    bool SetSettingAttr(std::u16string_view leaf, std::u16string_view attribute,
                        std::u16string_view value);

    std::u16string GetPublic(std::u16string_view name, std::u16string_view def) const;
    bool SetPublic(std::u16string_view name, std::u16string_view text);
    bool SetPublicAttr(std::u16string_view name, std::u16string_view attribute,
                       std::u16string_view value);

    int GetLanguages(std::vector<std::u16string>& list) const;
    bool SetLanguage(std::u16string_view name);
    // Texts in that language (a name GetLanguages lists) for this store's
    // life, leaving the user's setting alone.
    void UseLanguage(std::u16string_view name);

    // Shows the embedded picture of that name (compared without case) in the
    // control, made transparent: the JPEG pictures, and the bitmaps. False
    // when there is no picture of that name and type, it does not decode, or
    // there is no control.
    bool LoadJpegImage(std::u16string_view name, ImageControl* control) const;
    bool LoadBitmapImage(std::u16string_view name, ImageControl* control) const;

    std::u16string GetVersionText(int number) const;

    int AddRef();
    int Release();

    const std::filesystem::path& settingsPath() const { return settingsPath_; }
    const std::filesystem::path& publicPath() const { return publicPath_; }

  private:
    struct Models;

    void SelectLanguage(std::u16string_view name);
    // The id of the language of that name; empty when there is none.
    std::u16string languageId(std::u16string_view name) const;
    std::u16string textIn(const std::u16string& language, int number) const;
    void SaveSettings();

    std::unique_ptr<Models> models_;  // settings model, language model, leaf index
    Mutex mutex_;
    std::filesystem::path systemDirectory_;
    std::filesystem::path settingsPath_;
    std::filesystem::path publicPath_;
    std::u16string currentLanguage_ = u"ID1";
    std::u16string settingsLanguage_ = u"ID1";
    bool processLanguage_ = false;
    std::int32_t refCount_ = 0;
    // The module whose resources are read; one module in this build.
    [[maybe_unused]] void* moduleInstance_ = nullptr;
    // False when a settings file existed but could not be loaded: such a file
    // is left as it is at unload rather than replaced by an empty model.
    bool settingsWritable_ = true;
};

// Lifetime, called from the module entry. Both answer 1.
int ResAddRef(void* moduleInstance = nullptr);
int ResRelease();

std::u16string ResGetText(int number);
std::u16string ResGetSettingsText(int number);
std::u16string ResGetTextIn(int language, int number);
std::u16string ResFormatText(int number, std::initializer_list<ResFormatArg> args);
std::u16string ResFormatText(int number, const std::vector<ResFormatArg>& args);
int ResSetUserMessage(std::u16string_view text);

std::u16string ResGetSetting(std::u16string_view leaf, std::u16string_view def);
std::u16string ResGetSettingList(std::u16string_view leaf, std::u16string_view def);
bool ResGetSettingBool(std::u16string_view leaf, bool def);
int ResGetSettingInt(std::u16string_view leaf, int def);
bool ResSetSetting(std::u16string_view leaf, std::u16string_view text);
bool ResSetSettingBool(std::u16string_view leaf, bool value);
bool ResSetSettingInt(std::u16string_view leaf, int value);
bool ResGetSettingAttrBool(std::u16string_view leaf, std::u16string_view attribute, bool def);
bool ResSetSettingAttr(std::u16string_view leaf, std::u16string_view attribute,
                       std::u16string_view value);

std::u16string ResGetPublic(std::u16string_view name, std::u16string_view def);
bool ResSetPublic(std::u16string_view name, std::u16string_view text);
bool ResSetPublicAttr(std::u16string_view name, std::u16string_view attribute,
                      std::u16string_view value);

int ResGetLanguages(std::vector<std::u16string>& list);
bool ResSelectLanguage(std::u16string_view name);
// A program that speaks one language of its own (the command-line tool)
// has every store of this process use that language's texts (a name
// GetLanguages lists), never changing the user's setting.
void ResUseLanguageForProcess(std::u16string_view name);

// The process's store; null before the first ResAddRef and after the last
// ResRelease.
TResManager* ResStore();
// The bytes of the embedded dialog picture of that resource type ("JPEG",
// "BITMAP") and name (letter case ignored); false when there is none.
bool ResFindPicture(const char* type, std::u16string_view name, const unsigned char** bytes,
                    std::size_t* size);

bool ResLoadJpegImage(std::u16string_view name, ImageControl* control);
bool ResLoadBitmapImage(std::u16string_view name, ImageControl* control);

std::u16string ResGetVersionText(int number);

// UTF-8 <-> UTF-16 for the texts of the store; malformed input becomes U+FFFD.
std::u16string ResUtf8ToWide(std::string_view text);
std::string ResWideToUtf8(std::u16string_view text);

}  // namespace quillon
