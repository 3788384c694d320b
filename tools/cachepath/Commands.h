#ifndef CACHEPATH_COMMANDS_H
#define CACHEPATH_COMMANDS_H

// The groups of cachepath subcommands. Each lives in its own cmd_*.cpp file and
// main adds them in the order --help lists them.

namespace CLI {
class App;
}

namespace cachepath {

/// layouts, show: the built-in layouts.
void AddLayoutCommands(CLI::App& app);
/// lint, schema: layout documents checked, and the schema of layout documents.
void AddLintCommands(CLI::App& app);
/// version parse, version compare: version texts.
void AddVersionCommands(CLI::App& app);
/// locate, table: the folder-structure reader's answers.
void AddLocateCommands(CLI::App& app);
/// verify: a layout's directories and files checked on disk.
void AddVerifyCommands(CLI::App& app);
/// which: what paths are in a layout.
void AddWhichCommand(CLI::App& app);
/// inventory: what a cache on disk holds.
void AddInventoryCommand(CLI::App& app);
/// find, read: the directory search and the XML file reader.
void AddFileCommands(CLI::App& app);

}  // namespace cachepath

#endif  // CACHEPATH_COMMANDS_H
