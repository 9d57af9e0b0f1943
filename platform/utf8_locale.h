#pragma once
// libarchive converts names through the thread's locale; under "C" an entry such as
// "Language/Español.lce" has no name. A UTF-8 locale for this thread while the object lives.
#include <locale.h>

namespace tvx {

class Utf8Locale {
 public:
  Utf8Locale() {
    loc_ = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (loc_)
      old_ = uselocale(loc_);
  }
  ~Utf8Locale() {
    if (loc_) {
      uselocale(old_);
      freelocale(loc_);
    }
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t loc_ = nullptr;
  locale_t old_ = nullptr;
};

}  // namespace tvx
