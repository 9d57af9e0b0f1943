// A converter library that records its last call and answers what the test
// asks of it: a result code, or a raised failure.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {
void (*begin)(std::int32_t) = nullptr;
void (*step)(std::int32_t) = nullptr;
void (*end)() = nullptr;

std::int32_t answer = 0;
bool raise = false;

std::string lastSource;
std::string lastTarget;
std::int32_t lastVersion = -1;
std::int32_t lastAsDxf = -1;
int calls = 0;
}  // namespace

extern "C" {
void ff_SetBeginProcessFunc(void (*f)(std::int32_t)) {
  begin = f;
}
void ff_SetProcessFunc(void (*f)(std::int32_t)) {
  step = f;
}
void ff_SetEndProcessFunc(void (*f)()) {
  end = f;
}

std::int32_t ff_VersionConvert(const char* source, std::int32_t version, std::int32_t asDxf,
                               const char* target) {
  ++calls;
  lastSource = source;
  lastTarget = target;
  lastVersion = version;
  lastAsDxf = asDxf;
  // Registered callbacks must be callable.
  begin(100);
  step(50);
  end();
  if (raise)
    throw std::runtime_error("converter failure");
  return answer;
}

// For the test, which keeps the library loaded across the binding's calls.
void stub_Answer(std::int32_t code, bool raiseFailure) {
  answer = code;
  raise = raiseFailure;
}
int stub_Calls() {
  return calls;
}
const char* stub_LastSource() {
  return lastSource.c_str();
}
const char* stub_LastTarget() {
  return lastTarget.c_str();
}
std::int32_t stub_LastVersion() {
  return lastVersion;
}
std::int32_t stub_LastAsDxf() {
  return lastAsDxf;
}
}
