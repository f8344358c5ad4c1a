// Commands over the variable catalogue and the status messages.
#pragma once

#include "tools/velmo/commands.h"

namespace velmo::tool {

// vars, var, explain.
void RegisterCatalogueCommands(CLI::App& app, const Options& options);

// velmo vars: the catalogue as a table.
int RunVars(const Options& options, const Args& args);
// velmo var NAME: one descriptor in full.
int RunVar(const Options& options, const Args& args);
// velmo explain CODE: the message of a status code.
int RunExplain(const Options& options, const Args& args);

}  // namespace velmo::tool
