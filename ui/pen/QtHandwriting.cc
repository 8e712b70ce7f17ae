#include "ui/pen/QtHandwriting.h"

namespace quillon {

struct QtHandwriting::State {};

QtHandwriting::QtHandwriting(QWidget*) : d_(std::make_unique<State>()) {}
QtHandwriting::~QtHandwriting() = default;
bool QtHandwriting::SetFormat(const std::string&) { return false; }
bool QtHandwriting::Answers(std::string_view) const { return false; }
IConnectionPoint* QtHandwriting::PrintEvents() { return nullptr; }
bool QtHandwriting::SetParameter(const std::string&, const std::string&) { return false; }
std::string QtHandwriting::GetParameter(const std::string&) { return {}; }
int QtHandwriting::HandWrite() { return 0; }
int QtHandwriting::HandWriteInRect() { return 0; }
int QtHandwriting::StraddleSetup() { return 0; }
void QtHandwriting::Cancel() {}
std::string QtHandwriting::RaycodePicture(const std::string&, const std::string&) { return {}; }
bool QtHandwriting::RunPrintProcess() { return false; }

}  // namespace quillon
