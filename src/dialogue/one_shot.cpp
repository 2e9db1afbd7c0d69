/*
 * Prints the result for one command line without asking anything: WriteListing chooses between CSV
 * and the dialogue's result lines, then flushes the console. WriteCsv relies on its caller to
 * bring the number into exponential form first.
 */
#include "dialogue/one_shot.h"

#include <string>

#include "complex/roots.h"
#include "console/console.h"
#include "dialogue/calculation.h"
#include "dialogue/command_line.h"
#include "text/number_format.h"
#include "text/shortest_text.h"

namespace nthroots {

void WriteCsv(Console& console, std::int32_t root_index, const TComplex& z) {
  // The same roots the listing shows, in both pairs of components.
  const TComplexRoots rectangular = ComputeRoots(z, root_index, FormNames[1]);
  const TComplexRoots polar = ComputeRoots(z, root_index, FormNames[3]);
  console.WriteLine(kCsvHeader);
  std::string line;
  // Both lists come from the same z and index, so place k holds the same root in each.
  for (std::int32_t k = 0; k < rectangular.size(); ++k) {
    const TComplex xy = rectangular[k];
    const TComplex rt = polar[k];
    line.assign(FormatInteger(std::int64_t{k} + 1));
    for (const double value : {xy.A, xy.B, rt.A, rt.B}) {
      line.push_back(',');
      line.append(FormatShortestCompact(value));
    }
    line.append("\r\n");
    console.Write(std::string_view(line));
  }
}

void WriteListing(Console& console, const CommandLine& command) {
  // A copy, because either branch turns z into exponential form while command is const.
  TComplex z = command.Z;
  if (command.Csv) {
    ToComputationForm(z);
    WriteCsv(console, command.RootIndex, z);
  } else {
    ListCalculation(console, command.RootIndex, z, command.RootsForm, command.Digits);
  }
  console.Flush();
}

}  // namespace nthroots
