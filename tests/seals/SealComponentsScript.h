/*
 * Stands in for the seal kit's components: ScriptedFactory hands out an engine, an image component
 * and a handwriting component, and the engine and handwriting component share one SealScript with
 * the factory through a shared_ptr. The test fills script fields before the seal object calls in,
 * then reads calls, locations, opens and keptPin to see what was asked. Every field is read on
 * each call, so changing one mid-test changes the next answer. The image component keeps no state
 * and never looks at the script.
 */
#pragma once
// Scripted seal components for the seal object's tests: each answers from a
// script the test sets and records the calls it got.

#include <memory>
#include <string>
#include <vector>

#include "platform/com/ConnectionPoint.h"
#include "platform/sealkit/NoHandwriting.h"
#include "platform/sealkit/SealComponentFactory.h"

namespace quillon::test {

struct SealScript {
    // Key engine.
    bool makeEngine = true;
    int status = 1;
    bool openEx = true;
    bool pinTag = false;
    std::string serial = "KEY-1";
    std::vector<SealKeyItem> items;
    // The item count reads 0 until this many opens were made.
    int itemsAfterOpens = 0;
    int openResult = 0;
    // Makes KeySerial, ItemCount, GetItem and CheckPin return false; the first, second and fourth
    // still write their output before failing.
    bool callsFail = false;
    std::string rightPin = "1234";
    // CheckPin's result for any pin but rightPin; rightPin gives 0.
    int wrongPinResult = 2;
    int keyCount = 1;
    // The pin tag, set by SetPinTag, cleared by ClearPinTag and read by HasPinTag.
    bool mark = false;
    std::string keptPin;
    // Image and handwriting components.
    bool makeImage = true;
    bool makeHandwriting = true;
    bool handwritingSetUp = true;
    std::vector<std::string> handwritingAnswers;
    // Held in the script so PrintEvents returns the same address for the script's whole life.
    ConnectionPoint printEvents{nullptr, IID_SealPrintEvents, 1};

    // Counts both OpenKey and OpenKeyEx; ItemCount compares it with itemsAfterOpens.
    int opens = 0;
    // In call order, for example "OpenKeyEx 1 5"; SetKeyLocation paths go to locations instead.
    std::vector<std::string> calls;
    std::vector<std::string> locations;
};

class ScriptedEngine final : public SealKeyEngine {
  public:
    explicit ScriptedEngine(std::shared_ptr<SealScript> s) : s_(std::move(s)) {}
    // Only these two names can answer, each only while its flag is set.
    bool Answers(std::string_view name) const override {
        return (name == "LoadSignatureEx" && s_->openEx) ||
               (name == "WebExistsGlobalPinTag" && s_->pinTag);
    }
    void SetServerUrl(const std::string& url) override {
        s_->calls.push_back("SetServerUrl " + url);
    }
    int Status() override { return s_->status; }
    void SetKeyLocation(const std::string& path) override { s_->locations.push_back(path); }
    bool KeySerial(std::string* serial) override {
        s_->calls.push_back("KeySerial");
        *serial = s_->serial;
        return !s_->callsFail;
    }
    int OpenKey(bool items) override {
        s_->calls.push_back(std::string("OpenKey ") + (items ? "1" : "0"));
        ++s_->opens;
        return s_->openResult;
    }
    int OpenKeyEx(bool items, int extra) override {
        s_->calls.push_back(std::string("OpenKeyEx ") + (items ? "1 " : "0 ") +
                            std::to_string(extra));
        ++s_->opens;
        return s_->openResult;
    }
    bool ItemCount(int* count) override {
        *count = s_->opens > s_->itemsAfterOpens ? static_cast<int>(s_->items.size()) : 0;
        return !s_->callsFail;
    }
    bool GetItem(int index, SealKeyItem* item) override {
        s_->calls.push_back("GetItem " + std::to_string(index));
        // The call is logged before the check, so an out-of-range or failing request still shows
        // in calls, and item is left unwritten.
        if (s_->callsFail || index < 0 || static_cast<size_t>(index) >= s_->items.size())
            return false;
        *item = s_->items[static_cast<size_t>(index)];
        return true;
    }
    std::string Picture(const std::string&) override { return {}; }
    bool CheckPin(const std::string& pin, int reserved, int* result) override {
        s_->calls.push_back("CheckPin " + pin + " " + std::to_string(reserved));
        *result = pin == s_->rightPin ? 0 : s_->wrongPinResult;
        return !s_->callsFail;
    }
    int CheckFingerprint() override { return 4; }
    int SavePin(const std::string& pin) override {
        s_->keptPin = pin;
        return 1;
    }
    std::string LoadPin() override { return s_->keptPin; }
    int SetPinTag() override {
        s_->calls.push_back("SetPinTag");
        // Returns 1 when the tag is newly set and 0 when it was already set; ClearPinTag returns
        // the opposite, 1 only when there was a tag to clear.
        bool was = s_->mark;
        s_->mark = true;
        return was ? 0 : 1;
    }
    bool HasPinTag() override { return s_->mark; }
    int ClearPinTag() override {
        bool was = s_->mark;
        s_->mark = false;
        return was ? 1 : 0;
    }
    int KeyCount() override { return s_->keyCount; }

  private:
    std::shared_ptr<SealScript> s_;
};

class ScriptedImage final : public SealImageComponent {
  public:
    int Setup(int mode) override { return mode; }
    // Only "GIF" is accepted; Setup echoes its mode back.
    bool SetFormat(const std::string& format) override { return format == "GIF"; }
    void SetText(const std::string&) override {}
    std::string Picture(int) override { return {}; }
};

class ScriptedHandwriting final : public NoHandwriting {
  public:
    explicit ScriptedHandwriting(std::shared_ptr<SealScript> s) : s_(std::move(s)) {}
    bool SetFormat(const std::string& format) override {
        // Accepts only "PDF", and only while handwritingSetUp is set.
        return s_->handwritingSetUp && format == "PDF";
    }
    bool Answers(std::string_view name) const override {
        for (const std::string& a : s_->handwritingAnswers) {
            if (a == name) return true;
        }
        return false;
    }
    IConnectionPoint* PrintEvents() override { return &s_->printEvents; }
    bool SetParameter(const std::string&, const std::string&) override { return true; }

  private:
    std::shared_ptr<SealScript> s_;
};

class ScriptedFactory final : public SealComponentFactory {
  public:
    explicit ScriptedFactory(std::shared_ptr<SealScript> s) : s_(std::move(s)) {}
    std::unique_ptr<SealKeyEngine> CreateKeyEngine(const SealKitOptions& options) override {
        // Options are recorded before the makeEngine check, so tests see them even when no engine
        // is made.
        lastOptions = options;
        if (!s_->makeEngine) return nullptr;
        return std::make_unique<ScriptedEngine>(s_);
    }
    std::unique_ptr<SealImageComponent> CreateImageComponent() override {
        if (!s_->makeImage) return nullptr;
        return std::make_unique<ScriptedImage>();
    }
    std::unique_ptr<HandwritingComponent> CreateHandwriting() override {
        if (!s_->makeHandwriting) return nullptr;
        return std::make_unique<ScriptedHandwriting>(s_);
    }
    std::unique_ptr<CertificateComponent> CreateCertificateComponent(const SealKitOptions&,
                                                                     const std::string&) override {
        // No certificate component is ever made.
        return nullptr;
    }
    SealKitOptions lastOptions;

  private:
    std::shared_ptr<SealScript> s_;
};

}  // namespace quillon::test
