// Whole parameter sets of the offline image:
//   velmo [--node N] ... save user|mfg FILE      the node's set into a parameter file
//   velmo [--node N] ... load user|mfg FILE      a parameter file into the node's image
//   velmo [--node N] ... defaults user|mfg       the model's default set into the image
// With --file F the offline image lives on between runs: F holds the node's
// user set and F.mfg its manufacturing set. Every offline command loads them
// first when they exist, and a command that changes the image writes them back.
#pragma once

#include <string>

#include "tools/velmo/commands.h"
#include "velmo/jobs/jobs.h"

namespace velmo::tool {

// save, load, defaults.
void RegisterSetCommands(CLI::App& app, const Options& options);

// The carried image of --file: LoadCarriedImage reads F and F.mfg into the
// current node where they exist, SaveCarriedImage writes both back. Nothing
// to do without --file. False after printing the error.
bool LoadCarriedImage(const Options& options);
bool SaveCarriedImage(const Options& options);

// A failed job: "what", then the step it failed at, the refused line of a
// parameter file ("FILE line N, NAME"; "line N, NAME" with lineOnly, where
// what names the file) or the variable a transfer stopped at. Returns 1.
int FailJob(const std::string& what, const jobs::Outcome& outcome, bool lineOnly = false);

// The job's warnings on standard error.
void ShowWarnings(const jobs::Outcome& outcome);

}  // namespace velmo::tool
