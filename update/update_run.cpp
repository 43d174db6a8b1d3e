/*
 * Drives one update run against an FTP server. RunUpdate connects, logs in and reads the update
 * information file line by line, handing each command to CarryOut, which logs it and counts
 * failures in a RunOutcome. A lost connection ends the run at once with its own error box.
 * Otherwise the run quits the server and reports either success or the failures it collected.
 * LoadScriptHeader reads the same file on its own, only for its comment and title lines.
 */
#include "update/update_run.h"

#include "update/script_line.h"

namespace corvane::update {
namespace {

// What went wrong on the way; a run that met nothing of it ends as a plain success.
struct RunOutcome {
    bool loginRejected = false;
    int failedCommands = 0;
    bool Failed() const { return loginRejected || failedCommands > 0; }
};

// A reply line without its code and the blank after it.
std::string TextAfterCode(std::string_view line) {
    // For "230 Login OK" this gives "Login OK"; a line of four characters or fewer gives an empty
    // string.
    return std::string(line.size() > 4 ? line.substr(4) : std::string_view{});
}

std::string WithoutLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

bool Done(int replyCode) {
    // Any 2xx reply counts as done: 250 gives 2, while 550 gives 5 and fails.
    return replyCode / 100 == 2;
}

// Carries out one command line and logs it, and its failure with the reason; false at "bye".
bool CarryOut(const ScriptCommand& command, CFtpClient& client, UpdateView& view,
              RunOutcome& outcome) {
    const std::string& arg = command.argument;
    std::string logged;
    bool done = true;
    switch (command.op) {
        case ScriptOp::ChangeDir:
            logged = "Change directory to " + Quoted(arg);
            view.LogLine(logged);
            done = Done(client.ChangeDir(arg));
            break;
        case ScriptOp::MakeDir:
            logged = "Make directory " + Quoted(arg);
            view.LogLine(logged);
            done = Done(client.MakeDir(arg));
            break;
        case ScriptOp::RemoveDir:
            logged = "Remove directory " + Quoted(arg);
            view.LogLine(logged);
            done = Done(client.RemoveDir(arg));
            break;
        case ScriptOp::Put:
            logged = "Update " + arg;
            view.LogLine(logged);
            view.SetStatus("Sending " + arg);
            view.Repaint();
            // PutFile answers with a bool rather than a reply code and reports its progress to the
            // view; the bar is reset after each transfer.
            done = client.PutFile(arg, &view);
            view.SetProgressPosition(0);
            break;
        case ScriptOp::Delete:
            logged = "Delete " + arg;
            view.LogLine(logged);
            view.SetStatus("Deleting " + arg);
            view.Repaint();
            done = Done(client.DeleteRemote(arg));
            view.SetProgressPosition(0);
            break;
        case ScriptOp::Bye:
            return false;
        case ScriptOp::None:
            break;
    }
    // Lines parsed as None leave done true, so they are neither logged nor counted as failures.
    if (!done) {
        ++outcome.failedCommands;
        view.LogLine(logged + " failed: " + WithoutLineEnd(client.Message()));
    }
    return true;
}

// Nothing more can be sent: the run ends here, and says so louder than any other failure.
void EndWithLostConnection(CFtpClient& client, UpdateView& view) {
    client.Close();
    view.LogLine("Connection to the server lost.");
    view.SetStatus("Connection lost!");
    view.ShowMessage(MessageKind::Error, kShellCaption,
                     "The connection to the server was lost. The update was not completed; "
                     "the log shows the last command.");
}

std::string FailureText(const RunOutcome& outcome) {
    // With a rejected login and two failed commands the text reads "The login was rejected. 2
    // commands failed. The update was not completed; the log shows why."
    std::string text = outcome.loginRejected ? "The login was rejected. " : "";
    if (outcome.failedCommands > 0)
        text += std::to_string(outcome.failedCommands) +
                (outcome.failedCommands == 1 ? " command" : " commands") + " failed. ";
    return text + "The update was not completed; the log shows why.";
}

}  // namespace

void LoadScriptHeader(ScriptFile& file, UpdateView& view) {
    while (const auto line = file.ReadLine()) {
        if (const auto comment = CommentText(*line))
            view.LogLine(std::string(*comment));
        else if (const auto title = TitleText(*line))
            view.SetCaption(std::string(*title));
    }
}

void RunUpdate(const UpdateFields& fields, UpdateView& view, const RunSettings& settings) {
    if (fields.remoteIp.empty()) return;
    view.LogLine("Connecting to " + fields.remoteIp + "...");

    CFtpClient client;
    client.WaitBoundMs = settings.waitBoundMs;
    client.SetIdleHook([&view] { view.Idle(); });
    // Anything but the 220 greeting ends the run with the server's text in the log and no message
    // box.
    if (client.Connect(fields.remoteIp, kFtpPort) != 220) {
        view.LogLine(std::string(client.Message()));
        client.Close();
        return;
    }
    RunOutcome outcome;
    // A rejected login does not stop the run: the commands are still sent, and the outcome is
    // marked failed.
    if (!Done(client.Login(fields.userName, fields.password))) {
        view.LogLine(TextAfterCode(client.Message()));
        if (!client.Connected()) return EndWithLostConnection(client, view);
        outcome.loginRejected = true;
    }
    view.LogLine("Connected.");

    ScriptFile file;
    if (!file.Open(settings.scriptPath)) {
        view.ShowMessage(MessageKind::Error, kShellCaption,
                         "Unable to open update information file.");
        client.Close();
        return;
    }
    while (const auto line = file.ReadLine()) {
        // Comment lines are not commands; only LoadScriptHeader shows them.
        if (CommentText(*line)) continue;
        if (!CarryOut(ParseCommandLine(*line), client, view, outcome)) break;
        // The connection is checked after every command, so a broken link stops the file at the
        // command that met it.
        if (!client.Connected()) return EndWithLostConnection(client, view);
    }
    file.Close();
    client.Quit();
    view.LogLine("Disconnectd from server.");
    if (outcome.Failed()) {
        view.SetStatus("Failed!");
        view.ShowMessage(MessageKind::Error, kShellCaption, FailureText(outcome));
    } else {
        view.SetStatus("OK!");
        view.ShowMessage(MessageKind::Information, "Done", "Update completed.");
    }
    client.Close();
}

}  // namespace corvane::update
