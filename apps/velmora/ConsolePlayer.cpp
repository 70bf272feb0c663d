/*
 * Routes a player's traces, errors and warnings to the console. Errors and warnings share one
 * ErrorRepeats, which is given Show as its output, while a hold diverts them into a list that is
 * later replayed or taken. The state is at file scope, so the count, the held reports and the
 * panel carry over when another player is created.
 */
#include "ConsolePlayer.h"

#include <cstdio>

#include "ErrorPanel.h"
#include "ErrorRepeats.h"

namespace velmora {

namespace {
bool g_traceEnabled = true;
unsigned int g_errors = 0;
bool g_holdErrors = false;
// Held reports, each with whether it is a warning.
std::vector<std::pair<std::string, bool>> g_heldErrors;
platform::ErrorPanel* g_panel = nullptr;

// Whether the line being reported is a warning, which the panel leaves out.
bool g_warning = false;

void Show(const std::string& line)
{
    fputs(line.c_str(), stderr);
    fputc('\n', stderr);
    fflush(stderr);
    // A count would bring back a panel the developer has dismissed for the
    // very error that goes on repeating.
    if (g_panel && !g_warning && (g_panel->IsShown() || line.rfind("(repeated ", 0) != 0))
        g_panel->AddLine(line.c_str());
}

// Built on first use and then shared by errors and warnings, since repeats can only be recognised
// by an object that saw the earlier reports.
platform::ErrorRepeats& Repeats()
{
    static platform::ErrorRepeats repeats(Show);
    return repeats;
}

void PrintError(const char* message)
{
    Repeats().Report(message);
}

// Show receives only the text, so this flag tells it the kind while Report runs. It must be
// cleared afterwards, or later errors would miss the panel.
void PrintWarning(const char* message)
{
    g_warning = true;
    Repeats().Report(message);
    g_warning = false;
}
}  // namespace

void ConsolePlayer::OnTrace(const char* message)
{
    if (!g_traceEnabled)
        return;
    fputs(message ? message : "", stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

void ConsolePlayer::OnError(const char* message)
{
    // Counted on arrival, held or not, so errors that are taken and never printed are in the
    // total. Warnings are not counted.
    ++g_errors;
    if (g_holdErrors)
        g_heldErrors.emplace_back(message ? message : "", false);
    else
        PrintError(message ? message : "");
}

void ConsolePlayer::SetTraceEnabled(bool enabled)
{
    g_traceEnabled = enabled;
}

MyBlaPlayer* ConsolePlayer::Create(void* owner)
{
    return new ConsolePlayer(owner);
}

unsigned int ConsolePlayer::GetErrorCount()
{
    return g_errors;
}

void ConsolePlayer::HoldErrors()
{
    g_holdErrors = true;
}

void ConsolePlayer::ReleaseErrors()
{
    g_holdErrors = false;
    for (const auto& held : g_heldErrors)
        held.second ? PrintWarning(held.first.c_str()) : PrintError(held.first.c_str());
    g_heldErrors.clear();
}

std::vector<std::string> ConsolePlayer::TakeErrors()
{
    // Ends the hold too. Held warnings are returned among the errors, in order of arrival and
    // without their mark.
    g_holdErrors = false;
    std::vector<std::string> taken;
    for (const auto& held : g_heldErrors)
        taken.push_back(held.first);
    g_heldErrors.clear();
    return taken;
}

void ConsolePlayer::SetErrorPanel(platform::ErrorPanel* panel)
{
    // The panel is not owned here: set null before destroying it.
    g_panel = panel;
}

void ConsolePlayer::FlushErrors()
{
    Repeats().Flush();
}

void ConsolePlayer::Report(const char* message)
{
    // Goes past the hold, so it prints at once even while errors are kept.
    PrintWarning(message ? message : "");
}

void ConsolePlayer::OnWarning(const char* message)
{
    if (g_holdErrors)
        g_heldErrors.emplace_back(message ? message : "", true);
    else
        PrintWarning(message ? message : "");
}

}  // namespace velmora
