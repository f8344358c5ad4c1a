// Commands on the offline parameter image and on the enumerations:
//   velmo [--node N] [--model M] [--drive-type T] [--logic L] get NAME...
//   velmo ... set NAME VALUE [NAME VALUE...]
//   velmo ... prop NAME...
//   velmo ... enum NAME
// The node is prepared from the options first. The image lives in this
// process only: a set shows the values as stored, a get the image's values
// (the initial ones, or those set earlier on the same command line).
#pragma once

#include "tools/velmo/commands.h"

namespace velmo::tool {

// prop, enum.
void RegisterOfflineCommands(CLI::App& app, const Options& options);

// Whether the options name no link: get and set then work on the offline image.
bool IsOffline(const Options& options);

// Makes the options' node current, gives it the model, drive type and logic
// version asked for, and loads the image carried in --file. False after
// printing the error.
bool PrepareOfflineNode(const Options& options);

int RunOfflineGet(const Options& options, const Args& args);
int RunOfflineSet(const Options& options, const Args& args);
int RunProp(const Options& options, const Args& args);
int RunEnum(const Options& options, const Args& args);

}  // namespace velmo::tool
