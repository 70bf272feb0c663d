#ifndef BLATOOL_DOCUMENTCOMMANDS_H
#define BLATOOL_DOCUMENTCOMMANDS_H

// The document commands. argv[0] is the command name; each returns the
// process exit status (0 success, 1 failure or problems found, 2 bad usage).

// "blatool convert IN OUT [--xml|--binary]": rewrites a document in the other
// form (by default the one OUT's extension names: ".xml" is the XML form).
int ConvertCommand(int argc, char** argv);
// "blatool dump IN": a readable outline of a document.
int DumpCommand(int argc, char** argv);
// "blatool check IN": what the display tree needs of a document.
int CheckCommand(int argc, char** argv);

#endif
