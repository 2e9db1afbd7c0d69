#pragma once
// The one-shot command: the listing that a command line asks for, as the
// dialogue's result lines or as CSV.

#include <cstdint>

#include "complex/complex.h"

namespace nthroots {

class Console;
struct CommandLine;

/// The header of the CSV listing.
inline constexpr const char* kCsvHeader = "k,real,imaginary,modulus,angle";

/// Writes what the command line asks for (its Action is kListing): the
/// result lines from "Calculation of ..." to the last root, or with Csv the
/// CSV header and one line per root.
void WriteListing(Console& console, const CommandLine& command);

/// One CSV line per root of z (in exponential form) after the header: k from
/// 1, then the real part, imaginary part, modulus and angle of root k, each
/// with the fewest digits that read back to the same double, in the shorter
/// of plain and exponent notation (FormatShortestCompact).
void WriteCsv(Console& console, std::int32_t root_index, const TComplex& z);

}  // namespace nthroots
