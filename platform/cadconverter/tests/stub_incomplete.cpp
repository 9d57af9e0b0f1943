// A converter library that lacks its conversion entry point.
#include <cstdint>

extern "C" {
void ff_SetBeginProcessFunc(void (*)(std::int32_t)) {}
void ff_SetProcessFunc(void (*)(std::int32_t)) {}
void ff_SetEndProcessFunc(void (*)()) {}
}
