// The commands of zelto-host: check, run, batch (its variants' runs and the summary across them)
// convert and new; merge is studies/merge.h. Each returns the exit status; every error it meets is
// shown (output::show) before it returns.
#pragma once

#include "cli/options.h"

namespace cli {

int checkCommand(const Arguments& a);
int runCommand(const Arguments& a);
int batchCommand(const Arguments& a);
int convertCommand(const Arguments& a);
int newCommand(const Arguments& a);

}  // namespace cli
