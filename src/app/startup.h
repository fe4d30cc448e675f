#pragma once

#include <optional>

class QString;
class QWidget;

// --help and --version among the arguments: the answer printed on standard output, and the exit
// status; none for any other command line, which the program ignores.
std::optional<int> answerInformationRequest(int argc, char* argv[]);

// Says that the browser engine will not start as root with its sandbox on, and what to do: a line
// on standard error, and a message box where there is a screen to show it on.
void tellEngineRefusal();

// Opens the settings hive at path as the process-wide one. A broken hive file the hive had to
// move aside is told to the user once, here. False, after telling the user why, when no hive
// can be opened there at all.
bool openSettingsHive(const QString& path);

// Reads the gateway definitions file beside the hive at hivePath, when there is one, and makes
// its gateways, merged with the built-in ones, the ones in use; called before any window is made.
// A file that fails any check is not used at all. Answers its fault, for the user; empty when
// the file was used or there is none.
QString useGatewayDefinitions(const QString& hivePath);

// Tells the user, once `window` has shown, of a definitions file that was not used.
void tellDefinitionsFault(QWidget* window, const QString& fault);
