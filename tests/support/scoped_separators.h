#pragma once
// Sets the locale separators for one scope and puts back the ones before at
// its end, however the scope is left (a failed assertion returns early), so
// no test finds the separators another one chose.

#include "text/locale_separators.h"

namespace nthroots::testing {

class ScopedSeparators {
 public:
  /// By default "." and ",", as the tests assume.
  explicit ScopedSeparators(Separators separators = {})
      : saved_{LocaleDecimalSeparator(), LocaleThousandsSeparator()} {
    SetLocaleSeparators(separators);
  }
  ~ScopedSeparators() { SetLocaleSeparators(saved_); }
  ScopedSeparators(const ScopedSeparators&) = delete;
  ScopedSeparators& operator=(const ScopedSeparators&) = delete;

  /// Another pair for the rest of the scope; the end still puts back the
  /// pair from before the scope.
  void Set(Separators separators) const { SetLocaleSeparators(separators); }

 private:
  Separators saved_;
};

}  // namespace nthroots::testing
