// Whole-bus commands: every drive on the named fieldbus nodes or serial ports.
//   velmo --fieldbus 1-8 bus scan             one line per drive that answers
//   velmo --port 5-8 bus backup DIR [--mfg]   each drive's EEPROM set into DIR,
//                                             with DIR/manifest.json
//   velmo ... bus diff DIR [--mfg]            each drive against its file, by serial number
//   velmo ... bus restore DIR [--mfg] [--dry-run]
// Each keeps going past a drive that fails and ends with a summary table
// (--json: the summary as JSON); exit status 0 only when every drive
// succeeded. Fieldbus nodes are worked one after another; serial ports at
// once, one worker process per port (the library keeps one link per
// process).
#pragma once

#include "tools/velmo/commands.h"

namespace velmo::tool {

void RegisterBusCommands(CLI::App& app, const Options& options);

}  // namespace velmo::tool
