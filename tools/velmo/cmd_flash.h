// The drive's configuration flash: programming files made from a byte image,
// program, verify, erase and reload.
#pragma once

#include "tools/velmo/commands.h"

namespace velmo::tool {

// flash make | program | verify | erase | config.
void RegisterFlashCommands(CLI::App& app, const Options& options);

// velmo flash make isc|i00 IMAGE FILE: a programming file of a byte image.
int RunFlashMake(const Options& options, const Args& args);
// velmo flash program FILE, velmo flash verify FILE: the file's kind by its extension.
int RunFlashProgram(const Options& options, const Args& args);
int RunFlashVerify(const Options& options, const Args& args);
// velmo flash erase, velmo flash config (the drive reloads its FPGA).
int RunFlashErase(const Options& options, const Args& args);
int RunFlashConfig(const Options& options, const Args& args);

}  // namespace velmo::tool
