#include "update/update_run.h"

#include "update/script_line.h"

namespace corvane::update {
namespace {

// A reply line without its code and the blank after it.
std::string TextAfterCode(std::string_view line) {
    return std::string(line.size() > 4 ? line.substr(4) : std::string_view{});
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Carries out one command line; false at "bye".
bool CarryOut(const ScriptCommand& command, CFtpClient& client, UpdateView& view) {
    const std::string& arg = command.argument;
    switch (command.op) {
        case ScriptOp::ChangeDir:
            view.LogLine("Change directory to " + Quoted(arg));
            client.ChangeDir(arg);
            break;
        case ScriptOp::MakeDir:
            view.LogLine("Make directory " + Quoted(arg));
            client.MakeDir(arg);
            break;
        case ScriptOp::RemoveDir:
            view.LogLine("Remove directory " + Quoted(arg));
            client.RemoveDir(arg);
            break;
        case ScriptOp::Put:
            view.LogLine("Update " + arg);
            view.SetStatus("Sending " + arg);
            view.Repaint();
            client.PutFile(arg, &view);
            view.SetProgressPosition(0);
            break;
        case ScriptOp::Delete:
            view.LogLine("Delete " + arg);
            view.SetStatus("Deleting " + arg);
            view.Repaint();
            client.DeleteRemote(arg);
            view.SetProgressPosition(0);
            break;
        case ScriptOp::Bye:
            return false;
        case ScriptOp::None:
            break;
    }
    return true;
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
    if (client.Connect(fields.remoteIp, kFtpPort) != 220) {
        view.LogLine(std::string(client.Message()));
        client.Close();
        return;
    }
    if (client.Login(fields.userName, fields.password) / 100 != 2)
        view.LogLine(TextAfterCode(client.Message()));
    view.LogLine("Connected.");

    ScriptFile file;
    if (!file.Open(settings.scriptPath)) {
        view.ShowMessage(MessageKind::Error, kShellCaption,
                         "Unable to open update information file.");
        client.Close();
        return;
    }
    while (const auto line = file.ReadLine()) {
        if (CommentText(*line)) continue;
        if (!CarryOut(ParseCommandLine(*line), client, view)) break;
    }
    file.Close();
    client.Quit();
    view.LogLine("Disconnectd from server.");
    view.SetStatus("OK!");
    view.ShowMessage(MessageKind::Information, "Done", "Update completed.");
    client.Close();
}

}  // namespace corvane::update
